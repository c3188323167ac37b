// What the store writes for a save or a removal: the new contents of the item files, compared
// as a whole with golden files. Each case reads tests/data/ical/<input>.in.ics (or starts
// from nothing), changes one record as the application would and writes it with a fixed
// clock and fixed UIDs; the outputs are <input>.<operation>.expected.ics, in the order in
// which the writer gives them.
#include "BackgroundRun.h"
#include "GoldenFile.h"
#include "HostileFiles.h"
#include "ParsedItem.h"
#include "TestDates.h"
#include "TestEnvironment.h"

#include <QTest>

using namespace Qt::StringLiterals;
using CalendarStore::FileChange;
using CalendarStore::WriteContext;

namespace {

// What the application changes on a record before it saves it.
struct Edit
{
    // An empty outer optional means that the case leaves the field alone. applyTo() then calls no
    // setter for it, so the record keeps what was read from the file.
    std::optional<QString> title;
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    std::optional<bool> allDay;
    // Two levels, because "leave the location alone" and "remove the location" are different
    // edits. The outer optional says whether the edit touches the field, the inner one is the
    // value to set, with nullopt for none. Notes and due work the same way.
    std::optional<std::optional<QString>> location;
    std::optional<std::optional<QString>> notes;
    // An empty list is an edit too: it takes the rules away, while an unset optional keeps them.
    std::optional<QList<EKRecurrenceRule>> rules;
    std::optional<QList<EKAlarm>> alarms;
    // Reminders
    std::optional<bool> completed;
    std::optional<std::optional<EKDateComponents>> due;

    // The all-day flag goes in before the start and the end, so the times a case gives are set
    // last and stand whatever the change of flag does to the old ones. The fields for reminders,
    // completed and due, are ignored here.
    void applyTo(EKEvent& e) const
    {
        if (title)
            e.setTitle(*title);
        if (allDay)
            e.setAllDay(*allDay);
        if (start)
            e.setStartDate(*start);
        if (end)
            e.setEndDate(*end);
        if (location)
            e.setLocation(*location);
        if (notes)
            e.setNotes(*notes);
        if (rules)
            e.setRecurrenceRules(*rules);
        if (alarms)
            e.setAlarms(*alarms);
    }

    // Takes title, notes, due and completed. A case that sets any other field for a reminder
    // changes nothing by it, and nothing reports that.
    void applyTo(EKReminder& r) const
    {
        if (title)
            r.setTitle(*title);
        if (notes)
            r.setNotes(*notes);
        if (due)
            r.setDueDateComponents(*due);
        if (completed) {
            r.setCompleted(*completed);
            // Reopening clears the completion date explicitly, so that the record does not go to
            // the writer open and yet with a date. When a case completes a reminder, no date is
            // given here.
            if (!*completed)
                r.setCompletionDate(std::nullopt);
        }
    }
};

// Chooses between the saving and the removing functions of the writer. The span is a separate
// column, since reminders have none.
enum class Operation { Save, Remove };

// The instant every write of these cases is made at, and the UIDs it gives out in order.
WriteContext fixedContext()
{
    // The counter is held by a shared pointer, so copies of the callable go on with one sequence
    // instead of each starting again. It is raised before use: the first UID is golden-uid-1. Each
    // call of fixedContext() makes a new counter, so the UIDs of a case do not depend on the cases
    // run before it.
    auto counter = std::make_shared<int>(0);
    return WriteContext { GoldenFile::storeWriteTime(),
        [counter] { return u"golden-uid-"_s + QString::number(++*counter); } };
}

// The expected file of one output, or "(removed)" for a file the operation deletes.
const QString removed = u"(removed)"_s;

// Compares by position, so the order in which the writer gives its files is part of what is
// tested. A failed check returns from this helper and not from the test that called it; statements
// after the call still run.
void compareOutputs(const QList<FileChange>& changes, const QStringList& expected)
{
    // Gathered before the first check so that a wrong number of outputs is reported with what they
    // were. An empty path stands for a new file, and missing contents for a file to delete.
    QStringList kinds;
    for (const FileChange& change : changes)
        kinds << (change.path.isEmpty() ? u"new file"_s
                                        : (change.contents ? u"rewritten"_s : u"removed"_s));
    // Has to come before the loop, which uses the index of a change to look into expected.
    QVERIFY2(changes.size() == expected.size(), qPrintable(kinds.join(u", "_s)));
    for (int i = 0; i < changes.size(); ++i) {
        if (expected[i] == removed) {
            QVERIFY2(!changes[i].contents, "the file is kept");
            continue;
        }
        // Guards the dereference on the next line: a change without contents is a removal.
        QVERIFY2(changes[i].contents, qPrintable(expected[i] + u": the file is removed"_s));
        QCOMPARE_GOLDEN(*changes[i].contents, u"ical/"_s + expected[i]);
    }
}

} // namespace

