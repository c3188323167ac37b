// Saves and removals through the store: new events, edits, occurrences and spans, reminders,
// moves between calendars, and the writes it refuses. Where a golden file shows the same case,
// the file written is held against it whole.
#include "BackgroundRun.h"
#include "HostileFiles.h"
#include "StoreFixture.h"
#include "StoreQueries.h"

#include "Extensions/Localized.h"
#include "FixedClock.h"
#include "GoldenFile.h"
#include "Platform/CalendarStore/EKEventStore.h"
#include "Platform/LocalizedError.h"
#include "TestDates.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The file as written, with the UID that the store made up replaced by the golden files' own.
QByteArray withGoldenUid(const QByteArray& text)
{
    // In multiline mode ^ matches at the start of each line, and the match stops before CR or LF,
    // so the CRLF ending stays and the whole-file comparison still covers it. Properties that
    // merely contain "UID:" further along the line are left alone.
    static const QRegularExpression uid(u"^UID:[^\\r\\n]*"_s, QRegularExpression::MultilineOption);
    return QString::fromUtf8(text).replace(uid, u"UID:golden-uid-1"_s).toUtf8();
}

} // namespace

// Each test builds its own StoreFixture and opens its own store on it, so no state passes from one
// test to the next and they can run singly or in any order. Qt Test runs initTestCase first, and
// each slot ending in _data before the test it names.
class EKEventStoreWritesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Some tests look for English words in the error text, such as "read-only" and "changed by
    // another program", so the language must not depend on the machine.
    void initTestCase() { Localized::installLanguage(u"en"_s); }

    void newEventRoundTrip();
    void editKeepsUnknownProperties();
    void changedOnDiskIsNotOverwritten();
    void readOnlyCollectionRefusesWrites();
    void saveThisOccurrence();
    void saveFutureOccurrences();
    void moveWholeSeries();
    void removeOccurrences_data();
    void removeOccurrences();
    void reminderToggleAndRemove();
    void moveToAnotherCalendar();
    void manyDatesEdited_data();
    void manyDatesEdited();
};

