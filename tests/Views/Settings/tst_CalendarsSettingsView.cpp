/*
 * Drives a CalendarsSettingsView with real mouse and key events over a small calendar store on
 * disk. Before each test a fresh state loads folders written by collection(); the test then shows
 * the view, clicks rows in its trees and compares the rows, the stored settings and the state's
 * agenda with what the folders hold. The trees are filled some time after show(), so rows may be
 * touched only once the loaded signal has come. The tests share nothing but the harness, which is
 * replaced before each one.
 */
#include "AppStateHarness.h"
#include "RecordingWorkspace.h"
#include "StoreFixture.h"
#include "TaskRunner.h"
#include "TestDates.h"
#include "TestEnvironment.h"

#include "App/AppState.h"
#include "App/SettingsKeys.h"
#include "Extensions/Localized.h"
#include "Services/EventStoreService.h"
#include "Services/ReminderService.h"
#include "ViewModels/CalendarSelectionModel.h"
#include "ViewModels/EventsViewModel.h"
#include "Views/Components/PushButton.h"
#include "Views/Components/StyledLabel.h"
#include "Views/Settings/CalendarsSettingsView.h"

#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace {

using Model = CalendarSelectionModel;

// Writes one collection as root/account/folder, with its properties in three small files. The
// account folder becomes a top row and the title a row beneath it. The components decide the tree:
// VEVENT puts it among the calendars, VTODO among the reminder lists. The path is returned so that
// a caller can add items.
QString collection(const QString& root, const QString& account, const QString& folder,
    const QString& title, const QByteArray& components)
{
    const QString path = root + u'/' + account + u'/' + folder;
    // Creates missing parents and accepts existing ones, so several collections can share an
    // account.
    QDir().mkpath(path);
    StoreFixture::write(path + u"/displayname"_s, title.toUtf8());
    StoreFixture::write(path + u"/color"_s, "#336699");
    StoreFixture::write(path + u"/components"_s, components);
    return path;
}

// Searches both levels, accounts first and then their children, and returns the first match, so
// titles must be unique within a tree. Without a match the index is invalid.
QModelIndex titled(QTreeView* list, const QString& title)
{
    const QAbstractItemModel* model = list->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex top = model->index(row, 0);
        if (top.data().toString() == title)
            return top;
        for (int child = 0; child < model->rowCount(top); ++child) {
            if (model->index(child, 0, top).data().toString() == title)
                return model->index(child, 0, top);
        }
    }
    return QModelIndex();
}

} // namespace

// QTest runs each private slot as a test, apart from the reserved initTestCase(), init() and
// cleanup(), which it calls around them.
class CalendarsSettingsViewTest : public QObject
{
    Q_OBJECT

private:
    // Owns the state that the views refer to, so a view must be gone before this is reset. Views
    // local to a test are, since cleanup() runs after the test returns.
    std::unique_ptr<AppStateHarness> m_harness;

    UserDefaults& defaults() { return m_harness->defaults; }

    QStringList stored(const QString& key)
    {
        // The marker tells a key that was never written from a stored empty list. Sorting keeps
        // the comparisons free of the stored order.
        QStringList list = defaults().stringListValue(key).value_or(QStringList { u"absent"_s });
        list.sort();
        return list;
    }

    std::unique_ptr<CalendarsSettingsView> shownView()
    {
        auto view = std::make_unique<CalendarsSettingsView>(*m_harness->state);
        view->resize(450, 300);
        // wait() counts only signals that arrive while it runs, so the spy is set up first and the
        // load has to finish from the event loop. A timeout ends the whole run, because QVERIFY
        // cannot return from a function with a result.
        QSignalSpy loaded(view.get(), &CalendarsSettingsView::loaded);
        view->show();
        if (!loaded.wait(5000))
            qFatal("the calendars did not load");
        return view;
    }