// Qt Test carries the column values as meta-types, so the types used in addColumn() and QFETCH()
// are declared to it. The macro specialises a Qt template and has to stand at global scope, hence
// after the unnamed namespace is closed although Edit and Operation live inside it.
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(EKSpan)

class ICalendarWritingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs the private slots as tests. A slot with the suffix _data fills the table for
    // the slot of the same name, which then runs once for each row.
    void events_data();
    void events();
    void newEvents_data();
    void newEvents();
    void reminders_data();
    void reminders();
    void newReminder();
    void movedSeriesKeepsItsEnd_data();
    void movedSeriesKeepsItsEnd();
    void manyDatesInOnePass_data();
    void manyDatesInOnePass();
    void sameInputsSameBytes();
    void malformedFileIsNotRewritten();
    void occurrencesOfOneSeriesWriteTheirOwn();
};

// A row names an input, the record in it, what to do with it and the files that must come out.
// Where a series is split there are two of them, the new series first and the rewritten old file
// second.
void ICalendarWritingTest::events_data()
{
    QTest::addColumn<QString>("input");
    // The record to change: the one that starts then (as read, in Rome).
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<EKSpan>("span");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QStringList>("expected");

    const auto save = Operation::Save;
    const auto remove = Operation::Remove;
    const auto thisEvent = EKSpan::ThisEvent;
    const auto future = EKSpan::FutureEvents;

    // A weekly series (COUNT=6 from 3 March at 10:00) with 17 March excluded and 24 March
    // moved to 15:00.
    {
        Edit e;
        e.title = u"Only this one"_s;
        e.start = rome(2025, 3, 10, 11);
        e.end = rome(2025, 3, 10, 11, 30);
        // The record is looked up by its old start, 10:00, while the edit moves it to 11:00. One
        // file comes out, as the override goes into the file of its series.
        QTest::newRow("this event: a new override")
            << u"weekly"_s << rome(2025, 3, 10, 10) << save << thisEvent << e
            << QStringList { u"weekly.this-event.expected.ics"_s };
    }
    {
        Edit e;
        e.title = u"Moved again"_s;
        // The moved occurrence is handed out with its own start, so it is found at 15:00 and not
        // at the 10:00 that the rule gives for that day.
        QTest::newRow("this event: the override changed")
            << u"weekly"_s << rome(2025, 3, 24, 15) << save << thisEvent << e
            << QStringList { u"weekly.this-override.expected.ics"_s };
    }
    {
        Edit e;
        e.title = u"Later sync"_s;
        e.start = rome(2025, 3, 31, 12);
        e.end = rome(2025, 3, 31, 12, 30);
        // 31 March is the fifth of the six dates that the rule counts: 3, 10, 17, 24 and 31 March
        // and 7 April. The excluded 17 March uses up one of the count, so the split has to reckon
        // with four dates before it, not with the three that are shown.
        QTest::newRow("future events: the series split")
            << u"weekly"_s << rome(2025, 3, 31, 10) << save << future << e
            << QStringList { u"weekly.future-events.new.expected.ics"_s,
                   u"weekly.future-events.expected.ics"_s };
    }
    {
        Edit e;
        e.start = rome(2025, 3, 3, 11);
        e.end = rome(2025, 3, 3, 11, 30);
        // 3 March is the first occurrence, so "future events" covers the whole series: its one
        // file is rewritten and no second series is made.
        QTest::newRow("future events from the first: the series moved")
            << u"weekly"_s << rome(2025, 3, 3, 10) << save << future << e
            << QStringList { u"weekly.series-moved.expected.ics"_s };
    }
    {
        Edit e;
        // Set, but empty: this removes the rule. Left unset, the field would keep it.
        e.rules = QList<EKRecurrenceRule> {};
        QTest::newRow("future events from the first: repeating no more")
            << u"weekly"_s << rome(2025, 3, 3, 10) << save << future << e
            << QStringList { u"weekly.rule-removed.expected.ics"_s };
    }
    // A daily series to 20 March (11 occurrences) moved two hours later: its UNTIL moves with it.
    {
        Edit e;
        e.start = rome(2025, 3, 10, 11);
        e.end = rome(2025, 3, 10, 11, 30);
        QTest::newRow("future events from the first: a series with an end moved")
            << u"daily-until"_s << rome(2025, 3, 10, 9) << save << future << e
            << QStringList { u"daily-until.series-moved.expected.ics"_s };
    }
    {
        Edit e;
        e.start = rome(2025, 3, 15, 11);
        e.end = rome(2025, 3, 15, 11, 30);
        // The same edit as the "future events" row of movedSeriesKeepsItsEnd(), which reads the
        // result back and counts the occurrences, whereas this row fixes the bytes.
        QTest::newRow("future events: a series with an end split and moved")
            << u"daily-until"_s << rome(2025, 3, 15, 9) << save << future << e
            << QStringList { u"daily-until.future-events.new.expected.ics"_s,
                   u"daily-until.future-events.expected.ics"_s };
    }
    // The removal rows pass an Edit with no field set, for which applyTo() does nothing: the
    // record reaches the writer as it was read.
    QTest::newRow("remove this event")
        << u"weekly"_s << rome(2025, 3, 10, 10) << remove << thisEvent << Edit()
        << QStringList { u"weekly.remove-this-event.expected.ics"_s };
    QTest::newRow("remove this event: the override")
        << u"weekly"_s << rome(2025, 3, 24, 15) << remove << thisEvent << Edit()
        << QStringList { u"weekly.remove-this-override.expected.ics"_s };
    // The cut falls on the moved occurrence, which is found at 15:00 although its place in the
    // series is 10:00.
    QTest::newRow("remove future events")
        << u"weekly"_s << rome(2025, 3, 24, 15) << remove << future << Edit()
        << QStringList { u"weekly.remove-future-events.expected.ics"_s };
    // Nothing of the series is left, so the file itself must go; the marker makes compareOutputs()
    // expect a change without contents.
    QTest::newRow("remove future events from the first")
        << u"weekly"_s << rome(2025, 3, 3, 10) << remove << future << Edit()
        << QStringList { removed };

    // All-day events: DATE values, the end the day after the last.
    {
        Edit e;
        e.title = u"Three-day trip"_s;
        // The end is given as records have it, the last second of the last day. The days are 13,
        // 14 and 15 March, so the exclusive end date in the file is 16 March.
        e.end = QDateTime(QDate(2025, 3, 15), QTime(23, 59, 59), QTimeZone("Europe/Rome"));
        QTest::newRow("all-day: one more day")
            << u"allday"_s << rome(2025, 3, 13) << save << thisEvent << e
            << QStringList { u"allday.longer.expected.ics"_s };
    }
    {
        Edit e;
        e.title = u"Trip"_s;
        QTest::newRow("all-day: title only, the days untouched")
            << u"allday"_s << rome(2025, 3, 13) << save << thisEvent << e
            << QStringList { u"allday.title.expected.ics"_s };
    }
    {
        Edit e;
        // A set optional that holds false, which is not the same as an unset one: it calls
        // setAllDay(false), and the two times below are applied after it.
        e.allDay = false;
        e.start = rome(2025, 3, 13, 9);
        e.end = rome(2025, 3, 13, 17);
        QTest::newRow("all-day: becomes timed")
            << u"allday"_s << rome(2025, 3, 13) << save << thisEvent << e
            << QStringList { u"allday.timed.expected.ics"_s };
    }
    {
        Edit e;
        e.title = u"Anna's party"_s;
        // The series starts on 10 March 2024, so this is its second occurrence, and a changed
        // title on it alone needs an override.
        QTest::newRow("all-day yearly: this event")
            << u"yearly-allday"_s << rome(2025, 3, 10) << save << thisEvent << e
            << QStringList { u"yearly-allday.this-event.expected.ics"_s };
    }
    QTest::newRow("all-day yearly: remove future events")
        << u"yearly-allday"_s << rome(2026, 3, 10) << remove << future << Edit()
        << QStringList { u"yearly-allday.remove-future-events.expected.ics"_s };

    // Zones: a bare IANA name stays bare, libical's prefixed name and a Windows name are
    // written back as the IANA name once the times change.
    {
        Edit e;
        e.title = u"New York call (moved)"_s;
        e.start = rome(2025, 3, 10, 15);
        e.end = rome(2025, 3, 10, 16);
        QTest::newRow("zone: bare IANA name, moved")
            << u"zoned"_s << rome(2025, 3, 10, 14) << save << thisEvent << e
            << QStringList { u"zoned.moved.expected.ics"_s };
    }
    {
        Edit e;
        // Sets the outer optional and leaves the inner one empty, so applyTo() calls setNotes()
        // with none. Assigning std::nullopt here would unset the outer one, and the case would
        // edit nothing.
        e.notes = std::optional<QString>();
        QTest::newRow("zone: notes removed, times untouched")
            << u"zoned"_s << rome(2025, 3, 10, 14) << save << thisEvent << e
            << QStringList { u"zoned.notes-removed.expected.ics"_s };
    }
    {
        Edit e;
        e.start = rome(2025, 3, 10, 10);
        e.end = rome(2025, 3, 10, 11);
        QTest::newRow("zone: Windows name, moved")
            << u"windows-zone"_s << rome(2025, 3, 10, 9) << save << thisEvent << e
            << QStringList { u"windows-zone.moved.expected.ics"_s };
    }
    {
        Edit e;
        e.title = u"Renamed"_s;
        // The counterpart of the case above: with the times untouched the zone name has no reason
        // to be written anew.
        QTest::newRow("zone: Windows name, title only")
            << u"windows-zone"_s << rome(2025, 3, 10, 9) << save << thisEvent << e
            << QStringList { u"windows-zone.title.expected.ics"_s };
    }
    {
        Edit e;
        e.start = rome(2025, 3, 5, 10);
        e.end = rome(2025, 3, 5, 11);
        QTest::newRow("zone: prefixed name, moved")
            << u"prefixed-zone"_s << rome(2025, 3, 5, 9) << save << thisEvent << e
            << QStringList { u"prefixed-zone.moved.expected.ics"_s };
    }
    {
        Edit e;
        e.start = rome(2025, 3, 12, 14);
        e.end = rome(2025, 3, 12, 15);
        QTest::newRow("zone: UTC stays UTC")
            << u"utc"_s << rome(2025, 3, 12, 13) << save << thisEvent << e
            << QStringList { u"utc.moved.expected.ics"_s };
    }
    {
        Edit e;
        e.start = rome(2025, 3, 11, 9);
        e.end = rome(2025, 3, 11, 10);
        QTest::newRow("zone: floating stays floating, DURATION becomes DTEND")
            << u"floating"_s << rome(2025, 3, 11, 8) << save << thisEvent << e
            << QStringList { u"floating.moved.expected.ics"_s };
    }

    // What the program does not know is kept as it was.
    {
        Edit e;
        e.location = u"Sala 2"_s;
        QTest::newRow("unknown properties and parameters kept")
            << u"unknown-properties"_s << rome(2025, 3, 18, 14) << save << thisEvent << e
            << QStringList { u"unknown-properties.location.expected.ics"_s };
    }
    {
        // The alarms the program offers are replaced, and with them the ones it does not.
        Edit e;
        // The offset is in seconds from the start, negative for before it: -900 is a quarter of an
        // hour ahead.
        e.alarms = QList<EKAlarm> { EKAlarm::alarmWithRelativeOffset(-900) };
        QTest::newRow("alarms replaced")
            << u"unknown-properties"_s << rome(2025, 3, 18, 14) << save << thisEvent << e
            << QStringList { u"unknown-properties.alarms.expected.ics"_s };
    }
    {
        Edit e;
        e.title = u"Participants"_s;
        QTest::newRow("participants kept")
            << u"invite"_s << rome(2025, 3, 14, 15) << save << thisEvent << e
            << QStringList { u"invite.title.expected.ics"_s };
    }
}

