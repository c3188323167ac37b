// The store's occurrence index as queries see it: the edges of a window, long events that begin
// before it, series without an end queried further and further away, and files that change
// (times, EXDATE, overrides) or go away.
#include "BackgroundRun.h"
#include "StoreFixture.h"
#include "StoreQueries.h"

#include "Extensions/Localized.h"
#include "Platform/CalendarStore/EKEventStore.h"
#include "Platform/CalendarStore/EKStoreRoot_p.h"
#include "TestDates.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSet>
#include <QTest>

#include <atomic>
#include <optional>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QByteArray stamp(const QDateTime& instant)
{
    return StoreFixture::local(instant);
}

// The event titled so that starts at start, or null.
EKEventConstPtr eventAt(
    const QList<EKEventConstPtr>& events, const QString& title, const QDateTime& start)
{
    for (const EKEventConstPtr& e : events) {
        if (e->title() == title && e->startDate() == start)
            return e;
    }
    return nullptr;
}

// One account with one calendar of events; the calendar's folder.
QString eventCalendar(StoreFixture& fixture)
{
    fixture.addAccount(u"A"_s);
    return fixture.addCollection(u"A"_s, u"cal"_s, u"Cal"_s, u"#112233"_s, u"VEVENT"_s);
}

// "Weekly": Mondays 10:00-11:00 in Rome from 6 January 2020, without an end.
void writeWeeklySince2020(const QString& calendar)
{
    StoreFixture::writeItem(calendar, u"weekly.ics"_s,
        StoreFixture::event("weekly", "Weekly", rome(2020, 1, 6, 10), rome(2020, 1, 6, 11),
            { "RRULE:FREQ=WEEKLY" }));
}

// Series i of a run of repeating events in UTC: UID <uid><i>, titled "<title> <i>", from start
// for duration (an iCalendar DURATION), repeating by rule; extra lines go into the event.
void writeUtcSeries(const QString& calendar, const QByteArray& uid, const QByteArray& title, int i,
    const QDateTime& start, const QByteArray& duration, const QByteArray& rule,
    const QByteArray& extra = {})
{
    const QByteArray number = QByteArray::number(i);
    StoreFixture::writeItem(calendar, QString::fromLatin1(uid + number + ".ics"),
        "BEGIN:VEVENT\r\nUID:" + uid + number + "\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:" + title
            + " " + number
            + "\r\nDTSTART:" + start.toUTC().toString(u"yyyyMMdd'T'HHmmss'Z'"_s).toLatin1()
            + "\r\nDURATION:" + duration + "\r\nRRULE:" + rule + "\r\n" + extra + "END:VEVENT\r\n");
}

// The titles of the events, sorted.
QStringList sortedTitles(const QList<EKEventConstPtr>& events)
{
    QStringList out;
    for (const EKEventConstPtr& e : events)
        out << e->title().value_or(QString());
    out.sort();
    return out;
}

// The starts of the events titled so, in order.
QList<QDateTime> startsOf(const QList<EKEventConstPtr>& events, const QString& title)
{
    QList<QDateTime> out;
    for (const EKEventConstPtr& e : events) {
        if (e->title() == title)
            out << e->startDate();
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

class EKStoreIndexTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Localized::installLanguage(u"en"_s); }
    void windowEdges_data();
    void windowEdges();
    void longEventsBeforeTheWindow_data();
    void longEventsBeforeTheWindow();
    void openEndedSeriesGrowOnDemand();
    void lookupBeforeAnyQuery();
    void queryWaitsForAnExpansionElsewhere();
    void plainRules_data();
    void plainRules();
    void changedFileUpdatesOnlyItsEntries();
    void exceptionsAndOverridesChange();
    void removedFilesAndFolders();
    void filesComeAndGoAmongOthers();
    void keysFarApart();
    void filesThatChangeTheirEvents();
    void manyEventsAtOnce();
    void moreEventsThanTheStoreKeeps();
    void sharedEventsUntilTheyChange();
    void sharedEventsAcrossThreads();
    void occurrencesShareTheirItem();
    void eventsOutliveTheirResult();
};

void EKStoreIndexTest::windowEdges_data()
{
    QTest::addColumn<QByteArray>("component");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<bool>("found");

    const QByteArray hour
        = StoreFixture::event("e", "E", rome(2025, 3, 10, 10), rome(2025, 3, 10, 11));
    QTest::newRow("window ends at its start")
        << hour << rome(2025, 3, 10, 9) << rome(2025, 3, 10, 10) << false;
    QTest::newRow("window starts at its end")
        << hour << rome(2025, 3, 10, 11) << rome(2025, 3, 10, 12) << false;
    QTest::newRow("last second of it")
        << hour << rome(2025, 3, 10, 10, 59, 59) << rome(2025, 3, 10, 12) << true;
    QTest::newRow("first second of it")
        << hour << rome(2025, 3, 10, 9) << rome(2025, 3, 10, 10, 0, 1) << true;
    QTest::newRow("window inside it")
        << hour << rome(2025, 3, 10, 10, 20) << rome(2025, 3, 10, 10, 40) << true;

    const QByteArray instant
        = StoreFixture::event("e", "E", rome(2025, 3, 10, 10), rome(2025, 3, 10, 10));
    QTest::newRow("no length, at the window's start")
        << instant << rome(2025, 3, 10, 10) << rome(2025, 3, 10, 11) << true;
    QTest::newRow("no length, at the window's end")
        << instant << rome(2025, 3, 10, 9) << rome(2025, 3, 10, 10) << false;

    const QByteArray day
        = "BEGIN:VEVENT\r\nUID:e\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:E\r\n"
          "DTSTART;VALUE=DATE:20250310\r\nDTEND;VALUE=DATE:20250311\r\nEND:VEVENT\r\n";
    QTest::newRow("all day, window the day before")
        << day << rome(2025, 3, 9) << rome(2025, 3, 10) << false;
    QTest::newRow("all day, window the day after")
        << day << rome(2025, 3, 11) << rome(2025, 3, 12) << false;
    QTest::newRow("all day, its last hour")
        << day << rome(2025, 3, 10, 23) << rome(2025, 3, 11, 1) << true;

    const QByteArray floating
        = "BEGIN:VEVENT\r\nUID:e\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:E\r\n"
          "DTSTART:20250310T100000\r\nDTEND:20250310T110000\r\nEND:VEVENT\r\n";
    QTest::newRow("floating, window ends at its start")
        << floating << rome(2025, 3, 10, 9) << rome(2025, 3, 10, 10) << false;
    QTest::newRow("floating, its last minute")
        << floating << rome(2025, 3, 10, 10, 59) << rome(2025, 3, 10, 12) << true;
}

