/*
 * Checks the ICU date texts against fixed strings, against Qt's own clock and against a longer ICU
 * pattern that shows the same time. The cases ask for texts in an order in which a remembered one
 * would be wrong if its key were too coarse: the same instant in another locale, the same minute
 * on another day, the same pattern after the system zone has changed. Formatters outlive a single
 * case, so a case may meet texts an earlier one left. Calls that name no zone expect the system
 * zone to read as Rome.
 */
#include "Extensions/IcuDateFormat.h"
#include "Models/CalendarEvent.h"
#include "TestDates.h"
#include "TestEnvironment.h"

#include <QTest>

#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QTimeZone kRome("Europe/Rome");
const QTimeZone kTokyo("Asia/Tokyo");
const QTimeZone kNewYork("America/New_York");

// Instants seven minutes apart from 1 March 2025 in Rome, across the spring change.
QList<QDateTime> instants(int count)
{
    QList<QDateTime> result;
    // Steps are elapsed seconds, not clock time. Seven shares no factor with the 1440 minutes of a
    // day, so while the offset stays the same, 1440 steps in a row reach each minute of the day
    // once.
    const QDateTime first(QDate(2025, 3, 1), QTime(0, 3), kRome);
    for (int i = 0; i < count; ++i)
        result << first.addSecs(qint64(i) * 7 * 60);
    return result;
}

// What "HH:mm" must give, computed by Qt rather than ICU.
QString clockIn(const QDateTime& instant, const QTimeZone& zone)
{
    return instant.toTimeZone(zone).toString(u"HH:mm"_s);
}

} // namespace