// Takes one record through the steps of a save or a removal: parse the file, find the occurrence,
// edit it, give its store data a recurrence id, call the writer and compare what comes back.
void ICalendarWritingTest::events()
{
    QFETCH(QString, input);
    QFETCH(QDateTime, at);
    QFETCH(Operation, operation);
    QFETCH(EKSpan, span);
    QFETCH(Edit, edit);
    QFETCH(QStringList, expected);

    const QByteArray bytes = GoldenFile::read(u"ical/"_s + input + u".in.ics"_s);
    // Empty bytes are how newEvents() asks for a new item, so an input that could not be read must
    // stop the case here and not go on as something else.
    QVERIFY(!bytes.isEmpty());
    ParsedItem item(bytes, input + u".in.ics"_s);
    EKEventPtr event;
    // The window is a day wide on either side and the exact start then picks the record. QDateTime
    // compares instants, so the zone of the record need not be the one of the row. Should several
    // records start then, the last one is taken.
    for (const EKEventPtr& e : item.events(at.addDays(-1), at.addDays(1))) {
        if (e->startDate() == at)
            event = e;
    }
    QVERIFY2(event, "no record starts then");
    edit.applyTo(*event);
    // As the store does: the occurrence's recurrence id is made from its key when written.
    EKItemStoreData data = *event->storeData();
    // Works on the copy made above, so the data that the record itself points to stays as the
    // reader left it.
    CalendarStore::materialiseOccurrence(data);
    QList<FileChange> changes;
    try {
        // Saving takes the store data by pointer, as a new event has none and passes null; a
        // removal needs an existing item and takes a reference.
        changes = operation == Operation::Save
            ? CalendarStore::saveEventChanges(bytes, *event, &data, span, fixedContext())
            : CalendarStore::removeEventChanges(bytes, *event, data, span, fixedContext());
    } catch (const CalendarStore::WriteRefused& refused) {
        // The writer refuses by throwing. Caught here, a refusal fails this row with its key as
        // the message, and the remaining rows still run.
        QFAIL(refused.key);
    }
    compareOutputs(changes, expected);
}

