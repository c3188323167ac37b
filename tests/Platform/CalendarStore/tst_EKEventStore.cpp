// The store over a tree of item files: access, the first start, queries of events, calendars
// and reminders, and files it cannot or will not read.
#include "BackgroundRun.h"
#include "HostileFiles.h"
#include "LogCapture.h"
#include "StoreFixture.h"
#include "StoreQueries.h"

#include "Extensions/Localized.h"
#include "Platform/CalendarStore/EKEventStore.h"
#include "Platform/CalendarStore/EKStoreRoot_p.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/LocalizedError.h"
#include "TestDates.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Each case starts from a StoreFixture of its own, so files a case changes do not reach another. A
// store gives nothing before access has been requested, so that call comes first; asking again
// makes the store look at the folders anew, which some cases use after changing files behind its
// back. A second store on the same root takes the part of another connection.
class EKEventStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The names and messages that the cases compare are the English ones.
    void initTestCase() { Localized::installLanguage(u"en"_s); }

    void firstStartCreatesLocal();
    void existingAccountIsLeftAlone();
    void rootThatIsAFileThrows();
    void unreadableRootIsRefused();
    void noAccessGivesNothing();

    void eventTimes_data();
    void eventTimes();
    void recurrenceWithExceptionsAndOverride();
    void recurrenceInItsOwnZone_data();
    void recurrenceInItsOwnZone();
    void queryBoundsAndCalendars();
    void collectionsAndReminders();
    void participantsAndCurrentUser();
    void identifiersAreStable();

    void badInput();
    void largeFileIsSkipped();
    void hostileFiles_data();
    void hostileFiles();
};

void EKEventStoreTest::firstStartCreatesLocal()
{
    // No fixture name: the root does not exist yet, and granting access has to create it.
    StoreFixture fixture;
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    QVERIFY(store.requestFullAccessToReminders());
    const auto calendars = store.calendarsForEntityType(EKEntityType::Event);
    const auto lists = store.calendarsForEntityType(EKEntityType::Reminder);
    // Exactly one of each kind: asking for access a second time, for reminders, must not add
    // another pair.
    QCOMPARE(calendars.size(), 1);
    QCOMPARE(lists.size(), 1);
    QCOMPARE(calendars.first()->title(), u"Calendar"_s);
    QCOMPARE(lists.first()->title(), u"Reminders"_s);
    QCOMPARE(calendars.first()->source()->title(), u"Local"_s);
    QVERIFY(calendars.first()->allowsContentModifications());
    QCOMPARE(store.defaultCalendarForNewEvents()->calendarIdentifier(),
        calendars.first()->calendarIdentifier());
    // The components file records on disk what kind of items a folder is for, so a list without
    // any items is still known as one for reminders.
    QVERIFY(QFile::exists(fixture.root() + u"/Local/reminders/components"_s));
}

void EKEventStoreTest::existingAccountIsLeftAlone()
{
    StoreFixture fixture(u"basic"_s);
    // Taken before the store opens, so anything that opening it or granting access writes below
    // the root would show as a difference.
    const auto before = fixture.snapshot();
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    QVERIFY(!QFile::exists(fixture.root() + u"/Local"_s));
    QCOMPARE(fixture.snapshot(), before);
}

void EKEventStoreTest::rootThatIsAFileThrows()
{
    StoreFixture fixture;
    QDir().mkpath(QFileInfo(fixture.root()).absolutePath());
    StoreFixture::writeInPlace(fixture.root(), "not a folder");
    EKEventStore store(fixture.root());
    try {
        store.requestFullAccessToEvents();
        // QFAIL returns from the method, so a call that throws nothing cannot pass; an error of
        // another type is not caught here.
        QFAIL("no error");
    } catch (const LocalizedError& error) {
        QVERIFY(error.localizedDescription().contains(u"is not a folder"_s));
    }
}