// The formatters are kept per thread by pattern, locale and zone, and each remembers its last
// texts; these cases catch a cache that hands out the wrong one.
class IcuDateFormatTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keptApartByPatternLocaleAndZone()
    {
        // 23:30 in Rome is 22:30 UTC: already 07:30 on 8 March in Tokyo, still 17:30 on 7 March in
        // New York. A zone mixed up therefore shows in the day or in the hour.
        const QDateTime instant(QDate(2025, 3, 7), QTime(23, 30), kRome);
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QLocale italy(QLocale::Italian, QLocale::Italy);
        // Twice each, so that the second round reads what the first one cached.
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(IcuDateFormat::format(u"EEE d MMM"_s, instant, us, kRome), u"Fri 7 Mar"_s);
            QCOMPARE(IcuDateFormat::format(u"EEE d MMM"_s, instant, italy, kRome), u"ven 7 mar"_s);
            QCOMPARE(IcuDateFormat::format(u"EEE d MMM"_s, instant, us, kTokyo), u"Sat 8 Mar"_s);
            QCOMPARE(IcuDateFormat::format(u"HH:mm"_s, instant, us, kTokyo), u"07:30"_s);
            QCOMPARE(IcuDateFormat::format(u"HH:mm"_s, instant, us, kNewYork), u"17:30"_s);
            QCOMPARE(IcuDateFormat::format(u"H:mm"_s, instant, us, kNewYork), u"17:30"_s);
            // A skeleton names the fields and leaves their order to the locale, where a pattern
            // fixes the order itself.
            QCOMPARE(IcuDateFormat::formatSkeleton(u"MMMd"_s, instant, us, kRome), u"Mar 7"_s);
            QCOMPARE(IcuDateFormat::formatSkeleton(u"MMMd"_s, instant, italy, kRome), u"7 mar"_s);
        }
    }

    void manyInstantsKeepTheirOwnTexts()
    {
        // More instants than a formatter remembers, several rounds: remembered texts must never
        // answer for another instant.
        const QList<QDateTime> all = instants(1500);
        for (int round = 0; round < 3; ++round) {
            for (const QDateTime& instant : all) {
                const QString text = IcuDateFormat::format(u"HH:mm"_s, instant, QLocale(), kRome);
                if (text != clockIn(instant, kRome))
                    QFAIL(qPrintable(instant.toString(Qt::ISODate) + u" gave "_s + text));
            }
        }
    }

    void aTimeOfDayReadsAsTheGeneralFormatterWrites_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("from");
        QTest::newRow("Rome, spring change") << QByteArray("Europe/Rome") << rome(2025, 3, 29);
        QTest::newRow("Rome, autumn change") << QByteArray("Europe/Rome") << rome(2025, 10, 25);
        // The offset of that time, 49 minutes 56 seconds, is no whole number of minutes, so the
        // clock's minutes do not begin where UTC minutes do.
        QTest::newRow("Rome, 1890 local mean time")
            << QByteArray("Europe/Rome") << rome(1890, 6, 1);
        QTest::newRow("Kolkata, half an hour") << QByteArray("Asia/Kolkata") << rome(2025, 3, 1);
        QTest::newRow("Lord Howe, half-hour summer time")
            << QByteArray("Australia/Lord_Howe") << rome(2025, 4, 4);
        QTest::newRow("St John's") << QByteArray("America/St_Johns") << rome(2025, 11, 1);
        // Instants before 1970 are negative counts, where integer division rounds toward zero: 47
        // seconds before the epoch belongs to minute -1, not minute 0.
        QTest::newRow("before 1970") << QByteArray("America/New_York") << rome(1965, 4, 24);
    }

    void aTimeOfDayReadsAsTheGeneralFormatterWrites()
    {
        // "HH:mm" and "h:mm a" keep one text per minute of the day; with the day of the month
        // after them the general formatter writes the same times.
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, from);
        const QTimeZone timeZone(zone);
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        // 2 * 24 * 60 / 7 is 411 in whole numbers, and 20 more make 431 steps of seven minutes, a
        // little over 50 hours. That is enough to cross a clock change on the day after the start.
        for (int step = 0; step < 2 * 24 * 60 / 7 + 20; ++step) {
            // The 13 seconds keep the instants off the start of a minute, so a text has to hold
            // inside the minute too.
            const QDateTime instant = from.addSecs(qint64(step) * 7 * 60 + 13);
            // k counts the hours from 1 to 24, so five past midnight reads "at 24.05"; the quoted
            // word must come through as it is.
            for (const QString& pattern : { u"HH:mm"_s, u"h:mm a"_s, u"'at' k.mm"_s }) {
                const QString dated
                    = IcuDateFormat::format(pattern + u" d"_s, instant, us, timeZone);
                // The patterns may hold spaces of their own, so the cut is at the last one: "12:05
                // AM 29" leaves "12:05 AM".
                const QString expected = dated.left(dated.lastIndexOf(u' '));
                const QString text = IcuDateFormat::format(pattern, instant, us, timeZone);
                if (text != expected)
                    QFAIL(qPrintable(instant.toString(Qt::ISODateWithMs) + u" "_s + pattern
                        + u": "_s + text + u" instead of "_s + expected));
            }
        }
    }

    void secondsAndDatesAreNotTimesOfDay()
    {
        const QDateTime first(QDate(2025, 3, 7), QTime(9, 5, 10), kRome);
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        // Both instants lie in minute 09:05, 20 seconds apart; one text per minute would answer
        // 09:05:10 twice.
        QCOMPARE(IcuDateFormat::format(u"HH:mm:ss"_s, first, us, kRome), u"09:05:10"_s);
        QCOMPARE(IcuDateFormat::format(u"HH:mm:ss"_s, first.addSecs(20), us, kRome), u"09:05:30"_s);
        QCOMPARE(IcuDateFormat::format(u"d HH:mm"_s, first, us, kRome), u"7 09:05"_s);
        QCOMPARE(IcuDateFormat::format(u"d HH:mm"_s, first.addDays(1), us, kRome), u"8 09:05"_s);
        // Letters inside quotes are text.
        QCOMPARE(IcuDateFormat::format(u"'day' HH:mm"_s, first, us, kRome), u"day 09:05"_s);
        QCOMPARE(
            IcuDateFormat::format(u"'day' HH:mm"_s, first.addDays(1), us, kRome), u"day 09:05"_s);
    }

    void theSystemZoneIsReadAtEachCall()
    {
        const QDateTime instant(QDate(2025, 3, 7), QTime(9, 5), kRome);
        QCOMPARE(IcuDateFormat::format(u"HH:mm"_s, instant), u"09:05"_s);
        {
            // The guard changes the system zone until the end of the block. 09:05 in Rome is 08:05
            // UTC and 17:05 in Tokyo; a zone remembered from the first call would still say 09:05.
            TimeZoneGuard tokyo("Asia/Tokyo");
            QCOMPARE(IcuDateFormat::format(u"HH:mm"_s, instant), u"17:05"_s);
            QCOMPARE(IcuDateFormat::formatSkeleton(u"Hm"_s, instant), u"17:05"_s);
        }
        QCOMPARE(IcuDateFormat::format(u"HH:mm"_s, instant), u"09:05"_s);
    }

    void timeRangeInTheSystemZone()
    {
        CalendarEvent event;
        // The event runs from 21:00 to 00:00 UTC: over midnight in Rome, but within one day in New
        // York. The same object is asked in both zones, so a text fixed when it was built would
        // fail.
        event.startDate = QDateTime(QDate(2025, 3, 5), QTime(22, 0), kRome);
        event.endDate = QDateTime(QDate(2025, 3, 6), QTime(1, 0), kRome);
        QCOMPARE(event.timeRange(), u"22:00 - 01:00"_s);
        TimeZoneGuard newYork("America/New_York");
        QCOMPARE(event.timeRange(), u"16:00 - 19:00"_s);
    }

    void threadsFormatAtTheSameTime()
    {
        // Each thread has formatters of its own; the same zones and patterns on four threads at
        // once must give what one thread gives.
        const QList<QDateTime> all = instants(400);
        const QList<QByteArray> zones { "Europe/Rome", "Asia/Tokyo", "America/New_York",
            "Europe/Rome" };
        // Sized before the first thread starts: each thread writes through a reference to its own
        // element, which a growing list could move.
        QList<QStringList> texts(zones.size());
        std::vector<std::thread> threads;
        for (qsizetype i = 0; i < zones.size(); ++i) {
            threads.emplace_back([&all, zone = zones.at(i), &out = texts[i]] {
                const QTimeZone timeZone(zone);
                for (int round = 0; round < 3; ++round) {
                    for (const QDateTime& instant : all)
                        out << IcuDateFormat::format(u"HH:mm"_s, instant, QLocale::c(), timeZone);
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        // Checked only after the joins. The texts are complete then without a lock, and QCOMPARE
        // returns from the method on failure, which with a std::thread still joinable would end
        // the program.
        for (qsizetype i = 0; i < zones.size(); ++i) {
            QStringList expected;
            for (int round = 0; round < 3; ++round) {
                for (const QDateTime& instant : all)
                    expected << clockIn(instant, QTimeZone(zones.at(i)));
            }
            QCOMPARE(texts.at(i), expected);
        }
    }

    void numericDateStyleOfTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("order");
        QTest::addColumn<bool>("twelveHour");
        using Style = IcuDateFormat::NumericDateStyle;
        QTest::newRow("en_US") << u"en_US"_s << int(Style::MonthDayYear) << true;
        QTest::newRow("en_GB") << u"en_GB"_s << int(Style::DayMonthYear) << false;
        QTest::newRow("it_IT") << u"it_IT"_s << int(Style::DayMonthYear) << false;
        QTest::newRow("de_DE") << u"de_DE"_s << int(Style::DayMonthYear) << false;
        QTest::newRow("ja_JP") << u"ja_JP"_s << int(Style::YearMonthDay) << false;
        QTest::newRow("C") << u"C"_s << int(Style::MonthDayYear) << true;
    }
    void numericDateStyleOfTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(int, order);
        QFETCH(bool, twelveHour);
        const IcuDateFormat::NumericDateStyle style
            = IcuDateFormat::numericDateStyle(QLocale(locale));
        QCOMPARE(int(style.order), order);
        QCOMPARE(style.twelveHour, twelveHour);
    }
};

MIRELO_TEST_MAIN(IcuDateFormatTest)
#include "tst_IcuDateFormat.moc"