// One expected name for each row instead of a list, since a new event makes a single file, even
// when it repeats.
void ICalendarWritingTest::newEvents_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("expected");
    {
        Edit e;
        e.title = u"Dentist"_s;
        e.start = rome(2025, 3, 20, 9);
        e.end = rome(2025, 3, 20, 10);
        e.location = u"Via Roma 1"_s;
        e.notes = u"Bring the card"_s;
        e.rules = QList<EKRecurrenceRule> { EKRecurrenceRule(EKRecurrenceFrequency::Monthly) };
        // Five minutes before the start: 5 times 60 seconds, negative.
        e.alarms = QList<EKAlarm> { EKAlarm::alarmWithRelativeOffset(-300) };
        QTest::newRow("timed, repeating, with an alarm") << e << u"new-repeating.expected.ics"_s;
    }
    {
        // The times as the editor gives them: any time on the first and the last day.
        Edit e;
        e.title = u"Holiday"_s;
        e.allDay = true;
        e.start = rome(2025, 5, 1, 14);
        // Only the days count here: the event covers 1 and 2 May, whatever the 14:00 and 15:00
        // say.
        e.end = rome(2025, 5, 2, 15);
        QTest::newRow("all-day") << e << u"new-allday.expected.ics"_s;
    }
    {
        Edit e;
        e.allDay = true;
        e.start = rome(2025, 5, 1);
        // An end at exactly 00:00 is the border between two days, and the golden file settles
        // which days the event covers. No title is set, so this case also fixes what an untitled
        // event looks like.
        e.end = rome(2025, 5, 2);
        e.rules = QList<EKRecurrenceRule> { EKRecurrenceRule(EKRecurrenceFrequency::Weekly, 2) };
        QTest::newRow("all-day, ending at midnight, untitled, every two weeks")
            << e << u"new-allday-midnight.expected.ics"_s;
    }
}

