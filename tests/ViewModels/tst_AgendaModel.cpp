/*
 * Feeds AgendaModel lists of days and checks the flat rows it makes of them: one header for each
 * day, followed by that day's records. Most of the work is in the comparison of old and new rows,
 * where a change must be reported as the smallest matching signal and equal data must give no
 * signal. The tests call setDays directly, with a spy on the model; the last one instead connects
 * the model to an AppState that loads from a store. Row numbers in the tests follow from the fixed
 * content of twoDays.
 */
#include "App/AppState.h"
#include "AppStateHarness.h"
#include "ModelChangeSpy.h"
#include "Platform/CalendarStore/EKEventStore.h"
#include "Services/ReminderService.h"
#include "TaskRunner.h"
#include "TestDates.h"
#include "TestEnvironment.h"
#include "ViewModels/AgendaModel.h"
#include "ViewModels/RemindersViewModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The identifier is the title in lower case, so two calendars of the same title would share one.
EKCalendarPtr calendar(const QString& title, const QColor& color, bool writable)
{
    auto result = std::make_shared<EKCalendar>();
    result->setCalendarIdentifier(title.toLower());
    result->setTitle(title);
    result->setColor(color);
    result->setAllowsContentModifications(writable);
    return result;
}

// Created at program start and shared by the tests, so no test should modify them. Only the second
// forbids changes, which gives the rows a case that cannot be edited.
const EKCalendarPtr kWork = calendar(u"Work"_s, QColor(0xff0000), true);
const EKCalendarPtr kHolidays = calendar(u"Holidays"_s, QColor(0x00aa00), false);

// A record as the events model builds it, over a store event of its own.
CalendarEvent timed(const QString& id, const QString& title, const QDateTime& start,
    const QDateTime& end, const EKCalendarPtr& in = kWork)
{
    // The store event repeats the fields of the record and also carries the calendar. The record
    // itself receives only the calendar's color and title, so whether a row can be edited has to
    // come from here.
    auto stored = std::make_shared<EKEvent>();
    stored->setEventIdentifier(id);
    stored->setTitle(title);
    stored->setStartDate(start);
    stored->setEndDate(end);
    stored->setCalendar(in);
    CalendarEvent record;
    record.id = id;
    record.title = title;
    record.startDate = start;
    record.endDate = end;
    record.calendarColor = in->color();
    record.calendarTitle = in->title();
    record.ekEvent = stored;
    return record;
}

// Covers the day from 00:00:00 to 23:59:59. The flag is set on the record only; the store event
// behind it is not marked.
CalendarEvent allDay(const QString& id, const QString& title, QDate day, const EKCalendarPtr& in)
{
    CalendarEvent record = timed(id, title, rome(day.year(), day.month(), day.day()),
        rome(day.year(), day.month(), day.day(), 23, 59, 59), in);
    record.isAllDay = true;
    return record;
}

// Goes through ReminderItem, the way a reminder becomes a CalendarEvent, and not through a store
// event as timed does.
CalendarEvent reminder(const QString& id, const QString& title, const QDateTime& due, bool done)
{
    ReminderItem item;
    item.id = id;
    item.title = title;
    item.dueDate = due;
    item.isCompleted = done;
    item.listColor = QColor(0x0000ff);
    item.url = QUrl(u"https://example.org/list"_s);
    return CalendarEvent(item);
}

// Thursday 5 and Friday 6 March 2025, as the agenda gives them.
QList<DayEvents> twoDays()
{
    CalendarEvent breakfast
        = timed(u"b"_s, u"Breakfast"_s, rome(2025, 3, 5, 8), rome(2025, 3, 5, 9));
    breakfast.location = u"https://meet.example.org/x"_s;
    breakfast.meetingInfo = MeetingInfo { u"Example Meet"_s, QUrl(u"https://meet.example.org/x"_s),
        QUrl(u"examplemeet://x"_s), u"video.fill"_s };
    CalendarEvent lunch = timed(u"l"_s, u"Lunch"_s, rome(2025, 3, 6, 12), rome(2025, 3, 6, 13));
    // Sets the location to an empty text, which differs from leaving it unset as timed does. The
    // model must keep the two apart.
    lunch.location = QString();
    // Gives six rows: 0 the first header, 1 Holiday, 2 Call, 3 Breakfast, 4 the second header, 5
    // Lunch. The row numbers in the tests below depend on this order.
    return {
        DayEvents { rome(2025, 3, 5),
            { allDay(u"h"_s, u"Holiday"_s, QDate(2025, 3, 5), kHolidays),
                reminder(u"r1"_s, u"Call"_s, rome(2025, 3, 5, 7), true), breakfast } },
        DayEvents { rome(2025, 3, 6), { lunch } },
    };
}