void EKEventStoreTest::unreadableRootIsRefused()
{
    // Root can read a folder whatever its mode, so the refusal could not be provoked.
    if (geteuid() == 0)
        QSKIP("permissions do not apply to root");
    StoreFixture fixture(u"basic"_s);
    chmod(QFile::encodeName(fixture.root()).constData(), 0);
    EKEventStore store(fixture.root());
    // The answer is kept and the mode restored before the check: QVERIFY returns on failure, and a
    // folder with mode 0 could not be emptied when the fixture is removed.
    const bool granted = store.requestFullAccessToEvents();
    chmod(QFile::encodeName(fixture.root()).constData(), 0755);
    // A folder that cannot be read is a plain refusal, false, unlike the file in the case above,
    // which throws.
    QVERIFY(!granted);
}

void EKEventStoreTest::noAccessGivesNothing()
{
    StoreFixture fixture(u"basic"_s);
    EKEventStore store(fixture.root());
    // The basic tree has events, calendars and reminders, as other cases show; without a request
    // for access the queries return empty lists and do not throw.
    QVERIFY(query(store, rome(2025, 3, 1), rome(2025, 4, 1)).isEmpty());
    QVERIFY(store.calendarsForEntityType(EKEntityType::Event).isEmpty());
    QVERIFY(store.remindersMatchingPredicate(store.predicateForReminders(std::nullopt)).isEmpty());
}

void EKEventStoreTest::eventTimes_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<bool>("allDay");
    // 14:00 in Rome is 09:00 in New York, five hours apart and not six, since New York has been on
    // summer time from 9 March and Rome is not yet.
    QTest::newRow("named zone") << u"New York call"_s << rome(2025, 3, 10, 14)
                                << rome(2025, 3, 10, 15) << false;
    QTest::newRow("floating, duration")
        << u"Floating breakfast"_s << rome(2025, 3, 11, 8) << rome(2025, 3, 11, 9, 30) << false;
    QTest::newRow("UTC") << u"UTC lunch"_s << rome(2025, 3, 12, 13) << rome(2025, 3, 12, 14)
                         << false;
    // All-day: from midnight of the first day to 23:59:59 of the last (DTEND is exclusive).
    QTest::newRow("all-day") << u"Two-day trip"_s << rome(2025, 3, 13)
                             << QDateTime(QDate(2025, 3, 14), QTime(23, 59, 59)) << true;
}

void EKEventStoreTest::eventTimes()
{
    QFETCH(QString, title);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(bool, allDay);
    StoreFixture fixture(u"basic"_s);
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    const EKEventPtr event = byTitle(query(store, rome(2025, 3, 1), rome(2025, 4, 1)), title);
    QVERIFY(event);
    QCOMPARE(event->startDate(), start);
    QCOMPARE(event->endDate(), end);
    QCOMPARE(event->isAllDay(), allDay);
    QVERIFY(!event->hasRecurrenceRules());
    // An occurrence date belongs to the events of a series; a single event has none.
    QVERIFY(!event->occurrenceDate());
}

void EKEventStoreTest::recurrenceWithExceptionsAndOverride()
{
    StoreFixture fixture(u"basic"_s);
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    QList<QDateTime> starts;
    QString identifier;
    for (const EKEventConstPtr& e : query(store, rome(2025, 3, 1), rome(2025, 5, 1))) {
        if (!e->title()->startsWith(u"Weekly sync"_s))
            continue;
        starts << e->startDate();
        // The first occurrence met sets the identifier and the others are held against it: a
        // series shares one.
        if (identifier.isEmpty())
            identifier = *e->eventIdentifier();
        QCOMPARE(*e->eventIdentifier(), identifier);
        QVERIFY(e->hasRecurrenceRules());
        QCOMPARE(e->recurrenceRules().first().frequency(), EKRecurrenceFrequency::Weekly);
        QVERIFY(e->occurrenceDate());
    }
    std::sort(starts.begin(), starts.end());
    // COUNT=6 from 3 March; 17 March excluded; 24 March moved to 15:00.
    const QList<QDateTime> expected = { rome(2025, 3, 3, 10), rome(2025, 3, 10, 10),
        rome(2025, 3, 24, 15), rome(2025, 3, 31, 10), rome(2025, 4, 7, 10) };
    // The excluded 17 March still uses up one of the six, so five starts remain and the last is 7
    // April, not 14 April.
    QCOMPARE(starts, expected);
    // The identifier alone does not say which occurrence is meant; the first of the series is what
    // comes back.
    const EKEventPtr first = store.eventWithIdentifier(identifier);
    QVERIFY(first);
    QCOMPARE(first->startDate(), rome(2025, 3, 3, 10));
    QVERIFY(!store.eventWithIdentifier(u"nothing"_s));
}

