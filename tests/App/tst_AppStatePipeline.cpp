/*
 * Runs AppState against a real store in the harness's folder, from the access request through the
 * refresh to the event list, agenda, countdown, notifications and month grid. Tests write through
 * a second connection to the same folder, then call load() and read what the state shows. Each
 * test calls start() first, since state() and the helpers depend on what it creates, and cleanup()
 * takes both down again. The clock belongs to the harness and stands still until a test sets it.
 * Tests that count refreshes or race them use settle() to let earlier store changes pass, and
 * WorkerHold to keep the store's worker busy.
 */
#include "App/AppState.h"
#include "AppStateHarness.h"
#include "Extensions/DateOperations.h"
#include "Extensions/Localized.h"
#include "Platform/CalendarStore/EKEventStore.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/LocalizedError.h"
#include "Services/EventStoreService.h"
#include "Services/ReminderService.h"
#include "TaskRunner.h"
#include "TestDates.h"
#include "TestEnvironment.h"
#include "ViewModels/CalendarViewModel.h"
#include "ViewModels/EventsViewModel.h"
#include "ViewModels/RemindersViewModel.h"
#include "WorkerHold.h"

#include <QDirIterator>
#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Flattens the days into one list in the order given. Repeated titles are kept, so the size is
// also the number of events.
QStringList titlesOf(const QList<DayEvents>& days)
{
    QStringList titles;
    for (const DayEvents& day : days) {
        for (const CalendarEvent& event : day.events)
            titles << event.title;
    }
    return titles;
}

// Each agenda day as "date key: title, title".
QStringList agendaLines(const QList<DayEvents>& days)
{
    QStringList lines;
    for (const DayEvents& day : days) {
        QStringList titles;
        for (const CalendarEvent& event : day.events)
            titles << event.title;
        // The date key has no leading zeros: 7 February 2025 gives "2025-2-7".
        lines << DateOperations::dateKey(day.date) + u": "_s + titles.join(u", "_s);
    }
    return lines;
}

// Makes a folder refuse every write, also to root: without write permission,
// and immutable where the file system and the process allow it. Undone when the
// guard goes.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(QString path)
        : m_path(std::move(path))
    {
        // Leaves the owner reading and entering the folder, so its files can still be found and
        // read while new ones cannot be created in it.
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // Root passes over permission bits, so only for root is the immutable flag tried as well.
        // If the command is missing or the file system refuses the flag, the result is not 0 and
        // m_immutable stays false.
        if (::geteuid() == 0)
            m_immutable = QProcess::execute(u"chattr"_s, { u"+i"_s, m_path }) == 0;
    }
    // The order matters: while the folder is immutable its permissions cannot be changed, so the
    // flag has to go first. Without write permission restored, the folder's contents could not be
    // removed afterwards.
    ~ReadOnlyFolder()
    {
        if (m_immutable)
            QProcess::execute(u"chattr"_s, { u"-i"_s, m_path });
        QFile::setPermissions(
            m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // False when writes would still succeed (root without the immutable flag).
    bool refusesWrites() const { return ::geteuid() != 0 || m_immutable; }

private:
    QString m_path;
    // True only if this guard set the flag itself, so the destructor does not clear one it did not
    // set.
    bool m_immutable = false;
};

} // namespace

class AppStatePipelineTest : public QObject
{
    Q_OBJECT

private:
    // Declared before m_store and so destroyed after it: the store works in a folder that belongs
    // to the harness.
    std::unique_ptr<AppStateHarness> m_harness;
    std::unique_ptr<EKEventStore> m_store; // the test's own connection, as another program

    // Usable only between start() and cleanup(); outside them m_harness is null.
    AppState& state() { return *m_harness->state; }

    // Sets the scene for one test: a state whose clock stands at now, and a second connection to
    // the same folder with access to events and reminders. Nothing is loaded yet, so a test can
    // add its events and settings before it calls load().
    void start(const QDateTime& now)
    {
        m_harness = std::make_unique<AppStateHarness>(now);
        m_store = std::make_unique<EKEventStore>(m_harness->storeRoot());
        // A failed QVERIFY returns from this helper only. The test is marked as failed, but its
        // function goes on after start().
        QVERIFY(m_store->requestFullAccessToEvents());
        QVERIFY(m_store->requestFullAccessToReminders());
    }

    // Saves an event in the default calendar through the test's own connection. The state does not
    // learn of it from this call; it appears with the next refresh, so tests add their events
    // before load().
    EKEventPtr addEvent(const QString& title, const QDateTime& start, const QDateTime& end,
        bool allDay = false, std::optional<QString> location = std::nullopt)
    {
        EKEventPtr event = EKEvent::eventWithEventStore(*m_store);
        event->setTitle(title);
        event->setStartDate(start);
        event->setEndDate(end);
        event->setAllDay(allDay);
        event->setLocation(std::move(location));
        event->setCalendar(m_store->defaultCalendarForNewEvents());
        m_store->saveEvent(event, EKSpan::ThisEvent);
        return event;
    }

    // An all-day event ends at the start of the following day. Both ends are taken as midnight in
    // Rome, the zone of the other test dates, so the length is right even on days of 23 or 25
    // hours.
    void addAllDay(const QString& title, QDate day)
    {
        addEvent(title, day.startOfDay(QTimeZone("Europe/Rome")),
            day.addDays(1).startOfDay(QTimeZone("Europe/Rome")), true);
    }