void EKEventStoreWritesTest::newEventRoundTrip()
{
    // The golden file is compared whole and only its UID is replaced, so the time the store sees
    // has to be the same on every run.
    FixedClock clock(GoldenFile::storeWriteTime());
    StoreFixture fixture;
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    auto event = EKEvent::eventWithEventStore(store);
    // A new event has no identifier until it is saved. The save fills it in on the same object, as
    // the check after saveEvent shows.
    QVERIFY(!event->eventIdentifier());
    event->setTitle(u"Dentist"_s);
    event->setStartDate(rome(2025, 3, 20, 9));
    event->setEndDate(rome(2025, 3, 20, 10));
    event->setLocation(u"Via Roma 1"_s);
    event->setNotes(u"Bring the card"_s);
    event->setCalendar(store.defaultCalendarForNewEvents());
    event->setRecurrenceRules(
        QList<EKRecurrenceRule> { EKRecurrenceRule(EKRecurrenceFrequency::Monthly) });
    event->setAlarms(QList<EKAlarm> { EKAlarm::alarmWithRelativeOffset(-300) });
    store.saveEvent(event, EKSpan::ThisEvent);
    QVERIFY(event->eventIdentifier());

    // The store chooses the file's name, so the test lists the folder. Exactly one file also shows
    // that the save left no second .ics file there.
    const QStringList files = QDir(fixture.root() + u"/Local/calendar"_s).entryList({ u"*.ics"_s });
    QCOMPARE(files.size(), 1);
    const QByteArray text
        = StoreFixture::read(fixture.root() + u"/Local/calendar/"_s + files.first());
    QCOMPARE_GOLDEN(withGoldenUid(text), u"ical/new-repeating.expected.ics"_s);

    // A second store has to read the event from disk, so nothing here can come from the first
    // one's memory. The window is a month on, which also tests the monthly rule: 20 March 09:00
    // gives 20 April 09:00 in Rome time, although summer time began in between (08:00 UTC, then
    // 07:00 UTC).
    EKEventStore other(fixture.root());
    QVERIFY(other.requestFullAccessToEvents());
    const auto found = query(other, rome(2025, 4, 20), rome(2025, 4, 21));
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first()->eventIdentifier(), event->eventIdentifier());
    QCOMPARE(found.first()->startDate(), rome(2025, 4, 20, 9));
    QCOMPARE(*found.first()->location(), u"Via Roma 1"_s);
    QCOMPARE(found.first()->alarms().first().relativeOffset(), -300.0);

    // An all-day event: DATE values, DTEND the day after the last.
    auto holiday = EKEvent::eventWithEventStore(store);
    holiday->setTitle(u"Holiday"_s);
    holiday->setAllDay(true);
    // The times of day are there to be dropped: 1 May 14:00 reads back as midnight on 1 May, and 2
    // May 15:00 as the last second of 2 May.
    holiday->setStartDate(rome(2025, 5, 1, 14));
    holiday->setEndDate(rome(2025, 5, 2, 15));
    holiday->setCalendar(store.defaultCalendarForNewEvents());
    store.saveEvent(holiday, EKSpan::ThisEvent);
    const EKEventPtr read = store.eventWithIdentifier(*holiday->eventIdentifier());
    QVERIFY(read->isAllDay());
    QCOMPARE(read->startDate(), rome(2025, 5, 1));
    QCOMPARE(read->endDate(), QDateTime(QDate(2025, 5, 2), QTime(23, 59, 59)));
    // Saving what was read leaves the days as they are.
    read->setTitle(u"Holidays"_s);
    // The end is read as the last second of the last day but written as the day after. If the two
    // conversions did not mirror each other, each save would make the event longer or shorter by a
    // day, and the comparison below would show it.
    store.saveEvent(read, EKSpan::ThisEvent);
    const EKEventPtr again = store.eventWithIdentifier(*holiday->eventIdentifier());
    QCOMPARE(again->endDate(), read->endDate());

    // An end before the start is refused.
    auto wrong = EKEvent::eventWithEventStore(store);
    wrong->setStartDate(rome(2025, 3, 20, 9));
    wrong->setEndDate(rome(2025, 3, 20, 8));
    // With a calendar set, a missing one cannot be the reason for the refusal; what remains is the
    // end an hour before the start.
    wrong->setCalendar(store.defaultCalendarForNewEvents());
    QVERIFY_THROWS_EXCEPTION(LocalizedError, store.saveEvent(wrong, EKSpan::ThisEvent));
}

void EKEventStoreWritesTest::editKeepsUnknownProperties()
{
    FixedClock clock(GoldenFile::storeWriteTime());
    StoreFixture fixture(u"basic"_s);
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    const EKEventPtr event
        = byTitle(query(store, rome(2025, 3, 10), rome(2025, 3, 11)), u"New York call"_s);
    event->setTitle(u"New York call (moved)"_s);
    // Start and end move by the same 3600 seconds, so the duration stays. Comparing the whole file
    // then shows both that the new times are written and that the lines the edit does not concern
    // are still there.
    event->setStartDate(event->startDate().addSecs(3600));
    event->setEndDate(event->endDate().addSecs(3600));
    store.saveEvent(event, EKSpan::ThisEvent);
    QCOMPARE_GOLDEN(StoreFixture::read(fixture.root() + u"/Work/calendar/zoned.ics"_s),
        u"ical/zoned.moved.expected.ics"_s);
    // A second save of the same object is not taken for a change on disk.
    event->setNotes(std::nullopt);
    // The first save changed the file, so the store must take its own write as the state it knows.
    // Otherwise this save would be refused like the one in changedOnDiskIsNotOverwritten. Notes
    // set to nullopt must remove the DESCRIPTION property.
    store.saveEvent(event, EKSpan::ThisEvent);
    QVERIFY(!StoreFixture::read(fixture.root() + u"/Work/calendar/zoned.ics"_s)
                 .contains("DESCRIPTION"));
}

