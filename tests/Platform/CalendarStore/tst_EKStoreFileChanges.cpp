// One file of a collection rewritten by another program, in every way that changes what it
// holds: the next query shows what the file holds now and nothing it held before, and the other
// files' events are the very objects handed out before.
#include "StoreFixture.h"
#include "StoreQueries.h"
#include "StoreWatching.h"

#include "Extensions/Localized.h"
#include "Platform/CalendarStore/EKEventStore.h"
#include "Platform/CalendarStore/EKStoreRoot_p.h"
#include "TestDates.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// What a query shows of an event: its title and start.
QString shown(const EKEventConstPtr& event)
{
    return event->title().value_or(QString()) + u" @ "_s + event->startDate().toString(Qt::ISODate);
}

QString shown(const char* title, const QDateTime& start)
{
    return QString::fromUtf8(title) + u" @ "_s + start.toString(Qt::ISODate);
}

QByteArray weeklyTarget(const QList<QByteArray>& extra = {})
{
    QList<QByteArray> lines { "RRULE:FREQ=WEEKLY;COUNT=4" };
    lines += extra;
    return StoreFixture::event(
        "target", "Target", rome(2025, 3, 3, 9), rome(2025, 3, 3, 10), lines);
}

// The third week of weeklyTarget moved to the Wednesday afternoon.
QByteArray movedThirdWeek()
{
    return "BEGIN:VEVENT\r\nUID:target\r\nDTSTAMP:20250101T000000Z\r\n"
           "RECURRENCE-ID;TZID=Europe/Rome:"
        + StoreFixture::local(rome(2025, 3, 17, 9)) + "\r\nDTSTART;TZID=Europe/Rome:"
        + StoreFixture::local(rome(2025, 3, 19, 14)) + "\r\nDTEND;TZID=Europe/Rome:"
        + StoreFixture::local(rome(2025, 3, 19, 15)) + "\r\nSUMMARY:Target moved\r\nEND:VEVENT\r\n";
}

const QStringList kTargetWeeks { shown("Target", rome(2025, 3, 3, 9)),
    shown("Target", rome(2025, 3, 10, 9)), shown("Target", rome(2025, 3, 17, 9)),
    shown("Target", rome(2025, 3, 24, 9)) };

} // namespace

class EKStoreFileChangesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Localized::installLanguage(u"en"_s); }

    void changedFileTakesOnlyItsOwnEvents_data();
    void changedFileTakesOnlyItsOwnEvents();
    void namedChangesAfterManyFilesAreRead();
};

void EKStoreFileChangesTest::changedFileTakesOnlyItsOwnEvents_data()
{
    QTest::addColumn<QByteArray>("before"); // the file's components; empty: no file
    QTest::addColumn<QByteArray>("after"); // empty: the file is removed
    QTest::addColumn<QStringList>("expected"); // what the file's events show after
    QTest::addColumn<bool>("becomesReminder");

    const QByteArray weekly = weeklyTarget();
    QTest::newRow("title") << weekly << weeklyTarget().replace("SUMMARY:Target", "SUMMARY:Renamed")
                           << QStringList { shown("Renamed", rome(2025, 3, 3, 9)),
                                  shown("Renamed", rome(2025, 3, 10, 9)),
                                  shown("Renamed", rome(2025, 3, 17, 9)),
                                  shown("Renamed", rome(2025, 3, 24, 9)) }
                           << false;
    QTest::newRow("rule") << weekly
                          << StoreFixture::event("target", "Target", rome(2025, 3, 3, 9),
                                 rome(2025, 3, 3, 10), { "RRULE:FREQ=DAILY;COUNT=3" })
                          << QStringList { shown("Target", rome(2025, 3, 3, 9)),
                                 shown("Target", rome(2025, 3, 4, 9)),
                                 shown("Target", rome(2025, 3, 5, 9)) }
                          << false;
    QTest::newRow("exception") << weekly
                               << weeklyTarget({ "EXDATE;TZID=Europe/Rome:"
                                      + StoreFixture::local(rome(2025, 3, 10, 9)) })
                               << QStringList { shown("Target", rome(2025, 3, 3, 9)),
                                      shown("Target", rome(2025, 3, 17, 9)),
                                      shown("Target", rome(2025, 3, 24, 9)) }
                               << false;
    QTest::newRow("gains an override")
        << weekly << weekly + movedThirdWeek()
        << QStringList { shown("Target", rome(2025, 3, 3, 9)),
               shown("Target", rome(2025, 3, 10, 9)), shown("Target moved", rome(2025, 3, 19, 14)),
               shown("Target", rome(2025, 3, 24, 9)) }
        << false;
    QTest::newRow("override retitled")
        << weekly + movedThirdWeek()
        << weekly + movedThirdWeek().replace("SUMMARY:Target moved", "SUMMARY:Target moved again")
        << QStringList { shown("Target", rome(2025, 3, 3, 9)),
               shown("Target", rome(2025, 3, 10, 9)),
               shown("Target moved again", rome(2025, 3, 19, 14)),
               shown("Target", rome(2025, 3, 24, 9)) }
        << false;
    QTest::newRow("loses an override")
        << weekly + movedThirdWeek() << weekly << kTargetWeeks << false;
    QTest::newRow("another UID") << weekly
                                 << weeklyTarget().replace("UID:target", "UID:other-target")
                                 << kTargetWeeks << false;
    // The first file by name keeps a UID: the changed file shows nothing.
    QTest::newRow("a UID another file holds")
        << weekly
        << StoreFixture::event("single", "Clash", rome(2025, 3, 5, 9), rome(2025, 3, 5, 10))
        << QStringList {} << false;
    QTest::newRow("two series") << weekly
                                << StoreFixture::event("target", "Target", rome(2025, 3, 3, 9),
                                       rome(2025, 3, 3, 10), { "RRULE:FREQ=WEEKLY;COUNT=2" })
            + StoreFixture::event("second", "Second", rome(2025, 3, 6, 12), rome(2025, 3, 6, 13))
                                << QStringList { shown("Target", rome(2025, 3, 3, 9)),
                                       shown("Target", rome(2025, 3, 10, 9)),
                                       shown("Second", rome(2025, 3, 6, 12)) }
                                << false;
    QTest::newRow("reminder") << weekly << StoreFixture::todo("task", "Task") << QStringList {}
                              << true;
    QTest::newRow("removed") << weekly << QByteArray() << QStringList {} << false;
    QTest::newRow("added") << QByteArray() << weekly << kTargetWeeks << false;
}