    // Saves a reminder in the first reminder list. Without a due date the components are left
    // unset, which makes it an undated reminder and not one due at midnight.
    void addReminder(const QString& title, std::optional<QDateTime> due, bool completed = false)
    {
        auto reminder = std::make_shared<EKReminder>();
        reminder->setTitle(title);
        if (due)
            reminder->setDueDateComponents(
                EKDateComponents { due->date(), due->time(), due->timeZone() });
        reminder->setCompleted(completed);
        const QList<EKCalendarPtr> lists = m_store->calendarsForEntityType(EKEntityType::Reminder);
        QVERIFY(!lists.isEmpty());
        reminder->setCalendar(lists.first());
        m_store->saveReminder(reminder);
    }

    // The collection folder that holds the event with this title.
    QString folderOf(const QString& title) const
    {
        QDirIterator it(
            m_harness->storeRoot(), { u"*.ics"_s }, QDir::Files, QDirIterator::Subdirectories);
        // Compares the raw text of each file and returns at the first match. The title is matched
        // as a prefix, so "Lunch" would also find "Lunch break"; titles in one test should not
        // begin with one another.
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly)
                && file.readAll().contains(u"SUMMARY:"_s.toUtf8() + title.toUtf8()))
                return QFileInfo(file.fileName()).absolutePath();
        }
        // An empty result means that no file holds the title. The failure tests use it both ways,
        // to find a folder and to show that no event was written.
        return QString();
    }

    // Waits until the whole opening has finished, so the lists can be checked on the next line.
    void load() { TaskRunner::run(state().requestAccessAndLoad()); }

    // Lets the store-change notifications of the writes so far go by, with the refreshes they
    // bring: the store has no look at changed folders due, every notification is delivered,
    // and the watch, if one runs, has none in hand.
    void settle()
    {
        // All three have to hold at the same moment, as one leads to the next: a look at the
        // folders can post a notification, and a delivered notification can give the watch another
        // refresh to do.
        QVERIFY(TaskRunner::waitUntil([this] {
            return !m_store->isCheckingForChanges()
                && NotificationCenter::defaultCenter().pendingCount() == 0
                && !state().hasPendingStoreChanges();
        }));
    }