void ICalendarWritingTest::newEvents()
{
    QFETCH(Edit, edit);
    QFETCH(QString, expected);
    EKEvent event;
    edit.applyTo(event);
    // Empty bytes together with null store data ask for a new item: there is no file to start from
    // and no occurrence to refer to.
    const QList<FileChange> changes = CalendarStore::saveEventChanges(
        QByteArray(), event, nullptr, EKSpan::ThisEvent, fixedContext());
    QCOMPARE(changes.size(), 1);
    // A new file has no path yet, and the empty path is what tells it from a rewritten one.
    QVERIFY(changes.first().path.isEmpty());
    QCOMPARE_GOLDEN(*changes.first().contents, u"ical/"_s + expected);
}

void ICalendarWritingTest::reminders_data()
{
    QTest::addColumn<QString>("input");
    // Reminders are looked up by title, as they may have no due time to find them by. The title
    // has to be unique within its input file.
    QTest::addColumn<QString>("title");
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("expected");
    {
        Edit e;
        e.completed = true;
        QTest::newRow("completed now") << u"todo-open"_s << u"Buy milk"_s << Operation::Save << e
                                       << u"todo-open.completed.expected.ics"_s;
    }
    {
        Edit e;
        // Set to false, which takes the second branch of applyTo() and clears the completion date
        // as well.
        e.completed = false;
        QTest::newRow("reopened") << u"todo-done"_s << u"File taxes"_s << Operation::Save << e
                                  << u"todo-done.reopened.expected.ics"_s;
    }
    {
        Edit e;
        // The value is wrapped explicitly for the nested optional. Its parts are a date, a wall
        // time and a zone: 09:30 is the time in New York, not in Rome.
        e.due = std::optional<EKDateComponents>(
            EKDateComponents { QDate(2025, 3, 14), QTime(9, 30), QTimeZone("America/New_York") });
        QTest::newRow("due time in another zone")
            << u"todos"_s << u"Due on a day"_s << Operation::Save << e
            << u"todos.due-changed.expected.ics"_s;
    }
    QTest::newRow("one of several removed") << u"todos"_s << u"UTC due time"_s << Operation::Remove
                                            << Edit() << u"todos.removed.expected.ics"_s;
    // With no reminder left in the file, the writer returns no contents, which stands for deleting
    // it.
    QTest::newRow("the only one removed")
        << u"todo-open"_s << u"Buy milk"_s << Operation::Remove << Edit() << removed;
}

