/*
 * Checks when a calendar trigger fires next, given date components, a repeat flag and a moment to
 * search from. Each row of nextTriggerDate_data() is turned into a trigger by nextTriggerDate(),
 * and an empty optional as the expected value means that the trigger does not fire again.
 */
#include "Extensions/Calendar.h"
#include "Platform/UserNotifications/UNCalendarNotificationTrigger.h"
#include "TestDates.h"
#include "TestEnvironment.h"

#include <QTest>
#include <QTimeZone>

namespace {


} // namespace

Q_DECLARE_METATYPE(DateComponents)
Q_DECLARE_METATYPE(std::optional<QDateTime>)

class UNCalendarNotificationTriggerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nextTriggerDate_data()
    {
        QTest::addColumn<DateComponents>("components");
        QTest::addColumn<bool>("repeats");
        QTest::addColumn<QDateTime>("after");
        QTest::addColumn<std::optional<QDateTime>>("expected");

        const QDateTime after = rome(2026, 3, 10, 9, 54, 20);
        QTest::newRow("later today") << DateComponents { 2026, 3, 10, 10, 0 } << false << after
                                     << std::optional(rome(2026, 3, 10, 10, 0));
        // The search starts at 09:54:20, yet 09:54:00 is still expected: the running minute counts
        // although its start has passed. The next row, one minute earlier, gives nothing.
        QTest::newRow("this minute") << DateComponents { 2026, 3, 10, 9, 54 } << false << after
                                     << std::optional(rome(2026, 3, 10, 9, 54));
        QTest::newRow("last minute") << DateComponents { 2026, 3, 10, 9, 53 } << false << after
                                     << std::optional<QDateTime>();
        QTest::newRow("yesterday")
            << DateComponents { 2026, 3, 9, 10, 0 } << false << after << std::optional<QDateTime>();
        QTest::newRow("no such day") << DateComponents { 2026, 2, 30, 10, 0 } << false << after
                                     << std::optional<QDateTime>();
        // Hour 24 must be refused, not carried over to 00:00 on 11 March, which would still lie
        // ahead.
        QTest::newRow("no such hour") << DateComponents { 2026, 3, 10, 24, 0 } << false << after
                                      << std::optional<QDateTime>();
        // 02:30 does not exist on the night the clocks go forward.
        QTest::newRow("skipped by the spring change") << DateComponents { 2026, 3, 29, 2,
            30 } << false << after << std::optional<QDateTime>();
        QTest::newRow("daily, passed today")
            << DateComponents { std::nullopt, std::nullopt, std::nullopt, 9, 0 } << true << after
            << std::optional(rome(2026, 3, 11, 9, 0));
        // Components left empty match any value, so only the minute is fixed. 09:30 has passed at
        // 09:54:20, which leaves 10:30 the same day.
        QTest::newRow("every hour")
            << DateComponents { std::nullopt, std::nullopt, std::nullopt, std::nullopt, 30 } << true
            << after << std::optional(rome(2026, 3, 10, 10, 30));
        // The day has passed in 2026 and does not exist in 2027, so the search has to reach the
        // leap year 2028.
        QTest::newRow("29 February") << DateComponents { std::nullopt, 2, 29, 8, 0 } << true
                                     << after << std::optional(rome(2028, 2, 29, 8, 0));
    }

    void nextTriggerDate()
    {
        QFETCH(DateComponents, components);
        QFETCH(bool, repeats);
        QFETCH(QDateTime, after);
        QFETCH(std::optional<QDateTime>, expected);
        const auto trigger
            = UNCalendarNotificationTrigger::triggerWithDateComponents(components, repeats);
        // Two empty optionals compare equal; filled ones compare as instants.
        QCOMPARE(trigger.nextTriggerDate(after, Calendar::current()), expected);
    }
};

MIRELO_TEST_MAIN(UNCalendarNotificationTriggerTest)
#include "tst_UNCalendarNotificationTrigger.moc"