private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, also after a failed one. The
    // store goes first, while its folder still exists.
    void cleanup()
    {
        m_store.reset();
        m_harness.reset();
    }

    // Two events start at 10:00 and one at 10:01. A difference of one minute must decide, while
    // equal minutes leave the choice to the order in which the events were loaded.
    void sameMinuteStartsKeepTheLoadedOrder()
    {
        start(rome(2025, 3, 5, 9));
        addEvent(u"First"_s, rome(2025, 3, 5, 10), rome(2025, 3, 5, 11));
        addEvent(u"Second"_s, rome(2025, 3, 5, 10), rome(2025, 3, 5, 10, 30));
        addEvent(u"Later"_s, rome(2025, 3, 5, 10, 1), rome(2025, 3, 5, 10, 2));
        load();
        const QList<DayEvents> days = state().eventsVM().dayEvents();
        QCOMPARE(days.size(), 1);
        // Which of the two comes first is settled by the loading, so the test takes the identifier
        // from the list and expects no particular title.
        const QString firstLoaded = days.first().events.first().id;
        QVERIFY(state().nextEvent());
        QCOMPARE(state().nextEvent()->id, firstLoaded);
        QVERIFY(state().nextEvent()->title != u"Later");
    }

    // For a running event the absolute style shows the start time, 10:00, and the others show the
    // text for now. The last row differs from a known style only by its capital letter and must
    // still give that text.
    void runningEventAndItsEnd_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("countdown");
        QTest::newRow("relative") << u"relative"_s << Localized::text("countdown.now");
        QTest::newRow("compact") << u"compact"_s << Localized::text("countdown.now");
        QTest::newRow("absolute") << u"absolute"_s << u"10:00"_s;
        QTest::newRow("unknown style") << u"Compact"_s << Localized::text("countdown.now");
    }

    void runningEventAndItsEnd()
    {
        QFETCH(QString, format);
        QFETCH(QString, countdown);
        start(rome(2025, 3, 5, 10, 30));
        // Written before load(), so the first countdown text is already made in this style.
        m_harness->defaults.setString(u"CountdownFormat"_s, format);
        addEvent(u"Meeting"_s, rome(2025, 3, 5, 10), rome(2025, 3, 5, 11));
        load();
        QVERIFY(state().nextEvent());
        QCOMPARE(state().nextEvent()->title, u"Meeting"_s);
        QCOMPARE(state().countdownText(), countdown);

        // The countdown tick at 11:00 exactly: the event has ended.
        QSignalSpy next(&state(), &AppState::nextEventChanged);
        // Moving the clock changes nothing by itself; updateCountdown() has to look at it. The
        // event is still in the loaded list, so it is dropped because the end time no longer
        // counts as running.
        m_harness->clock.set(rome(2025, 3, 5, 11));
        state().updateCountdown();
        QVERIFY(!state().nextEvent());
        QCOMPARE(state().countdownText(), QString());
        QCOMPARE(next.count(), 1);
    }

    // At 08:59:30 the start at 10:00 is 60.5 minutes away, which is shown as 1 hour: the remaining
    // half minute is dropped.
    void countdownBeforeTheStart()
    {
        start(rome(2025, 3, 5, 8, 59, 30));
        addEvent(u"Meeting"_s, rome(2025, 3, 5, 10), rome(2025, 3, 5, 11));
        load();
        QCOMPARE(state().countdownText(), Localized::text("countdown.relative.hours %lld", { 1 }));
        // Same text again: the field is not notified, the record is.
        QSignalSpy text(&state(), &AppState::countdownTextChanged);
        QSignalSpy next(&state(), &AppState::nextEventChanged);
        state().updateCountdown();
        QCOMPARE(text.count(), 0);
        // A calendar record cannot be compared for equality, so writing the same next event again
        // still notifies.
        QCOMPARE(next.count(), 1);
    }

    void allDayOnly()
    {
        start(rome(2025, 3, 5, 9));
        addAllDay(u"Holiday"_s, QDate(2025, 3, 5));
        addAllDay(u"Trip"_s, QDate(2025, 3, 6));
        load();
        // Both events were loaded, so the missing next event below is due to their being all-day
        // and not to an empty list.
        QCOMPARE(titlesOf(state().eventsVM().dayEvents()).size(), 2);
        QVERIFY(!state().nextEvent());
        QCOMPARE(state().countdownText(), QString());
    }

    // The same two probes are expected in both years. Only the window moves, because February 2024
    // has 29 days.
    void fetchWindow_data()
    {
        QTest::addColumn<QDateTime>("month");
        QTest::addColumn<QStringList>("loaded");
        // Each month gets four probes: just before and at the start of the window,
        // just before and after its end.
        QTest::newRow("March 2025")
            << rome(2025, 3, 17, 15, 20) << QStringList { u"at start"_s, u"before end"_s };
        QTest::newRow("March 2024")
            << rome(2024, 3, 1) << QStringList { u"at start"_s, u"before end"_s };
    }

    void fetchWindow()
    {
        QFETCH(QDateTime, month);
        QFETCH(QStringList, loaded);
        start(month);
        const Calendar calendar = Calendar::current();
        // The window reaches 7 calendar days beyond the month on both sides. For March 2025 that
        // is 22 February 00:00 to 7 April 23:59:59. Whole days are added and not seconds, because
        // the clocks change on 30 March and would shift the end by an hour.
        const QDateTime windowStart = calendar.addingDays(DateOperations::startOfMonth(month), -7);
        const QDateTime windowEnd = calendar.addingDays(DateOperations::endOfMonth(month), 7);
        // The windows of the two months, as the calendar gives them.
        if (month.date().year() == 2025) {
            QCOMPARE(windowStart, rome(2025, 2, 22));
            QCOMPARE(windowEnd, rome(2025, 4, 7, 23, 59, 59));
        } else {
            // One day later than in 2025: 7 days before 1 March is 23 February in a leap year.
            QCOMPARE(windowStart, rome(2024, 2, 23));
            QCOMPARE(windowEnd, rome(2024, 4, 7, 23, 59, 59));
        }
        // Ends half an hour before the window opens. An event reaching into the window could be
        // loaded for its overlap and would say nothing about the edge.
        addEvent(u"before start"_s, windowStart.addSecs(-3600), windowStart.addSecs(-1800));
        addEvent(u"at start"_s, windowStart, windowStart.addSecs(1800));
        addEvent(u"before end"_s, windowEnd.addSecs(-1800), windowEnd.addSecs(-900));
        // One second after the end is 8 April 00:00:00, the first moment outside.
        addEvent(u"after end"_s, windowEnd.addSecs(1), windowEnd.addSecs(1801));
        load();
        QStringList titles = titlesOf(state().eventsVM().dayEvents());
        // Both lists are sorted, as this test is about which events are loaded and not about their
        // order.
        titles.sort();
        loaded.sort();
        QCOMPARE(titles, loaded);
    }

    // The agenda covers 14 days from the selected one, here 28 January to 10 February. Events are
    // loaded only up to 7 February, a week past the shown month, so "Feb 8" is missing although
    // its day belongs to the agenda. Reminders do not have that limit, and "Due Feb 9" appears.
    void agendaReachesPastTheLoadedRange()
    {
        start(rome(2025, 1, 28, 10));
        addEvent(u"Jan 27"_s, rome(2025, 1, 27, 10), rome(2025, 1, 27, 11));
        addEvent(u"Feb 7"_s, rome(2025, 2, 7, 10), rome(2025, 2, 7, 11));
        addEvent(u"Feb 8"_s, rome(2025, 2, 8, 10), rome(2025, 2, 8, 11));
        addReminder(u"Due Feb 9"_s, rome(2025, 2, 9, 12));
        // 23:30 on the last day is still inside, and midnight on 11 February is the first moment
        // outside.
        addReminder(u"Due Feb 10 late"_s, rome(2025, 2, 10, 23, 30));
        addReminder(u"Due Feb 11"_s, rome(2025, 2, 11, 0, 0));
        load();
        // "Jan 27" is loaded with the month but lies before the selected day, so it is absent from
        // the agenda below.
        QVERIFY(titlesOf(state().eventsVM().dayEvents()).contains(u"Jan 27"_s));
        QVERIFY(!titlesOf(state().eventsVM().dayEvents()).contains(u"Feb 8"_s));
        QCOMPARE(agendaLines(state().agendaEvents()),
            QStringList({ u"2025-2-7: Feb 7"_s, u"2025-2-9: Due Feb 9"_s,
                u"2025-2-10: Due Feb 10 late"_s }));
    }

    void agendaReminders()
    {
        start(rome(2025, 3, 5, 12));
        addReminder(u"Done today"_s, rome(2025, 3, 5, 8), true);
        addReminder(u"Yesterday"_s, rome(2025, 3, 4, 10));
        addReminder(u"Undated"_s, std::nullopt);
        load();
        // All three reminders are loaded, so it is the agenda that leaves out the overdue and the
        // undated one. The completed one stays, since its due day is in range.
        QCOMPARE(state().remindersVM().reminders().size(), 3);
        const QList<DayEvents> agenda = state().agendaEvents();
        QCOMPARE(agendaLines(agenda), QStringList { u"2025-3-5: Done today"_s });
        const CalendarEvent& done = agenda.first().events.first();
        // A reminder enters the agenda as an all-day entry even though it is due at 08:00.
        QVERIFY(done.isReminder && done.isCompleted && done.isAllDay);
        // The prefix marks identifiers that come from reminders and not from events.
        QVERIFY(done.id.startsWith(u"reminder-"_s));
    }

    // All-day entries come first, and timed ones follow by start. "Call" is due at 09:00 but
    // stands before "Midnight", because a reminder counts as all-day. The events are added in
    // another order, so the result cannot simply be the order of saving.
    void agendaOrdering()
    {
        start(rome(2025, 3, 5, 7));
        addEvent(u"Breakfast"_s, rome(2025, 3, 5, 8), rome(2025, 3, 5, 9));
        addEvent(u"Midnight"_s, rome(2025, 3, 5, 0), rome(2025, 3, 5, 0, 30));
        addAllDay(u"Holiday"_s, QDate(2025, 3, 5));
        addReminder(u"Call"_s, rome(2025, 3, 5, 9));
        addEvent(u"Tomorrow"_s, rome(2025, 3, 6, 9), rome(2025, 3, 6, 10));
        load();
        QCOMPARE(agendaLines(state().agendaEvents()),
            QStringList(
                { u"2025-3-5: Holiday, Call, Midnight, Breakfast"_s, u"2025-3-6: Tomorrow"_s }));
        // The selected day moves the window; nothing is cached.
        state().setSelectedDate(rome(2025, 3, 6, 15));
        // There was no load in between, so the agenda was worked out again from the events already
        // held. The selected time is 15:00 and the event at 09:00 is still listed: the range
        // starts at the beginning of the day.
        QCOMPARE(agendaLines(state().agendaEvents()), QStringList { u"2025-3-6: Tomorrow"_s });
    }

    void threeOpenings()
    {
        start(rome(2025, 3, 5, 7));
        // Lets the notifications from setting up the store pass before the spies count. No watch
        // runs in this test, so the refreshes counted come from load() alone.
        settle();
        QSignalSpy events(&state().eventsVM(), &EventsViewModel::dayEventsChanged);
        QSignalSpy reminders(&state().remindersVM(), &RemindersViewModel::remindersChanged);
        for (int opening = 0; opening < 3; ++opening)
            load();
        QVERIFY(state().hasCalendarAccess());
        QCOMPARE(events.count(), 3);
        QCOMPARE(reminders.count(), 6); // once in each refresh, once more after it
        // Each opening asks for permission and registers the categories again; nothing is skipped
        // because an earlier opening did it.
        QCOMPARE(m_harness->center.calls.count(u"requestAuthorization"_s), 3);
        QCOMPARE(m_harness->center.calls.count(u"setNotificationCategories"_s), 3);
    }

    // The first load succeeds, so access is already granted when the requests begin to fail. That
    // makes it visible that a failure leaves the earlier answer, the lists and the notification
    // center as they were.
    void failedAccessRequests()
    {
        start(rome(2025, 3, 5, 7));
        load();
        QVERIFY(state().hasCalendarAccess());

        // The store's folder replaced by a file: both requests fail.
        QVERIFY(QDir(m_harness->storeRoot()).removeRecursively());
        QFile file(m_harness->storeRoot());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Opening for writing has created an empty file, which is enough: the path exists but is
        // no folder.
        file.close();
        const QString description
            = Localized::text("store.error.rootNotFolder %@", { m_harness->storeRoot() });
        QSignalSpy events(&state().eventsVM(), &EventsViewModel::dayEventsChanged);
        QSignalSpy reminders(&state().remindersVM(), &RemindersViewModel::remindersChanged);
        // Drops the calls of the first load, so the check below speaks of the failed one only.
        m_harness->center.calls.clear();
        // Qt Test fails the test if an announced message does not come. These lines therefore
        // check that both requests were made and logged, and that the second was not given up
        // after the first failed.
        QTest::ignoreMessage(
            QtCriticalMsg, qPrintable(u"Failed to request calendar access: "_s + description));
        QTest::ignoreMessage(
            QtCriticalMsg, qPrintable(u"Failed to request reminders access: "_s + description));
        load();
        QVERIFY(state().hasCalendarAccess()); // unchanged by a failure
        QCOMPARE(events.count(), 0);
        QCOMPARE(reminders.count(), 0);
        QCOMPARE(m_harness->center.calls, QStringList());
        // The failures go to the log only and are not shown to the user.
        QVERIFY(!state().errorMessage());
    }

    void storeChangesDuringARefresh()
    {
        start(rome(2025, 3, 5, 7));
        load();
        settle();
        const QString changed = EKEventStoreChangedNotification;
        // Other objects may already observe this name, so the test counts the difference and not a
        // total.
        const int observersBefore = NotificationCenter::defaultCenter().observerCount(changed);
        QSignalSpy refreshes(&state().eventsVM(), &EventsViewModel::dayEventsChanged);

        state().watchStoreChanges(); // runs until the state goes away
        QVERIFY(state().isWatchingStoreChanges());
        QCOMPARE(NotificationCenter::defaultCenter().observerCount(changed), observersBefore + 1);
        // A second watch returns at once and registers nothing.
        TaskRunner::run(state().watchStoreChanges());
        QCOMPARE(NotificationCenter::defaultCenter().observerCount(changed), observersBefore + 1);

        {
            // Keeps the store's worker busy, so the refresh started by the first post cannot
            // finish before the other two arrive. The hold ends with this block.
            WorkerHold hold(state().eventStore().worker());
            QVERIFY(hold.waitStarted());
            NotificationCenter::defaultCenter().post(changed);
            // The refresh has begun and waits for the worker. Only from here on do further posts
            // fall into a running refresh.
            QVERIFY(TaskRunner::waitUntil([this] { return state().eventsVM().isLoading(); }));
            NotificationCenter::defaultCenter().post(changed);
            NotificationCenter::defaultCenter().post(changed);
            // The two posts reach the stream while the refresh waits.
            QVERIFY(TaskRunner::waitUntil(
                [] { return NotificationCenter::defaultCenter().pendingCount() == 0; }));
            QVERIFY(state().hasPendingStoreChanges());
            // Still 0, which shows that the hold worked and that the posts did arrive during the
            // refresh.
            QCOMPARE(refreshes.count(), 0);
        }
        // Three posts bring three refreshes: those that arrive during a refresh are kept and
        // handled one after another, neither dropped nor merged.
        QVERIFY(TaskRunner::waitUntil([&] { return refreshes.count() >= 3; }));
        // The wait above ends at the third refresh and would miss a fourth. Settling first makes
        // the exact count mean something.
        settle();
        QCOMPARE(refreshes.count(), 3);
    }

    void meetingReminders()
    {
        start(rome(2025, 3, 5, 9));
        // A stored 0 does not mean "at the start". With the 5 minutes used instead, the meeting at
        // 09:30 gives a trigger at 09:25.
        m_harness->defaults.setInteger(u"MeetingNotificationMinutes"_s,
            0); // reads as 5
        addEvent(u"Sync"_s, rome(2025, 3, 5, 9, 30), rome(2025, 3, 5, 10), false,
            u"https://zoom.us/j/123456789"_s);
        load();
        QVERIFY(state().nextEvent());
        // The identifier is built from the event's own, so the request for a given event can be
        // found again.
        const QString identifier = u"meeting-"_s + state().nextEvent()->id;
        QCOMPARE(m_harness->center.pendingIdentifiers(), QStringList { identifier });
        const auto trigger = m_harness->center.pendingRequest(identifier)->trigger;
        QVERIFY(trigger);
        QCOMPARE(trigger->dateComponents().hour, std::optional(9));
        QCOMPARE(trigger->dateComponents().minute, std::optional(25));

        // Switched off: nothing scheduled, nothing removed.
        state().setMeetingNotificationsEnabled(false);
        // Cleared after the switch is turned off, so the list shows only what the refresh does.
        m_harness->center.calls.clear();
        TaskRunner::run(state().refreshAll());
        QCOMPARE(m_harness->center.calls, QStringList());
        // The request made earlier is still pending: switching off stops new scheduling but does
        // not cancel.
        QCOMPARE(m_harness->center.pendingIdentifiers(), QStringList { identifier });
    }

    // Saves a new weekly event with all its fields, then saves it again with those fields empty.
    // Reading goes through connections other than the state's, so the checks see what reached the
    // store.
    void saveNewThenChange()
    {
        start(rome(2025, 3, 5, 9));
        load();
        QSignalSpy refreshes(&state().eventsVM(), &EventsViewModel::dayEventsChanged);
        // A null event means a new one, and without a calendar identifier the default calendar is
        // used. The alert is an offset in seconds from the start: -300 is 5 minutes before it.
        TaskRunner::run(state().saveEvent(nullptr, u"Lunch"_s, rome(2025, 3, 5, 12),
            rome(2025, 3, 5, 13), false, u"Cafe"_s, u"Bring the papers"_s, std::nullopt,
            EKRecurrenceRule(EKRecurrenceFrequency::Weekly), -300.0, EKSpan::ThisEvent));
        // No watch runs here, so this one refresh is made by saveEvent itself.
        QCOMPARE(refreshes.count(), 1);
        QVERIFY(!state().errorMessage());
        QVERIFY(titlesOf(state().eventsVM().dayEvents()).contains(u"Lunch"_s));
        // Lunch is the only event in the store, so the next event is the one just saved.
        const QString id = state().nextEvent()->id;

        EKEventPtr saved = m_store->eventWithIdentifier(id);
        QVERIFY(saved);
        QCOMPARE(saved->location(), std::optional<QString>(u"Cafe"_s));
        QCOMPARE(saved->notes(), std::optional<QString>(u"Bring the papers"_s));
        QCOMPARE(saved->recurrenceRules().size(), 1);
        QCOMPARE(saved->alarms().size(), 1);
        QCOMPARE(saved->alarms().first().relativeOffset(), -300.0);
        QCOMPARE(saved->calendar()->calendarIdentifier(),
            m_store->defaultCalendarForNewEvents()->calendarIdentifier());

        // Empty texts, no rule and no alert clear what the event had.
        EKEventPtr existing = TaskRunner::run(state().eventStore().eventWithIdentifier(id));
        // The event is passed in this time, so it is changed under the same identifier. The span
        // covers the following occurrences, since the first save made it a weekly series.
        TaskRunner::run(state().saveEvent(existing, u"Lunch"_s, rome(2025, 3, 5, 12),
            rome(2025, 3, 5, 13), false, QString(), QString(), std::nullopt, std::nullopt,
            std::nullopt, EKSpan::FutureEvents));
        QVERIFY(!state().errorMessage());
        // A connection opened after the change, so nothing that m_store read for the checks above
        // can stand in for the new content.
        EKEventStore reader(m_harness->storeRoot());
        QVERIFY(reader.requestFullAccessToEvents());
        EKEventPtr changed = reader.eventWithIdentifier(id);
        QVERIFY(changed);
        QVERIFY(!changed->location());
        QVERIFY(!changed->notes());
        QVERIFY(changed->recurrenceRules().isEmpty());
        QVERIFY(changed->alarms().isEmpty());
    }

    void deleteFlow()
    {
        start(rome(2025, 3, 5, 9));
        addEvent(u"Dentist"_s, rome(2025, 3, 5, 15), rome(2025, 3, 5, 16));
        addEvent(u"Gone"_s, rome(2025, 3, 6, 15), rome(2025, 3, 6, 16));
        load();
        const QList<DayEvents> days = state().eventsVM().dayEvents();
        QCOMPARE(days.size(), 2);
        // Copied out of the list, because the refresh after the first delete replaces the list
        // while "gone" is still needed.
        const CalendarEvent dentist = days.at(0).events.first();
        const CalendarEvent gone = days.at(1).events.first();

        // The request fills the pending record and deleteEvent() clears it, so the check below
        // would prove nothing without this call.
        state().requestDeleteEvent(dentist);
        TaskRunner::run(state().deleteEvent(dentist, EKSpan::ThisEvent));
        QVERIFY(!state().pendingDeleteEvent());
        QVERIFY(!state().errorMessage());
        QCOMPARE(titlesOf(state().eventsVM().dayEvents()), QStringList { u"Gone"_s });

        // Removed by another program meanwhile: the pending delete is cleared,
        // nothing is shown and nothing is refreshed.
        m_store->removeEvent(m_store->eventWithIdentifier(gone.id), EKSpan::ThisEvent);
        // The state still lists "Gone", since no watch runs to report the removal. The delete
        // therefore starts from an outdated record.
        QSignalSpy refreshes(&state().eventsVM(), &EventsViewModel::dayEventsChanged);
        state().requestDeleteEvent(gone);
        TaskRunner::run(state().deleteEvent(gone, EKSpan::ThisEvent));
        QVERIFY(!state().pendingDeleteEvent());
        QVERIFY(!state().errorMessage());
        QCOMPARE(refreshes.count(), 0);
    }

    // Occurrences of a series share one stored event, so an action has to find the occurrence the
    // user chose. The test opens and deletes the third day of a daily series and looks at its
    // neighbours.
    void actionsApplyToTheShownOccurrence()
    {
        start(rome(2025, 3, 5, 9));
        // Built by hand because addEvent() has no parameter for recurrence rules.
        EKEventPtr series = EKEvent::eventWithEventStore(*m_store);
        series->setTitle(u"Standup"_s);
        series->setStartDate(rome(2025, 3, 5, 10));
        series->setEndDate(rome(2025, 3, 5, 10, 15));
        series->setCalendar(m_store->defaultCalendarForNewEvents());
        series->setRecurrenceRules(QList { EKRecurrenceRule(EKRecurrenceFrequency::Daily) });
        m_store->saveEvent(series, EKSpan::ThisEvent);
        load();

        // Searches the current list at each call, so it sees the refreshed one after the delete.
        // If the day has no entry, the result is a default record with a null ekEvent, which is
        // what the last checks test for.
        const auto occurrenceOn = [&](int day) {
            for (const DayEvents& entry : state().eventsVM().dayEvents()) {
                if (entry.date.date() == QDate(2025, 3, day))
                    return entry.events.first();
            }
            return CalendarEvent();
        };
        const CalendarEvent friday = occurrenceOn(7);
        // The series starts on Wednesday 5 March, so the occurrence on the 7th is its third, at
        // the same hour.
        QCOMPARE(friday.startDate, rome(2025, 3, 7, 10));

        QList<EKEventConstPtr> opened;
        connect(&state(), &AppState::editorRequested, this,
            [&](const EKEventConstPtr& event) { opened << event; });
        state().openEditEvent(friday);
        QVERIFY(TaskRunner::waitUntil([&] { return !opened.isEmpty(); }));
        // The editor gets the occurrence of the 7th and not the start of the series on the 5th.
        QCOMPARE(opened.first()->startDate(), rome(2025, 3, 7, 10));

        state().requestDeleteEvent(friday);
        QVERIFY(state().isShowingSpanPicker());
        // With the span limited to this event, only the 7th may vanish. The 8th must stay, which
        // would fail if the rest of the series were cut off.
        TaskRunner::run(state().deleteEvent(friday, EKSpan::ThisEvent));
        QVERIFY(!state().errorMessage());
        QVERIFY(occurrenceOn(5).ekEvent);
        QVERIFY(occurrenceOn(6).ekEvent);
        QVERIFY(!occurrenceOn(7).ekEvent);
        QVERIFY(occurrenceOn(8).ekEvent);
    }

    void openEditEvent()
    {
        start(rome(2025, 3, 5, 9));
        addEvent(u"Review"_s, rome(2025, 3, 5, 15), rome(2025, 3, 5, 16));
        load();
        const CalendarEvent review = state().eventsVM().dayEvents().first().events.first();

        QList<EKEventConstPtr> opened;
        connect(&state(), &AppState::editorRequested, this,
            [&](const EKEventConstPtr& event) { opened << event; });
        state().openEditEvent(review);
        QVERIFY(opened.isEmpty()); // the lookup runs on its own
        QVERIFY(TaskRunner::waitUntil([&] { return !opened.isEmpty(); }));
        QVERIFY(opened.first());
        QCOMPARE(opened.first()->eventIdentifier(), std::optional<QString>(review.id));
        // The state holds the same object that the signal carried, not a second copy: the pointers
        // are compared.
        QCOMPARE(state().editingEvent(), opened.first());

        // An identifier the store does not know opens nothing.
        CalendarEvent unknown = review;
        unknown.id = u"no-such-event"_s;
        // Emptied first, as otherwise the event opened above would still be there and the last
        // check could not tell whether the unknown one had changed it.
        state().setEditingEvent(nullptr);
        state().openEditEvent(unknown);
        // Queued behind the lookup on the one worker, so the lookup has ended with it.
        TaskRunner::run(state().eventStore().eventWithIdentifier(u"flush"_s));
        // Still 1 from the first opening, so no second request for an editor was sent.
        QCOMPARE(opened.size(), 1);
        QVERIFY(!state().editingEvent());
    }

    void failedSave()
    {
        start(rome(2025, 3, 5, 9));
        // An event has to exist beforehand, because its file shows which folder belongs to the
        // calendar used below.
        addEvent(u"Seed"_s, rome(2025, 3, 5, 15), rome(2025, 3, 5, 16));
        load();
        const QString calendarID = state()
                                       .eventsVM()
                                       .dayEvents()
                                       .first()
                                       .events.first()
                                       .ekEvent->calendar()
                                       ->calendarIdentifier();
        const QString folder = folderOf(u"Seed"_s);
        QVERIFY(!folder.isEmpty());
        // Set up after loading, so only the save meets the locked folder. As a local it is undone
        // when the function returns, also on a skip or failure, and so before cleanup() runs.
        ReadOnlyFolder readOnly(folder);
        if (!readOnly.refusesWrites())
            QSKIP("the folder cannot be made read-only for this user");

        QSignalSpy refreshes(&state().eventsVM(), &EventsViewModel::dayEventsChanged);
        // The calendar is named here so that the write goes to the locked folder.
        TaskRunner::run(state().saveEvent(nullptr, u"Lunch"_s, rome(2025, 3, 5, 12),
            rome(2025, 3, 5, 13), false, QString(), QString(), calendarID, std::nullopt,
            std::nullopt, EKSpan::ThisEvent));
        // A failed save does not refresh; the list stays as it was.
        QCOMPARE(refreshes.count(), 0);
        QVERIFY(state().errorMessage());

        // The same write made directly fails with the description the message
        // carries.
        QString description;
        try {
            EKEventPtr event = EKEvent::eventWithEventStore(*m_store);
            event->setTitle(u"Lunch"_s);
            event->setStartDate(rome(2025, 3, 5, 12));
            event->setEndDate(rome(2025, 3, 5, 13));
            event->setCalendar(m_store->calendarWithIdentifier(calendarID));
            m_store->saveEvent(event, EKSpan::ThisEvent);
        } catch (const LocalizedError& error) {
            description = error.localizedDescription();
        }
        // Stays empty if the direct write did not throw, so this line also checks that the folder
        // really refused it.
        QVERIFY(!description.isEmpty());
        QCOMPARE(*state().errorMessage(), u"Failed to save event: "_s + description);
        // Neither of the two attempts left a file behind.
        QVERIFY(folderOf(u"Lunch"_s).isEmpty());
    }

    // The counterpart of failedSave for deleting: the event's file sits in a locked folder, so it
    // cannot be removed. The error is shown, nothing is refreshed and the file is still there.
    void failedDelete()
    {
        start(rome(2025, 3, 5, 9));
        addEvent(u"Dentist"_s, rome(2025, 3, 5, 15), rome(2025, 3, 5, 16));
        load();
        const CalendarEvent dentist = state().eventsVM().dayEvents().first().events.first();
        const QString folder = folderOf(u"Dentist"_s);
        QVERIFY(!folder.isEmpty());
        ReadOnlyFolder readOnly(folder);
        if (!readOnly.refusesWrites())
            QSKIP("the folder cannot be made read-only for this user");

        QSignalSpy refreshes(&state().eventsVM(), &EventsViewModel::dayEventsChanged);
        state().requestDeleteEvent(dentist);
        TaskRunner::run(state().deleteEvent(dentist, EKSpan::ThisEvent));
        QCOMPARE(refreshes.count(), 0);
        // The pending record is cleared on failure too, so a further attempt starts with a new
        // request.
        QVERIFY(!state().pendingDeleteEvent());
        QVERIFY(state().errorMessage());

        QString description;
        try {
            // The same removal through the test's connection yields the text expected in the
            // message.
            m_store->removeEvent(m_store->eventWithIdentifier(dentist.id), EKSpan::ThisEvent);
        } catch (const LocalizedError& error) {
            description = error.localizedDescription();
        }
        QVERIFY(!description.isEmpty());
        QCOMPARE(*state().errorMessage(), u"Failed to delete event: "_s + description);
        QVERIFY(!folderOf(u"Dentist"_s).isEmpty());
    }

    // With the watch running, a save counts twice: saveEvent() refreshes by itself, and the
    // store's notification of the same write brings the second refresh.
    void saveRefreshesOnceMoreThroughTheWatch()
    {
        start(rome(2025, 3, 5, 9));
        load();
        // Done before the watch starts, so no change from the setup can add to the count.
        settle();
        state().watchStoreChanges();
        QSignalSpy refreshes(&state().eventsVM(), &EventsViewModel::dayEventsChanged);
        TaskRunner::run(state().saveEvent(nullptr, u"Lunch"_s, rome(2025, 3, 5, 12),
            rome(2025, 3, 5, 13), false, QString(), QString(), std::nullopt, std::nullopt,
            std::nullopt, EKSpan::ThisEvent));
        QVERIFY(TaskRunner::waitUntil([&] { return refreshes.count() >= 2; }));
        // Gives a third refresh the chance to show itself before the exact count is taken.
        settle();
        QCOMPARE(refreshes.count(), 2);
    }

    // Two refreshes overlap while the month changes. The worker takes its jobs in order, so the
    // two holds fix the sequence: first hold, March query, second hold, April query. Releasing
    // them one at a time lets the test look at the state between the two results.
    void lastRefreshToFinishDecides()
    {
        start(rome(2025, 3, 1, 8));
        addEvent(u"March"_s, rome(2025, 3, 10, 10), rome(2025, 3, 10, 11));
        addEvent(u"April"_s, rome(2025, 4, 20, 10), rome(2025, 4, 20, 11));
        load();
        settle();
        // The window for March ends on 7 April, so the event of 20 April is not loaded yet.
        QCOMPARE(titlesOf(state().eventsVM().dayEvents()), QStringList { u"March"_s });

        auto first = std::make_unique<WorkerHold>(state().eventStore().worker());
        QVERIFY(first->waitStarted());
        QCoro::Task<> marchRefresh = state().refreshAll(); // waits at its store query
        WorkerHold second(state().eventStore().worker()); // queued after the March query
        // Changed while the March query is still waiting. That refresh has already fixed its
        // range, but it reads the month again when it builds the grid.
        state().setMonthDate(rome(2025, 4, 15));
        QCoro::Task<> aprilRefresh = state().refreshAll(); // queued after the second hold

        first->release();
        TaskRunner::run(std::move(marchRefresh));
        // The March refresh wrote its events, but built the grid of the month shown
        // by then.
        QCOMPARE(titlesOf(state().eventsVM().dayEvents()), QStringList { u"March"_s });
        QCOMPARE(state().nextEvent()->title, u"March"_s);
        const QList<DayItem> cells = state().calendarVM().dayItems();
        // The grid has 6 weeks of 7 days, so its first cells can belong to the month before. The
        // search below skips them to reach the first day of the shown month.
        QCOMPARE(cells.size(), 42);
        const auto firstOfMonth = std::find_if(
            cells.begin(), cells.end(), [](const DayItem& cell) { return cell.isCurrentMonth; });
        QCOMPARE(Calendar::current().date(firstOfMonth->date), QDate(2025, 4, 1));

        second.release();
        TaskRunner::run(std::move(aprilRefresh));
        // The window for April starts on 25 March, so the event of 10 March is gone from the list.
        QCOMPARE(titlesOf(state().eventsVM().dayEvents()), QStringList { u"April"_s });
        // The clock still stands at 1 March. The next event is chosen from the loaded list alone,
        // so the earlier event in March no longer counts.
        QCOMPARE(state().nextEvent()->title, u"April"_s);
    }
};

MIRELO_TEST_MAIN(AppStatePipelineTest)
#include "tst_AppStatePipeline.moc"