void EKStoreFileChangesTest::changedFileTakesOnlyItsOwnEvents()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QStringList, expected);
    QFETCH(bool, becomesReminder);

    StoreFixture fixture;
    fixture.addAccount(u"A"_s);
    const QString calendar
        = fixture.addCollection(u"A"_s, u"cal"_s, u"Cal"_s, u"#112233"_s, u"VEVENT VTODO"_s);
    // Files on both sides of the changed one by name, and a series in another zone's kind of
    // key (all-day).
    StoreFixture::writeItem(calendar, u"a-weekly.ics"_s,
        StoreFixture::event("weekly", "Weekly", rome(2025, 1, 6, 11), rome(2025, 1, 6, 12),
            { "RRULE:FREQ=WEEKLY" }));
    StoreFixture::writeItem(calendar, u"b-single.ics"_s,
        StoreFixture::event("single", "Single", rome(2025, 3, 12, 9), rome(2025, 3, 12, 10)));
    StoreFixture::writeItem(calendar, u"z-days.ics"_s,
        "BEGIN:VEVENT\r\nUID:days\r\nDTSTAMP:20250101T000000Z\r\nDTSTART;VALUE=DATE:20250310\r\n"
        "DTEND;VALUE=DATE:20250311\r\nRRULE:FREQ=DAILY;COUNT=3\r\nSUMMARY:Days\r\nEND:VEVENT\r\n");
    // After the changed file by name, and at its time of day: their entries share places in the
    // index, where those of one file may take another's.
    StoreFixture::writeItem(calendar, u"n-beside.ics"_s,
        StoreFixture::event("beside", "Beside", rome(2025, 3, 3, 9, 30), rome(2025, 3, 3, 9, 45),
            { "RRULE:FREQ=WEEKLY" }));
    const QString target = calendar + u"/m-target.ics"_s;
    if (!before.isEmpty())
        StoreFixture::writeItem(calendar, u"m-target.ics"_s, before);

    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    QVERIFY(store.requestFullAccessToReminders());
    const QDateTime from = rome(2025, 3, 1);
    const QDateTime to = rome(2025, 4, 1);
    const QList<EKEventConstPtr> first = query(store, from, to);
    QVERIFY(settle(fixture.root()));
    QList<EKEventConstPtr> others;
    for (const EKEventConstPtr& e : first) {
        if (!e->title()->startsWith(u"Target"_s))
            others << e;
    }
    // Five Mondays of "Weekly" and of "Beside", "Single", three days.
    QCOMPARE(others.size(), 14);

    // Another program replaces the file, and the watcher names it.
    const int parsed = store.parsedFileCount();
    const int checks = checkCount(fixture.root());
    if (after.isEmpty())
        QVERIFY(QFile::remove(target));
    else
        StoreFixture::write(target, StoreFixture::calendar(after));
    QVERIFY(settle(fixture.root(), checks + 1));
    const QList<EKEventConstPtr> next = query(store, from, to);
    QCOMPARE(store.parsedFileCount(), parsed + (after.isEmpty() ? 0 : 1));

    // The other files' events are the objects handed out before; the changed file's are new.
    QStringList changed;
    QList<EKEventConstPtr> kept;
    for (const EKEventConstPtr& e : next) {
        if (others.contains(e))
            kept << e;
        else
            changed << shown(e);
        QVERIFY2(others.contains(e) || !first.contains(e), qPrintable(shown(e)));
    }
    QCOMPARE(kept.size(), others.size());
    changed.sort();
    expected.sort();
    QCOMPARE(changed, expected);
    QCOMPARE(next.size(), others.size() + expected.size());

    // Nor does a window further on find anything the file held before.
    for (const EKEventConstPtr& e : query(store, rome(2025, 4, 1), rome(2025, 6, 1)))
        QVERIFY(e->title() == u"Weekly"_s || e->title() == u"Beside"_s);

    const QList<EKReminderPtr> reminders
        = store.remindersMatchingPredicate(store.predicateForReminders(std::nullopt));
    QCOMPARE(reminders.size(), becomesReminder ? 1 : 0);

    // The same again, now from the events kept.
    const QList<EKEventConstPtr> again = query(store, from, to);
    QCOMPARE(again.size(), next.size());
    for (const EKEventConstPtr& e : again)
        QVERIFY(next.contains(e));

    // And back to what it held: its first events are not handed out again, the others are.
    if (!before.isEmpty()) {
        const int backChecks = checkCount(fixture.root());
        StoreFixture::write(target, StoreFixture::calendar(before));
        QVERIFY(settle(fixture.root(), backChecks + 1));
        const QList<EKEventConstPtr> back = query(store, from, to);
        QCOMPARE(back.size(), first.size());
        for (const EKEventConstPtr& e : back) {
            if (e->title()->startsWith(u"Target"_s))
                QVERIFY(!first.contains(e) && !next.contains(e));
            else
                QVERIFY(others.contains(e));
        }
    }
}