void ICalendarWritingTest::reminders()
{
    QFETCH(QString, input);
    QFETCH(QString, title);
    QFETCH(Operation, operation);
    QFETCH(Edit, edit);
    QFETCH(QString, expected);
    const QByteArray bytes = GoldenFile::read(u"ical/"_s + input + u".in.ics"_s);
    ParsedItem item(bytes, input + u".in.ics"_s);
    EKReminderPtr reminder;
    for (const EKReminderPtr& r : item.reminders()) {
        if (r->title() == title)
            reminder = r;
    }
    QVERIFY(reminder);
    edit.applyTo(*reminder);
    try {
        // The functions for reminders return contents, not a list of file changes: a save gives
        // bytes, a removal gives an optional that is empty when the file should go.
        if (operation == Operation::Save) {
            QCOMPARE_GOLDEN(CalendarStore::saveReminderContents(
                                bytes, *reminder, reminder->storeData().get(), fixedContext()),
                u"ical/"_s + expected);
        } else {
            const auto contents
                = CalendarStore::removeReminderContents(bytes, reminder->storeData()->uid);
            // Wraps the optional contents as one change so that compareOutputs() can check both
            // outcomes. The path is a filler; it is not empty because an empty one means a new
            // file.
            compareOutputs({ FileChange { u"x"_s, QString(), contents } }, { expected });
        }
    } catch (const CalendarStore::WriteRefused& refused) {
        QFAIL(refused.key);
    }
}

void ICalendarWritingTest::newReminder()
{
    EKReminder reminder;
    reminder.setTitle(u"Call the plumber"_s);
    // A date without a time or a zone: due on the day, at no particular hour.
    reminder.setDueDateComponents(EKDateComponents { QDate(2025, 3, 21), std::nullopt, {} });
    QCOMPARE_GOLDEN(
        CalendarStore::saveReminderContents(QByteArray(), reminder, nullptr, fixedContext()),
        u"ical/new-todo.expected.ics"_s);
}

void ICalendarWritingTest::movedSeriesKeepsItsEnd_data()
{
    QTest::addColumn<QDateTime>("at");
    // From the first occurrence the series moves as a whole and stays one file; from 15 March it
    // is split into two. Both must end up with the same number of occurrences.
    QTest::newRow("whole series") << rome(2025, 3, 10, 9);
    QTest::newRow("future events") << rome(2025, 3, 15, 9);
}

// However much of it moves, a series that ends on a day keeps its last occurrence.
void ICalendarWritingTest::movedSeriesKeepsItsEnd()
{
    QFETCH(QDateTime, at);
    const QByteArray bytes = GoldenFile::read(u"ical/daily-until.in.ics"_s);
    // Reads written bytes back with the parser and lists the starts in March, so the test judges
    // what the file means and not how it is spelt.
    auto occurrences = [](const QByteArray& file) {
        QStringList starts;
        ParsedItem item(file);
        for (const EKEventPtr& e : item.events(rome(2025, 3, 1), rome(2025, 4, 1)))
            starts << e->startDate().toString(u"d HH:mm"_s);
        return starts;
    };
    // One a day from 10 to 20 March, both included; the count after the edit is held against this
    // one.
    QCOMPARE(occurrences(bytes).size(), 11);
    ParsedItem item(bytes);
    EKEventPtr event;
    // The window is a single second long, enough to overlap the occurrence that starts at that
    // time and none of the other days.
    for (const EKEventPtr& e : item.events(at, at.addSecs(1)))
        event = e;
    QVERIFY(event);
    // Two hours later, and the end two and a half hours after the old start: 09:00 becomes 11:00
    // to 11:30.
    event->setStartDate(at.addSecs(7200));
    event->setEndDate(at.addSecs(9000));
    EKItemStoreData data = *event->storeData();
    CalendarStore::materialiseOccurrence(data);
    QStringList starts;
    // Adds up the occurrences of all files that come out. For the split these are five at 09:00,
    // on 10 to 14 March, and six at 11:00, on 15 to 20 March.
    for (const FileChange& change :
        CalendarStore::saveEventChanges(bytes, *event, &data, EKSpan::FutureEvents, fixedContext()))
        starts << occurrences(*change.contents);
    QCOMPARE(starts.size(), 11);
    // The last day is the one at risk: an end left at the old time of day would cut off the
    // occurrence that now starts at 11:00, while the days before it would still look right.
    QVERIFY2(starts.contains(u"20 11:00"_s), qPrintable(starts.join(u", "_s)));
}