void EKEventStoreWritesTest::changedOnDiskIsNotOverwritten()
{
    StoreFixture fixture(u"basic"_s);
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    const EKEventPtr event
        = byTitle(query(store, rome(2025, 3, 10), rome(2025, 3, 11)), u"New York call"_s);
    const QString path = fixture.root() + u"/Work/calendar/zoned.ics"_s;
    QByteArray changed = StoreFixture::read(path);
    // Both texts have the same length, so the file's size does not give the change away. The event
    // was read before this, and no query comes between the change and the save.
    changed.replace("Room 1", "Room 2");
    StoreFixture::writeInPlace(path, changed);
    event->setTitle(u"Mine"_s);
    try {
        store.saveEvent(event, EKSpan::ThisEvent);
        // Reached only when saveEvent returns without throwing.
        QFAIL("saved over a changed file");
    } catch (const LocalizedError& error) {
        QVERIFY(error.localizedDescription().contains(u"changed by another program"_s));
    }
    // A refused save must leave the other program's bytes exactly as they were. The removal below
    // must be refused for the same reason, or it would delete a change the user has not seen.
    QCOMPARE(StoreFixture::read(path), changed);
    QVERIFY_THROWS_EXCEPTION(LocalizedError, store.removeEvent(event, EKSpan::ThisEvent));
    QVERIFY(QFile::exists(path));
}

void EKEventStoreWritesTest::readOnlyCollectionRefusesWrites()
{
    if (geteuid() == 0)
        QSKIP("permissions do not apply to root");
    StoreFixture fixture(u"basic"_s);
    const QByteArray folder = QFile::encodeName(fixture.root() + u"/Work/calendar"_s);
    // Without write permission on the folder no file can be created, renamed or removed in it,
    // whatever the modes of the files themselves. It is set before the store opens, so the
    // calendar is already read-only when first read.
    chmod(folder.constData(), 0555);
    const auto before = fixture.snapshot();
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    const EKCalendarPtr work = calendarTitled(store, EKEntityType::Event, u"Work"_s);
    QVERIFY(!work->allowsContentModifications());
    const EKEventPtr event
        = byTitle(query(store, rome(2025, 3, 10), rome(2025, 3, 11)), u"New York call"_s);
    event->setTitle(u"Changed"_s);
    // Stays empty if the save does not throw, so the check for "read-only" fails in that case too.
    QString message;
    try {
        store.saveEvent(event, EKSpan::ThisEvent);
    } catch (const LocalizedError& error) {
        message = error.localizedDescription();
    }
    QVERIFY(message.contains(u"read-only"_s));
    QVERIFY_THROWS_EXCEPTION(LocalizedError, store.removeEvent(event, EKSpan::ThisEvent));
    // The folder is made writable again because the second half needs a refusal that comes from
    // the file's mode alone.
    chmod(folder.constData(), 0755);
    QCOMPARE(fixture.snapshot(), before);

    // A read-only file in a writable folder.
    const QByteArray file = QFile::encodeName(fixture.root() + u"/Work/calendar/utc.ics"_s);
    // Replacing a file by renaming another over it needs write permission on the folder only, so
    // the system would not stop such a write. The refusal has to come from the store heeding the
    // file's own mode.
    chmod(file.constData(), 0444);
    EKEventStore again(fixture.root());
    QVERIFY(again.requestFullAccessToEvents());
    const EKEventPtr lunch
        = byTitle(query(again, rome(2025, 3, 12), rome(2025, 3, 13)), u"UTC lunch"_s);
    lunch->setTitle(u"Changed"_s);
    QVERIFY_THROWS_EXCEPTION(LocalizedError, again.saveEvent(lunch, EKSpan::ThisEvent));
    chmod(file.constData(), 0644);
    QCOMPARE(fixture.snapshot(), before);
}

void EKEventStoreWritesTest::saveThisOccurrence()
{
    FixedClock clock(GoldenFile::storeWriteTime());
    StoreFixture fixture(u"basic"_s);
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    const EKEventPtr second
        = byTitle(query(store, rome(2025, 3, 10), rome(2025, 3, 11)), u"Weekly sync"_s);
    QVERIFY(second);
    second->setTitle(u"Only this one"_s);
    second->setStartDate(rome(2025, 3, 10, 11));
    second->setEndDate(rome(2025, 3, 10, 11, 30));
    store.saveEvent(second, EKSpan::ThisEvent);
    const auto all = query(store, rome(2025, 3, 1), rome(2025, 5, 1));
    QStringList titles;
    for (const auto& e : all) {
        // Only events with the edited occurrence's identifier are collected, so the list is
        // complete only if the changed occurrence still belongs to the series and has not become
        // an event of its own.
        if (e->eventIdentifier() == second->eventIdentifier())
            titles << *e->title() + u' ' + e->startDate().toString(u"d HH:mm"_s);
    }
    // The order is that of text, not of dates: "(" comes before digits, and "31" before "7", which
    // is 7 April. 17 March is missing because the series excludes it.
    titles.sort();
    QCOMPARE(titles,
        QStringList({ u"Only this one 10 11:00"_s, u"Weekly sync (moved) 24 15:00"_s,
            u"Weekly sync 3 10:00"_s, u"Weekly sync 31 10:00"_s, u"Weekly sync 7 10:00"_s }));
    QCOMPARE_GOLDEN(StoreFixture::read(fixture.root() + u"/Work/calendar/weekly.ics"_s),
        u"ical/weekly.this-event.expected.ics"_s);
}

