#include "StoreFixture.h"

#include "Extensions/Localized.h"
#include "FixedClock.h"
#include "GoldenFile.h"
#include "Platform/CalendarStore/EKEventStore.h"
#include "Platform/CalendarStore/EKStoreRoot_p.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/LocalizedError.h"
#include "TestDates.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QList<EKEventPtr> query(EKEventStore& store, const QDateTime& from, const QDateTime& to)
{
    return store.eventsMatchingPredicate(store.predicateForEvents(from, to, std::nullopt));
}

EKEventPtr byTitle(const QList<EKEventPtr>& events, const QString& title)
{
    for (const EKEventPtr& e : events) {
        if (e->title() == title)
            return e;
    }
    return nullptr;
}

EKCalendarPtr calendarTitled(EKEventStore& store, EKEntityType type, const QString& title)
{
    for (const EKCalendarPtr& c : store.calendarsForEntityType(type)) {
        if (c->title() == title)
            return c;
    }
    return nullptr;
}

// Waits until the watcher of the store at root has taken in every change it was told of, and
// has made at least minChecks checks of changed folders: changes already made are delivered
// first, then the wait lasts while a folder list is on its way or a check is scheduled.
bool settle(const QString& root, int minChecks = 0)
{
    EKStoreWatcher* watcher = EKStoreRoot::forPath(root)->watcher();
    if (!watcher)
        return false;
    QCoreApplication::processEvents();
    return QTest::qWaitFor(
        [&] { return watcher->checkCount() >= minChecks && watcher->isIdle(); }, 5000);
}

int checkCount(const QString& root)
{
    return EKStoreRoot::forPath(root)->watcher()->checkCount();
}

// The file as written, with the UID that the store made up replaced by the golden files' own.
QByteArray withGoldenUid(const QByteArray& text)
{
    static const QRegularExpression uid(u"^UID:[^\\r\\n]*"_s, QRegularExpression::MultilineOption);
    return QString::fromUtf8(text).replace(uid, u"UID:golden-uid-1"_s).toUtf8();
}

// Counts the store-changed notifications delivered on the main thread.
class ChangeCounter
{
public:
    ChangeCounter()
        : m_context(new QObject)
    {
        m_token = NotificationCenter::defaultCenter().addObserver(
            EKEventStoreChangedNotification, m_context.get(), [this] { ++m_count; });
    }
    ~ChangeCounter() { NotificationCenter::defaultCenter().removeObserver(m_token); }
    int count() const { return m_count; }

private:
    std::unique_ptr<QObject> m_context;
    NotificationCenter::Token m_token = 0;
    int m_count = 0;
};

} // namespace

class EKEventStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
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

    void connectionsOnTwoThreads();
    void ownWritesNotifyOnce();
    void otherProgramsNotifyOncePerBurst();

    void badInput();
    void largeFileIsSkipped();
};

void EKEventStoreTest::firstStartCreatesLocal()
{
    StoreFixture fixture;
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    QVERIFY(store.requestFullAccessToReminders());
    const auto calendars = store.calendarsForEntityType(EKEntityType::Event);
    const auto lists = store.calendarsForEntityType(EKEntityType::Reminder);
    QCOMPARE(calendars.size(), 1);
    QCOMPARE(lists.size(), 1);
    QCOMPARE(calendars.first()->title(), u"Calendar"_s);
    QCOMPARE(lists.first()->title(), u"Reminders"_s);
    QCOMPARE(calendars.first()->source()->title(), u"Local"_s);
    QVERIFY(calendars.first()->allowsContentModifications());
    QCOMPARE(store.defaultCalendarForNewEvents()->calendarIdentifier(),
        calendars.first()->calendarIdentifier());
    QVERIFY(QFile::exists(fixture.root() + u"/Local/reminders/components"_s));
}

void EKEventStoreTest::existingAccountIsLeftAlone()
{
    StoreFixture fixture(u"basic"_s);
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
        QFAIL("no error");
    } catch (const LocalizedError& error) {
        QVERIFY(error.localizedDescription().contains(u"is not a folder"_s));
    }
}