void EKStoreIndexTest::windowEdges()
{
    QFETCH(QByteArray, component);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QFETCH(bool, found);
    StoreFixture fixture;
    const QString calendar = eventCalendar(fixture);
    StoreFixture::writeItem(calendar, u"e.ics"_s, component);
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    QCOMPARE(query(store, from, to).size(), found ? 1 : 0);
}

void EKStoreIndexTest::longEventsBeforeTheWindow_data()
{
    QTest::addColumn<qint64>("days");
    // Lengths on both sides of the index's tiers (1, 8, 64, 512 and 4096 days) and beyond.
    for (const qint64 days :
        { 1LL, 2LL, 8LL, 9LL, 63LL, 65LL, 511LL, 513LL, 4095LL, 4097LL, 20000LL })
        QTest::addRow("%lld days", days) << days;
}

void EKStoreIndexTest::longEventsBeforeTheWindow()
{
    QFETCH(qint64, days);
    StoreFixture fixture;
    const QString calendar = eventCalendar(fixture);
    const QDateTime windowStart = rome(2025, 6, 1);
    // One that reaches a minute into the window, one that ends as it begins, both timed, and
    // an all-day one that reaches into its first day.
    StoreFixture::writeItem(calendar, u"in.ics"_s,
        StoreFixture::event(
            "in", "In", windowStart.addSecs(60 - days * 86400), windowStart.addSecs(60)));
    StoreFixture::writeItem(calendar, u"out.ics"_s,
        StoreFixture::event("out", "Out", windowStart.addSecs(-days * 86400), windowStart));
    const QDate lastDay = windowStart.date();
    StoreFixture::writeItem(calendar, u"day.ics"_s,
        "BEGIN:VEVENT\r\nUID:day\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:Day\r\nDTSTART;VALUE=DATE:"
            + lastDay.addDays(1 - days).toString(u"yyyyMMdd"_s).toLatin1() + "\r\nDTEND;VALUE=DATE:"
            + lastDay.addDays(1).toString(u"yyyyMMdd"_s).toLatin1() + "\r\nEND:VEVENT\r\n");
    // A weekly series of such events: the occurrences of the weeks before reach in as well.
    StoreFixture::writeItem(calendar, u"weekly.ics"_s,
        StoreFixture::event("weekly", "Weekly", rome(2025, 1, 6, 9),
            rome(2025, 1, 6, 9).addDays(days), { "RRULE:FREQ=WEEKLY" }));
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    const QList<EKEventConstPtr> events = query(store, windowStart, windowStart.addDays(1));
    QVERIFY(byTitle(events, u"In"_s));
    QVERIFY(!byTitle(events, u"Out"_s));
    QVERIFY(byTitle(events, u"Day"_s));
    // Occurrences start on Mondays at 9 from 6 January; those that began by 1 June 9:00 and
    // last past the window's start are in it (1 June 2025 is a Sunday).
    int expected = 0;
    for (QDateTime s = rome(2025, 1, 6, 9); s < windowStart.addDays(1); s = s.addDays(7)) {
        if (s.addDays(days) > windowStart)
            ++expected;
    }
    QCOMPARE(startsOf(events, u"Weekly"_s).size(), expected);
}

void EKStoreIndexTest::openEndedSeriesGrowOnDemand()
{
    StoreFixture fixture;
    const QString calendar = eventCalendar(fixture);
    writeWeeklySince2020(calendar);
    StoreFixture::writeItem(calendar, u"daily.ics"_s,
        "BEGIN:VEVENT\r\nUID:daily\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:Daily\r\n"
        "DTSTART:20200101T080000\r\nDURATION:PT30M\r\nRRULE:FREQ=DAILY;INTERVAL=2\r\nEND:"
        "VEVENT\r\n");
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    // Further and further ahead, then back: each window holds its own occurrences once.
    for (const int year : { 2025, 2026, 2031, 2045, 2021, 2045 }) {
        const QDateTime from = rome(year, 3, 1);
        const QList<EKEventConstPtr> events = query(store, from, from.addDays(42));
        const QList<QDateTime> weekly = startsOf(events, u"Weekly"_s);
        QCOMPARE(weekly.size(), 6);
        for (const QDateTime& start : weekly) {
            QCOMPARE(start.date().dayOfWeek(), 1);
            QCOMPARE(start.time(), QTime(10, 0)); // the wall time, summer or winter
        }
        const QList<QDateTime> daily = startsOf(events, u"Daily"_s);
        QCOMPARE(daily.size(), 21);
        QCOMPARE(QDate(2020, 1, 1).daysTo(daily.first().date()) % 2, 0);
        QCOMPARE(std::adjacent_find(daily.cbegin(), daily.cend()), daily.cend());
    }
    // Looked up by identifier, the series is its first occurrence.
    const EKEventPtr weekly
        = byTitle(query(store, rome(2045, 3, 1), rome(2045, 3, 8)), u"Weekly"_s);
    QVERIFY(weekly);
    const EKEventPtr first = store.eventWithIdentifier(*weekly->eventIdentifier());
    QVERIFY(first);
    QCOMPARE(first->startDate(), rome(2020, 1, 6, 10));
}

// A series looked up by its identifier before any query is expanded where it stands: the
// queries after it, inside what the lookup expanded and past it, find each occurrence once.
void EKStoreIndexTest::lookupBeforeAnyQuery()
{
    // The identifier, from a store of the same account and calendar names elsewhere.
    QString identifier;
    {
        StoreFixture other;
        writeWeeklySince2020(eventCalendar(other));
        EKEventStore store(other.root());
        QVERIFY(store.requestFullAccessToEvents());
        const EKEventPtr weekly
            = byTitle(query(store, rome(2025, 3, 1), rome(2025, 3, 8)), u"Weekly"_s);
        QVERIFY(weekly);
        identifier = *weekly->eventIdentifier();
    }
    StoreFixture fixture;
    writeWeeklySince2020(eventCalendar(fixture));
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    const EKEventPtr first = store.eventWithIdentifier(identifier);
    QVERIFY(first);
    QCOMPARE(first->startDate(), rome(2020, 1, 6, 10));
    for (const int year : { 2020, 2021, 2026, 2020 }) {
        const QDateTime from = rome(year, 3, 1);
        const QList<QDateTime> weekly = startsOf(query(store, from, from.addDays(42)), u"Weekly"_s);
        QCOMPARE(weekly.size(), 6);
        QCOMPARE(std::adjacent_find(weekly.cbegin(), weekly.cend()), weekly.cend());
    }
}