void ICalendarWritingTest::manyDatesInOnePass_data()
{
    // The name of the property to repeat, used again below to count its lines in the output.
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<EKSpan>("span");
    QTest::addColumn<qint64>("moveBy");
    QTest::newRow("exceptions, the series moved")
        << QByteArray("EXDATE") << rome(2025, 3, 10, 10) << EKSpan::FutureEvents << qint64(7200);
    QTest::newRow("exceptions, one occurrence changed")
        << QByteArray("EXDATE") << rome(2025, 3, 10, 10) << EKSpan::ThisEvent << qint64(0);
    // The split on 12 March shares the dates out between two files, so the test adds up both.
    QTest::newRow("extra dates, the series split and moved")
        << QByteArray("RDATE") << rome(2025, 3, 12, 10) << EKSpan::FutureEvents << qint64(7200);
}

// 80,000 exceptions or extra dates (the writer knows no file size bound): each edit takes one
// pass over them. Removing them one by one took quadratic time, as libical walks the whole
// property list for every removal.
void ICalendarWritingTest::manyDatesInOnePass()
{
    QFETCH(QByteArray, kind);
    QFETCH(QDateTime, at);
    QFETCH(EKSpan, span);
    QFETCH(qint64, moveBy);
    const QByteArray bytes = HostileFiles::manyDates(kind, 80000).bytes;
    ParsedItem item(bytes);
    EKEventPtr event;
    for (const EKEventPtr& e : item.events(at, at.addSecs(1)))
        event = e;
    QVERIFY(event);
    event->setTitle(u"Edited"_s);
    // Start and end move by the same amount, so the duration stays. With a move of 0 the title is
    // the real change.
    event->setStartDate(event->startDate().addSecs(moveBy));
    event->setEndDate(event->endDate().addSecs(moveBy));
    EKItemStoreData data = *event->storeData();
    CalendarStore::materialiseOccurrence(data);
    // The lambda works on bytes, event and data by reference. They are declared before the run and
    // are therefore destroyed after it.
    BackgroundRun<QList<FileChange>> writing([&] {
        return CalendarStore::saveEventChanges(bytes, *event, &data, span, fixedContext());
    });
    // Polls until the deadline of five seconds, so a writer that needs quadratic time fails here
    // instead of holding up the tests.
    QTRY_VERIFY_WITH_TIMEOUT(writing.isFinished(), 5000);
    qsizetype dates = 0;
    // Counts lines that start with the bare property name and a colon, over all outputs. One with
    // parameters, such as a TZID, would not match. The sum has to equal the input: no date lost
    // and none written to both halves of a split.
    for (const FileChange& change : writing.result())
        dates += change.contents->count("\r\n" + kind + ':');
    QCOMPARE(dates, qsizetype(80000));
}

// The writers read nothing but their inputs: two runs give the same bytes.
void ICalendarWritingTest::sameInputsSameBytes()
{
    const QByteArray bytes = GoldenFile::read(u"ical/weekly.in.ics"_s);
    // Each run parses afresh and gets a new context, so nothing is carried over between the two
    // and the UIDs start at 1 again.
    auto write = [&bytes] {
        ParsedItem item(bytes);
        // The fourth that is handed out: 3, 10, 24 and 31 March, as 17 March is excluded.
        EKEventPtr fourth = item.events(rome(2025, 3, 31), rome(2025, 4, 1)).first();
        fourth->setTitle(u"Later sync"_s);
        EKItemStoreData data = *fourth->storeData();
        CalendarStore::materialiseOccurrence(data);
        QByteArray out;
        for (const FileChange& change : CalendarStore::saveEventChanges(
                 bytes, *fourth, &data, EKSpan::FutureEvents, fixedContext()))
            out += change.contents.value_or(QByteArray());
        return out;
    };
    const QByteArray first = write();
    // The split gives the new series a generated UID. Without this check, the comparison could
    // pass without any such UID in the output.
    QVERIFY(first.contains("golden-uid-1"));
    QCOMPARE(write(), first);
}

