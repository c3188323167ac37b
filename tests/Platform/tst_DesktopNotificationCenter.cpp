/*
 * Runs the notification center against a fake notification server on a session bus and checks both
 * directions of the traffic. A request goes from NotificationService, or directly from a test,
 * into the center, which asks the delegate how to present it and then calls the server, where it
 * ends up in `shown`. The server's signals travel back through the recording delegate to
 * AppDelegate, which opens links in the recording workspace. The answers arrive through the event
 * loop, so tests wait for a state before comparing. To show that something did not happen, they
 * add a marker request and check that the marker is what comes next.
 */
#include "App/AppDelegate.h"
#include "Extensions/Localized.h"
#include "FakeNotificationServer.h"
#include "FixedClock.h"
#include "Platform/UserNotifications/DesktopNotificationCenter.h"
#include "RecordingWorkspace.h"
#include "Services/NotificationService.h"
#include "TaskRunner.h"
#include "TestDates.h"
#include "TestEnvironment.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

// At file scope because a QtMessageHandler is a plain function pointer and cannot capture a list
// of the test's own.
QStringList s_warnings;
// Called without a null check by recordWarnings(), so it has to hold what qInstallMessageHandler()
// returned for as long as that handler is installed.
QtMessageHandler s_previousHandler = nullptr;

void recordWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg)
        s_warnings << message;
    // Passing the message on keeps QTest's own handler in the chain; that one consumes the warning
    // announced with ignoreMessage() in authorization().
    s_previousHandler(type, context, message);
}

const QString kService = u"org.freedesktop.Notifications"_s;
const QString kPath = u"/org/freedesktop/Notifications"_s;
const QString kInterface = u"org.freedesktop.Notifications"_s;
const QString kLink = u"https://meet.example.com/abc-defg-hij"_s;

// The event lasts 1800 seconds, half an hour, and carries a link, so its reminder offers Join.
// "Meet" and the title both return in the expected summary: "Meet: Standup in 5 min".
CalendarEvent meeting(
    const QString& id, const QDateTime& start, const QString& title = u"Standup"_s)
{
    CalendarEvent event;
    event.id = id;
    event.title = title;
    event.startDate = start;
    event.endDate = start.addSecs(1800);
    event.meetingInfo = MeetingInfo { u"Meet"_s, QUrl(kLink), std::nullopt, u"video"_s };
    return event;
}

// Having no trigger makes the request due as soon as it is added. It has no sound and no category
// either; tests that need a trigger or a sound set it on the returned value.
UNNotificationRequest immediate(const QString& identifier, const QString& title)
{
    UNNotificationContent content;
    content.title = title;
    content.body = title;
    return UNNotificationRequest::requestWithIdentifier(identifier, content, std::nullopt);
}

} // namespace

// Records the responses and presentation questions, and hands the responses on to the
// application's delegate.
class RecordingDelegate : public UNUserNotificationCenterDelegate
{
public:
    void userNotificationCenter(UNUserNotificationCenter*, const UNNotification& notification,
        std::function<void(UNNotificationPresentationOptions)> completionHandler) override
    {
        // Noted before the answer is given, so a request that is then held back still counts as
        // asked about.
        presented << notification.request.identifier;
        // Answers at once, from within the call. An identifier without an entry in `options` gets
        // banner and sound, so only tests about presentation need to fill the table.
        completionHandler(options.value(notification.request.identifier,
            UNNotificationPresentationOption::Banner | UNNotificationPresentationOption::Sound));
    }

    void userNotificationCenter(UNUserNotificationCenter* center,
        const UNNotificationResponse& response, std::function<void()> completionHandler) override
    {
        responses << response.actionIdentifier;
        // The completion handler moves on with the call, so calling it is up to AppDelegate and
        // must not be repeated here.
        app.userNotificationCenter(center, response, std::move(completionHandler));
    }

    AppDelegate app;
    // Keyed by request identifier, as in "quiet", and to be filled before the request is added.
    QHash<QString, UNNotificationPresentationOptions> options;
    QStringList presented;
    QStringList responses;
};

class DesktopNotificationCenterTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeNotificationServer> m_server;
    std::unique_ptr<DesktopNotificationCenter> m_center;
    std::unique_ptr<RecordingDelegate> m_delegate;

    // Dereferences without a check: not to be used once authorization() has dropped the server.
    FakeNotificationServer& server() { return *m_server; }
    DesktopNotificationCenter& center() { return *m_center; }

    // `count` is the total since init(), not the number of new arrivals. More than `count` also
    // passes, so a test that needs an exact number compares the size afterwards.
    bool waitForShown(qsizetype count)
    {
        return TaskRunner::waitUntil([this, count] { return m_server->shown.size() >= count; });
    }

    // Schedules one meeting reminder that is due at once and returns the server's id for it.
    uint deliverMeeting(const QString& id = u"E1"_s, const QString& title = u"Standup"_s)
    {
        // Five minutes before 10:00:30 is 09:55:30, ten seconds after this clock. The reminder is
        // due all the same, because its trigger is exact to the minute only.
        FixedClock clock(rome(2026, 3, 10, 9, 55, 20));
        // Taken before scheduling, so the helper also works when a test has already had
        // notifications shown.
        const qsizetype before = m_server->shown.size();
        // The service is gone when this function returns; the request and its later responses live
        // on in the center.
        NotificationService service;
        service.registerCategories();
        // Starts at 10:00:30: the reminder's minute, 09:55, has begun.
        service.scheduleUpcomingMeetingNotifications(
            { meeting(id, rome(2026, 3, 10, 10, 0, 30), title) }, 5);
        if (!waitForShown(before + 1))
            return 0;
        // Server ids start above 0, which leaves 0 to report a timeout. Callers check for it
        // before they use the id.
        return m_server->shown.last().id;
    }