void EKEventStoreTest::recurrenceInItsOwnZone_data()
{
    // A whole DTSTART line, pasted into the item as it is, so that a row sets the zone along with
    // the time.
    QTest::addColumn<QByteArray>("dtstart");
    QTest::addColumn<QStringList>("expected");
    // New York moves its clocks on 9 March 2025, Rome on 30 March: a 09:00 meeting in New York
    // is at 15:00, then 14:00, then 15:00 again in Rome.
    QTest::newRow("named zone") << QByteArray("DTSTART;TZID=America/New_York:20250303T090000")
                                << QStringList({ u"3-3 15:00"_s, u"3-10 14:00"_s, u"3-17 14:00"_s,
                                       u"3-24 14:00"_s, u"3-31 15:00"_s });
    // A floating series stays at 09:00 of the reader's clock.
    QTest::newRow("floating") << QByteArray("DTSTART:20250303T090000")
                              << QStringList({ u"3-3 09:00"_s, u"3-10 09:00"_s, u"3-17 09:00"_s,
                                     u"3-24 09:00"_s, u"3-31 09:00"_s });
    // A UTC series keeps its instant: 10:00 in Rome in winter, 11:00 from 30 March.
    QTest::newRow("UTC") << QByteArray("DTSTART:20250303T090000Z")
                         << QStringList({ u"3-3 10:00"_s, u"3-10 10:00"_s, u"3-17 10:00"_s,
                                u"3-24 10:00"_s, u"3-31 11:00"_s });
}

void EKEventStoreTest::recurrenceInItsOwnZone()
{
    QFETCH(QByteArray, dtstart);
    QFETCH(QStringList, expected);
    StoreFixture fixture;
    // The folder c below account A is the calendar; no other file is needed for the store to read
    // it.
    QDir().mkpath(fixture.root() + u"/A/c"_s);
    StoreFixture::writeInPlace(fixture.root() + u"/A/c/s.ics"_s,
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//EN\r\nBEGIN:VEVENT\r\nUID:s\r\n" + dtstart
            + "\r\nDURATION:PT1H\r\nRRULE:FREQ=WEEKLY;COUNT=5\r\nSUMMARY:s\r\n"
              "END:VEVENT\r\nEND:VCALENDAR\r\n");
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    QList<EKEventConstPtr> events = query(store, rome(2025, 3, 1), rome(2025, 5, 1));
    std::sort(events.begin(), events.end(), [](const EKEventConstPtr& a, const EKEventConstPtr& b) {
        return a->startDate() < b->startDate();
    });
    QStringList starts;
    for (const EKEventConstPtr& e : events) {
        // The text shows the clock that the date itself carries. A start left in the zone of New
        // York would read 09:00 here, which a comparison of instants would let pass.
        starts << e->startDate().toString(u"M-d HH:mm"_s);
        QCOMPARE(e->startDate().secsTo(e->endDate()), 3600);
    }
    QCOMPARE(starts, expected);
}

