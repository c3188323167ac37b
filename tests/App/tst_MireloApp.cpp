/*
 * Runs the application's start-up and its main request paths inside one process, on the session
 * bus. Clicks come in through a fake watcher, pass over the bus to the status item and end at the
 * popover or at a request for Settings, while requests for the editor are signals of the state
 * that the application hands to the shared panel. Most tests build their own MireloApp on defaults
 * in a temporary folder. Bus replies and loading need the event loop, so the tests poll with
 * waitUntil() where a result comes later.
 */
#include "FakeStatusNotifierWatcher.h"
#include "RecordingNotificationCenter.h"
#include "TaskRunner.h"
#include "TestEnvironment.h"

#include "App/AppDelegate.h"
#include "App/AppState.h"
#include "App/MireloApp.h"
#include "App/SoftwareUpdater.h"
#include "BuildInfo.h"
#include "Platform/Application/SingleInstance.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Persistence/ModelContainer.h"
#include "Platform/StatusNotifier/StatusNotifierItem.h"
#include "Views/EventEditor/EventEditorPanel.h"
#include "Views/Main/MainPopoverView.h"
#include "Views/Main/MenuBarLabel.h"
#include "Views/Main/PopoverController.h"
#include "Views/Settings/GeneralSettingsView.h"
#include "Views/Settings/SettingsView.h"
#include "Views/Settings/SettingsWindow.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using namespace Qt::StringLiterals;

class MireloAppTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void launchesIntoTheTopBarOnly()
    {
        RecordingNotificationCenter center;
        FakeStatusNotifierWatcher watcher;
        // The watcher has to be on the bus before the application is built, so that the item finds
        // something to register with.
        QVERIFY(watcher.start());
        QTemporaryDir folder;
        UserDefaults defaults(folder.filePath(u"defaults.json"_s));

        // Built last, so it is destroyed first, while the defaults, their folder, the watcher and
        // the notification centre still exist.
        MireloApp app(defaults, QDBusConnection::sessionBus());
        // Connected before the event loop turns, as a later spy would miss the signal. The check
        // below shows that construction alone doesn't finish launching.
        QSignalSpy launched(&app, &MireloApp::finishedLaunching);
        QVERIFY(!app.hasFinishedLaunching());
        // Launching finishes on the event loop's first turn.
        QVERIFY(launched.wait(5000));
        QVERIFY(app.hasFinishedLaunching());

        // Registration goes over the bus, so the presentation changes some time after launching.
        // The checks on the watcher's list and the label rely on this wait.
        QVERIFY(TaskRunner::waitUntil([&] {
            return app.statusItem().presentation()
                == StatusNotifierItem::Presentation::StatusNotifier;
        }));
        QCOMPARE(watcher.registeredItems(), QStringList { app.statusItem().serviceName() });
        QVERIFY(app.menuBarLabel().isShown());
        QCOMPARE(app.statusItem().label(), app.menuBarLabel().row().text);
        // Two empty texts would also be equal, so the comparison above needs this check to mean
        // anything.
        QVERIFY(!app.statusItem().label().isEmpty());
        // Reads the label back over the bus, as a panel would, and so covers the published
        // property as well as the value held in the object.
        QCOMPARE(
            watcher.itemProperty(app.statusItem().serviceName(), u"XAyatanaLabel"_s).toString(),
            app.menuBarLabel().row().text);

        // Nothing but the item: no window, so no entry in the task bar.
        for (QWindow* window : QGuiApplication::topLevelWindows())
            QVERIFY2(!window->isVisible(), qPrintable(window->objectName()));

        // The delegate answers the notification centre once launching has finished.
        QCOMPARE(
            center.delegate(), static_cast<UNUserNotificationCenterDelegate*>(&app.appDelegate()));

        // The start-up tasks run: the watch of the store is on, and the first load ends.
        QVERIFY(TaskRunner::waitUntil([&] { return app.appState().isWatchingStoreChanges(); }));
        QVERIFY(TaskRunner::waitUntil([&] { return !app.menuBarLabel().isLoading(); }, 10000));

        // A click on the item is handed on.
        QSignalSpy activated(&app, &MireloApp::itemActivated);
        // The two arguments are the x and y of the click and come out as one QPoint(10, 20). The
        // count is read with no wait, so the click must have been handled by the time callItem()
        // returns.
        watcher.callItem(app.statusItem().serviceName(), u"Activate"_s, { 10, 20 });
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.constFirst().constFirst().toPoint(), QPoint(10, 20));

        // It opens the popover, whose showing loads once more; a second click closes it.
        QVERIFY(app.popover().isShown());
        // The load started by the showing ends before the second click, so the close is tested on
        // a popover at rest.
        QVERIFY(TaskRunner::waitUntil([&] { return !app.popover().view()->isLoading(); }, 10000));
        watcher.callItem(app.statusItem().serviceName(), u"Activate"_s, { 10, 20 });
        QVERIFY(!app.popover().isShown());

        // Panels that only open menus reach it through the item's menu, whose first entry
        // opens it; Settings is asked of whoever opens the settings window.
        QCOMPARE(app.statusItem().menuEntries().size(), 4);
        QSignalSpy settings(&app, &MireloApp::settingsRequested);
        // The data argument of a menu event is a variant on the bus. A plain 0 would be sent as an
        // integer and change the call's signature, so it is wrapped in QDBusVariant.
        const QVariant noData = QVariant::fromValue(QDBusVariant(0));
        // The first argument is the entry's id: 1 opens the popover here, and 3 asks for Settings
        // below. The outcome is polled, as it need not be there when the call returns.
        watcher.callItem(app.statusItem().serviceName(), u"Event"_s,
            { 1, u"clicked"_s, noData, 0u }, u"com.canonical.dbusmenu"_s, u"/MenuBar"_s);
        QTRY_VERIFY(app.popover().isShown());
        QVERIFY(TaskRunner::waitUntil([&] { return !app.popover().view()->isLoading(); }, 10000));
        watcher.callItem(app.statusItem().serviceName(), u"Event"_s,
            { 3, u"clicked"_s, noData, 0u }, u"com.canonical.dbusmenu"_s, u"/MenuBar"_s);
        QTRY_COMPARE(settings.size(), 1);
    }

    void editorRequestsReachThePanel()
    {
        RecordingNotificationCenter center;
        QTemporaryDir folder;
        UserDefaults defaults(folder.filePath(u"defaults.json"_s));
        MireloApp app(defaults, QDBusConnection::sessionBus());
        AppState* openedFor = nullptr;
        QList<EKEventConstPtr> opened;
        // The presenter takes the place of opening a real panel and records what it would have
        // been opened with.
        EventEditorPanel::shared().setPresenter(
            [&](AppState& appState, const EKEventConstPtr& existingEvent) {
                openedFor = &appState;
                opened << existingEvent;
            });

        // The state asks; the application opens the panel with the one state.
        const auto event = std::make_shared<const EKEvent>();
        // The event loop hasn't run yet, so the application must have connected to the state
        // during construction. The second request carries a null event, which has to reach the
        // panel too and not be dropped.
        Q_EMIT app.appState().editorRequested(event);
        Q_EMIT app.appState().editorRequested(nullptr);
        QCOMPARE(openedFor, &app.appState());
        QCOMPARE(opened, (QList<EKEventConstPtr> { event, nullptr }));
        // The panel is shared and the presenter refers to local variables, so it is cleared before
        // they go out of scope.
        EventEditorPanel::shared().setPresenter({});
    }

    void setsUpAnEmptyMarkerStore()
    {
        RecordingNotificationCenter center;
        QTemporaryDir folder;
        UserDefaults defaults(folder.filePath(u"defaults.json"_s));
        MireloApp app(defaults, QDBusConnection::sessionBus());
        // Launches directly instead of leaving it to the event loop. The wait that follows lets
        // the first load end before the store is inspected.
        app.launch();
        QVERIFY(TaskRunner::waitUntil([&] { return !app.menuBarLabel().isLoading(); }, 10000));
        QVERIFY(app.modelContainer());
        QVERIFY(app.modelContainer()->isOpen());
        const QString path = qEnvironmentVariable("XDG_DATA_HOME") + u"/mirelo/markers.sqlite"_s;
        QCOMPARE(app.modelContainer()->filePath(), path);
        QVERIFY(QFileInfo::exists(path));
        // Zero means an open store with no markers; a store that couldn't be opened gives -1.
        QCOMPARE(app.modelContainer()->markerCount(), 0);

        // The schema as stored on disk.
        {
            // A connection with its own name reads the file independently of the container. Naming
            // the four columns makes the query fail if the table or one of them is missing, and
            // next() returning false shows that there are no rows.
            QSqlDatabase database = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"inspect"_s);
            database.setDatabaseName(path);
            QVERIFY(database.open());
            QSqlQuery query(database);
            QVERIFY(query.exec(u"SELECT label, date, emoji, createdAt FROM DateMarker"_s));
            QVERIFY(!query.next());
        }
        // Qt wants the database and query objects gone before their connection is removed, which
        // is why they live in the block above.
        QSqlDatabase::removeDatabase(u"inspect"_s);
    }

    void runsOnWithoutTheMarkerStore()
    {
        QTemporaryDir folder;
        // A folder where the file should be: SQLite cannot open it.
        const QString path = folder.filePath(u"markers.sqlite"_s);
        QVERIFY(QDir().mkpath(path));
        // Has to come before the constructor, which logs the warning. Qt Test also fails the test
        // if no such message arrives, so this checks that the failure is reported.
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(u"^Cannot (open|set up) the model store"_s));
        ModelContainer container(path);
        QVERIFY(!container.isOpen());
        QCOMPARE(container.markerCount(), -1);
    }

    void settingsRequestOpensTheOneSettingsWindow()
    {
        RecordingNotificationCenter center;
        QTemporaryDir folder;
        UserDefaults defaults(folder.filePath(u"defaults.json"_s));
        MireloApp app(defaults, QDBusConnection::sessionBus());
        QVERIFY(!app.settingsWindow().isOpen());
        // No feed is set in test builds: the check stays off.
        QCOMPARE(app.softwareUpdater().canCheckForUpdates(),
            QByteArray(BuildInfo::updateFeedURL).startsWith("https://"));

        Q_EMIT app.settingsRequested();
        // The first request creates the view or shows it; the second must give the same pointer,
        // so a repeated request never leaves two windows.
        SettingsView* view = app.settingsWindow().view();
        QVERIFY(view);
        QVERIFY(view->isVisible());
        QCOMPARE(view->generalTab()->window(), static_cast<QWidget*>(view));
        Q_EMIT app.settingsRequested();
        QCOMPARE(app.settingsWindow().view(), view);
        view->close();
    }

    void secondStartHandsOver()
    {
        const QString appId = u"test.mirelo.SingleInstance"_s;
        // Dots in the id become slashes, with one more in front.
        QCOMPARE(SingleInstance::objectPath(appId), u"/test/mirelo/SingleInstance"_s);
        SingleInstance first(appId);
        QCOMPARE(first.claim(), SingleInstance::Claim::Primary);
        QSignalSpy activation(&first, &SingleInstance::activationRequested);

        // A bus name belongs to a connection, so the second start needs a connection of its own.
        // On the shared one it would look like the owner asking again.
        QDBusConnection other
            = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"second-start"_s);
        {
            SingleInstance second(appId, other);
            QCOMPARE(second.claim(), SingleInstance::Claim::Secondary);
            // What the second start sends, answered while this thread serves the first.
            QDBusMessage call = QDBusMessage::createMethodCall(appId,
                SingleInstance::objectPath(appId), u"org.freedesktop.Application"_s, u"Activate"_s);
            // Activate takes a map of platform data. An empty one is still sent, to match the
            // method's signature.
            call << QVariantMap();
            // The first instance answers on this same thread, so a blocking call would wait for a
            // reply that couldn't be produced. The call is sent without blocking, and waitUntil()
            // keeps the thread serving it.
            QDBusPendingCallWatcher pending(other.asyncCall(call));
            QVERIFY(TaskRunner::waitUntil([&] { return pending.isFinished(); }));
            QVERIFY(!pending.isError());
            QCOMPARE(activation.size(), 1);
        }
        // The block above has ended the second instance and the pending call, so nothing there
        // still uses the connection when it is closed.
        QDBusConnection::disconnectFromBus(u"second-start"_s);
    }
};

MIRELO_TEST_MAIN_WITH_BUS(MireloAppTest)
#include "tst_MireloApp.moc"
