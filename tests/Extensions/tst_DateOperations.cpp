/*
 * Checks countdown texts, month and day limits, day keys and the stored names of the countdown
 * formats. Countdowns are measured from a fixed moment rather than the clock, so the results
 * repeat. Two settings are shared by the whole process: the installed language, which starts as
 * English and is put back by the tests that switch it, and the local time zone, which some tests
 * pin for their duration. Date values must be built after the zone is pinned, since they are read
 * in the zone then in force.
 */
#include "Extensions/Calendar.h"
#include "Extensions/CountdownFormat.h"
#include "Extensions/DateOperations.h"
#include "Extensions/Localized.h"
#include "TestEnvironment.h"

#include <QTest>

using namespace DateOperations;

namespace {
// Carries no zone of its own: the fields are taken as local time in whatever zone the process has
// at that moment.
QDateTime local(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms));
}
} // namespace

class DateOperationsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the tests, so the tests that name no language can expect
    // English.
    void initTestCase() { QVERIFY(Localized::installLanguage(QStringLiteral("en"))); }

    void relative_data()
    {
        // Milliseconds, so that the edge just before the start can be tested: 1 ms left is still
        // "in 0 min", while 0 is "now".
        QTest::addColumn<qint64>("msecondsLeft");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("italian");
        QTest::newRow("30 s before") << qint64(30000) << QStringLiteral("in 0 min") << QStringLiteral("tra 0 min");
        QTest::newRow("1 ms before") << qint64(1) << QStringLiteral("in 0 min") << QStringLiteral("tra 0 min");
        QTest::newRow("at start") << qint64(0) << QStringLiteral("now") << QStringLiteral("ora");
        QTest::newRow("after start") << qint64(-90000) << QStringLiteral("now") << QStringLiteral("ora");
        // Minutes are rounded down: 3599 s are 59 full minutes and 59 s, and the rest is dropped.
        QTest::newRow("59:59") << qint64(3599000) << QStringLiteral("in 59 min") << QStringLiteral("tra 59 min");
        // A zero minute part is left out, where one minute more gives "in 1 h 1 min".
        QTest::newRow("one hour") << qint64(3600000) << QStringLiteral("in 1 h") << QStringLiteral("tra 1 h");
        QTest::newRow("61 minutes") << qint64(3660000) << QStringLiteral("in 1 h 1 min") << QStringLiteral("tra 1 h 1 min");
        QTest::newRow("119:59") << qint64(7199000) << QStringLiteral("in 1 h 59 min") << QStringLiteral("tra 1 h 59 min");
        // Hours do not turn into days, so a full day remains "24 h".
        QTest::newRow("24 hours") << qint64(86400000) << QStringLiteral("in 24 h") << QStringLiteral("tra 24 h");
    }

    void relative()
    {
        QFETCH(qint64, msecondsLeft);
        QFETCH(QString, english);
        QFETCH(QString, italian);
        const QDateTime now = local(2025, 3, 7, 10, 0, 0);
        QCOMPARE(relativeCountdown(now.addMSecs(msecondsLeft), now), english);
        // The text is built in the language installed at the time of the call, so the same moment
        // is asked for again after the switch.
        QVERIFY(Localized::installLanguage(QStringLiteral("it")));
        QCOMPARE(relativeCountdown(now.addMSecs(msecondsLeft), now), italian);
        // Back to English for the next row and for the tests that follow.
        QVERIFY(Localized::installLanguage(QStringLiteral("en")));
    }

    void compact_data()
    {
        QTest::addColumn<qint64>("secondsLeft");
        QTest::addColumn<QString>("expected");
        QTest::newRow("30 s before") << qint64(30) << QStringLiteral("0m");
        // 45 min 59 s: the seconds are dropped here too, not rounded up to 46.
        QTest::newRow("45 minutes") << qint64(45 * 60 + 59) << QStringLiteral("45m");
        // After the hours the minutes stand without a unit and without a leading zero: "1h5", not
        // "1h05".
        QTest::newRow("65 minutes") << qint64(65 * 60) << QStringLiteral("1h5");
        QTest::newRow("90 minutes") << qint64(90 * 60) << QStringLiteral("1h30");
        QTest::newRow("120 minutes") << qint64(120 * 60) << QStringLiteral("2h");
        QTest::newRow("24 hours") << qint64(24 * 3600) << QStringLiteral("24h");
        QTest::newRow("at start") << qint64(0) << QStringLiteral("now");
        // One second late is enough for "now"; the countdown does not go negative.
        QTest::newRow("after start") << qint64(-1) << QStringLiteral("now");
    }

    void compact()
    {
        QFETCH(qint64, secondsLeft);
        QFETCH(QString, expected);
        const QDateTime now = local(2025, 3, 7, 10, 0, 0);
        QCOMPARE(compactCountdown(now.addSecs(secondsLeft), now), expected);
    }

    void monthBounds_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("instant");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::newRow("Feb 2024 leap") << QByteArray("Europe/Rome") << local(2024, 2, 10, 8)
                                        << local(2024, 2, 1) << local(2024, 2, 29, 23, 59, 59);
        // The instant lies 999 ms after the last whole second of April and still belongs to it.
        // The month's end is given in whole seconds, so here it is earlier than the instant
        // itself.
        QTest::newRow("April") << QByteArray("Europe/Rome") << local(2025, 4, 30, 23, 59, 59, 999)
                               << local(2025, 4, 1) << local(2025, 4, 30, 23, 59, 59);
        QTest::newRow("17 March 15:20") << QByteArray("Europe/Rome") << local(2025, 3, 17, 15, 20)
                                        << local(2025, 3, 1) << local(2025, 3, 31, 23, 59, 59);
        // Clocks in New York go forward on this day, so the two ends of the month have different
        // UTC offsets. Both limits must still come out at the usual wall-clock times.
        QTest::newRow("DST month, New York") << QByteArray("America/New_York") << local(2025, 3, 9, 12)
                                             << local(2025, 3, 1) << local(2025, 3, 31, 23, 59, 59);
        QTest::newRow("Sao Paulo midnight gap") << QByteArray("America/Sao_Paulo") << local(2018, 11, 20)
                                                << local(2018, 11, 1) << local(2018, 11, 30, 23, 59, 59);
    }

    void monthBounds()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, instant);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        // Must stand before the values below are rebuilt, as they take their offset from the local
        // zone in force.
        TimeZoneGuard guard(zone);
        // The fixtures were made in the test's zone; rebuild them in the pinned one.
        const auto inZone = [](const QDateTime& dt) { return QDateTime(dt.date(), dt.time()); };
        const QDateTime s = startOfMonth(inZone(instant));
        const QDateTime e = endOfMonth(inZone(instant));
        // Compared by date and time fields, because the expected start was built before the zone
        // was pinned. The end is rebuilt first and can therefore be compared as a whole.
        QCOMPARE(s.date(), start.date());
        QCOMPARE(s.time(), start.time());
        QCOMPARE(e, inZone(end));
        QCOMPARE(e.time().msec(), 0);
        QCOMPARE(endOfDay(inZone(instant)).time(), QTime(23, 59, 59));
    }

    void startOfMonthAcrossMidnightGap()
    {
        // 4 November 2018 began at 01:00 in São Paulo: the month's first instant still exists.
        TimeZoneGuard guard("America/Sao_Paulo");
        // Starts from the day that has no midnight. Going back to 1 November must take the offset
        // of that day, not the one in force on the 4th.
        const QDateTime s = startOfMonth(QDateTime(QDate(2018, 11, 4), QTime(12, 0)));
        QCOMPARE(s.date(), QDate(2018, 11, 1));
        QCOMPARE(s.time(), QTime(0, 0));
    }

    void dateKeys_data()
    {
        QTest::addColumn<QDateTime>("instant");
        QTest::addColumn<QString>("key");
        // Month and day are written without leading zeros, so these keys do not sort by date as
        // text.
        QTest::newRow("7 March 2025") << local(2025, 3, 7, 12) << QStringLiteral("2025-3-7");
        QTest::newRow("31 Dec 2025") << local(2025, 12, 31, 23, 59, 59) << QStringLiteral("2025-12-31");
        QTest::newRow("5 Jan 2026") << local(2026, 1, 5) << QStringLiteral("2026-1-5");
    }

    void dateKeys()
    {
        QFETCH(QDateTime, instant);
        QFETCH(QString, key);
        QCOMPARE(dateKey(instant), key);
        // The same instant seen from UTC is still the local day.
        QCOMPARE(dateKey(instant.toUTC()), key);
    }

    void dateKeyUsesTheGivenCalendar()
    {
        // With Rome as the local zone this is 22:30 UTC on the same day but 07:30 on the 8th in
        // Tokyo, so only the second calendar changes the key.
        const QDateTime lateInRome = local(2025, 3, 7, 23, 30);
        const Calendar utc(QTimeZone::utc(), QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(dateKey(lateInRome, utc), QStringLiteral("2025-3-7"));
        const Calendar tokyo(QTimeZone("Asia/Tokyo"), QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(dateKey(lateInRome, tokyo), QStringLiteral("2025-3-8"));
    }

    void countdownFormats()
    {
        // The lists are compared in order, so moving a format to another place fails here as well
        // as adding one.
        QCOMPARE(CountdownFormats::allCases(),
                 QList<CountdownFormat>({ CountdownFormat::Relative, CountdownFormat::Compact, CountdownFormat::Absolute }));
        // Each format must survive the way to its raw value and back.
        for (CountdownFormat format : CountdownFormats::allCases())
            QCOMPARE(CountdownFormats::fromRawValue(CountdownFormats::rawValue(format)), format);
        QCOMPARE(CountdownFormats::rawValue(CountdownFormat::Compact), QStringLiteral("compact"));
        // Raw values are matched by exact case. An unknown or empty one gives no value instead of
        // a default, so choosing a fallback is left to the caller.
        QVERIFY(!CountdownFormats::fromRawValue(QStringLiteral("Relative")).has_value());
        QVERIFY(!CountdownFormats::fromRawValue(QString()).has_value());
        QCOMPARE(CountdownFormats::displayName(CountdownFormat::Compact), QStringLiteral("Compact (5m)"));
        // The display name follows the installed language, unlike a raw value, which is what
        // identifies the format.
        QVERIFY(Localized::installLanguage(QStringLiteral("it")));
        QCOMPARE(CountdownFormats::displayName(CountdownFormat::Compact), QStringLiteral("Compatto (5m)"));
        QVERIFY(Localized::installLanguage(QStringLiteral("en")));
    }
};

MIRELO_TEST_MAIN(DateOperationsTest)
#include "tst_DateOperations.moc"