    static void click(QTreeView* list, const QModelIndex& index)
    {
        // visualRect() is in viewport coordinates, so the click goes to the viewport and not to
        // the tree. A row under a closed account has no rectangle to hit.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(Localized::installLanguage(u"en"_s)); }

    void init()
    {
        // The store gets three calendars (Alpha, Team, Family) and two reminder lists (Errands,
        // Groceries), spread so that both trees have the accounts home and work.
        m_harness = std::make_unique<AppStateHarness>(rome(2025, 3, 5, 9));
        const QString root = m_harness->storeRoot();
        const QString work = collection(root, u"work"_s, u"team"_s, u"Team"_s, "VEVENT");
        collection(root, u"work"_s, u"alpha"_s, u"Alpha"_s, "VEVENT");
        collection(root, u"home"_s, u"family"_s, u"Family"_s, "VEVENT");
        collection(root, u"home"_s, u"groceries"_s, u"Groceries"_s, "VTODO");
        collection(root, u"work"_s, u"errands"_s, u"Errands"_s, "VTODO");
        StoreFixture::writeItem(work, u"standup.ics"_s,
            StoreFixture::event(
                "standup", "Standup", rome(2025, 3, 5, 10, 0), rome(2025, 3, 5, 10, 15)));
        // Loading comes last, when the folders and the event are already on disk.
        TaskRunner::run(m_harness->state->requestAccessAndLoad());
    }

    // A reminder-list switch reloads the reminders on its own; the harness lets that end
    // before the state goes.
    void cleanup() { m_harness.reset(); }

    void listsEveryCalendarAndReminderList()
    {
        auto view = shownView();
        QTreeView* calendars = view->calendarList();
        QCOMPARE(calendars->model()->rowCount(), 2);
        QCOMPARE(calendars->model()->index(0, 0).data().toString(), u"home"_s);
        QCOMPARE(calendars->model()->index(1, 0).data().toString(), u"work"_s);
        // Accounts start closed; a click opens one.
        QVERIFY(!calendars->isExpanded(calendars->model()->index(1, 0)));
        const int closedHeight = calendars->height();
        click(calendars, calendars->model()->index(1, 0));
        QVERIFY(calendars->isExpanded(calendars->model()->index(1, 0)));
        // The tree grows with its open rows: work adds Alpha and Team, while Errands belongs to
        // the other tree. With rows 20 pixels high that is 40 more.
        QCOMPARE(calendars->height(), closedHeight + 2 * calendars->sizeHintForRow(0));

        QTreeView* lists = view->reminderListList();
        QCOMPARE(lists->model()->rowCount(), 2);
        // isVisibleTo() asks about the label's own state inside the view, whatever the window is
        // doing on screen.
        QVERIFY(!view->findChild<StyledLabel*>(u"calendarsEmpty"_s)->isVisibleTo(view.get()));
        QVERIFY(!view->findChild<StyledLabel*>(u"reminderListsEmpty"_s)->isVisibleTo(view.get()));
        // With access, no notice.
        QVERIFY(!view->findChild<QWidget*>(u"accessNotice"_s)->isVisibleTo(view.get()));
    }

    void switchesWriteTheSelection()
    {
        auto view = shownView();
        QTreeView* calendars = view->calendarList();
        calendars->expandAll();
        const QModelIndex team = titled(calendars, u"Team"_s);
        // Nothing is stored yet, and that counts as everything chosen. The first switch therefore
        // writes out the calendars that stay on.
        QCOMPARE(team.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        click(calendars, team);
        // Every loaded calendar but Team.
        QStringList allButTeam {
            titled(calendars, u"Alpha"_s).data(Model::CalendarIdentifierRole).toString(),
            titled(calendars, u"Family"_s).data(Model::CalendarIdentifierRole).toString()
        };
        allButTeam.sort();
        QCOMPARE(stored(SettingsKeys::selectedCalendars), allButTeam);
        // Rows are looked up again after each change, since a plain QModelIndex should not be kept
        // across model changes.
        QCOMPARE(titled(calendars, u"Team"_s).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(titled(calendars, u"Alpha"_s).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

        // The keyboard turns it back on.
        calendars->setFocus();
        // The space key acts on the current row, so Team is made current first.
        calendars->setCurrentIndex(titled(calendars, u"Team"_s));
        QTest::keyClick(calendars, Qt::Key_Space);
        QCOMPARE(titled(calendars, u"Team"_s).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // With all three on again, the full list is stored; the key is not removed.
        QCOMPARE(stored(SettingsKeys::selectedCalendars).size(), 3);

        // A click on an account opens or closes it and chooses nothing.
        click(calendars, calendars->model()->index(0, 0));
        QCOMPARE(stored(SettingsKeys::selectedCalendars).size(), 3);

        // The popover's next full refresh leaves out what is off.
        click(calendars, titled(calendars, u"Team"_s));
        TaskRunner::run(m_harness->state->refreshAll());
        QStringList titles;
        // Standup is the only event in the store and sits in Team, so it must be gone from every
        // day.
        for (const DayEvents& day : m_harness->state->agendaEvents()) {
            for (const CalendarEvent& event : day.events)
                titles << event.title;
        }
        QVERIFY(!titles.contains(u"Standup"_s));
    }

    void reminderListSwitchesWriteTheirOwnSelection()
    {
        auto view = shownView();
        QTreeView* lists = view->reminderListList();
        const QModelIndex errands = titled(lists, u"Errands"_s);
        click(lists, errands);
        QCOMPARE(stored(SettingsKeys::selectedReminderLists),
            QStringList {
                titled(lists, u"Groceries"_s).data(Model::CalendarIdentifierRole).toString() });
        // The marker shows that the calendars' key was never written.
        QCOMPARE(stored(SettingsKeys::selectedCalendars), QStringList { u"absent"_s });
    }

    void readsTheStoreEachTimeItIsShown()
    {
        auto view = shownView();
        QCOMPARE(view->calendars().rowCount(), 2);
        collection(m_harness->storeRoot(), u"zeta"_s, u"z"_s, u"Z"_s, "VEVENT");
        // Once the store has seen the new folder, showing the tab again lists it.
        QVERIFY(TaskRunner::waitUntil(
            [this] {
                // This counts calendars: the three from init() and Z. The view's row counts are
                // accounts, so there the same folder means 2 becoming 3.
                return TaskRunner::run(m_harness->state->eventStore().fetchCalendars()).size() == 4;
            },
            10000));
        // The open view keeps its old rows although the store already knows the new folder.
        QCOMPARE(view->calendars().rowCount(), 2);
        QSignalSpy loaded(view.get(), &CalendarsSettingsView::loaded);
        view->hide();
        view->show();
        QVERIFY(loaded.wait(5000));
        QCOMPARE(view->calendars().rowCount(), 3);
    }

    void emptyStoreShowsTheEmptyTexts()
    {
        // A store with one account and nothing in it.
        m_harness = std::make_unique<AppStateHarness>(rome(2025, 3, 5, 9));
        QDir().mkpath(m_harness->storeRoot() + u"/empty"_s);
        TaskRunner::run(m_harness->state->requestAccessAndLoad());
        auto view = shownView();
        QVERIFY(view->findChild<StyledLabel*>(u"calendarsEmpty"_s)->isVisibleTo(view.get()));
        QVERIFY(view->findChild<StyledLabel*>(u"reminderListsEmpty"_s)->isVisibleTo(view.get()));
        QVERIFY(!view->calendarList()->isVisibleTo(view.get()));
    }

    void noticeWithoutAccess()
    {
        // A state that has not been given access yet.
        AppState fresh(defaults(), m_harness->storeRoot(), &m_harness->center);
        CalendarsSettingsView view(fresh);
        QSignalSpy loaded(&view, &CalendarsSettingsView::loaded);
        view.show();
        QVERIFY(loaded.wait(5000));
        QVERIFY(view.findChild<QWidget*>(u"accessNotice"_s)->isVisibleTo(&view));
        // The store's lists are shown all the same.
        QCOMPARE(view.calendars().rowCount(), 2);

        // Has to exist before the click to record what is opened.
        RecordingWorkspace workspace;
        view.findChild<PushButton*>(u"openPrivacySettings"_s)->click();
        // What the agenda's notice opens: the calendars folder, in the file manager.
        QCOMPARE(workspace.opened, QList<QUrl> { QUrl::fromLocalFile(m_harness->storeRoot()) });

        // Access granted elsewhere: the notice goes.
        TaskRunner::run(fresh.requestAccessAndLoad());
        QVERIFY(fresh.hasCalendarAccess());
        QVERIFY(!view.findChild<QWidget*>(u"accessNotice"_s)->isVisibleTo(&view));
    }
};

// The class is declared in a .cpp file, so its moc output has to be included below.
MIRELO_TEST_MAIN(CalendarsSettingsViewTest)
#include "tst_CalendarsSettingsView.moc"