// Two connections ask for the same far window at once: the second finds the series being
// expanded by the first and waits for it, rather than answering without its occurrences.
void EKStoreIndexTest::queryWaitsForAnExpansionElsewhere()
{
    StoreFixture fixture;
    const QString calendar = eventCalendar(fixture);
    writeWeeklySince2020(calendar);
    EKEventStore first(fixture.root());
    EKEventStore second(fixture.root());
    QVERIFY(first.requestFullAccessToEvents());
    QVERIFY(second.requestFullAccessToEvents());
    QCOMPARE(startsOf(query(first, rome(2025, 3, 1), rome(2025, 4, 12)), u"Weekly"_s).size(), 6);

    QSemaphore expanding;
    QSemaphore proceed;
    std::atomic<bool> held = false;
    std::atomic<int> waits = 0;
    EKStoreTestHooks hooks;
    hooks.whileExpanding = [&](const QString&) {
        if (!held.exchange(true)) {
            expanding.release();
            proceed.acquire();
        }
    };
    hooks.waitingForExpansion = [&] { ++waits; };
    EKStoreRoot::setTestHooks(&hooks);
    const auto unhook = qScopeGuard([] { EKStoreRoot::setTestHooks(nullptr); });
    std::optional<BackgroundRun<QList<EKEventConstPtr>>> expander;
    std::optional<BackgroundRun<QList<EKEventConstPtr>>> waiter;
    // The expansion goes on before the threads are joined, whatever the outcome.
    const auto release = qScopeGuard([&] { proceed.release(100); });

    const QDateTime from = rome(2040, 3, 1);
    expander.emplace([&] { return query(first, from, from.addDays(42)); });
    QTRY_VERIFY_WITH_TIMEOUT(expanding.available() > 0, 10000);
    waiter.emplace([&] { return query(second, from, from.addDays(42)); });
    QTRY_VERIFY_WITH_TIMEOUT(waits > 0 || waiter->isFinished(), 10000);
    proceed.release();
    QTRY_VERIFY_WITH_TIMEOUT(expander->isFinished() && waiter->isFinished(), 10000);
    QCOMPARE(startsOf(expander->result(), u"Weekly"_s).size(), 6);
    QCOMPARE(startsOf(waiter->result(), u"Weekly"_s).size(), 6);
}

void EKStoreIndexTest::plainRules_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<QList<QDateTime>>("starts");

    const QByteArray start = "DTSTART;TZID=Europe/Rome:20250320T100000\r\n"
                             "DTEND;TZID=Europe/Rome:20250320T110000\r\n";
    QTest::newRow("weekly count over the change to summer time")
        << start + "RRULE:FREQ=WEEKLY;COUNT=3\r\n"
        << rome(2025, 3, 1) << rome(2025, 5, 1)
        << QList<QDateTime> { rome(2025, 3, 20, 10), rome(2025, 3, 27, 10), rome(2025, 4, 3, 10) };
    QTest::newRow("every third day until an instant in UTC")
        << start + "RRULE:FREQ=DAILY;INTERVAL=3;UNTIL=20250326T090000Z\r\n"
        << rome(2025, 3, 1) << rome(2025, 5, 1)
        << QList<QDateTime> { rome(2025, 3, 20, 10), rome(2025, 3, 23, 10), rome(2025, 3, 26, 10) };
    QTest::newRow("until a second before an occurrence")
        << start + "RRULE:FREQ=DAILY;UNTIL=20250322T085959Z\r\n"
        << rome(2025, 3, 1) << rome(2025, 5, 1)
        << QList<QDateTime> { rome(2025, 3, 20, 10), rome(2025, 3, 21, 10) };
    QTest::newRow("count with an exception")
        << start + "RRULE:FREQ=DAILY;COUNT=3\r\nEXDATE;TZID=Europe/Rome:20250321T100000\r\n"
        << rome(2025, 3, 1) << rome(2025, 5, 1)
        << QList<QDateTime> { rome(2025, 3, 20, 10), rome(2025, 3, 22, 10) };
    QTest::newRow("all-day weekly until a day")
        << QByteArray("DTSTART;VALUE=DATE:20250303\r\nDTEND;VALUE=DATE:20250304\r\n"
                      "RRULE:FREQ=WEEKLY;INTERVAL=2;UNTIL=20250331\r\n")
        << rome(2025, 3, 1) << rome(2025, 5, 1)
        << QList<QDateTime> { rome(2025, 3, 3), rome(2025, 3, 17), rome(2025, 3, 31) };
    QTest::newRow("floating daily, a window in its middle")
        << QByteArray("DTSTART:20250101T073000\r\nDURATION:PT1H\r\nRRULE:FREQ=DAILY\r\n")
        << rome(2025, 10, 25) << rome(2025, 10, 28)
        << QList<QDateTime> { rome(2025, 10, 25, 7, 30), rome(2025, 10, 26, 7, 30),
               rome(2025, 10, 27, 7, 30) };
    QTest::newRow("weekly by day is left to libical")
        << start + "RRULE:FREQ=WEEKLY;BYDAY=TH,FR;COUNT=3\r\n"
        << rome(2025, 3, 1) << rome(2025, 5, 1)
        << QList<QDateTime> { rome(2025, 3, 20, 10), rome(2025, 3, 21, 10), rome(2025, 3, 27, 10) };
}

void EKStoreIndexTest::plainRules()
{
    QFETCH(QByteArray, lines);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QFETCH(QList<QDateTime>, starts);
    StoreFixture fixture;
    const QString calendar = eventCalendar(fixture);
    StoreFixture::writeItem(calendar, u"s.ics"_s,
        "BEGIN:VEVENT\r\nUID:s\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:S\r\n" + lines
            + "END:VEVENT\r\n");
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    QCOMPARE(startsOf(query(store, from, to), u"S"_s), starts);
}

void EKStoreIndexTest::changedFileUpdatesOnlyItsEntries()
{
    StoreFixture fixture;
    const QString calendar = eventCalendar(fixture);
    const QString moving = StoreFixture::writeItem(calendar, u"moving.ics"_s,
        StoreFixture::event("moving", "Moving", rome(2025, 3, 10, 9), rome(2025, 3, 10, 10),
            { "RRULE:FREQ=DAILY;COUNT=5" }));
    StoreFixture::writeItem(calendar, u"still.ics"_s,
        StoreFixture::event("still", "Still", rome(2025, 3, 10, 9), rome(2025, 3, 10, 10),
            { "RRULE:FREQ=DAILY;COUNT=5" }));
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    const QDateTime from = rome(2025, 3, 1);
    const QDateTime to = rome(2025, 4, 1);
    QCOMPARE(startsOf(query(store, from, to), u"Moving"_s).size(), 5);
    const int parsed = store.parsedFileCount();

    // Two days later, three occurrences, another title.
    StoreFixture::write(moving,
        StoreFixture::calendar(StoreFixture::event("moving", "Moved", rome(2025, 3, 12, 15),
            rome(2025, 3, 12, 16), { "RRULE:FREQ=DAILY;COUNT=3" })));
    QVERIFY(store.requestFullAccessToEvents()); // looks at every file again
    const QList<EKEventConstPtr> events = query(store, from, to);
    QCOMPARE(store.parsedFileCount(), parsed + 1);
    QVERIFY(startsOf(events, u"Moving"_s).isEmpty());
    QCOMPARE(startsOf(events, u"Moved"_s),
        (QList<QDateTime> { rome(2025, 3, 12, 15), rome(2025, 3, 13, 15), rome(2025, 3, 14, 15) }));
    QCOMPARE(startsOf(events, u"Still"_s).size(), 5);
    QCOMPARE(events.size(), 8);
}