void EKEventStoreWritesTest::saveFutureOccurrences()
{
    StoreFixture fixture(u"basic"_s);
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    const EKEventPtr fourth
        = byTitle(query(store, rome(2025, 3, 31), rome(2025, 4, 1)), u"Weekly sync"_s);
    QVERIFY(fourth);
    fourth->setTitle(u"Later sync"_s);
    fourth->setStartDate(rome(2025, 3, 31, 12));
    fourth->setEndDate(rome(2025, 3, 31, 12, 30));
    // The series is split here: a new one from 31 March is written, and the old one is made to end
    // before it. tst_EKEventStoreRecovery stops the same save between those two writes and expects
    // the same result, so the two expected lists must change together.
    store.saveEvent(fourth, EKSpan::FutureEvents);
    QStringList titles;
    for (const auto& e : query(store, rome(2025, 3, 1), rome(2025, 6, 1))) {
        if (e->title()->contains(u"sync"_s))
            titles << *e->title() + u' ' + e->startDate().toString(u"M-d HH:mm"_s);
    }
    titles.sort();
    // The old series keeps its first occurrences and its override; the new one has the rest of
    // the count (COUNT=6 less the four before 31 March, the excluded 17 March included).
    QCOMPARE(titles,
        QStringList({ u"Later sync 3-31 12:00"_s, u"Later sync 4-7 12:00"_s,
            u"Weekly sync (moved) 3-24 15:00"_s, u"Weekly sync 3-10 10:00"_s,
            u"Weekly sync 3-3 10:00"_s }));
    // The split makes two separate events, so the later one must not share the identifier under
    // which 3 March is still found.
    QVERIFY(fourth->eventIdentifier()
        != byTitle(query(store, rome(2025, 3, 3), rome(2025, 3, 4)), u"Weekly sync"_s)
               ->eventIdentifier());
}

void EKEventStoreWritesTest::moveWholeSeries()
{
    StoreFixture fixture(u"basic"_s);
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    // The editor opens the first occurrence (the identifier's) and moves the series an hour on.
    const EKEventPtr first = store.eventWithIdentifier(
        *byTitle(query(store, rome(2025, 3, 3), rome(2025, 3, 4)), u"Weekly sync"_s)
             ->eventIdentifier());
    first->setStartDate(first->startDate().addSecs(3600));
    first->setEndDate(first->endDate().addSecs(3600));
    // From the first occurrence, "future events" means the whole series, so nothing is split. The
    // excluded date and the override's reference to its original date must move from 10:00 to
    // 11:00 with the rule. Left at 10:00 they would match no occurrence: 17 March would come back,
    // and 24 March would show twice, at 11:00 and 15:00.
    store.saveEvent(first, EKSpan::FutureEvents);
    QStringList titles;
    for (const auto& e : query(store, rome(2025, 3, 1), rome(2025, 6, 1))) {
        if (e->title()->contains(u"sync"_s))
            titles << e->startDate().toString(u"M-d HH:mm "_s) + *e->title();
    }
    titles.sort();
    // 17 March stays excluded and the override stays in place of 24 March.
    QCOMPARE(titles,
        QStringList({ u"3-10 11:00 Weekly sync"_s, u"3-24 15:00 Weekly sync (moved)"_s,
            u"3-3 11:00 Weekly sync"_s, u"3-31 11:00 Weekly sync"_s, u"4-7 11:00 Weekly sync"_s }));
}