void EKEventStoreTest::queryBoundsAndCalendars()
{
    StoreFixture fixture(u"basic"_s);
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    // Overlap: an event ending exactly at the start of the range is out; the all-day trip
    // (13 and 14 March) is in on 14 March.
    const auto atEnd = query(store, rome(2025, 3, 10, 15), rome(2025, 3, 10, 16));
    // The call runs from 14:00 to 15:00 and the range starts at 15:00. With a range from 14:59, as
    // below, they overlap by one minute.
    QVERIFY(!byTitle(atEnd, u"New York call"_s));
    QVERIFY(byTitle(
        query(store, rome(2025, 3, 10, 14, 59), rome(2025, 3, 10, 16)), u"New York call"_s));
    QVERIFY(byTitle(query(store, rome(2025, 3, 14, 12), rome(2025, 3, 14, 13)), u"Two-day trip"_s));
    // The trip ends one second before this range begins, as its end is the last second of 14
    // March.
    QVERIFY(!byTitle(query(store, rome(2025, 3, 15), rome(2025, 3, 16)), u"Two-day trip"_s));
    // Calendars: an empty list gives nothing, one calendar only its events.
    QVERIFY(store
                .eventsMatchingPredicate(store.predicateForEvents(
                    rome(2025, 3, 1), rome(2025, 4, 1), QList<EKCalendarPtr>()))
                .isEmpty());
    const EKCalendarPtr mixed = calendarTitled(store, EKEntityType::Event, u"mixed"_s);
    QVERIFY(mixed);
    // Calendars can be named in three ways: std::nullopt for all of them, an empty list for none,
    // and here a list of one.
    const auto onlyMixed = store.eventsMatchingPredicate(store.predicateForEvents(
        rome(2025, 3, 1), rome(2025, 4, 1), QList<EKCalendarPtr> { mixed }));
    QCOMPARE(onlyMixed.size(), 1);
    QCOMPARE(*onlyMixed.first()->title(), u"Mixed event"_s);
}

void EKEventStoreTest::collectionsAndReminders()
{
    StoreFixture fixture(u"basic"_s);
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    QVERIFY(store.requestFullAccessToReminders());
    QStringList calendars;
    for (const auto& c : store.calendarsForEntityType(EKEntityType::Event))
        calendars << c->title();
    QStringList lists;
    for (const auto& c : store.calendarsForEntityType(EKEntityType::Reminder))
        lists << c->title();
    // Events only, todos only, and a folder holding both that is one of each.
    QCOMPARE(calendars, QStringList({ u"Work"_s, u"mixed"_s }));
    QCOMPARE(lists, QStringList({ u"mixed"_s, u"Tasks"_s }));
    const EKCalendarPtr work = calendarTitled(store, EKEntityType::Event, u"Work"_s);
    QCOMPARE(work->color(), QColor(0x33, 0x66, 0xcc));
    const EKCalendarPtr tasks = calendarTitled(store, EKEntityType::Reminder, u"Tasks"_s);
    // Transparency has to survive the reading: 0x80 is 128 of 255, about half.
    QCOMPARE(tasks->color().alpha(), 0x80);
    QCOMPARE(store.calendarWithIdentifier(tasks->calendarIdentifier())->title(), u"Tasks"_s);

    // A "components" file decides over the items: the mixed folder as a reminder list only.
    StoreFixture::writeInPlace(fixture.root() + u"/Work/mixed/components"_s, "VTODO\n");
    // A new store, so nothing read before the components file was written can answer.
    EKEventStore fresh(fixture.root());
    QVERIFY(fresh.requestFullAccessToEvents()); // looks at every folder again
    QVERIFY(!calendarTitled(fresh, EKEntityType::Event, u"mixed"_s));
    QVERIFY(calendarTitled(fresh, EKEntityType::Reminder, u"mixed"_s));
    // Both kinds are named now, separated by a comma, so the folder is one of each again for the
    // counts below.
    StoreFixture::writeInPlace(fixture.root() + u"/Work/mixed/components"_s, "VEVENT,VTODO\n");
    QVERIFY(fresh.requestFullAccessToEvents());

    const auto all = store.remindersMatchingPredicate(store.predicateForReminders(std::nullopt));
    // Two of them are in Tasks, as counted below, and one is in the mixed folder.
    QCOMPARE(all.size(), 3);
    QVERIFY(store.remindersMatchingPredicate(store.predicateForReminders(QList<EKCalendarPtr>()))
                .isEmpty());
    const auto inTasks = store.remindersMatchingPredicate(
        store.predicateForReminders(QList<EKCalendarPtr> { tasks }));
    QCOMPARE(inTasks.size(), 2);
    // The branch goes by title, so the order of the two does not matter.
    for (const EKReminderPtr& r : inTasks) {
        if (r->title() == u"Buy milk"_s) {
            QVERIFY(!r->isCompleted());
            QCOMPARE(r->URL(), QUrl(u"https://shop.example.org/list"_s));
            QCOMPARE(*r->notes(), u"See https://example.org/notes"_s);
            QCOMPARE(r->dueDateComponents()->toDateTime(), rome(2025, 3, 12, 18));
            // time is set only if the due date came with a time of day; the other reminder is due
            // on a day and leaves it unset.
            QVERIFY(r->dueDateComponents()->time);
        } else {
            QCOMPARE(*r->title(), u"File taxes"_s);
            QVERIFY(r->isCompleted());
            QCOMPARE(*r->completionDate(),
                QDateTime(QDate(2025, 3, 9), QTime(10, 15), QTimeZone::utc()));
            QVERIFY(!r->dueDateComponents()->time);
            QCOMPARE(r->dueDateComponents()->date, QDate(2025, 3, 10));
        }
    }
}