private Q_SLOTS:
    // The expected summaries, bodies and labels are the English texts, so the language must not
    // depend on the machine's locale.
    void initTestCase() { QVERIFY(Localized::installLanguage(u"en"_s)); }

    void init()
    {
        // The server is on the bus before the center is made, and the center is the current one
        // before any test creates a NotificationService without naming a center.
        m_server = std::make_unique<FakeNotificationServer>(u"server"_s);
        QVERIFY(m_server->start());
        m_center = std::make_unique<DesktopNotificationCenter>();
        UNUserNotificationCenter::setCurrentNotificationCenter(m_center.get());
        m_delegate = std::make_unique<RecordingDelegate>();
        m_center->setDelegate(m_delegate.get());
    }

    void cleanup()
    {
        // Reverse order of init(). The current center is unset before the object is destroyed, so
        // the global pointer does not outlive it. Resetting the server is harmless when
        // authorization() has already done so.
        m_delegate.reset();
        UNUserNotificationCenter::setCurrentNotificationCenter(nullptr);
        m_center.reset();
        m_server.reset();
    }

    void dueReminderIsShown()
    {
        QVERIFY(deliverMeeting() != 0);
        const FakeNotificationServer::Notification& shown = server().shown.constFirst();
        QCOMPARE(shown.appName, u"Mirelo"_s);
        // 0 asks for a new notification; deliveredAgainReplacesTheShownOne() covers the other
        // case.
        QCOMPARE(shown.replacesId, 0u);
        QCOMPARE(shown.summary, u"Meet: Standup in 5 min"_s);
        QCOMPARE(shown.body, u"Standup starts in 5 minutes"_s);
        // The click is labelled as the button: servers that list actions show the label.
        QCOMPARE(shown.actions,
            (QStringList {
                u"default"_s, u"Join Meeting"_s, u"JOIN_MEETING"_s, u"Join Meeting"_s }));
        QCOMPARE(
            shown.hints.value(u"desktop-entry"_s).toString(), QString::fromLatin1(MIRELO_APP_ID));
        // The type is compared apart from the value: the specification wants a byte, and toInt()
        // alone would accept a wider integer as well.
        QCOMPARE(shown.hints.value(u"urgency"_s).metaType(), QMetaType::fromType<uchar>());
        QCOMPARE(shown.hints.value(u"urgency"_s).toInt(), 1);
        QVERIFY(shown.hints.contains(u"sound-name"_s));
        // -1 leaves the time on screen to the server.
        QCOMPARE(shown.timeout, -1);
        // The delegate was asked exactly once, and the request's identifier is "meeting-" followed
        // by the event's id.
        QCOMPARE(m_delegate->presented, QStringList { u"meeting-E1"_s });

        // Delivered requests are no longer pending.
        bool listed = false;
        // The placeholder makes the list differ from the expected empty one until the callback has
        // really run.
        QStringList pending { u"?"_s };
        // The callback may come later and writes to locals by reference, so the test waits for
        // `listed` before it reads `pending`.
        center().getPendingNotificationRequests([&](const QList<UNNotificationRequest>& requests) {
            pending.clear();
            for (const auto& request : requests)
                pending << request.identifier;
            listed = true;
        });
        QVERIFY(TaskRunner::waitUntil([&] { return listed; }));
        QCOMPARE(pending, QStringList());
    }

    // Run from the build folder, the icon has no name a server could look up: its pixels go.
    void sendsTheIconAsPixelsWhenNotInstalled()
    {
        QVERIFY(deliverMeeting() != 0);
        const FakeNotificationServer::Notification& shown = server().shown.constFirst();
        QCOMPARE(shown.appIcon, QString());
        QVERIFY(shown.hints.contains(u"image-data"_s));
        const auto argument = shown.hints.value(u"image-data"_s).value<QDBusArgument>();
        // Checked before reading: the extraction below has to follow this signature field by
        // field, and the last field, "ay", is the block of bytes.
        QCOMPARE(argument.currentSignature(), u"(iiibiiay)"_s);
        int width = 0, height = 0, rowStride = 0, bitsPerSample = 0, channels = 0;
        bool hasAlpha = false;
        QByteArray data;
        argument.beginStructure();
        argument >> width >> height >> rowStride >> hasAlpha >> bitsPerSample >> channels >> data;
        argument.endStructure();
        QCOMPARE(width, 64);
        QCOMPARE(height, 64);
        // 256 bytes for each row, so there is no padding between rows and the whole picture takes
        // 64 * 256 = 16384 bytes.
        QCOMPARE(rowStride, 64 * 4);
        QVERIFY(hasAlpha);
        QCOMPARE(bitsPerSample, 8);
        QCOMPARE(channels, 4);
        QCOMPARE(data.size(), qsizetype(64 * 64 * 4));
        // The picture itself, not an empty square: opaque in the middle, clear in a corner.
        const auto alpha = [&](int x, int y) { return uchar(data.at((y * 64 + x) * 4 + 3)); };
        // Each pixel takes four bytes with alpha last. For (32, 40) the index is (40 * 64 + 32) *
        // 4 + 3 = 10371.
        QCOMPARE(alpha(32, 40), uchar(255));
        QCOMPARE(alpha(0, 0), uchar(0));
    }

    // Installed into a theme folder with its index, the icon is found by name; without the
    // index (an install under /usr/local) dunst does not find it, and the pixels go instead.
    void sendsTheIconNameWhenInstalled_data()
    {
        QTest::addColumn<bool>("withIndex");
        QTest::newRow("theme folder with its index") << true;
        QTest::newRow("theme folder without an index") << false;
    }

    void sendsTheIconNameWhenInstalled()
    {
        QFETCH(bool, withIndex);
        const QString theme = qEnvironmentVariable("XDG_DATA_HOME") + u"/icons/hicolor"_s;
        QVERIFY(QDir().mkpath(theme + u"/scalable/apps"_s));
        // Removes the folder on a failed check too. A leftover icon would make QFile::copy() fail
        // in the next row, since it does not overwrite, and a leftover index would turn "without
        // an index" into the other case.
        const auto removeTheme = qScopeGuard([&] { QDir(theme).removeRecursively(); });
        QVERIFY(QFile::copy(u":/icons/mirelo.svg"_s,
            theme + u"/scalable/apps/"_s + QString::fromLatin1(MIRELO_APP_ID) + u".svg"_s));
        // `Directories` has to name the folder the icon was copied to. The file is closed, and so
        // written out, at the end of this block, before the reminder is delivered.
        if (withIndex) {
            QFile index(theme + u"/index.theme"_s);
            QVERIFY(index.open(QIODevice::WriteOnly));
            index.write("[Icon Theme]\nName=Hicolor\nDirectories=scalable/apps\n");
        }
        QVERIFY(deliverMeeting() != 0);
        const FakeNotificationServer::Notification& shown = server().shown.constFirst();
        // Name and pixels exclude each other: with the index the name goes and `image-data` is
        // absent, without it the name is empty and the pixels are there.
        QCOMPARE(shown.appIcon, withIndex ? QString::fromLatin1(MIRELO_APP_ID) : QString());
        QCOMPARE(shown.hints.contains(u"image-data"_s), !withIndex);
    }

    void presentationOptionsDecide()
    {
        // Without Banner the request must not reach the server at all, even though List and Sound
        // are set.
        m_delegate->options.insert(u"quiet"_s,
            UNNotificationPresentationOption::List | UNNotificationPresentationOption::Sound);
        m_delegate->options.insert(u"silent"_s, UNNotificationPresentationOption::Banner);
        UNNotificationRequest quiet = immediate(u"quiet"_s, u"Quiet"_s);
        UNNotificationRequest silent = immediate(u"silent"_s, u"Silent"_s);
        // Both requests ask for a sound, so a missing `sound-name` hint can only come from the
        // delegate's answer.
        quiet.content.sound = silent.content.sound = UNNotificationSound::defaultSound();
        center().addNotificationRequest(quiet);
        center().addNotificationRequest(silent);
        QVERIFY(waitForShown(1));
        // "silent" being shown does not prove that "quiet" has been dealt with. Only after both
        // questions were asked does a count of one mean that "quiet" was held back.
        QVERIFY(TaskRunner::waitUntil([this] { return m_delegate->presented.size() == 2; }));
        QCOMPARE(server().shown.size(), 1);
        QCOMPARE(server().shown.first().summary, u"Silent"_s);
        QVERIFY(!server().shown.first().hints.contains(u"sound-name"_s));
    }

    void markupIsEscapedOnlyForMarkupServers_data()
    {
        QTest::addColumn<bool>("bodyMarkup");
        QTest::addColumn<QString>("expectedBody");
        // Holds a link, an ampersand, quotes and an image tag, so each character that markup
        // treats specially occurs in the title.
        const QString title = u"<a href=\"file:///etc\">Q&A</a> <img src=x>"_s;
        QTest::newRow("plain server") << false << title + u" starts in 5 minutes"_s;
        QTest::newRow("markup server")
            << true
            << u"&lt;a href=&quot;file:///etc&quot;&gt;Q&amp;A&lt;/a&gt; &lt;img src=x&gt; starts in 5 minutes"_s;
    }

    void markupIsEscapedOnlyForMarkupServers()
    {
        QFETCH(bool, bodyMarkup);
        QFETCH(QString, expectedBody);
        // The center already exists here, so the test relies on capabilities being read after its
        // construction.
        if (bodyMarkup)
            server().capabilities << u"body-markup"_s;
        const QString title = u"<a href=\"file:///etc\">Q&A</a> <img src=x>"_s;
        QVERIFY(deliverMeeting(u"E1"_s, title) != 0);
        // The summary stays as written in both rows; only the body may carry markup, so only the
        // body is escaped.
        QCOMPARE(server().shown.first().summary, u"Meet: "_s + title + u" in 5 min"_s);
        QCOMPARE(server().shown.first().body, expectedBody);
        // The invitation's text adds no action.
        QCOMPARE(server().shown.first().actions.size(), 4);
    }

    // xfce4-notifyd shows a click with a label as a second Join button, and leaves out an
    // action without one.
    void clickWithoutLabelForServersThatMakeItAButton()
    {
        server().name = u"Xfce Notify Daemon"_s;
        QVERIFY(deliverMeeting() != 0);
        // The key "default" stays in the list with an empty label, so the plain click still works
        // without becoming a button.
        QCOMPARE(server().shown.first().actions,
            (QStringList { u"default"_s, QString(), u"JOIN_MEETING"_s, u"Join Meeting"_s }));
    }

    void noActionsForServersWithout()
    {
        // Replaces the whole list, so "actions" is no longer among the capabilities and the center
        // has to send none.
        server().capabilities = { u"body"_s };
        QVERIFY(deliverMeeting() != 0);
        QCOMPARE(server().shown.first().actions, QStringList());
    }

    void responses_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("expectedResponse");
        QTest::addColumn<QList<QUrl>>("expectedOpened");
        // Whether the center is expected to ask the server to close the notification. After a
        // dismissal there is nothing left to close.
        QTest::addColumn<bool>("closedByUs");
        QTest::newRow("join") << u"JOIN_MEETING"_s << false << u"JOIN_MEETING"_s
                              << QList<QUrl> { QUrl(kLink) } << true;
        QTest::newRow("click") << u"default"_s << false << UNNotificationDefaultActionIdentifier
                               << QList<QUrl> { QUrl(kLink) } << true;
        // The key is empty because this row sends a close signal instead of an action.
        QTest::newRow("dismiss") << QString() << true << UNNotificationDismissActionIdentifier
                                 << QList<QUrl>() << false;
    }

    void responses()
    {
        QFETCH(QString, key);
        QFETCH(bool, closed);
        QFETCH(QString, expectedResponse);
        QFETCH(QList<QUrl>, expectedOpened);
        QFETCH(bool, closedByUs);
        // Has to exist before the response arrives, since it records the links that AppDelegate
        // opens.
        RecordingWorkspace workspace;
        const uint id = deliverMeeting();
        QVERIFY(id != 0);
        // Reason 2 stands for a close by the user, which has to come back as the dismiss action.
        if (closed)
            server().sendNotificationClosed(id, 2);
        else
            server().sendActionInvoked(id, key);
        QVERIFY(TaskRunner::waitUntil([this] { return !m_delegate->responses.isEmpty(); }));
        QCOMPARE(m_delegate->responses, QStringList { expectedResponse });
        QCOMPARE(workspace.opened, expectedOpened);

        // A notification whose action ran is closed (dunst keeps it up otherwise); the close
        // that the server then announces is no second response. One the user closed is gone.
        if (closedByUs)
            QVERIFY(TaskRunner::waitUntil([this] { return !m_server->closeRequests.isEmpty(); }));
        // The marker gives a stray close request or second response time to turn up: the exact
        // comparisons below run only once it has been shown.
        center().addNotificationRequest(immediate(u"marker"_s, u"Marker"_s));
        QVERIFY(waitForShown(2));
        QCOMPARE(server().closeRequests, closedByUs ? QList<uint> { id } : QList<uint>());
        QCOMPARE(m_delegate->responses, QStringList { expectedResponse });
    }

    void answersAboutOthersAreIgnored()
    {
        RecordingWorkspace workspace;
        const uint id = deliverMeeting();
        QVERIFY(id != 0);
        // Another application's notification, an action no category offers, and a sender that
        // is not the server: none of them is ours.
        server().sendActionInvoked(id + 1000, u"default"_s);
        // The server has not handed out id + 1000 in this test, so neither signal about it may
        // produce a response.
        server().sendNotificationClosed(id + 1000, 2);
        // The id is ours but the action is unknown. Ignoring it must also leave the notification
        // answerable, because the valid click on the same id follows below.
        server().sendActionInvoked(id, u"rm -rf"_s);
        // A second connection has its own unique name on the bus. The spoofed signal matches in
        // path, interface, member and id, so only its sender tells it from a real one.
        QDBusConnection intruder
            = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"intruder"_s);
        QDBusMessage spoof = QDBusMessage::createSignal(kPath, kInterface, u"ActionInvoked"_s);
        spoof << id << u"JOIN_MEETING"_s;
        QVERIFY(intruder.send(spoof));
        // The bus answers the intruder only after routing its signal, so the spoof reaches us
        // before anything the server sends next.
        QVERIFY(intruder.interface()->isServiceRegistered(kService));
        server().sendActionInvoked(id, u"default"_s);
        // Servers close a notification after its action; that is no dismissal.
        server().sendNotificationClosed(id, 2);
        const uint second = deliverMeeting(u"E2"_s);
        server().sendActionInvoked(second, u"JOIN_MEETING"_s);

        QVERIFY(TaskRunner::waitUntil([this] { return m_delegate->responses.size() >= 2; }));
        // The exact list is the proof: a signal wrongly accepted earlier would stand in front of
        // these two or between them.
        QCOMPARE(m_delegate->responses,
            (QStringList { UNNotificationDefaultActionIdentifier, u"JOIN_MEETING"_s }));
        QCOMPARE(workspace.opened, (QList<QUrl> { QUrl(kLink), QUrl(kLink) }));
        // Only what ran is closed: nothing for others' ids, unknown actions or the intruder.
        QVERIFY(TaskRunner::waitUntil([this] { return m_server->closeRequests.size() >= 2; }));
        // One close request for each action that ran, in the order they ran.
        QCOMPARE(server().closeRequests, (QList<uint> { id, second }));
        QDBusConnection::disconnectFromBus(u"intruder"_s);
    }

    void deliveredAgainReplacesTheShownOne()
    {
        const uint first = deliverMeeting();
        QVERIFY(first != 0);
        // The same event gives the same identifier, "meeting-E1". The second delivery counts as a
        // new entry in `shown` but carries the id of the first, so the user sees one notification,
        // not two.
        QCOMPARE(deliverMeeting(), first);
        QCOMPARE(server().shown.last().replacesId, first);
    }

    void firesAtTheStartOfItsMinute()
    {
        // A clock that runs from 09:54:59.6 on.
        struct RunningClock
        {
            RunningClock(const QDateTime& base)
            {
                QElapsedTimer elapsed;
                elapsed.start();
                // Base and timer are captured by value, so the source stays valid after the
                // constructor has returned. It reaches 09:55:00 after 400 ms.
                Clock::setSource([base, elapsed] { return base.addMSecs(elapsed.elapsed()); });
            }
            // Takes the source out again, so that later tests do not run on this clock.
            ~RunningClock() { Clock::setSource({}); }
        } clock(rome(2026, 3, 10, 9, 54, 59).addMSecs(600));

        UNNotificationRequest request = immediate(u"meeting-T"_s, u"Timed"_s);
        // Year, month, day, hour and minute, without seconds: the trigger stands for the start of
        // 09:55. `false` means that it does not repeat.
        request.trigger = UNCalendarNotificationTrigger::triggerWithDateComponents(
            { 2026, 3, 10, 9, 55 }, false);
        center().addNotificationRequest(request);
        QVERIFY(waitForShown(1));
        // A lower bound only. Showing the request as soon as it is added, at 09:54:59.6, would
        // fail here; coming too late shows as a timeout in the wait above.
        QVERIFY(server().shown.first().at >= rome(2026, 3, 10, 9, 55));
    }

    void missedWhileAsleepFiresOnceAtWake()
    {
        // The reminder's minute is 09:55, so at 09:54:20 it is still pending.
        FixedClock clock(rome(2026, 3, 10, 9, 54, 20));
        NotificationService service;
        service.scheduleUpcomingMeetingNotifications(
            { meeting(u"E1"_s, rome(2026, 3, 10, 10, 0, 30)) }, 5);
        // Its minute has not come: the next thing shown is the marker.
        center().addNotificationRequest(immediate(u"marker-1"_s, u"Marker 1"_s));
        QVERIFY(waitForShown(1));
        QCOMPARE(server().shown.last().summary, u"Marker 1"_s);

        // The machine slept through 09:55.
        clock.set(rome(2026, 3, 10, 11, 30));
        // Called directly in place of a wake-up. The reminder is still delivered at 11:30,
        // although the meeting began at 10:00:30.
        center().deliverDueRequests();
        QVERIFY(waitForShown(2));
        QCOMPARE(server().shown.last().summary, u"Meet: Standup in 5 min"_s);

        // The reminder left the pending list when it was delivered, so a second pass finds nothing
        // and the third notification is the marker.
        center().deliverDueRequests();
        center().addNotificationRequest(immediate(u"marker-2"_s, u"Marker 2"_s));
        QVERIFY(waitForShown(3));
        QCOMPARE(server().shown.size(), 3);
        QCOMPARE(server().shown.last().summary, u"Marker 2"_s);
    }

    void pastTriggerNeverFires()
    {
        // The trigger's minute, 09:53, is already over when the request is added. That is the
        // difference from the reminder missed during sleep, which was added before its minute and
        // is made up for.
        FixedClock clock(rome(2026, 3, 10, 9, 54, 20));
        UNNotificationRequest request = immediate(u"old"_s, u"Old"_s);
        request.trigger = UNCalendarNotificationTrigger::triggerWithDateComponents(
            { 2026, 3, 10, 9, 53 }, false);
        center().addNotificationRequest(request);
        center().addNotificationRequest(immediate(u"marker"_s, u"Marker"_s));
        QVERIFY(waitForShown(1));
        QCOMPARE(server().shown.first().summary, u"Marker"_s);
    }

    void removalComesBeforeTheAdds()
    {
        // Well before 09:30, so the three requests added by hand stay pending instead of being
        // shown.
        FixedClock clock(rome(2026, 3, 10, 9, 0));
        UNNotificationRequest old = immediate(u"meeting-A"_s, u"Old A"_s);
        old.trigger = UNCalendarNotificationTrigger::triggerWithDateComponents(
            { 2026, 3, 10, 9, 30 }, false);
        // A copy that keeps the 09:30 trigger and changes only the identifier. No event matches
        // "meeting-gone", so scheduling has to remove it, while "other" lacks the prefix and has
        // to stay.
        UNNotificationRequest gone = old;
        gone.identifier = u"meeting-gone"_s;
        UNNotificationRequest other = old;
        other.identifier = u"other"_s;
        center().addNotificationRequest(old);
        center().addNotificationRequest(gone);
        center().addNotificationRequest(other);

        NotificationService service;
        const QList<CalendarEvent> events { meeting(u"A"_s, rome(2026, 3, 10, 10, 0)),
            meeting(u"B"_s, rome(2026, 3, 10, 11, 0)) };
        // Scheduled twice without waiting in between. The removal of the second run must neither
        // take away its own new reminders nor leave doubles from the first.
        service.scheduleUpcomingMeetingNotifications(events, 5);
        service.scheduleUpcomingMeetingNotifications(events, 5);

        QList<UNNotificationRequest> pending;
        bool listed = false;
        center().getPendingNotificationRequests([&](const QList<UNNotificationRequest>& requests) {
            pending = requests;
            listed = true;
        });
        QVERIFY(TaskRunner::waitUntil([&] { return listed; }));
        QStringList identifiers;
        for (const auto& request : std::as_const(pending))
            identifiers << request.identifier;
        // Sorted because the test does not depend on the order in which pending requests are
        // listed.
        identifiers.sort();
        QCOMPARE(identifiers, (QStringList { u"meeting-A"_s, u"meeting-B"_s, u"other"_s }));
        for (const auto& request : std::as_const(pending)) {
            // The identifier alone would not show whether the old request survived; the title
            // tells the new reminder from "Old A".
            if (request.identifier == u"meeting-A")
                QCOMPARE(request.content.title, u"Meet: Standup in 5 min"_s);
        }
    }

    void authorization()
    {
        NotificationService service;
        QVERIFY(TaskRunner::run(service.requestPermission()));

        // The same service has to answer differently now, so an earlier grant must not be
        // remembered. From here on server() must not be called.
        m_server.reset();
        QVERIFY(!TaskRunner::run(service.requestPermission()));
        // Nothing breaks without a server: the reminder is dropped with a warning.
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(u"^No notification server to show \"marker\""_s));
        s_warnings.clear();
        // Installed only around this one request, and the old handler is back before
        // QVERIFY(warned), because a failed check returns from the function at once.
        s_previousHandler = qInstallMessageHandler(recordWarnings);
        center().addNotificationRequest(immediate(u"marker"_s, u"Marker"_s));
        const bool warned = TaskRunner::waitUntil([] { return !s_warnings.isEmpty(); });
        qInstallMessageHandler(s_previousHandler);
        QVERIFY(warned);
        // The delegate is asked first; the missing server is noticed only afterwards.
        QCOMPARE(m_delegate->presented, QStringList { u"marker"_s });
    }

    void unreachableBusIsAnError()
    {
        // Nothing listens at this address, so the connection is never established. The center is
        // handed to the service explicitly, and the working one from init() stays out of the test.
        DesktopNotificationCenter offline(
            QDBusConnection::connectToBus(u"unix:path=/nonexistent/mirelo-bus"_s, u"offline"_s));
        NotificationService service(&offline);
        // Also an expectation: QTest fails the test when an announced message does not arrive.
        QTest::ignoreMessage(QtCriticalMsg,
            "Notification permission error: The desktop session bus cannot be reached.");
        QVERIFY(!TaskRunner::run(service.requestPermission()));
        QDBusConnection::disconnectFromBus(u"offline"_s);
    }
};

// The variant with a bus, because init() puts a server on the session bus for each test.
MIRELO_TEST_MAIN_WITH_BUS(DesktopNotificationCenterTest)
#include "tst_DesktopNotificationCenter.moc"