void EKStoreIndexTest::exceptionsAndOverridesChange()
{
    StoreFixture fixture;
    const QString calendar = eventCalendar(fixture);
    const QByteArray master = StoreFixture::event(
        "s", "Sync", rome(2025, 3, 3, 9), rome(2025, 3, 3, 10), { "RRULE:FREQ=WEEKLY;COUNT=4" });
    const QString path = StoreFixture::writeItem(calendar, u"s.ics"_s, master);
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    const QDateTime from = rome(2025, 3, 1);
    const QDateTime to = rome(2025, 4, 1);
    auto rewrite = [&](const QByteArray& components) {
        // Content of another size, so that the listing sees the change at once.
        StoreFixture::write(path, StoreFixture::calendar(components));
        QVERIFY(store.requestFullAccessToEvents());
    };
    QCOMPARE(query(store, from, to).size(), 4);

    // An exception takes the second week out.
    rewrite(StoreFixture::event("s", "Sync", rome(2025, 3, 3, 9), rome(2025, 3, 3, 10),
        { "RRULE:FREQ=WEEKLY;COUNT=4", "EXDATE;TZID=Europe/Rome:" + stamp(rome(2025, 3, 10, 9)) }));
    QCOMPARE(startsOf(query(store, from, to), u"Sync"_s),
        (QList<QDateTime> { rome(2025, 3, 3, 9), rome(2025, 3, 17, 9), rome(2025, 3, 24, 9) }));

    // An override moves the third week to the Wednesday instead; the exception is gone.
    const QByteArray moved = "BEGIN:VEVENT\r\nUID:s\r\nDTSTAMP:20250101T000000Z\r\n"
                             "RECURRENCE-ID;TZID=Europe/Rome:"
        + stamp(rome(2025, 3, 17, 9)) + "\r\nDTSTART;TZID=Europe/Rome:"
        + stamp(rome(2025, 3, 19, 14)) + "\r\nDTEND;TZID=Europe/Rome:"
        + stamp(rome(2025, 3, 19, 15)) + "\r\nSUMMARY:Sync (moved)\r\nEND:VEVENT\r\n";
    rewrite(master + moved);
    QList<EKEventConstPtr> events = query(store, from, to);
    QCOMPARE(startsOf(events, u"Sync"_s),
        (QList<QDateTime> { rome(2025, 3, 3, 9), rome(2025, 3, 10, 9), rome(2025, 3, 24, 9) }));
    QCOMPARE(startsOf(events, u"Sync (moved)"_s), QList<QDateTime> { rome(2025, 3, 19, 14) });
    // The moved occurrence is found where it went, not where it was.
    QVERIFY(query(store, rome(2025, 3, 17), rome(2025, 3, 18)).isEmpty());

    // Without the override the week is back in its place.
    rewrite(master);
    events = query(store, from, to);
    QCOMPARE(startsOf(events, u"Sync"_s).size(), 4);
    QVERIFY(startsOf(events, u"Sync (moved)"_s).isEmpty());
}

void EKStoreIndexTest::removedFilesAndFolders()
{
    StoreFixture fixture;
    fixture.addAccount(u"A"_s);
    const QString first
        = fixture.addCollection(u"A"_s, u"one"_s, u"One"_s, u"#112233"_s, u"VEVENT"_s);
    const QString second
        = fixture.addCollection(u"A"_s, u"two"_s, u"Two"_s, u"#445566"_s, u"VEVENT"_s);
    const QString gone = StoreFixture::writeItem(first, u"gone.ics"_s,
        StoreFixture::event(
            "gone", "Gone", rome(2020, 1, 6, 10), rome(2020, 1, 6, 11), { "RRULE:FREQ=WEEKLY" }));
    StoreFixture::writeItem(first, u"kept.ics"_s,
        StoreFixture::event("kept", "Kept", rome(2025, 3, 10, 10), rome(2025, 3, 10, 11)));
    StoreFixture::writeItem(second, u"other.ics"_s,
        StoreFixture::event("other", "Other", rome(2025, 3, 11, 10), rome(2025, 3, 11, 11)));
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    const QDateTime from = rome(2025, 3, 1);
    const QDateTime to = rome(2025, 4, 1);
    QCOMPARE(query(store, from, to).size(), 7); // five Mondays of the series

    QVERIFY(QFile::remove(gone));
    QVERIFY(store.requestFullAccessToEvents());
    QList<EKEventConstPtr> events = query(store, from, to);
    QCOMPARE(events.size(), 2);
    QVERIFY(byTitle(events, u"Kept"_s) && byTitle(events, u"Other"_s));
    // Nor does a later window find what the file held.
    QVERIFY(query(store, rome(2030, 3, 1), rome(2030, 4, 1)).isEmpty());

    QVERIFY(QDir(second).removeRecursively());
    QVERIFY(store.requestFullAccessToEvents());
    events = query(store, from, to);
    QCOMPARE(events.size(), 1);
    QVERIFY(byTitle(events, u"Kept"_s));
}

void EKStoreIndexTest::filesComeAndGoAmongOthers()
{
    // Files that come and go between the names of others, over listings of the whole folder:
    // each event is found once, with the contents of its own file.
    StoreFixture fixture;
    const QString calendar = eventCalendar(fixture);
    const QDateTime at = rome(2025, 3, 10, 9);
    auto write = [&](const QString& name, const QByteArray& title) {
        return StoreFixture::writeItem(calendar, name + u".ics"_s,
            StoreFixture::event(name.toLatin1(), title, at, at.addSecs(3600)));
    };
    const QString b = write(u"b"_s, "B");
    write(u"d"_s, "D");
    const QString f = write(u"f"_s, "F");
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    auto titles = [&] { return sortedTitles(query(store, rome(2025, 3, 10), rome(2025, 3, 11))); };
    QCOMPARE(titles(), (QStringList { u"B"_s, u"D"_s, u"F"_s }));

    QVERIFY(QFile::remove(b));
    write(u"a"_s, "A");
    write(u"c"_s, "C");
    write(u"g"_s, "G");
    QVERIFY(store.requestFullAccessToEvents());
    QCOMPARE(titles(), (QStringList { u"A"_s, u"C"_s, u"D"_s, u"F"_s, u"G"_s }));

    // A name that comes back, and the last one gone.
    write(u"b"_s, "B again");
    QVERIFY(QFile::remove(f));
    QVERIFY(store.requestFullAccessToEvents());
    QCOMPARE(titles(), (QStringList { u"A"_s, u"B again"_s, u"C"_s, u"D"_s, u"G"_s }));
}