void EKEventStoreTest::participantsAndCurrentUser()
{
    StoreFixture fixture(u"basic"_s);
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    const EKEventPtr invite
        = byTitle(query(store, rome(2025, 3, 14), rome(2025, 3, 15)), u"Invitation"_s);
    QVERIFY(invite && invite->hasAttendees());
    const QList<EKParticipant> attendees = *invite->attendees();
    QCOMPARE(attendees.size(), 5);
    QCOMPARE(attendees[0].participantStatus, EKParticipantStatus::Accepted);
    QVERIFY(!attendees[0].isCurrentUser);
    QCOMPARE(attendees[1].participantStatus, EKParticipantStatus::Declined);
    // The number behind the name is checked too, so an enumerator inserted before Declared fails
    // here.
    QCOMPARE(int(attendees[1].participantStatus), 3);
    QVERIFY(attendees[1].isCurrentUser); // "addresses" of the account, case-insensitive
    QCOMPARE(attendees[2].participantStatus, EKParticipantStatus::Tentative);
    QCOMPARE(attendees[3].participantStatus, EKParticipantStatus::Unknown);
    QCOMPARE(attendees[4].participantStatus, EKParticipantStatus::InProcess);
    QCOMPARE(invite->alarms().size(), 1);
    // Seconds from the start of the event: ten minutes before it.
    QCOMPARE(invite->alarms().first().relativeOffset(), -600.0);

    // Without an addresses file nobody is the current user.
    QFile::remove(fixture.root() + u"/Work/addresses"_s);
    // A new store reads the account without the file; the attendee who was the current user is now
    // like the others.
    EKEventStore other(fixture.root());
    QVERIFY(other.requestFullAccessToEvents());
    const EKEventPtr again
        = byTitle(query(other, rome(2025, 3, 14), rome(2025, 3, 15)), u"Invitation"_s);
    const QList<EKParticipant> againAttendees = *again->attendees();
    for (const EKParticipant& p : againAttendees)
        QVERIFY(!p.isCurrentUser);
}

void EKEventStoreTest::identifiersAreStable()
{
    StoreFixture fixture(u"basic"_s);
    QStringList first;
    QStringList second;
    {
        // The block closes this store before its tree is copied.
        EKEventStore store(fixture.root());
        QVERIFY(store.requestFullAccessToEvents());
        for (const auto& e : query(store, rome(2025, 3, 1), rome(2025, 4, 1)))
            first << *e->eventIdentifier() + e->calendar()->calendarIdentifier();
    }
    // A copy of the tree elsewhere is another root with a cache of its own.
    StoreFixture copy;
    StoreFixture::copyTree(fixture.root(), copy.root());
    // Only the path of the root differs, so an identifier built from the full path would change
    // here.
    EKEventStore store(copy.root());
    QVERIFY(store.requestFullAccessToEvents());
    for (const auto& e : query(store, rome(2025, 3, 1), rome(2025, 4, 1)))
        second << *e->eventIdentifier() + e->calendar()->calendarIdentifier();
    first.sort();
    second.sort();
    QCOMPARE(first, second);
    // Two empty lists would compare equal.
    QVERIFY(!first.isEmpty());
}