// A line libical could not read would be lost on rewriting; such a file is refused.
void ICalendarWritingTest::malformedFileIsNotRewritten()
{
    const QByteArray bytes = GoldenFile::read(u"ical/malformed-line.in.ics"_s);
    ParsedItem item(bytes);
    // The file can still be read in spite of the bad line; it is the writing that is refused.
    const EKEventPtr event = item.events(rome(2025, 3, 1), rome(2025, 4, 1)).first();
    event->setTitle(u"rewritten"_s);
    try {
        CalendarStore::saveEventChanges(
            bytes, *event, event->storeData().get(), EKSpan::ThisEvent, fixedContext());
        // Reached only if the writer did not throw.
        QFAIL("the file was rewritten");
    } catch (const CalendarStore::WriteRefused& refused) {
        // The key names the reason, so a refusal on other grounds does not pass for this one.
        QCOMPARE(QByteArray(refused.key), QByteArray("store.error.malformed"));
    }
}

// The occurrences of one series share what was read of it: each one still writes its own
// occurrence, whichever was written first, and an edited copy writes just its change.
void ICalendarWritingTest::occurrencesOfOneSeriesWriteTheirOwn()
{
    const QByteArray bytes = GoldenFile::read(u"ical/weekly.in.ics"_s);
    ParsedItem item(bytes);
    EKEventPtr second;
    EKEventPtr last;
    for (const EKEventPtr& e : item.events(rome(2025, 3, 1), rome(2025, 4, 1))) {
        if (e->startDate() == rome(2025, 3, 10, 10))
            second = e;
        if (e->startDate() == rome(2025, 3, 31, 10))
            last = e;
    }
    QVERIFY(second && last);
    // The condition that gives this test its point: if the two did not share their details,
    // writing one could not disturb the other anyway.
    QVERIFY(second->sharesDetailsWith(*last));

    // The store data of both are made ready before either is written, and in the opposite order to
    // the writing, so that a recurrence id kept in the shared part would show up in the wrong
    // output.
    EKItemStoreData lastData = *last->storeData();
    CalendarStore::materialiseOccurrence(lastData);
    EKItemStoreData secondData = *second->storeData();
    CalendarStore::materialiseOccurrence(secondData);
    compareOutputs(CalendarStore::removeEventChanges(
                       bytes, *second, secondData, EKSpan::ThisEvent, fixedContext()),
        { u"weekly.remove-this-event.expected.ics"_s });
    const QList<FileChange> lastRemoved = CalendarStore::removeEventChanges(
        bytes, *last, lastData, EKSpan::ThisEvent, fixedContext());
    QCOMPARE(lastRemoved.size(), 1);
    // The exception must name the date of this occurrence, as local time in the zone of the
    // series.
    QVERIFY(lastRemoved.first().contents->contains("EXDATE;TZID=Europe/Rome:20250331T100000"));
    // Neither the date of the other occurrence nor the removal written just before it may appear:
    // both calls start from the same unchanged bytes.
    QVERIFY(!lastRemoved.first().contents->contains("20250310T100000"));

    EKEvent copy = *last;
    copy.setLocation(u"Room 2"_s);
    // Setting the location on the copy must not reach the details it shared with the other
    // occurrences.
    QVERIFY(!second->location());
    EKItemStoreData copyData = *copy.storeData();
    CalendarStore::materialiseOccurrence(copyData);
    const QList<FileChange> saved = CalendarStore::saveEventChanges(
        bytes, copy, &copyData, EKSpan::ThisEvent, fixedContext());
    QCOMPARE(saved.size(), 1);
    const QByteArray& written = *saved.first().contents;
    QVERIFY(written.contains("RECURRENCE-ID;TZID=Europe/Rome:20250331T100000"));
    // The leading line feed ties the match to the start of a line, so the name inside a longer
    // property or a text is not counted. Together with the next check it shows that the one
    // location is the edited one.
    QCOMPARE(written.count("\nLOCATION:"), qsizetype(1));
    QVERIFY(written.contains("\nLOCATION:Room 2\r\n"));
    QCOMPARE(written.count("SUMMARY:Weekly sync\r\n"), qsizetype(2));
}

// The class with Q_OBJECT is defined in a source file, so the output of moc is included at the
// end, after the definition it needs.
MIRELO_TEST_MAIN(ICalendarWritingTest)
#include "tst_ICalendarWriting.moc"