void EKEventStoreWritesTest::removeOccurrences_data()
{
    // "day" is the day in March of the occurrence to remove, and "left" the dates that must
    // remain, in calendar order.
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("span");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("this one") << 10 << int(EKSpan::ThisEvent)
                              << QStringList({ u"3-3"_s, u"3-24"_s, u"3-31"_s, u"4-7"_s });
    // This occurrence is an override, moved to 15:00. Removing it must not let the rule's own
    // occurrence of 24 March reappear in its place.
    QTest::newRow("the moved one") << 24 << int(EKSpan::ThisEvent)
                                   << QStringList({ u"3-3"_s, u"3-10"_s, u"3-31"_s, u"4-7"_s });
    QTest::newRow("this and future")
        << 24 << int(EKSpan::FutureEvents) << QStringList({ u"3-3"_s, u"3-10"_s });
    QTest::newRow("all from the first") << 3 << int(EKSpan::FutureEvents) << QStringList();
}

void EKEventStoreWritesTest::removeOccurrences()
{
    QFETCH(int, day);
    QFETCH(int, span);
    QFETCH(QStringList, left);
    StoreFixture fixture(u"basic"_s);
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    EKEventPtr target;
    for (const auto& e : query(store, rome(2025, 3, day), rome(2025, 3, day + 1))) {
        // The prefix also matches "Weekly sync (moved)", the override on 24 March. The query hands
        // out const events, so the test works on a copy of its own.
        if (e->title()->startsWith(u"Weekly sync"_s))
            target = std::make_shared<EKEvent>(*e);
    }
    QVERIFY(target);
    store.removeEvent(target, EKSpan(span));
    QStringList days;
    for (const auto& e : query(store, rome(2025, 3, 1), rome(2025, 6, 1))) {
        if (e->title()->startsWith(u"Weekly sync"_s))
            days << e->startDate().toString(u"M-d"_s);
    }
    // As text "3-10" would come before "3-3", so the strings are turned back into dates for
    // sorting.
    std::sort(days.begin(), days.end(), [](const QString& a, const QString& b) {
        return QDate::fromString(u"2025-"_s + a, u"yyyy-M-d"_s)
            < QDate::fromString(u"2025-"_s + b, u"yyyy-M-d"_s);
    });
    QCOMPARE(days, left);
    // The file must go with the last occurrence and stay as long as one is left.
    QCOMPARE(QFile::exists(fixture.root() + u"/Work/calendar/weekly.ics"_s), !left.isEmpty());
}

void EKEventStoreWritesTest::reminderToggleAndRemove()
{
    FixedClock clock(GoldenFile::storeWriteTime());
    StoreFixture fixture(u"basic"_s);
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToReminders());
    auto all = store.remindersMatchingPredicate(store.predicateForReminders(std::nullopt));
    EKReminderPtr milk;
    for (const auto& r : all) {
        if (r->title() == u"Buy milk"_s)
            milk = r;
    }
    QVERIFY(milk);
    milk->setCompleted(true);
    // Clock::now() gives the fixed time, so the completion date written matches the golden file.
    milk->setCompletionDate(Clock::now());
    store.saveReminder(milk);
    QCOMPARE_GOLDEN(StoreFixture::read(fixture.root() + u"/Work/tasks/todo-open.ics"_s),
        u"ical/todo-open.completed.expected.ics"_s);
    EKEventStore other(fixture.root());
    QVERIFY(other.requestFullAccessToReminders());
    for (const auto& r :
        other.remindersMatchingPredicate(other.predicateForReminders(std::nullopt))) {
        // The two stores hold different objects for the same reminder, so it is found by its
        // identifier, which must be the same in both.
        if (r->calendarItemIdentifier() == milk->calendarItemIdentifier()) {
            QVERIFY(r->isCompleted());
            r->setCompleted(false);
            r->setCompletionDate(std::nullopt);
            other.saveReminder(r);
            // The colon limits the search to the COMPLETED property, which holds the date; a
            // status value of the same name would not match.
            QVERIFY(!StoreFixture::read(fixture.root() + u"/Work/tasks/todo-open.ics"_s)
                         .contains("COMPLETED:"));
            other.removeReminder(r);
        }
    }
    // Also fails if the second store never found the reminder, since the loop would then have
    // removed nothing.
    QVERIFY(!QFile::exists(fixture.root() + u"/Work/tasks/todo-open.ics"_s));
}