void EKEventStoreTest::badInput()
{
    StoreFixture fixture(u"bad"_s);
    // Kept for the end, where it shows that saving one item left the others alone.
    const auto before = fixture.snapshot();
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    QElapsedTimer timer;
    timer.start();
    const auto events = query(store, QDateTime(QDate(2025, 3, 1), QTime(0, 0), QTimeZone::utc()),
        QDateTime(QDate(2025, 3, 20), QTime(0, 0), QTimeZone::utc()));
    QVERIFY2(timer.elapsed() < 10000, "the bad corpus must not hang");
    QMap<QString, int> counts;
    for (const auto& e : events)
        counts[e->title().value_or(QString())] += 1;
    // The good event shows that its damaged neighbours did not stop the folder from being read.
    QCOMPARE(counts.value(u"good"_s), 1);
    QCOMPARE(counts.value(u"utf8"_s), 1);
    QVERIFY(byTitle(events, u"utf8"_s)->location()->startsWith(u"Caf"_s));
    QCOMPARE(counts.value(u"truncated"_s), 0);
    QCOMPARE(counts.value(u"nostart"_s), 0);
    QCOMPARE(counts.value(u"badstart"_s), 0);
    QCOMPARE(counts.value(u"unknowntz"_s), 1);
    QCOMPARE(byTitle(events, u"unknowntz"_s)->startDate(), rome(2025, 3, 10, 9)); // read as local
    QCOMPARE(
        byTitle(events, u"windowstz"_s)->startDate(), rome(2025, 3, 10, 9)); // W. Europe = Berlin
    const EKEventPtr backwards = byTitle(events, u"backwards"_s);
    // An event whose end comes before its start is given a length of zero, not a negative one.
    QCOMPARE(backwards->endDate(), backwards->startDate());
    const EKEventPtr duration = byTitle(events, u"duration"_s);
    QCOMPARE(duration->startDate().secsTo(duration->endDate()), 7200);
    QCOMPARE(counts.value(u"hugecount"_s), 10); // 10 to 19 March
    // A rule that repeats each second would fill the days with events; some are shown, but at most
    // 2000.
    QVERIFY(counts.value(u"secondly"_s) > 0 && counts.value(u"secondly"_s) <= 2000);
    QCOMPARE(counts.value(u"untilbefore"_s), 1);
    QCOMPARE(counts.value(u"impossible"_s), 1);
    QCOMPARE(counts.value(u"dupuid"_s), 1);
    QCOMPARE(counts.value(u"../../../etc/passwd"_s), 1);
    QCOMPARE(counts.value(u"nameless"_s), 1);
    // Components nested 100 deep: skipped. A rule no day matches, a hundred times: the start
    // alone. Twenty rules: the first eight (10 to 17 March).
    QCOMPARE(counts.value(u"nested"_s), 0);
    QCOMPARE(counts.value(u"neverrule"_s), 1);
    QCOMPARE(counts.value(u"twentyrules"_s), 8);
    QVERIFY(calendarTitled(store, EKEntityType::Event, u"nameless"_s));
    QVERIFY(calendarTitled(store, EKEntityType::Event, u"Bad"_s)->color().isValid());

    // A UID with "../" is saved into its own file and nowhere else.
    const EKEventPtr dotdot = byTitle(events, u"../../../etc/passwd"_s);
    dotdot->setNotes(u"x"_s);
    store.saveEvent(dotdot, EKSpan::ThisEvent);
    auto after = fixture.snapshot();
    QVERIFY(
        after.value(u"/Acc/cal/uid-dotdot.ics"_s) != before.value(u"/Acc/cal/uid-dotdot.ics"_s));
    // The saved file is taken out of both snapshots, so that the rest can be compared as a whole:
    // a file changed, added or lost anywhere else below the root fails.
    after.remove(u"/Acc/cal/uid-dotdot.ics"_s);
    auto expected = before;
    expected.remove(u"/Acc/cal/uid-dotdot.ics"_s);
    QCOMPARE(after, expected);

    // A file with a malformed line is read, but never rewritten: the line would be lost.
    const EKEventPtr malformed = byTitle(events, u"malformedline"_s);
    QVERIFY(malformed);
    malformed->setTitle(u"rewritten"_s);
    // The message stays empty if nothing is thrown, and the check below then fails as well.
    QString message;
    try {
        store.saveEvent(malformed, EKSpan::ThisEvent);
    } catch (const LocalizedError& error) {
        message = error.localizedDescription();
    }
    QVERIFY(message.contains(u"cannot be read"_s));
    // The refusal has to leave the file as it was: the bytes on disk are those of the start.
    QCOMPARE(fixture.snapshot().value(u"/Acc/cal/malformed-line.ics"_s),
        before.value(u"/Acc/cal/malformed-line.ics"_s));
}