void EKStoreIndexTest::keysFarApart()
{
    // A yearly series from 1860, whose occurrences span more than the index keeps in 32 bits
    // from its first, and an event before 1970 that crosses midnight: found at both ends, and
    // taken out with its file.
    StoreFixture fixture;
    const QString calendar = eventCalendar(fixture);
    const QTimeZone utc = QTimeZone::utc();
    writeUtcSeries(calendar, "yearly", "Yearly", 0,
        QDateTime(QDate(1860, 3, 10), QTime(10, 0), utc), "PT1H", "FREQ=YEARLY");
    const QString night = StoreFixture::writeItem(calendar, u"night.ics"_s,
        StoreFixture::event("night", "Night", QDateTime(QDate(1965, 3, 9), QTime(23, 30), utc),
            QDateTime(QDate(1965, 3, 10), QTime(0, 30), utc)));
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    auto at = [&](int year, int month, int day, int hour, int minute = 0) {
        return QDateTime(QDate(year, month, day), QTime(hour, minute), utc);
    };
    QCOMPARE(startsOf(query(store, at(2026, 1, 1, 0), at(2027, 1, 1, 0)), u"Yearly 0"_s),
        (QList<QDateTime> { at(2026, 3, 10, 10) }));
    QCOMPARE(startsOf(query(store, at(1861, 1, 1, 0), at(1862, 1, 1, 0)), u"Yearly 0"_s),
        (QList<QDateTime> { at(1861, 3, 10, 10) }));
    QCOMPARE(query(store, at(1860, 3, 10, 10, 59), at(1860, 3, 10, 12)).size(), 1);
    QCOMPARE(startsOf(query(store, at(1965, 3, 10, 0, 10), at(1965, 3, 10, 1)), u"Night"_s),
        (QList<QDateTime> { at(1965, 3, 9, 23, 30) }));
    QVERIFY(query(store, at(1965, 3, 10, 0, 30), at(1965, 3, 10, 1)).isEmpty());

    // Another title a day later: the entries of the old one go, at both ends.
    writeUtcSeries(calendar, "yearly", "Later", 0, QDateTime(QDate(1860, 3, 11), QTime(10, 0), utc),
        "PT1H", "FREQ=YEARLY");
    QVERIFY(QFile::remove(night));
    QVERIFY(store.requestFullAccessToEvents());
    const QList<EKEventConstPtr> late = query(store, at(2026, 1, 1, 0), at(2027, 1, 1, 0));
    QCOMPARE(late.size(), 1);
    QCOMPARE(startsOf(late, u"Later 0"_s), (QList<QDateTime> { at(2026, 3, 11, 10) }));
    QCOMPARE(startsOf(query(store, at(1860, 1, 1, 0), at(1861, 1, 1, 0)), u"Later 0"_s),
        (QList<QDateTime> { at(1860, 3, 11, 10) }));
    QVERIFY(query(store, at(1965, 3, 9, 0), at(1965, 3, 11, 0)).isEmpty());
}

void EKStoreIndexTest::filesThatChangeTheirEvents()
{
    // A file read again may hold other events than before: another UID, one already in another
    // file (the first file by name keeps it), more events, a reminder.
    StoreFixture fixture;
    fixture.addAccount(u"A"_s);
    const QString calendar
        = fixture.addCollection(u"A"_s, u"cal"_s, u"Cal"_s, u"#112233"_s, u"VEVENT VTODO"_s);
    const QDateTime at = rome(2025, 3, 10, 9);
    const QString a = StoreFixture::writeItem(
        calendar, u"a.ics"_s, StoreFixture::event("x", "A", at, at.addSecs(3600)));
    const QString b = StoreFixture::writeItem(
        calendar, u"b.ics"_s, StoreFixture::event("y", "B", at, at.addSecs(3600)));
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    QVERIFY(store.requestFullAccessToReminders());
    auto titles = [&] { return sortedTitles(query(store, rome(2025, 3, 10), rome(2025, 3, 11))); };
    auto rewrite = [&](const QString& path, const QByteArray& components) {
        StoreFixture::write(path, StoreFixture::calendar(components));
        QVERIFY(store.requestFullAccessToEvents());
    };
    QCOMPARE(titles(), (QStringList { u"A"_s, u"B"_s }));
    rewrite(b, StoreFixture::event("x", "B again", at, at.addSecs(3600)));
    QCOMPARE(titles(), QStringList { u"A"_s });
    rewrite(a, StoreFixture::event("z", "A other", at, at.addSecs(3600)));
    QCOMPARE(titles(), (QStringList { u"A other"_s, u"B again"_s }));
    rewrite(b,
        StoreFixture::event("x", "B1", at, at.addSecs(3600))
            + StoreFixture::event("w", "B2", at, at.addSecs(60)));
    QCOMPARE(titles(), (QStringList { u"A other"_s, u"B1"_s, u"B2"_s }));
    rewrite(b, StoreFixture::todo("t", "Task"));
    QCOMPARE(titles(), QStringList { u"A other"_s });
    const QList<EKReminderPtr> reminders
        = store.remindersMatchingPredicate(store.predicateForReminders(std::nullopt));
    QCOMPARE(reminders.size(), 1);
    QCOMPARE(reminders.first()->title(), u"Task"_s);
    // Events again, where the reminder was.
    rewrite(b, StoreFixture::event("y", "B", at, at.addSecs(3600)));
    QCOMPARE(titles(), (QStringList { u"A other"_s, u"B"_s }));
    QVERIFY(store.remindersMatchingPredicate(store.predicateForReminders(std::nullopt)).isEmpty());
}

