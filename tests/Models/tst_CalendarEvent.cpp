/*
 * Checks the row keys of calendar records, which tell one occurrence from another and have to stay
 * the same when it moves. Events are queried out of a fresh fixture tree in each case that needs
 * them, and those of the series are sorted by start, so that a position in the list names a known
 * occurrence. The expected key is built in the test from an identifier and an instant: the
 * original place for a series, the start for a single event, the due date for a reminder.
 */
#include "Models/CalendarEvent.h"
#include "Platform/CalendarStore/EKEventStore.h"
#include "StoreFixture.h"
#include "TestDates.h"
#include "TestEnvironment.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The records of the "Weekly sync" series in March 2025, by start.
QList<CalendarEvent> weeklySync(EKEventStore& store)
{
    QList<CalendarEvent> records;
    const auto events = store.eventsMatchingPredicate(
        store.predicateForEvents(rome(2025, 3, 1), rome(2025, 4, 1), std::nullopt));
    for (const EKEventConstPtr& event : events) {
        // The prefix also takes in an occurrence whose title goes on after these words; an event
        // without a title counts as empty and is passed over.
        if (event->title().value_or(QString()).startsWith(u"Weekly sync"_s))
            records << CalendarEvent(event, std::nullopt);
    }
    std::sort(records.begin(), records.end(),
        [](const CalendarEvent& a, const CalendarEvent& b) { return a.startDate < b.startDate; });
    return records;
}

QStringList keysOf(const QList<CalendarEvent>& records)
{
    QStringList keys;
    for (const CalendarEvent& record : records)
        keys << record.rowKey();
    return keys;
}

QString keyFor(const QString& id, const QDateTime& occurrence)
{
    // Milliseconds since 1970 do not depend on a zone: 10:00 in Rome on 3 March 2025 gives the
    // identifier followed by @1740992400000.
    return id + u'@' + QString::number(occurrence.toMSecsSinceEpoch());
}

} // namespace

class CalendarEventTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void occurrencesOfASeriesHaveKeysOfTheirOwn()
    {
        StoreFixture fixture(u"basic"_s);
        EKEventStore store(fixture.root());
        QVERIFY(store.requestFullAccessToEvents());
        const QList<CalendarEvent> records = weeklySync(store);
        // 3, 10, (17 excluded), 24 moved to 15:00, 31.
        QCOMPARE(records.size(), 4);
        const QString id = records.first().id;
        // The four share one identifier, so only the instant after the @ can tell them apart.
        for (const CalendarEvent& record : records)
            QCOMPARE(record.id, id);
        QCOMPARE(keysOf(records),
            QStringList({ keyFor(id, rome(2025, 3, 3, 10)), keyFor(id, rome(2025, 3, 10, 10)),
                // The moved occurrence is keyed by its place in the series.
                keyFor(id, rome(2025, 3, 24, 10)), keyFor(id, rome(2025, 3, 31, 10)) }));

        // Another connection reads the same keys.
        EKEventStore other(fixture.root());
        QVERIFY(other.requestFullAccessToEvents());
        QCOMPARE(keysOf(weeklySync(other)), keysOf(records));
    }

    void movingAnOccurrenceKeepsItsKey()
    {
        StoreFixture fixture(u"basic"_s);
        EKEventStore store(fixture.root());
        QVERIFY(store.requestFullAccessToEvents());
        const QStringList before = keysOf(weeklySync(store));
        EKEventPtr second;
        for (const EKEventConstPtr& event : store.eventsMatchingPredicate(
                 store.predicateForEvents(rome(2025, 3, 10), rome(2025, 3, 11), std::nullopt))) {
            // The query hands out const events, so the change is made on a copy.
            if (event->title() == u"Weekly sync"_s)
                second = std::make_shared<EKEvent>(*event);
        }
        QVERIFY(second);
        second->setStartDate(rome(2025, 3, 10, 16));
        second->setEndDate(rome(2025, 3, 10, 17));
        store.saveEvent(second, EKSpan::ThisEvent);
        const QList<CalendarEvent> after = weeklySync(store);
        // Still second by start, since 16:00 on 10 March lies between 3 and 24 March; the key goes
        // on naming 10:00.
        QCOMPARE(after.at(1).startDate, rome(2025, 3, 10, 16));
        QCOMPARE(keysOf(after), before);
    }

    void aSingleEventIsKeyedByItsStart()
    {
        StoreFixture fixture(u"basic"_s);
        EKEventStore store(fixture.root());
        QVERIFY(store.requestFullAccessToEvents());
        const auto events = store.eventsMatchingPredicate(
            store.predicateForEvents(rome(2025, 3, 1), rome(2025, 4, 1), std::nullopt));
        for (const EKEventConstPtr& event : events) {
            if (event->hasRecurrenceRules())
                continue;
            const CalendarEvent record(event, std::nullopt);
            QCOMPARE(record.rowKey(), keyFor(record.id, record.startDate));
        }
    }

    void aReminderIsKeyedByItsIdentifierAndDueDate()
    {
        ReminderItem reminder;
        reminder.id = u"todo-1@example.org"_s;
        reminder.title = u"Call"_s;
        reminder.dueDate = rome(2025, 3, 5, 9);
        const CalendarEvent record(reminder);
        QCOMPARE(record.rowKey(), keyFor(u"reminder-todo-1@example.org"_s, rome(2025, 3, 5, 9)));
        ReminderItem done = reminder;
        // Completion is no part of the key, so ticking a reminder off leaves its key as it was.
        done.isCompleted = true;
        QCOMPARE(CalendarEvent(done).rowKey(), record.rowKey());
    }
};

MIRELO_TEST_MAIN(CalendarEventTest)
#include "tst_CalendarEvent.moc"