void EKEventStoreTest::largeFileIsSkipped()
{
    StoreFixture fixture(u"basic"_s);
    const QString path = fixture.root() + u"/Work/calendar/huge.ics"_s;
    {
        // The block closes the file, so all of it is on disk before it is hashed and read.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n");
        const QByteArray event
            = "BEGIN:VEVENT\r\nUID:u\r\nDTSTART:20250310T090000Z\r\nSUMMARY:huge\r\nEND:VEVENT\r\n";
        // 1000 events are 73,000 bytes, so 288 writes pass the limit of 20,971,520 bytes.
        while (file.size() < 20 * 1024 * 1024)
            file.write(event.repeated(1000));
        file.write("END:VCALENDAR\r\n");
    }
    const QByteArray hash = fixture.snapshot().value(u"/Work/calendar/huge.ics"_s);
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    const auto events = query(store, rome(2025, 3, 1), rome(2025, 4, 1));
    // The events fall on 10 March, inside the range, so one of them would be found if the file
    // were read.
    QVERIFY(!byTitle(events, u"huge"_s));
    QVERIFY(byTitle(events, u"UTC lunch"_s));
    QCOMPARE(fixture.snapshot().value(u"/Work/calendar/huge.ics"_s), hash);
}

void EKEventStoreTest::hostileFiles_data()
{
    QTest::addColumn<QString>("name");
    // How many of the file's events the query from 1 to 20 March shows, and what the log says.
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<bool>("hasNotes");
    // 52,000 nested components: the file is skipped whole.
    QTest::newRow("deep nesting") << u"deep-nesting.ics"_s << 0 << u"nested 52001 deep"_s << false;
    // 75,000 of them (1.5 MB) overflowed the stack: now the file is too large to be read.
    QTest::newRow("deep nesting, 1.5 MB")
        << u"deep-nesting-75000.ics"_s << 0 << u"File too large"_s << false;
    // A line of 1 MB: the event is read without it.
    QTest::newRow("long line") << u"long-line.ics"_s << 1 << u"was left out"_s << false;
    // 1,001 copies of a rule no day matches (30 February): its start is its only occurrence.
    QTest::newRow("rule that never matches")
        << u"impossible-rules.ics"_s << 1 << u"never matches a day"_s << false;
    // 1,001 rules that each match: the first 8 are expanded (10 to 17 March).
    QTest::newRow("many rules") << u"many-rules.ics"_s << 8 << u"only the first 8 are used"_s
                                << false;
}