void EKEventStoreTest::unreadableRootIsRefused()
{
    if (geteuid() == 0)
        QSKIP("permissions do not apply to root");
    StoreFixture fixture(u"basic"_s);
    chmod(QFile::encodeName(fixture.root()).constData(), 0);
    EKEventStore store(fixture.root());
    const bool granted = store.requestFullAccessToEvents();
    chmod(QFile::encodeName(fixture.root()).constData(), 0755);
    QVERIFY(!granted);
}

void EKEventStoreTest::noAccessGivesNothing()
{
    StoreFixture fixture(u"basic"_s);
    EKEventStore store(fixture.root());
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
    QVERIFY(!event->occurrenceDate());
}

void EKEventStoreTest::recurrenceWithExceptionsAndOverride()
{
    StoreFixture fixture(u"basic"_s);
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    QList<QDateTime> starts;
    QString identifier;
    for (const EKEventPtr& e : query(store, rome(2025, 3, 1), rome(2025, 5, 1))) {
        if (!e->title()->startsWith(u"Weekly sync"_s))
            continue;
        starts << e->startDate();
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
    QCOMPARE(starts, expected);
    const EKEventPtr first = store.eventWithIdentifier(identifier);
    QVERIFY(first);
    QCOMPARE(first->startDate(), rome(2025, 3, 3, 10));
    QVERIFY(!store.eventWithIdentifier(u"nothing"_s));
}

void EKEventStoreTest::recurrenceInItsOwnZone_data()
{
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
    QDir().mkpath(fixture.root() + u"/A/c"_s);
    StoreFixture::writeInPlace(fixture.root() + u"/A/c/s.ics"_s,
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//EN\r\nBEGIN:VEVENT\r\nUID:s\r\n" + dtstart
            + "\r\nDURATION:PT1H\r\nRRULE:FREQ=WEEKLY;COUNT=5\r\nSUMMARY:s\r\n"
              "END:VEVENT\r\nEND:VCALENDAR\r\n");
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    QList<EKEventPtr> events = query(store, rome(2025, 3, 1), rome(2025, 5, 1));
    std::sort(events.begin(), events.end(),
        [](const EKEventPtr& a, const EKEventPtr& b) { return a->startDate() < b->startDate(); });
    QStringList starts;
    for (const EKEventPtr& e : events) {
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
    QVERIFY(!byTitle(atEnd, u"New York call"_s));
    QVERIFY(byTitle(
        query(store, rome(2025, 3, 10, 14, 59), rome(2025, 3, 10, 16)), u"New York call"_s));
    QVERIFY(byTitle(query(store, rome(2025, 3, 14, 12), rome(2025, 3, 14, 13)), u"Two-day trip"_s));
    QVERIFY(!byTitle(query(store, rome(2025, 3, 15), rome(2025, 3, 16)), u"Two-day trip"_s));
    // Calendars: an empty list gives nothing, one calendar only its events.
    QVERIFY(store
                .eventsMatchingPredicate(store.predicateForEvents(
                    rome(2025, 3, 1), rome(2025, 4, 1), QList<EKCalendarPtr>()))
                .isEmpty());
    const EKCalendarPtr mixed = calendarTitled(store, EKEntityType::Event, u"mixed"_s);
    QVERIFY(mixed);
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
    QCOMPARE(tasks->color().alpha(), 0x80);
    QCOMPARE(store.calendarWithIdentifier(tasks->calendarIdentifier())->title(), u"Tasks"_s);

    // A "components" file decides over the items: the mixed folder as a reminder list only.
    StoreFixture::writeInPlace(fixture.root() + u"/Work/mixed/components"_s, "VTODO\n");
    EKEventStore fresh(fixture.root());
    QVERIFY(fresh.requestFullAccessToEvents()); // looks at every folder again
    QVERIFY(!calendarTitled(fresh, EKEntityType::Event, u"mixed"_s));
    QVERIFY(calendarTitled(fresh, EKEntityType::Reminder, u"mixed"_s));
    StoreFixture::writeInPlace(fixture.root() + u"/Work/mixed/components"_s, "VEVENT,VTODO\n");
    QVERIFY(fresh.requestFullAccessToEvents());

    const auto all = store.remindersMatchingPredicate(store.predicateForReminders(std::nullopt));
    QCOMPARE(all.size(), 3);
    QVERIFY(store.remindersMatchingPredicate(store.predicateForReminders(QList<EKCalendarPtr>()))
                .isEmpty());
    const auto inTasks = store.remindersMatchingPredicate(
        store.predicateForReminders(QList<EKCalendarPtr> { tasks }));
    QCOMPARE(inTasks.size(), 2);
    for (const EKReminderPtr& r : inTasks) {
        if (r->title() == u"Buy milk"_s) {
            QVERIFY(!r->isCompleted());
            QCOMPARE(r->URL(), QUrl(u"https://shop.example.org/list"_s));
            QCOMPARE(*r->notes(), u"See https://example.org/notes"_s);
            QCOMPARE(r->dueDateComponents()->toDateTime(), rome(2025, 3, 12, 18));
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
    QCOMPARE(int(attendees[1].participantStatus), 3);
    QVERIFY(attendees[1].isCurrentUser); // "addresses" of the account, case-insensitive
    QCOMPARE(attendees[2].participantStatus, EKParticipantStatus::Tentative);
    QCOMPARE(attendees[3].participantStatus, EKParticipantStatus::Unknown);
    QCOMPARE(attendees[4].participantStatus, EKParticipantStatus::InProcess);
    QCOMPARE(invite->alarms().size(), 1);
    QCOMPARE(invite->alarms().first().relativeOffset(), -600.0);

    // Without an addresses file nobody is the current user.
    QFile::remove(fixture.root() + u"/Work/addresses"_s);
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
        EKEventStore store(fixture.root());
        QVERIFY(store.requestFullAccessToEvents());
        for (const auto& e : query(store, rome(2025, 3, 1), rome(2025, 4, 1)))
            first << *e->eventIdentifier() + e->calendar()->calendarIdentifier();
    }
    // A copy of the tree elsewhere is another root with a cache of its own.
    StoreFixture copy;
    StoreFixture::copyTree(fixture.root(), copy.root());
    EKEventStore store(copy.root());
    QVERIFY(store.requestFullAccessToEvents());
    for (const auto& e : query(store, rome(2025, 3, 1), rome(2025, 4, 1)))
        second << *e->eventIdentifier() + e->calendar()->calendarIdentifier();
    first.sort();
    second.sort();
    QCOMPARE(first, second);
    QVERIFY(!first.isEmpty());
}

void EKEventStoreTest::newEventRoundTrip()
{
    FixedClock clock(GoldenFile::storeWriteTime());
    StoreFixture fixture;
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    auto event = EKEvent::eventWithEventStore(store);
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

    const QStringList files = QDir(fixture.root() + u"/Local/calendar"_s).entryList({ u"*.ics"_s });
    QCOMPARE(files.size(), 1);
    const QByteArray text
        = StoreFixture::read(fixture.root() + u"/Local/calendar/"_s + files.first());
    QCOMPARE_GOLDEN(withGoldenUid(text), u"ical/new-repeating.expected.ics"_s);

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
    store.saveEvent(read, EKSpan::ThisEvent);
    const EKEventPtr again = store.eventWithIdentifier(*holiday->eventIdentifier());
    QCOMPARE(again->endDate(), read->endDate());

    // An end before the start is refused.
    auto wrong = EKEvent::eventWithEventStore(store);
    wrong->setStartDate(rome(2025, 3, 20, 9));
    wrong->setEndDate(rome(2025, 3, 20, 8));
    wrong->setCalendar(store.defaultCalendarForNewEvents());
    QVERIFY_THROWS_EXCEPTION(LocalizedError, store.saveEvent(wrong, EKSpan::ThisEvent));
}

void EKEventStoreTest::editKeepsUnknownProperties()
{
    FixedClock clock(GoldenFile::storeWriteTime());
    StoreFixture fixture(u"basic"_s);
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    const EKEventPtr event
        = byTitle(query(store, rome(2025, 3, 10), rome(2025, 3, 11)), u"New York call"_s);
    event->setTitle(u"New York call (moved)"_s);
    event->setStartDate(event->startDate().addSecs(3600));
    event->setEndDate(event->endDate().addSecs(3600));
    store.saveEvent(event, EKSpan::ThisEvent);
    QCOMPARE_GOLDEN(StoreFixture::read(fixture.root() + u"/Work/calendar/zoned.ics"_s),
        u"ical/zoned.moved.expected.ics"_s);
    // A second save of the same object is not taken for a change on disk.
    event->setNotes(std::nullopt);
    store.saveEvent(event, EKSpan::ThisEvent);
    QVERIFY(!StoreFixture::read(fixture.root() + u"/Work/calendar/zoned.ics"_s)
                 .contains("DESCRIPTION"));
}

void EKEventStoreTest::changedOnDiskIsNotOverwritten()
{
    StoreFixture fixture(u"basic"_s);
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    const EKEventPtr event
        = byTitle(query(store, rome(2025, 3, 10), rome(2025, 3, 11)), u"New York call"_s);
    const QString path = fixture.root() + u"/Work/calendar/zoned.ics"_s;
    QByteArray changed = StoreFixture::read(path);
    changed.replace("Room 1", "Room 2");
    StoreFixture::writeInPlace(path, changed);
    event->setTitle(u"Mine"_s);
    try {
        store.saveEvent(event, EKSpan::ThisEvent);
        QFAIL("saved over a changed file");
    } catch (const LocalizedError& error) {
        QVERIFY(error.localizedDescription().contains(u"changed by another program"_s));
    }
    QCOMPARE(StoreFixture::read(path), changed);
    QVERIFY_THROWS_EXCEPTION(LocalizedError, store.removeEvent(event, EKSpan::ThisEvent));
    QVERIFY(QFile::exists(path));
}

void EKEventStoreTest::readOnlyCollectionRefusesWrites()
{
    if (geteuid() == 0)
        QSKIP("permissions do not apply to root");
    StoreFixture fixture(u"basic"_s);
    const QByteArray folder = QFile::encodeName(fixture.root() + u"/Work/calendar"_s);
    chmod(folder.constData(), 0555);
    const auto before = fixture.snapshot();
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    const EKCalendarPtr work = calendarTitled(store, EKEntityType::Event, u"Work"_s);
    QVERIFY(!work->allowsContentModifications());
    const EKEventPtr event
        = byTitle(query(store, rome(2025, 3, 10), rome(2025, 3, 11)), u"New York call"_s);
    event->setTitle(u"Changed"_s);
    QString message;
    try {
        store.saveEvent(event, EKSpan::ThisEvent);
    } catch (const LocalizedError& error) {
        message = error.localizedDescription();
    }
    QVERIFY(message.contains(u"read-only"_s));
    QVERIFY_THROWS_EXCEPTION(LocalizedError, store.removeEvent(event, EKSpan::ThisEvent));
    chmod(folder.constData(), 0755);
    QCOMPARE(fixture.snapshot(), before);

    // A read-only file in a writable folder.
    const QByteArray file = QFile::encodeName(fixture.root() + u"/Work/calendar/utc.ics"_s);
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

void EKEventStoreTest::saveThisOccurrence()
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
        if (e->eventIdentifier() == second->eventIdentifier())
            titles << *e->title() + u' ' + e->startDate().toString(u"d HH:mm"_s);
    }
    titles.sort();
    QCOMPARE(titles,
        QStringList({ u"Only this one 10 11:00"_s, u"Weekly sync (moved) 24 15:00"_s,
            u"Weekly sync 3 10:00"_s, u"Weekly sync 31 10:00"_s, u"Weekly sync 7 10:00"_s }));
    QCOMPARE_GOLDEN(StoreFixture::read(fixture.root() + u"/Work/calendar/weekly.ics"_s),
        u"ical/weekly.this-event.expected.ics"_s);
}

void EKEventStoreTest::saveFutureOccurrences()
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
    QVERIFY(fourth->eventIdentifier()
        != byTitle(query(store, rome(2025, 3, 3), rome(2025, 3, 4)), u"Weekly sync"_s)
               ->eventIdentifier());
}

void EKEventStoreTest::moveWholeSeries()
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

void EKEventStoreTest::removeOccurrences_data()
{
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("span");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("this one") << 10 << int(EKSpan::ThisEvent)
                              << QStringList({ u"3-3"_s, u"3-24"_s, u"3-31"_s, u"4-7"_s });
    QTest::newRow("the moved one") << 24 << int(EKSpan::ThisEvent)
                                   << QStringList({ u"3-3"_s, u"3-10"_s, u"3-31"_s, u"4-7"_s });
    QTest::newRow("this and future")
        << 24 << int(EKSpan::FutureEvents) << QStringList({ u"3-3"_s, u"3-10"_s });
    QTest::newRow("all from the first") << 3 << int(EKSpan::FutureEvents) << QStringList();
}

void EKEventStoreTest::removeOccurrences()
{
    QFETCH(int, day);
    QFETCH(int, span);
    QFETCH(QStringList, left);
    StoreFixture fixture(u"basic"_s);
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    EKEventPtr target;
    for (const auto& e : query(store, rome(2025, 3, day), rome(2025, 3, day + 1))) {
        if (e->title()->startsWith(u"Weekly sync"_s))
            target = e;
    }
    QVERIFY(target);
    store.removeEvent(target, EKSpan(span));
    QStringList days;
    for (const auto& e : query(store, rome(2025, 3, 1), rome(2025, 6, 1))) {
        if (e->title()->startsWith(u"Weekly sync"_s))
            days << e->startDate().toString(u"M-d"_s);
    }
    std::sort(days.begin(), days.end(), [](const QString& a, const QString& b) {
        return QDate::fromString(u"2025-"_s + a, u"yyyy-M-d"_s)
            < QDate::fromString(u"2025-"_s + b, u"yyyy-M-d"_s);
    });
    QCOMPARE(days, left);
    QCOMPARE(QFile::exists(fixture.root() + u"/Work/calendar/weekly.ics"_s), !left.isEmpty());
}

void EKEventStoreTest::reminderToggleAndRemove()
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
    milk->setCompletionDate(Clock::now());
    store.saveReminder(milk);
    QCOMPARE_GOLDEN(StoreFixture::read(fixture.root() + u"/Work/tasks/todo-open.ics"_s),
        u"ical/todo-open.completed.expected.ics"_s);
    EKEventStore other(fixture.root());
    QVERIFY(other.requestFullAccessToReminders());
    for (const auto& r :
        other.remindersMatchingPredicate(other.predicateForReminders(std::nullopt))) {
        if (r->calendarItemIdentifier() == milk->calendarItemIdentifier()) {
            QVERIFY(r->isCompleted());
            r->setCompleted(false);
            r->setCompletionDate(std::nullopt);
            other.saveReminder(r);
            QVERIFY(!StoreFixture::read(fixture.root() + u"/Work/tasks/todo-open.ics"_s)
                         .contains("COMPLETED:"));
            other.removeReminder(r);
        }
    }
    QVERIFY(!QFile::exists(fixture.root() + u"/Work/tasks/todo-open.ics"_s));
}