void EKStoreIndexTest::manyEventsAtOnce()
{
    // More events than a query makes on one thread: those made on the store's threads are the
    // same as one by one.
    StoreFixture fixture;
    fixture.addAccount(u"A"_s, { u"me@example.org"_s });
    const QString calendar
        = fixture.addCollection(u"A"_s, u"cal"_s, u"Cal"_s, u"#112233"_s, u"VEVENT"_s);
    // In UTC: hours of wall time in Rome would skip one when summer time begins.
    const QDateTime first = QDateTime(QDate(2025, 3, 1), QTime(0, 30), QTimeZone::utc());
    for (int i = 0; i < 5; ++i)
        writeUtcSeries(calendar, "h", "Hourly", i, first.addSecs(i * 60), "PT10M",
            "FREQ=HOURLY;COUNT=1500", "ATTENDEE;PARTSTAT=ACCEPTED:mailto:me@example.org\r\n");
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    const QDateTime from = rome(2025, 3, 1);
    const QDateTime to = rome(2025, 6, 1);
    const QList<EKEventConstPtr> events = query(store, from, to);
    QCOMPARE(events.size(), 5 * 1500);
    for (int i = 0; i < 5; ++i) {
        const QList<QDateTime> starts = startsOf(events, u"Hourly %1"_s.arg(i));
        QCOMPARE(starts.size(), 1500);
        for (int k = 0; k < starts.size(); k += 97)
            QCOMPARE(starts.at(k), first.addSecs(i * 60 + qint64(k) * 3600));
    }
    for (const EKEventConstPtr& e : events) {
        QCOMPARE(e->endDate(), e->startDate().addSecs(600));
        QVERIFY(e->calendar() && e->calendar()->title() == u"Cal"_s);
        QVERIFY(e->attendees() && e->attendees()->first().isCurrentUser);
        QVERIFY(e->storeData());
    }
    // The same again, from what the first query made.
    QCOMPARE(query(store, from, to).size(), events.size());
}

void EKStoreIndexTest::moreEventsThanTheStoreKeeps()
{
    // A query that returns more events than the store keeps counts them before it makes them:
    // each occurrence comes once, the occurrences of a series that it makes share their item,
    // the events kept from an earlier query are handed out as they were, and a later query
    // still hands those out.
    StoreFixture fixture;
    const QString calendar = eventCalendar(fixture);
    // Many short series rather than a few long ones: a series whose expansion takes the
    // store over its time budget (a loaded machine) would lose occurrences.
    constexpr int kSeries = 80;
    constexpr int kCount = 950;
    constexpr int kApart = 30; // seconds between the starts of two series
    const QDateTime first = QDateTime(QDate(2025, 3, 1), QTime(0, 30), QTimeZone::utc());
    for (int i = 0; i < kSeries; ++i)
        writeUtcSeries(calendar, "h", "Hourly", i, first.addSecs(i * kApart), "PT10M",
            "FREQ=HOURLY;COUNT=" + QByteArray::number(kCount));
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    // The series start from minute 30 to 69 and a half of each hour: none begins or ends in
    // the twenty minutes past the hour.
    const QDateTime weekFrom = QDateTime(QDate(2025, 3, 3), QTime(0, 20), QTimeZone::utc());
    const QDateTime weekTo = weekFrom.addDays(7);
    const QList<EKEventConstPtr> week = query(store, weekFrom, weekTo);
    QCOMPARE(week.size(), kSeries * 7 * 24);

    QSet<const EKEvent*> kept;
    for (const EKEventConstPtr& e : week)
        kept.insert(e.get());

    const QList<EKEventConstPtr> all = query(store, rome(2025, 2, 1), rome(2025, 7, 1));
    QCOMPARE(all.size(), kSeries * kCount);
    QSet<const EKEvent*> made;
    QHash<QString, EKEventConstPtr> firstOf;
    for (const EKEventConstPtr& e : all) {
        QVERIFY(e && e->storeData());
        made.insert(e.get());
        QCOMPARE(e->endDate(), e->startDate().addSecs(600));
        QCOMPARE(e->occurrenceDate(), std::optional<QDateTime>(e->startDate()));
        if (kept.contains(e.get()))
            continue;
        if (!firstOf.contains(*e->title()))
            firstOf.insert(*e->title(), e);
        const EKEventConstPtr same = firstOf.value(*e->title());
        QVERIFY(e->sharesDetailsWith(*same));
        QCOMPARE(e->storeData()->stored, same->storeData()->stored);
    }
    QCOMPARE(made.size(), all.size());
    QCOMPARE(firstOf.size(), kSeries);
    for (int i = 0; i < kSeries; ++i) {
        const QList<QDateTime> starts = startsOf(all, u"Hourly %1"_s.arg(i));
        QCOMPARE(starts.size(), kCount);
        for (int k = 0; k < starts.size(); ++k)
            QCOMPARE(starts.at(k), first.addSecs(i * kApart + qint64(k) * 3600));
    }
    for (const EKEventConstPtr& e : week)
        QVERIFY(made.contains(e.get()));

    const QList<EKEventConstPtr> again = query(store, weekFrom, weekTo);
    QCOMPARE(again.size(), week.size());
    for (const EKEventConstPtr& e : again)
        QVERIFY(kept.contains(e.get()));
}