// The same days as a new refresh brings them: equal fields, new store objects.
QList<DayEvents> refreshed(QList<DayEvents> days)
{
    // Works on a copy of the list and puts a new EKEvent into each record, so the records of the
    // caller keep their own store objects. Reminders are skipped because the copy is made by
    // dereferencing ekEvent.
    for (DayEvents& day : days) {
        for (CalendarEvent& record : day.events) {
            if (record.isReminder)
                continue;
            auto copy = std::make_shared<EKEvent>(*record.ekEvent);
            record.ekEvent = copy;
        }
    }
    return days;
}

// Turns the rows into lines that can be compared at a glance. The "# " tells a day header from an
// event that happens to have the same text.
QStringList describe(const AgendaModel& model)
{
    QStringList lines;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        const int kind = index.data(AgendaModel::RowKindRole).toInt();
        const QString text = index.data(Qt::DisplayRole).toString();
        lines << (kind == AgendaRow::DayHeader ? u"# "_s + text : text);
    }
    return lines;
}

QVariant roleOf(const AgendaModel& model, int row, int role)
{
    return model.index(row).data(role);
}

} // namespace

class AgendaModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowsAndTheirRoles()
    {
        // Noon on the first day: Breakfast is over, and Lunch on the next day is still to come.
        FixedClock clock(rome(2025, 3, 5, 12));
        AgendaModel model;
        // Checks the model's indexes and signals against Qt's rules at every change, and reports a
        // breach as a failure of the running test.
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setDays(twoDays());
        QCOMPARE(describe(model),
            QStringList({ u"# Today"_s, u"Holiday"_s, u"Call"_s, u"Breakfast"_s, u"# Tomorrow"_s,
                u"Lunch"_s }));

        QCOMPARE(roleOf(model, 0, AgendaModel::RowKindRole).toInt(), int(AgendaRow::DayHeader));
        QCOMPARE(roleOf(model, 0, AgendaModel::IsTodayRole), QVariant(true));
        QCOMPARE(roleOf(model, 4, AgendaModel::IsTodayRole), QVariant(false));
        // The key is made of plain numbers without leading zeros. A header and the records below
        // it have the same key.
        QCOMPARE(roleOf(model, 0, AgendaModel::DayKeyRole).toString(), u"2025-3-5"_s);
        QCOMPARE(roleOf(model, 3, AgendaModel::DayKeyRole).toString(), u"2025-3-5"_s);
        // A header has no record, so the record roles give an invalid QVariant and not an empty
        // text.
        QCOMPARE(roleOf(model, 0, RecordRow::TitleRole), QVariant());

        // An all-day event of a calendar that allows no changes.
        QCOMPARE(roleOf(model, 1, AgendaModel::RowKindRole).toInt(), int(AgendaRow::Event));
        QCOMPARE(roleOf(model, 1, RecordRow::TimeRangeRole).toString(), u"All Day"_s);
        QCOMPARE(roleOf(model, 1, RecordRow::IsAllDayRole), QVariant(true));
        QCOMPARE(roleOf(model, 1, RecordRow::CanEditRole), QVariant(false));
        // The all-day event lasts until 23:59:59, so at noon it is not over.
        QCOMPARE(roleOf(model, 1, RecordRow::IsPastRole), QVariant(false));
        QCOMPARE(roleOf(model, 1, RecordRow::CalendarColorRole).value<QColor>(), QColor(0x00aa00));
        QCOMPARE(roleOf(model, 1, RecordRow::CalendarTitleRole).toString(), u"Holidays"_s);
        QCOMPARE(roleOf(model, 1, RecordRow::LocationRole), QVariant());
        QCOMPARE(roleOf(model, 1, RecordRow::HasMeetingRole), QVariant(false));

        // A completed reminder due before now: never dimmed, never editable as an event.
        QCOMPARE(roleOf(model, 2, AgendaModel::RowKindRole).toInt(), int(AgendaRow::Reminder));
        QCOMPARE(roleOf(model, 2, RecordRow::IsReminderRole), QVariant(true));
        QCOMPARE(roleOf(model, 2, RecordRow::IsCompletedRole), QVariant(true));
        QCOMPARE(roleOf(model, 2, RecordRow::IsPastRole), QVariant(false));
        QCOMPARE(roleOf(model, 2, RecordRow::CanEditRole), QVariant(false));
        QCOMPARE(roleOf(model, 2, RecordRow::ReminderIdentifierRole).toString(), u"r1"_s);
        QCOMPARE(roleOf(model, 2, RecordRow::ReminderURLRole).toUrl(),
            QUrl(u"https://example.org/list"_s));
        QCOMPARE(roleOf(model, 2, RecordRow::CalendarColorRole).value<QColor>(), QColor(0x0000ff));

        // A timed event with a meeting that ended before now.
        QCOMPARE(roleOf(model, 3, RecordRow::TimeRangeRole).toString(), u"08:00 - 09:00"_s);
        QCOMPARE(roleOf(model, 3, RecordRow::CanEditRole), QVariant(true));
        // Ended at 09:00, three hours before the fixed time.
        QCOMPARE(roleOf(model, 3, RecordRow::IsPastRole), QVariant(true));
        QCOMPARE(roleOf(model, 3, RecordRow::HasMeetingRole), QVariant(true));
        QCOMPARE(roleOf(model, 3, RecordRow::MeetingServiceRole).toString(), u"Example Meet"_s);
        QCOMPARE(roleOf(model, 3, RecordRow::MeetingSymbolRole).toString(), u"video.fill"_s);
        QCOMPARE(roleOf(model, 3, RecordRow::MeetingURLRole).toUrl(),
            QUrl(u"https://meet.example.org/x"_s));
        QCOMPARE(roleOf(model, 3, RecordRow::MeetingDeepLinkURLRole).toUrl(),
            QUrl(u"examplemeet://x"_s));
        QCOMPARE(
            roleOf(model, 3, RecordRow::LocationRole).toString(), u"https://meet.example.org/x"_s);
        const auto record = roleOf(model, 3, RecordRow::RecordRole).value<CalendarEvent>();
        QCOMPARE(record.title, u"Breakfast"_s);
        QVERIFY(record.ekEvent);
        QCOMPARE(roleOf(model, 3, RecordRow::RowKeyRole).toString(), record.rowKey());

        // An empty location is an empty text, not none.
        QCOMPARE(roleOf(model, 5, RecordRow::LocationRole), QVariant(QString()));
        QCOMPARE(roleOf(model, 5, RecordRow::IsPastRole), QVariant(false));
        // The dimming is read at each call.
        clock.set(rome(2025, 3, 6, 13, 0, 1));
        // The clock now stands one second after the end of Lunch, and setDays was not called
        // again. A value stored when the rows were built would still be false.
        QCOMPARE(roleOf(model, 5, RecordRow::IsPastRole), QVariant(true));
    }

    void headerTexts_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QDateTime>("day");
        QTest::addColumn<QString>("text");
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QLocale italy(QLocale::Italian, QLocale::Italy);
        QTest::newRow("today") << us << rome(2025, 3, 5) << u"Today"_s;
        QTest::newRow("tomorrow") << us << rome(2025, 3, 6) << u"Tomorrow"_s;
        QTest::newRow("the day after") << us << rome(2025, 3, 7) << u"Friday, Mar 7"_s;
        QTest::newRow("yesterday") << us << rome(2025, 3, 4) << u"Tuesday, Mar 4"_s;
        // Order, punctuation and letter case follow the locale: no comma and a small first letter
        // here, unlike the English rows.
        QTest::newRow("Italian") << italy << rome(2025, 3, 7) << u"venerdì 7 mar"_s;
    }

    void headerTexts()
    {
        QFETCH(QLocale, locale);
        QFETCH(QDateTime, day);
        QFETCH(QString, text);
        LocaleGuard guard(locale);
        // The time is one minute before midnight, yet the next day is still "Tomorrow" and the
        // current one still "Today". Calendar days are compared, not the hours between the two
        // times.
        QCOMPARE(AgendaModel::headerText(day, rome(2025, 3, 5, 23, 59)), text);
    }

    void aRefreshWithTheSameRecordsEmitsNothing()
    {
        FixedClock clock(rome(2025, 3, 5, 12));
        AgendaModel model;
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setDays(twoDays());
        ModelChangeSpy spy(&model);
        // Kept in a variable because the last check compares its store object by pointer.
        const QList<DayEvents> again = refreshed(twoDays());
        model.setDays(again);
        // Equality is judged by the fields, not by the identity of the store objects, so a
        // periodic refresh does not make the view repaint.
        QCOMPARE(spy.total(), 0);
        // The rows hold the newer records all the same.
        const auto record = roleOf(model, 3, RecordRow::RecordRole).value<CalendarEvent>();
        // Event 2 of the first day is row 3, since the header takes row 0. Without this
        // replacement the row would go on using the store object of the earlier refresh.
        QCOMPARE(record.ekEvent, again.first().events.at(2).ekEvent);
    }

    void anotherTimeZoneRewritesTheTimes()
    {
        FixedClock clock(rome(2025, 3, 5, 12));
        AgendaModel model;
        model.setDays(twoDays());
        ModelChangeSpy spy(&model);
        // Set after the first setDays, so the existing rows hold texts made in Rome time.
        // Breakfast at 08:00 in Rome is 07:00 UTC and 16:00 in Tokyo.
        TimeZoneGuard tokyo("Asia/Tokyo");
        // The same records: the texts are made again rather than taken from the rows.
        model.setDays(refreshed(twoDays()));
        QCOMPARE(roleOf(model, 3, RecordRow::TimeRangeRole).toString(), u"16:00 - 17:00"_s);
        QCOMPARE(roleOf(model, 5, RecordRow::TimeRangeRole).toString(), u"20:00 - 21:00"_s);
        // Only the two timed events show a time range that depends on the zone; the headers, the
        // all-day event and the reminder stay as they were.
        QCOMPARE(spy.changedRows(), QSet<int>({ 3, 5 }));
    }

    // The steps build on each other: each one changes the days left by the step before, and the
    // spy is cleared in between so that it counts one step alone.
    void changesAreReportedByRow()
    {
        FixedClock clock(rome(2025, 3, 5, 12));
        AgendaModel model;
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<DayEvents> days = twoDays();
        model.setDays(days);
        ModelChangeSpy spy(&model);

        // A reminder completed elsewhere and a renamed event: their rows only.
        days[0].events[1] = reminder(u"r1"_s, u"Call"_s, rome(2025, 3, 5, 7), false);
        days[1].events[0].title = u"Long lunch"_s;
        model.setDays(days);
        QCOMPARE(spy.changedRows(), QSet<int>({ 2, 5 }));
        // All signals were dataChanged, so nothing was inserted, removed, moved or reset for a
        // change of content.
        QCOMPARE(spy.total(), spy.dataChanged.count());
        QCOMPARE(roleOf(model, 2, RecordRow::IsCompletedRole), QVariant(false));

        // A day that comes into the window: its header and rows, inserted at once.
        spy.clear();
        days << DayEvents { rome(2025, 3, 9),
            { timed(u"d"_s, u"Dinner"_s, rome(2025, 3, 9, 20), rome(2025, 3, 9, 22)),
                timed(u"w"_s, u"Walk"_s, rome(2025, 3, 9, 22), rome(2025, 3, 9, 23)) } };
        model.setDays(days);
        QCOMPARE(spy.total(), 1);
        QCOMPARE(spy.rowsInserted.count(), 1);
        // The arguments of the signal are parent, first and last. Rows 0 to 5 existed, so the
        // header and its two events take 6 to 8 in a single insertion.
        QCOMPARE(spy.rowsInserted.first().at(1).toInt(), 6);
        QCOMPARE(spy.rowsInserted.first().at(2).toInt(), 8);
        QCOMPARE(
            describe(model).mid(6), QStringList({ u"# Sunday, Mar 9"_s, u"Dinner"_s, u"Walk"_s }));

        // The selected day moves on: today's rows leave, the rest stay untouched.
        spy.clear();
        days.removeFirst();
        model.setDays(days);
        QCOMPARE(spy.total(), 1);
        QCOMPARE(spy.rowsRemoved.count(), 1);
        // The first day had a header and three records, rows 0 to 3, and they leave in one
        // removal.
        QCOMPARE(spy.rowsRemoved.first().at(1).toInt(), 0);
        QCOMPARE(spy.rowsRemoved.first().at(2).toInt(), 3);

        // An event moved later in its day moves its row.
        spy.clear();
        // The first day is gone, so index 1 is now 9 March. Swapping its two records must come out
        // as one move, which lets a view keep its selection and scroll position.
        days[1].events.swapItemsAt(0, 1);
        model.setDays(days);
        QCOMPARE(spy.rowsMoved.count(), 1);
        QCOMPARE(spy.modelReset.count(), 0);
        QCOMPARE(describe(model),
            QStringList({ u"# Tomorrow"_s, u"Long lunch"_s, u"# Sunday, Mar 9"_s, u"Walk"_s,
                u"Dinner"_s }));
    }

    void followsTheState()
    {
        AppStateHarness harness(rome(2025, 3, 5, 7));
        // A second store on the same folder, used to write the data before the state loads it.
        EKEventStore store(harness.storeRoot());
        QVERIFY(store.requestFullAccessToEvents());
        QVERIFY(store.requestFullAccessToReminders());
        EKEventPtr stored = EKEvent::eventWithEventStore(store);
        stored->setTitle(u"Standup"_s);
        stored->setStartDate(rome(2025, 3, 5, 9));
        stored->setEndDate(rome(2025, 3, 5, 9, 15));
        stored->setCalendar(store.defaultCalendarForNewEvents());
        // A daily rule without an end, so each day of the window has one occurrence and none is
        // left out for being empty.
        stored->setRecurrenceRules(QList { EKRecurrenceRule(EKRecurrenceFrequency::Daily) });
        store.saveEvent(stored, EKSpan::ThisEvent);
        auto todo = std::make_shared<EKReminder>();
        todo->setTitle(u"Call"_s);
        todo->setDueDateComponents(
            EKDateComponents { QDate(2025, 3, 6), QTime(10, 0), std::nullopt });
        todo->setCalendar(store.calendarsForEntityType(EKEntityType::Reminder).first());
        store.saveReminder(todo);

        AppState& state = *harness.state;
        QSignalSpy agendaChanged(&state, &AppState::agendaEventsChanged);
        AgendaModel model(state);
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Connecting the model to the state brings no rows; they come with the first load.
        QCOMPARE(model.rowCount(), 0);
        TaskRunner::run(state.requestAccessAndLoad());
        QVERIFY(agendaChanged.count() > 0);
        // Fourteen days of the series, the reminder on the second day.
        QCOMPARE(model.rowCount(), 14 * 2 + 1);
        // The reminder due at 10:00 stands before the event at 09:00, so the two kinds are not
        // mixed by time within a day.
        QCOMPARE(describe(model).mid(0, 5),
            QStringList({ u"# Today"_s, u"Standup"_s, u"# Tomorrow"_s, u"Call"_s, u"Standup"_s }));

        // A refresh that finds the same events and reminders repaints nothing.
        ModelChangeSpy spy(&model);
        agendaChanged.clear();
        TaskRunner::run(state.refreshAll());
        // The state announces each part without checking for a difference. It is the model that
        // finds the rows equal and stays silent.
        QCOMPARE(agendaChanged.count(), 2); // the events, then the reminders
        QCOMPARE(spy.total(), 0);

        // The selected day tells the agenda; its first day's rows leave, one day comes in.
        agendaChanged.clear();
        state.setSelectedDate(rome(2025, 3, 6, 15));
        QCOMPARE(agendaChanged.count(), 1);
        QCOMPARE(spy.modelReset.count(), 0);
        QCOMPARE(spy.dataChanged.count(), 0);
        // The window moved by one day, with a day lost at the front and one gained at the end. The
        // reminder is still inside, so the sum is again 14 headers, 14 events and 1 reminder: 29.
        QCOMPARE(model.rowCount(), 14 * 2 + 1);
        // The header is relative to the clock, which still says 5 March, and not to the selected
        // day.
        QCOMPARE(describe(model).first(), u"# Tomorrow"_s);

        // Completing the reminder changes its row and nothing else.
        spy.clear();
        // After the move, row 0 is the header of 6 March and row 1 the reminder.
        const QString identifier
            = model.index(1).data(RecordRow::ReminderIdentifierRole).toString();
        QVERIFY(!identifier.isEmpty());
        TaskRunner::run(state.reminderService().toggleCompletion(identifier));
        // The toggle goes straight to the service, so the view model fetches again to bring the
        // new state to the agenda. Both steps together may cause one signal only.
        TaskRunner::run(state.remindersVM().fetchReminders({}));
        QCOMPARE(spy.total(), 1);
        QCOMPARE(spy.changedRows(), QSet<int> { 1 });
        QCOMPARE(model.index(1).data(RecordRow::IsCompletedRole), QVariant(true));
    }
};

MIRELO_TEST_MAIN(AgendaModelTest)
#include "tst_AgendaModel.moc"