void EKEventStoreTest::moveToAnotherCalendar()
{
    StoreFixture fixture(u"basic"_s);
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    const EKEventPtr lunch
        = byTitle(query(store, rome(2025, 3, 12), rome(2025, 3, 13)), u"UTC lunch"_s);
    const EKCalendarPtr mixed = calendarTitled(store, EKEntityType::Event, u"mixed"_s);
    lunch->setCalendar(mixed);
    store.saveEvent(lunch, EKSpan::ThisEvent);
    QVERIFY(!QFile::exists(fixture.root() + u"/Work/calendar/utc.ics"_s));
    const auto inMixed = store.eventsMatchingPredicate(store.predicateForEvents(
        rome(2025, 3, 12), rome(2025, 3, 13), QList<EKCalendarPtr> { mixed }));
    QVERIFY(byTitle(inMixed, u"UTC lunch"_s));
    QCOMPARE(lunch->calendar()->calendarIdentifier(), mixed->calendarIdentifier());
}

void EKEventStoreTest::connectionsOnTwoThreads()
{
    StoreFixture fixture(u"basic"_s);
    EKEventStore events(fixture.root());
    EKEventStore reminders(fixture.root());
    QVERIFY(events.requestFullAccessToEvents());
    QVERIFY(reminders.requestFullAccessToReminders());
    // The event service's and the reminder service's workers use one shared cache at once.
    QFuture<int> reading = QtConcurrent::run([&] {
        int seen = 0;
        for (int i = 0; i < 200; ++i)
            seen += int(query(events, rome(2025, 3, 1), rome(2025, 4, 1)).size());
        return seen;
    });
    QFuture<int> writing = QtConcurrent::run([&] {
        int toggles = 0;
        for (int i = 0; i < 40; ++i) {
            for (const auto& r : reminders.remindersMatchingPredicate(
                     reminders.predicateForReminders(std::nullopt))) {
                if (r->title() == u"Buy milk"_s) {
                    r->setCompleted(!r->isCompleted());
                    reminders.saveReminder(r);
                    ++toggles;
                }
            }
        }
        return toggles;
    });
    QCOMPARE(writing.result(), 40);
    QVERIFY(reading.result() > 0);
    QVERIFY(!StoreFixture::read(fixture.root() + u"/Work/tasks/todo-open.ics"_s)
                 .contains("STATUS:COMPLETED"));
}