void EKStoreIndexTest::sharedEventsUntilTheyChange()
{
    // Queries hand out the objects they made before while the file, the calendar and the zone
    // stay; whatever changes gives new objects, and the ones handed out stay as they were.
    StoreFixture fixture;
    const QString calendar = eventCalendar(fixture);
    StoreFixture::writeItem(calendar, u"weekly.ics"_s,
        StoreFixture::event("weekly", "Weekly", rome(2025, 3, 3, 9), rome(2025, 3, 3, 10),
            { "RRULE:FREQ=WEEKLY" }));
    const QString single = StoreFixture::writeItem(calendar, u"single.ics"_s,
        StoreFixture::event("single", "Single", rome(2025, 3, 12, 9), rome(2025, 3, 12, 10)));
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    const QDateTime from = rome(2025, 3, 1);
    const QDateTime to = rome(2025, 4, 1);
    const QList<EKEventConstPtr> first = query(store, from, to);
    QCOMPARE(first.size(), 6);

    // Again, on another connection, and in a window inside the first: the same objects.
    EKEventStore other(fixture.root());
    QVERIFY(other.requestFullAccessToEvents());
    for (const QList<EKEventConstPtr>& again : { query(store, from, to), query(other, from, to) }) {
        QCOMPARE(again.size(), first.size());
        for (const EKEventConstPtr& e : again)
            QCOMPARE(eventAt(first, *e->title(), e->startDate()), e);
    }
    const QList<EKEventConstPtr> inside = query(store, rome(2025, 3, 10), rome(2025, 3, 13));
    QCOMPARE(inside.size(), 2);
    QCOMPARE(eventAt(inside, u"Weekly"_s, rome(2025, 3, 10, 9)),
        eventAt(first, u"Weekly"_s, rome(2025, 3, 10, 9)));
    QCOMPARE(eventAt(inside, u"Single"_s, rome(2025, 3, 12, 9)),
        eventAt(first, u"Single"_s, rome(2025, 3, 12, 9)));
    // A lookup gives a copy of its own, which a caller may change.
    const EKEventPtr looked = store.eventWithIdentifier(
        *eventAt(first, u"Weekly"_s, rome(2025, 3, 10, 9))->eventIdentifier(),
        rome(2025, 3, 10, 9));
    QVERIFY(looked);
    QVERIFY(looked != eventAt(first, u"Weekly"_s, rome(2025, 3, 10, 9)));
    looked->setTitle(u"Changed here"_s);
    QVERIFY(eventAt(query(store, from, to), u"Weekly"_s, rome(2025, 3, 10, 9)));

    // Another program changes one file: only its events are new.
    StoreFixture::write(single,
        StoreFixture::calendar(
            StoreFixture::event("single", "Renamed", rome(2025, 3, 12, 9), rome(2025, 3, 12, 10))));
    QVERIFY(store.requestFullAccessToEvents());
    const QList<EKEventConstPtr> renamed = query(store, from, to);
    QCOMPARE(renamed.size(), 6);
    QVERIFY(!eventAt(renamed, u"Single"_s, rome(2025, 3, 12, 9)));
    QVERIFY(eventAt(renamed, u"Renamed"_s, rome(2025, 3, 12, 9)));
    QCOMPARE(eventAt(renamed, u"Weekly"_s, rome(2025, 3, 17, 9)),
        eventAt(first, u"Weekly"_s, rome(2025, 3, 17, 9)));
    QCOMPARE(eventAt(first, u"Single"_s, rome(2025, 3, 12, 9))->title(), u"Single"_s);

    // The calendar's title changes: every event shows the new one.
    StoreFixture::write(calendar + u"/displayname"_s, "Work\n");
    QVERIFY(store.requestFullAccessToEvents());
    const QList<EKEventConstPtr> retitled = query(store, from, to);
    QCOMPARE(retitled.size(), 6);
    for (const EKEventConstPtr& e : retitled) {
        QCOMPARE(e->calendar()->title(), u"Work"_s);
        QVERIFY(!first.contains(e));
    }
    QCOMPARE(eventAt(first, u"Weekly"_s, rome(2025, 3, 17, 9))->calendar()->title(), u"Cal"_s);

    // The reader's zone changes: the times are made again in it.
    {
        TimeZoneGuard tokyo("Asia/Tokyo");
        const QDateTime tokyoFrom(QDate(2025, 3, 1), QTime(0, 0), QTimeZone("Asia/Tokyo"));
        const QList<EKEventConstPtr> there = query(store, tokyoFrom, tokyoFrom.addMonths(1));
        const EKEventConstPtr weekly
            = eventAt(there, u"Weekly"_s, rome(2025, 3, 17, 9).toTimeZone(QTimeZone("Asia/Tokyo")));
        QVERIFY(weekly);
        QVERIFY(!retitled.contains(weekly));
        QCOMPARE(weekly->startDate().timeZone().id(), QByteArray("Asia/Tokyo"));
    }
    const QList<EKEventConstPtr> back = query(store, from, to);
    QCOMPARE(back.size(), 6);
    for (const EKEventConstPtr& e : back)
        QCOMPARE(e->startDate().timeZone().id(), QByteArray("Europe/Rome"));
}

void EKStoreIndexTest::sharedEventsAcrossThreads()
{
    // Connections on other threads read and copy the same objects while this one queries.
    StoreFixture fixture;
    fixture.addAccount(u"A"_s, { u"me@example.org"_s });
    const QString calendar
        = fixture.addCollection(u"A"_s, u"cal"_s, u"Cal"_s, u"#112233"_s, u"VEVENT"_s);
    for (int i = 0; i < 20; ++i)
        writeUtcSeries(calendar, "d", "Daily", i,
            QDateTime(QDate(2025, 3, 1), QTime(i % 10, 0), QTimeZone::utc()), "PT30M", "FREQ=DAILY",
            "ATTENDEE;PARTSTAT=ACCEPTED:mailto:me@example.org\r\n");
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    const QDateTime from = rome(2025, 3, 1);
    const QDateTime to = rome(2025, 5, 1);
    const QList<EKEventConstPtr> here = query(store, from, to);
    QCOMPARE(here.size(), 20 * 61);
    QSet<const EKEvent*> made;
    for (const EKEventConstPtr& e : here)
        made.insert(e.get());

    auto reader = [&] {
        EKEventStore other(fixture.root());
        other.requestFullAccessToEvents();
        int same = 0;
        for (int round = 0; round < 10; ++round) {
            for (const EKEventConstPtr& e : query(other, from, to)) {
                const EKEvent copy(*e);
                const bool read = copy.title() && copy.endDate() > e->startDate()
                    && e->attendees()->first().isCurrentUser && e->calendar()->title() == u"Cal"_s
                    && !e->storeData()->filePath.isEmpty();
                same += read && made.contains(e.get()) ? 1 : 0;
            }
        }
        return same;
    };
    BackgroundRun<int> first(reader);
    BackgroundRun<int> second(reader);
    for (int round = 0; round < 10; ++round)
        QCOMPARE(query(store, from, to).size(), here.size());
    QTRY_VERIFY_WITH_TIMEOUT(first.isFinished() && second.isFinished(), 30000);
    QCOMPARE(first.result(), 10 * int(here.size()));
    QCOMPARE(second.result(), 10 * int(here.size()));
}