void EKEventStoreWritesTest::moveToAnotherCalendar()
{
    StoreFixture fixture(u"basic"_s);
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    const EKEventPtr lunch
        = byTitle(query(store, rome(2025, 3, 12), rome(2025, 3, 13)), u"UTC lunch"_s);
    const EKCalendarPtr mixed = calendarTitled(store, EKEntityType::Event, u"mixed"_s);
    lunch->setCalendar(mixed);
    store.saveEvent(lunch, EKSpan::ThisEvent);
    // A move is a write in the new folder and a removal in the old one. The query below is limited
    // to the new calendar, so together they show the event in one place only.
    QVERIFY(!QFile::exists(fixture.root() + u"/Work/calendar/utc.ics"_s));
    const auto inMixed = store.eventsMatchingPredicate(store.predicateForEvents(
        rome(2025, 3, 12), rome(2025, 3, 13), QList<EKCalendarPtr> { mixed }));
    QVERIFY(byTitle(inMixed, u"UTC lunch"_s));
    QCOMPARE(lunch->calendar()->calendarIdentifier(), mixed->calendarIdentifier());
}

void EKEventStoreWritesTest::manyDatesEdited_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<int>("span");
    // The series moved two hours later from its first occurrence: every date moves with it.
    QTest::newRow("exceptions, series moved") << QByteArray("EXDATE") << int(EKSpan::FutureEvents);
}

// 40,000 exceptions or extra dates (a file as large as the store reads): an edit takes one pass
// over them.
void EKEventStoreWritesTest::manyDatesEdited()
{
    QFETCH(QByteArray, kind);
    QFETCH(int, span);
    const HostileFiles::File hostile = HostileFiles::manyDates(kind);
    StoreFixture fixture;
    const QString folder = fixture.addCollection(u"A"_s, u"c"_s, u"C"_s, u"#336699"_s, u"VEVENT"_s);
    const QString path = folder + u'/' + hostile.name;
    StoreFixture::write(path, hostile.bytes);
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    const EKEventPtr first = byTitle(
        query(store, rome(2025, 3, 10), rome(2025, 3, 11)), QString::fromLatin1(hostile.title));
    QVERIFY(first);
    // Looking the event up by its identifier gives the series' first occurrence, as in
    // moveWholeSeries, so a change with FutureEvents applies to the whole series.
    const EKEventPtr event = store.eventWithIdentifier(*first->eventIdentifier());
    if (span == int(EKSpan::FutureEvents)) {
        event->setStartDate(event->startDate().addSecs(7200));
        event->setEndDate(event->endDate().addSecs(7200));
    } else {
        event->setTitle(u"Only the first"_s);
    }
    // The save runs in the background so that the wait below can give up after five seconds;
    // called directly, a slow save would simply block the test. Comparing each date with every
    // other would take 40,000 × 40,000, or 1.6 billion, steps. The lambda uses store and event by
    // reference, so the test must not touch them until it has finished.
    BackgroundRun<bool> saving([&] {
        store.saveEvent(event, EKSpan(span));
        return true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(saving.isFinished(), 5000);
    QVERIFY(saving.result()); // rethrows a failure
    const QByteArray written = StoreFixture::read(path);
    // Counts the lines that begin with the property, so no date may be lost, doubled or merged
    // with others on one line.
    QCOMPARE(written.count("\r\n" + kind + ':'), 40000);
    if (span == int(EKSpan::FutureEvents)) {
        // Two hours on from the old values: the exception at 09:00 UTC on 11 March becomes 11:00,
        // in step with the occurrence it excludes.
        const QByteArray firstDate
            = kind == "EXDATE" ? "EXDATE:20250311T110000Z" : "RDATE:20250310T020000Z";
        QVERIFY(written.contains(firstDate));
    } else {
        // An edit of one occurrence is written as an override that names the original start, here
        // 09:00 UTC on 10 March, and carries the new title.
        QVERIFY(written.contains("RECURRENCE-ID:20250310T090000Z"));
        QVERIFY(written.contains("SUMMARY:Only the first"));
    }
}

MIRELO_TEST_MAIN(EKEventStoreWritesTest)
#include "tst_EKEventStoreWrites.moc"