void EKEventStoreTest::ownWritesNotifyOnce()
{
    StoreFixture fixture(u"basic"_s);
    EKEventStore store(fixture.root());
    EKEventStore second(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    QVERIFY(second.requestFullAccessToEvents());
    query(store, rome(2025, 3, 1), rome(2025, 4, 1));
    QVERIFY(settle(fixture.root(), 1)); // the watches are set and have looked once
    ChangeCounter counter;
    const EKEventPtr lunch
        = byTitle(query(second, rome(2025, 3, 12), rome(2025, 3, 13)), u"UTC lunch"_s);
    lunch->setTitle(u"Late lunch"_s);
    const int checks = checkCount(fixture.root());
    second.saveEvent(lunch, EKSpan::ThisEvent);
    // The watcher sees the folder change and takes it for the write it already knows.
    QVERIFY(settle(fixture.root(), checks + 1));
    QCOMPARE(counter.count(), 1);
    // The other connection sees the write at once.
    QVERIFY(byTitle(query(store, rome(2025, 3, 12), rome(2025, 3, 13)), u"Late lunch"_s));
    QVERIFY(settle(fixture.root()));
    QCOMPARE(counter.count(), 1);
}

void EKEventStoreTest::otherProgramsNotifyOncePerBurst()
{
    StoreFixture fixture(u"basic"_s);
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    query(store, rome(2025, 3, 1), rome(2025, 4, 1));
    QVERIFY(settle(fixture.root(), 1));
    const int parsed = store.parsedFileCount();
    ChangeCounter counter;
    // Replace one file atomically, as vdirsyncer and khal do, several times in a burst.
    const QString path = fixture.root() + u"/Work/calendar/utc.ics"_s;
    for (int i = 0; i < 5; ++i) {
        QByteArray text = StoreFixture::read(path);
        text.replace(QRegularExpression(u"SUMMARY:[^\r\n]*"_s)
                         .match(QString::fromUtf8(text))
                         .captured()
                         .toUtf8(),
            "SUMMARY:UTC lunch " + QByteArray::number(i));
        StoreFixture::writeInPlace(path + u".tmp"_s, text);
        QFile::remove(path);
        QFile::rename(path + u".tmp"_s, path);
    }
    QTRY_COMPARE_WITH_TIMEOUT(counter.count(), 1, 3000);
    QVERIFY(settle(fixture.root()));
    QCOMPARE(counter.count(), 1);
    QVERIFY(byTitle(query(store, rome(2025, 3, 12), rome(2025, 3, 13)), u"UTC lunch 4"_s));
    QCOMPARE(store.parsedFileCount(), parsed + 1);

    // A new collection folder is watched at once.
    QDir().mkpath(fixture.root() + u"/Work/new"_s);
    QTRY_COMPARE_WITH_TIMEOUT(counter.count(), 2, 3000);
    QFile::copy(
        fixture.root() + u"/Work/mixed/m-event.ics"_s, fixture.root() + u"/Work/new/x.ics"_s);
    QTRY_COMPARE_WITH_TIMEOUT(counter.count(), 3, 3000);
    QCOMPARE(store.calendarsForEntityType(EKEntityType::Event).size(), 3);
}

void EKEventStoreTest::badInput()
{
    StoreFixture fixture(u"bad"_s);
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
    QCOMPARE(backwards->endDate(), backwards->startDate());
    const EKEventPtr duration = byTitle(events, u"duration"_s);
    QCOMPARE(duration->startDate().secsTo(duration->endDate()), 7200);
    QCOMPARE(counts.value(u"hugecount"_s), 10); // 10 to 19 March
    QVERIFY(counts.value(u"secondly"_s) > 0 && counts.value(u"secondly"_s) <= 2000);
    QCOMPARE(counts.value(u"untilbefore"_s), 1);
    QCOMPARE(counts.value(u"impossible"_s), 1);
    QCOMPARE(counts.value(u"dupuid"_s), 1);
    QCOMPARE(counts.value(u"../../../etc/passwd"_s), 1);
    QCOMPARE(counts.value(u"nameless"_s), 1);
    QVERIFY(calendarTitled(store, EKEntityType::Event, u"nameless"_s));
    QVERIFY(calendarTitled(store, EKEntityType::Event, u"Bad"_s)->color().isValid());

    // A UID with "../" is saved into its own file and nowhere else.
    const EKEventPtr dotdot = byTitle(events, u"../../../etc/passwd"_s);
    dotdot->setNotes(u"x"_s);
    store.saveEvent(dotdot, EKSpan::ThisEvent);
    auto after = fixture.snapshot();
    QVERIFY(
        after.value(u"/Acc/cal/uid-dotdot.ics"_s) != before.value(u"/Acc/cal/uid-dotdot.ics"_s));
    after.remove(u"/Acc/cal/uid-dotdot.ics"_s);
    auto expected = before;
    expected.remove(u"/Acc/cal/uid-dotdot.ics"_s);
    QCOMPARE(after, expected);

    // A file with a malformed line is read, but never rewritten: the line would be lost.
    const EKEventPtr malformed = byTitle(events, u"malformedline"_s);
    QVERIFY(malformed);
    malformed->setTitle(u"rewritten"_s);
    QString message;
    try {
        store.saveEvent(malformed, EKSpan::ThisEvent);
    } catch (const LocalizedError& error) {
        message = error.localizedDescription();
    }
    QVERIFY(message.contains(u"cannot be read"_s));
    QCOMPARE(fixture.snapshot().value(u"/Acc/cal/malformed-line.ics"_s),
        before.value(u"/Acc/cal/malformed-line.ics"_s));
}

void EKEventStoreTest::largeFileIsSkipped()
{
    StoreFixture fixture(u"basic"_s);
    const QString path = fixture.root() + u"/Work/calendar/huge.ics"_s;
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n");
        const QByteArray event
            = "BEGIN:VEVENT\r\nUID:u\r\nDTSTART:20250310T090000Z\r\nSUMMARY:huge\r\nEND:VEVENT\r\n";
        while (file.size() < 20 * 1024 * 1024)
            file.write(event.repeated(1000));
        file.write("END:VCALENDAR\r\n");
    }
    const QByteArray hash = fixture.snapshot().value(u"/Work/calendar/huge.ics"_s);
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    const auto events = query(store, rome(2025, 3, 1), rome(2025, 4, 1));
    QVERIFY(!byTitle(events, u"huge"_s));
    QVERIFY(byTitle(events, u"UTC lunch"_s));
    QCOMPARE(fixture.snapshot().value(u"/Work/calendar/huge.ics"_s), hash);
}

MIRELO_TEST_MAIN(EKEventStoreTest)
#include "tst_EKEventStore.moc"