// A hostile file arrives in a store that is open, as a sync would bring it: it is read without
// the store's lock, so that a query on another connection goes on meanwhile (the test stops
// the reading at the file until that query is done), and what the file gives is posted as a
// change once it is read. Then: what it shows, what the log says, and the file unchanged.
void EKEventStoreTest::hostileFiles()
{
    QFETCH(QString, name);
    QFETCH(int, shown);
    QFETCH(QString, logged);
    QFETCH(bool, hasNotes);
    HostileFiles::File hostile;
    for (const HostileFiles::File& file : HostileFiles::all()) {
        if (file.name == name)
            hostile = file;
    }
    if (name == u"deep-nesting-75000.ics"_s)
        hostile = HostileFiles::deepNesting(75000);
    // Stops a name that matches no file, which would otherwise be tested as an empty one.
    QVERIFY(!hostile.bytes.isEmpty());
    StoreFixture fixture(u"bad"_s);
    // Two connections to one root: store will read the hostile file while beside is asked for the
    // same days.
    EKEventStore store(fixture.root());
    EKEventStore beside(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    QVERIFY(beside.requestFullAccessToEvents());
    // The calendar is queried once before the hostile file arrives, so that the store is in use by
    // then.
    QVERIFY(byTitle(query(store, rome(2025, 3, 1), rome(2025, 3, 20)), u"good"_s));

    const QString path = fixture.root() + u"/Acc/cal/"_s + name;
    StoreFixture::write(path, hostile.bytes);
    const auto before = fixture.snapshot();
    QVERIFY(store.requestFullAccessToEvents()); // looks at every folder again
    // Delivers what is already queued before the observer exists, so that changes counts just what
    // comes after.
    QCoreApplication::processEvents();
    int changes = 0;
    QObject context;
    NotificationCenter::defaultCenter().addObserver(
        EKEventStoreChangedNotification, &context, [&] { ++changes; });

    // Declared before the threads and so destroyed after them, since the hook uses both semaphores
    // from the thread that reads. reached tells the test that the file is in hand; proceed holds
    // that thread until the test lets it go.
    QSemaphore reached;
    QSemaphore proceed;
    EKStoreTestHooks hooks;
    hooks.afterRead = [&](const QString& read) {
        if (read == path) {
            reached.release();
            proceed.acquire();
        }
    };
    // The pointer leads to a local variable, so the guard on the next line takes it back when the
    // method ends, also when a check fails and returns early.
    EKStoreRoot::setTestHooks(&hooks);
    const auto unhook = qScopeGuard([] { EKStoreRoot::setTestHooks(nullptr); });
    LogCapture log(MIRELO_APP_ID ".CalendarStore");
    BackgroundRun<QList<EKEventConstPtr>> loading(
        [&] { return query(store, rome(2025, 3, 1), rome(2025, 3, 20)); });
    // Empty at first: this query starts when the other thread is known to be held, and not at all
    // for a file too large to be read.
    std::optional<BackgroundRun<QList<EKEventConstPtr>>> querying;
    // The reading goes on before the threads are joined, whatever the outcome.
    const auto release = qScopeGuard([&] { proceed.release(100); });
    // Above 1 MB (1,048,576 bytes) the file is turned down unread and the hook does not stop at
    // it, so for the one with 75,000 levels the test waits neither for the hook nor for a change.
    const bool isRead = hostile.bytes.size() <= 1024 * 1024;
    if (isRead) {
        QTRY_VERIFY_WITH_TIMEOUT(reached.available() > 0, 20000);
        querying.emplace([&] { return query(beside, rome(2025, 3, 1), rome(2025, 3, 20)); });
        // The heart of the case: loading is still held at the file, so if the store's lock were
        // kept during the reading, this query would wait too and time out after 10 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(querying->isFinished(), 10000);
        QVERIFY(byTitle(querying->result(), u"good"_s));
        // Lets the reading go on; loading could not finish otherwise.
        proceed.release();
    }
    QTRY_VERIFY_WITH_TIMEOUT(loading.isFinished(), 20000);
    // The notification may arrive after the result, so it is waited for; the event loop runs
    // meanwhile.
    if (isRead)
        QTRY_VERIFY_WITH_TIMEOUT(changes > 0, 5000);
    const QList<EKEventConstPtr> events = loading.result();
    int count = 0;
    for (const EKEventConstPtr& e : events) {
        // Occurrences are counted by title, so a repeating event counts once for each day shown,
        // such as 8 for the many rules.
        if (e->title() == QString::fromLatin1(hostile.title)) {
            ++count;
            QCOMPARE(e->notes().has_value(), hasNotes);
        }
    }
    QCOMPARE(count, shown);
    QVERIFY(byTitle(events, u"good"_s)); // the rest of the calendar is read
    QVERIFY2(log.messages().join(u'\n').contains(logged), qPrintable(log.messages().join(u'\n')));
    // The snapshot was taken after the hostile file was written, so it covers that file as well.
    QCOMPARE(fixture.snapshot(), before);
}

MIRELO_TEST_MAIN(EKEventStoreTest)
#include "tst_EKEventStore.moc"