void EKStoreFileChangesTest::namedChangesAfterManyFilesAreRead()
{
    // Many files read on the store's threads, then named changes to a few of them in turn: each
    // shows at once, and the files not named are never read again.
    StoreFixture fixture;
    fixture.addAccount(u"A"_s);
    const QString calendar
        = fixture.addCollection(u"A"_s, u"cal"_s, u"Cal"_s, u"#112233"_s, u"VEVENT"_s);
    constexpr int kFiles = 200;
    auto text = [](int i, const QByteArray& title) {
        const QDateTime start = rome(2025, 3, 3, 8).addDays(i % 28);
        return StoreFixture::event("item-" + QByteArray::number(i), title, start,
            start.addSecs(1800),
            i % 10 == 0 ? QList<QByteArray> { "RRULE:FREQ=DAILY" } : QList<QByteArray> {});
    };
    for (int i = 0; i < kFiles; ++i)
        StoreFixture::writeItem(
            calendar, u"e%1.ics"_s.arg(i, 3, 10, QLatin1Char('0')), text(i, "Item"));
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    const QDateTime from = rome(2025, 3, 1);
    const QDateTime to = rome(2025, 4, 1);
    const QList<EKEventConstPtr> first = query(store, from, to);
    QVERIFY(settle(fixture.root()));
    const int total = int(first.size());
    const int parsed = store.parsedFileCount();
    int reads = 0;
    for (int i : { 0, 7, 10, 199, 7 }) {
        const QByteArray title
            = "Edited " + QByteArray::number(i) + "-" + QByteArray::number(reads);
        const int checks = checkCount(fixture.root());
        StoreFixture::write(calendar + u"/e%1.ics"_s.arg(i, 3, 10, QLatin1Char('0')),
            StoreFixture::calendar(text(i, title)));
        QVERIFY(settle(fixture.root(), checks + 1));
        const QList<EKEventConstPtr> events = query(store, from, to);
        ++reads;
        QCOMPARE(store.parsedFileCount(), parsed + reads);
        QCOMPARE(events.size(), total);
        int edited = 0;
        for (const EKEventConstPtr& e : events)
            edited += e->title() == QString::fromUtf8(title) ? 1 : 0;
        QCOMPARE(edited, i % 10 == 0 ? 29 - (i % 28) : 1);
    }
}

MIRELO_TEST_MAIN(EKStoreFileChangesTest)
#include "tst_EKStoreFileChanges.moc"