void EKStoreIndexTest::occurrencesShareTheirItem()
{
    // The occurrences a query makes for one item share its fields and the store's record of
    // it, one by one and on the store's threads; each keeps its own times. A copy that is
    // edited changes neither another occurrence nor what a later query hands out.
    StoreFixture fixture;
    const QString calendar = eventCalendar(fixture);
    const QByteArray master = StoreFixture::event("w", "Weekly", rome(2025, 3, 3, 9),
        rome(2025, 3, 3, 10), { "RRULE:FREQ=WEEKLY", "LOCATION:Room 1" });
    const QByteArray moved = "BEGIN:VEVENT\r\nUID:w\r\nDTSTAMP:20250101T000000Z\r\n"
                             "RECURRENCE-ID;TZID=Europe/Rome:"
        + stamp(rome(2025, 3, 17, 9)) + "\r\nDTSTART;TZID=Europe/Rome:"
        + stamp(rome(2025, 3, 19, 14)) + "\r\nDTEND;TZID=Europe/Rome:"
        + stamp(rome(2025, 3, 19, 15)) + "\r\nSUMMARY:Weekly (moved)\r\nEND:VEVENT\r\n";
    StoreFixture::writeItem(calendar, u"weekly.ics"_s, master + moved);
    StoreFixture::writeItem(calendar, u"single.ics"_s,
        StoreFixture::event("s", "Single", rome(2025, 3, 12, 9), rome(2025, 3, 12, 10)));
    // Enough occurrences in 2026 for a query to make them on the store's threads.
    for (int i = 0; i < 3; ++i)
        writeUtcSeries(calendar, "h", "Hourly", i,
            QDateTime(QDate(2026, 1, 1), QTime(0, i * 10), QTimeZone::utc()), "PT10M",
            "FREQ=HOURLY;COUNT=1500");
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    const QDateTime from = rome(2025, 3, 1);
    const QDateTime to = rome(2025, 4, 1);
    const QList<EKEventConstPtr> march = query(store, from, to);
    const EKEventConstPtr first = eventAt(march, u"Weekly"_s, rome(2025, 3, 3, 9));
    const EKEventConstPtr second = eventAt(march, u"Weekly"_s, rome(2025, 3, 10, 9));
    const EKEventConstPtr fourth = eventAt(march, u"Weekly"_s, rome(2025, 3, 24, 9));
    const EKEventConstPtr override = eventAt(march, u"Weekly (moved)"_s, rome(2025, 3, 19, 14));
    const EKEventConstPtr single = eventAt(march, u"Single"_s, rome(2025, 3, 12, 9));
    QVERIFY(first && second && fourth && override && single);
    QVERIFY(first->sharesDetailsWith(*second) && first->sharesDetailsWith(*fourth));
    QCOMPARE(first->storeData()->stored, second->storeData()->stored);
    QVERIFY(!first->sharesDetailsWith(*override) && !first->sharesDetailsWith(*single));
    QVERIFY(first->storeData()->stored != override->storeData()->stored);
    QCOMPARE(second->occurrenceDate(), std::optional<QDateTime>(rome(2025, 3, 10, 9)));
    QCOMPARE(override->occurrenceDate(), std::optional<QDateTime>(rome(2025, 3, 17, 9)));
    QCOMPARE(second->endDate(), rome(2025, 3, 10, 10));
    QVERIFY(first->storeData()->isFirstOccurrence && !second->storeData()->isFirstOccurrence);
    QVERIFY(override->storeData()->isOverride && !second->storeData()->isOverride);

    EKEvent copy = *second;
    QVERIFY(copy.sharesDetailsWith(*second));
    copy.setTitle(u"Changed"_s);
    copy.setLocation(std::nullopt);
    copy.setRecurrenceRules(std::nullopt);
    copy.setStartDate(rome(2025, 3, 10, 11));
    QVERIFY(!copy.sharesDetailsWith(*second));
    QCOMPARE(copy.storeData(), second->storeData());
    QCOMPARE(copy.title(), u"Changed"_s);
    for (const EKEventConstPtr& e : { first, second, fourth }) {
        QCOMPARE(e->title(), u"Weekly"_s);
        QCOMPARE(e->location(), u"Room 1"_s);
        QVERIFY(e->hasRecurrenceRules());
    }
    QCOMPARE(second->startDate(), rome(2025, 3, 10, 9));
    const QList<EKEventConstPtr> again = query(store, from, to);
    QCOMPARE(startsOf(again, u"Weekly"_s),
        (QList<QDateTime> { rome(2025, 3, 3, 9), rome(2025, 3, 10, 9), rome(2025, 3, 24, 9),
            rome(2025, 3, 31, 9) }));
    QVERIFY(startsOf(again, u"Changed"_s).isEmpty());

    // On the store's threads: each series' occurrences share with one another, not with the
    // other series'.
    const QList<EKEventConstPtr> many = query(store, rome(2026, 1, 1), rome(2026, 6, 1));
    QCOMPARE(many.size(), 3 * 1500 + 21); // and the Mondays of the weekly series
    QList<EKEventConstPtr> firsts(3);
    for (const EKEventConstPtr& e : many) {
        if (e->title() == u"Weekly"_s)
            continue;
        const int i = e->title()->back().digitValue();
        QVERIFY(i >= 0 && i < 3);
        if (!firsts[i])
            firsts[i] = e;
        QVERIFY(e->sharesDetailsWith(*firsts[i]));
        QCOMPARE(e->storeData()->stored, firsts[i]->storeData()->stored);
        QCOMPARE(e->endDate(), e->startDate().addSecs(600));
        QCOMPARE(e->occurrenceDate(), std::optional<QDateTime>(e->startDate()));
    }
    QVERIFY(!firsts[0]->sharesDetailsWith(*firsts[1]) && !firsts[1]->sharesDetailsWith(*firsts[2]));
}

void EKStoreIndexTest::eventsOutliveTheirResult()
{
    // The events of a result are made in blocks of a few with their records. An event that the
    // caller keeps, and a copy of another, stay whole once the rest of the result, the events
    // the store keeps and the store itself are gone, and the copy saves what it stands for.
    StoreFixture fixture;
    const QString calendar = eventCalendar(fixture);
    writeWeeklySince2020(calendar);
    // Enough events for a query to fill them on the store's threads.
    for (int i = 0; i < 3; ++i)
        writeUtcSeries(calendar, "h", "Hourly", i,
            QDateTime(QDate(2026, 1, 1), QTime(0, i * 10), QTimeZone::utc()), "PT10M",
            "FREQ=HOURLY;COUNT=1500");
    EKEventConstPtr kept;
    std::shared_ptr<const EKItemStoreData> record;
    EKEventPtr copy;
    {
        EKEventStore store(fixture.root());
        QVERIFY(store.requestFullAccessToEvents());
        const QList<EKEventConstPtr> events = query(store, rome(2026, 1, 1), rome(2026, 6, 1));
        QCOMPARE(events.size(), 3 * 1500 + 21);
        kept = eventAt(events, u"Weekly"_s, rome(2026, 1, 5, 10));
        const EKEventConstPtr other = eventAt(events, u"Weekly"_s, rome(2026, 1, 12, 10));
        QVERIFY(kept && other);
        record = kept->storeData();
        copy = std::make_shared<EKEvent>(*other);
        QCOMPARE(copy->storeData(), other->storeData());
    }
    QCOMPARE(kept->title(), u"Weekly"_s);
    QCOMPARE(kept->endDate(), rome(2026, 1, 5, 11));
    QCOMPARE(kept->storeData(), record);
    QCOMPARE(record->uid, u"weekly"_s);
    QVERIFY(record->filePath.endsWith(u"/weekly.ics"_s));
    QVERIFY(!record->isFirstOccurrence && !record->isOverride);
    kept.reset();
    record.reset();

    QCOMPARE(copy->startDate(), rome(2026, 1, 12, 10));
    QCOMPARE(copy->storeData()->uid, u"weekly"_s);
    QVERIFY(copy->storeData()->stored);
    copy->setTitle(u"Weekly (once)"_s);
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    store.saveEvent(copy, EKSpan::ThisEvent);
    const QList<EKEventConstPtr> january = query(store, rome(2026, 1, 1), rome(2026, 2, 1));
    QCOMPARE(startsOf(january, u"Weekly (once)"_s), QList<QDateTime> { rome(2026, 1, 12, 10) });
    QCOMPARE(startsOf(january, u"Weekly"_s).size(), 3);
}

MIRELO_TEST_MAIN(EKStoreIndexTest)
#include "tst_EKStoreIndex.moc"
