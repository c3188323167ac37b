/*
 * Checks week numbering, date arithmetic and date formatting against known dates for American,
 * Italian and British locales. The table tests get their rows from the method of the same name
 * ending in _data, which Qt Test runs first. Calendars and formatters are handed their zone and
 * locale explicitly, so the expected values do not hang on the settings of the machine. The dates
 * are picked at the edges of the rules: turns of the year, month ends and a clock change.
 */
#include "Extensions/Calendar.h"
#include "Extensions/IcuDateFormat.h"
#include "TestEnvironment.h"

#include <QTest>

namespace {
const QLocale kUS(QLocale::English, QLocale::UnitedStates);
const QLocale kItaly(QLocale::Italian, QLocale::Italy);
const QLocale kUK(QLocale::English, QLocale::UnitedKingdom);
} // namespace

class CalendarAndFormatsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void weekRules_data()
    {
        QTest::addColumn<QLocale>("locale");
        // Weekdays count from 1 for Sunday to 7 for Saturday, unlike QDate::dayOfWeek, where
        // Monday is 1. So 2 in the rows below means Monday.
        QTest::addColumn<int>("firstWeekday");
        // How many days of the new year a week must hold to count as week 1.
        QTest::addColumn<int>("minimumDays");
        QTest::newRow("en_US") << kUS << 1 << 1;
        QTest::newRow("it_IT") << kItaly << 2 << 4;
        QTest::newRow("en_GB") << kUK << 2 << 4;
    }

    void weekRules()
    {
        QFETCH(QLocale, locale);
        QFETCH(int, firstWeekday);
        QFETCH(int, minimumDays);
        const Calendar calendar(QTimeZone("Europe/Rome"), locale);
        QCOMPARE(calendar.firstWeekday(), firstWeekday);
        QCOMPARE(calendar.minimumDaysInFirstWeek(), minimumDays);
    }

    void weekOfYear_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<int>("week");
        // The US rule: the week holding 1 January is week 1, weeks start on Sunday.
        QTest::newRow("US 28 Dec 2025 (Sun)") << kUS << QDate(2025, 12, 28) << 1;
        // The day before the row above, yet 51 weeks apart in number: the week from 28 December to
        // 3 January holds 1 January 2026 and is already week 1.
        QTest::newRow("US 27 Dec 2025 (Sat)") << kUS << QDate(2025, 12, 27) << 52;
        QTest::newRow("US 1 Jan 2022") << kUS << QDate(2022, 1, 1) << 1;
        // 1 January 2025 is a Wednesday, so week 1 starts on Sunday 29 December 2024. 2 March is
        // 63 days later, nine full weeks, and opens week 10.
        QTest::newRow("US 2 Mar 2025 (Sun)") << kUS << QDate(2025, 3, 2) << 10;
        // The Italian rule matches ISO: Monday first, four days in the first week.
        QTest::newRow("IT 1 Jan 2022 (Sat)") << kItaly << QDate(2022, 1, 1) << 52;
        // The week of 1 January 2022 has two days in the new year, too few, and stays week 52 of
        // 2021. Week 1 starts on this Monday.
        QTest::newRow("IT 3 Jan 2022 (Mon)") << kItaly << QDate(2022, 1, 3) << 1;
        // Exactly at the limit: Thursday 1 to Sunday 4 January are four days of 2026, so the week
        // is week 1 of that year.
        QTest::newRow("IT 29 Dec 2025 (Mon)") << kItaly << QDate(2025, 12, 29) << 1;
        // Just below the limit: three days of this week fall in 2021, so it remains in 2020 as
        // week 53.
        QTest::newRow("IT 28 Dec 2020 (Mon)") << kItaly << QDate(2020, 12, 28) << 53;
        // A Monday in column one read by the US rule (Sunday-first region).
        QTest::newRow("US Mon 24 Feb 2025") << kUS << QDate(2025, 2, 24) << 9;
    }

    void weekOfYear()
    {
        QFETCH(QLocale, locale);
        QFETCH(QDate, day);
        QFETCH(int, week);
        const Calendar calendar(QTimeZone("Europe/Rome"), locale);
        QCOMPARE(calendar.weekOfYear(day), week);
        // QDate::weekNumber follows ISO 8601, which gives the Italian rows a second, independent
        // check. The American rows follow another rule and are left out.
        if (locale == kItaly)
            QCOMPARE(calendar.weekOfYear(day), day.weekNumber());
    }

    void arithmetic()
    {
        const Calendar calendar(QTimeZone("Europe/Rome"), kItaly);
        const QDateTime jan31 = calendar.dateTime(QDate(2025, 1, 31), QTime(9, 0));
        // A day the target month lacks is pulled back to its last day: 31 January becomes 28
        // February, and 31 March 2024 becomes 29 February in the leap year below.
        QCOMPARE(calendar.date(calendar.addingMonths(jan31, 1)), QDate(2025, 2, 28));
        const QDateTime mar31 = calendar.dateTime(QDate(2024, 3, 31), QTime(12, 0));
        QCOMPARE(calendar.date(calendar.addingMonths(mar31, -1)), QDate(2024, 2, 29));
        // Adding days keeps the wall-clock time across the spring change (30 March 2025).
        const QDateTime before = calendar.dateTime(QDate(2025, 3, 29), QTime(0, 0));
        const QDateTime after = calendar.addingDays(before, 1);
        QCOMPARE(calendar.time(after), QTime(0, 0));
        // Two calendar days, but 47 hours: the step to 30 March takes 24 hours, and the step to 31
        // March takes 23 because the clock skips an hour in between.
        QCOMPARE(before.secsTo(calendar.addingDays(after, 1)), 47 * 3600);
        QCOMPARE(Calendar::weekday(QDate(2025, 3, 1)), 7);
        QCOMPARE(Calendar::weekday(QDate(2025, 3, 2)), 1);
        // 02:30 on the spring-change day does not exist.
        QVERIFY(!calendar.dateTime(QDate(2025, 3, 30), QTime(2, 30)).isValid());
    }

    void patterns_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        QTest::newRow("d MMM en") << kUS << QStringLiteral("d MMM") << QStringLiteral("7 Mar");
        QTest::newRow("d MMM it") << kItaly << QStringLiteral("d MMM") << QStringLiteral("7 mar");
        QTest::newRow("EEE d it") << kItaly << QStringLiteral("EEE d") << QStringLiteral("ven 7");
        // An explicit pattern wins over the habits of the locale: the hour stays on the 24-hour
        // clock even for en_US.
        QTest::newRow("HH:mm") << kUS << QStringLiteral("HH:mm") << QStringLiteral("09:05");
        // Quoted text is copied as it stands, and the bare w is the week number by the rule of the
        // locale. 7 March 2025 lies in the American week that begins on 2 March, week 10.
        QTest::newRow("quoted") << kUS << QStringLiteral("'week' w") << QStringLiteral("week 10");
        QTest::newRow("empty") << kUS << QString() << QString();
    }

    void patterns()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        const QDateTime instant(QDate(2025, 3, 7), QTime(9, 5), QTimeZone("Europe/Rome"));
        QCOMPARE(IcuDateFormat::format(pattern, instant, locale, QTimeZone("Europe/Rome")), expected);
    }

    void formatsInTheGivenZone()
    {
        // 23:30 in Rome is 22:30 UTC and 07:30 in Tokyo, so the day has to move along with the
        // hour.
        const QDateTime instant(QDate(2025, 3, 7), QTime(23, 30), QTimeZone("Europe/Rome"));
        QCOMPARE(IcuDateFormat::format(QStringLiteral("d HH:mm"), instant, kUS, QTimeZone("Asia/Tokyo")),
                 QStringLiteral("8 07:30"));
    }

    void skeletons_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("expected");
        // A skeleton lists the wanted fields, and the locale decides their order, punctuation and,
        // through j, the 12- or 24-hour clock. The American form has a narrow no-break space
        // before PM, hence the escape.
        QTest::newRow("en_US") << kUS << QStringLiteral("Mar 7, 3:05\u202fPM");
        QTest::newRow("it_IT") << kItaly << QStringLiteral("7 mar, 15:05");
    }

    void skeletons()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, expected);
        const QDateTime instant(QDate(2025, 3, 7), QTime(15, 5), QTimeZone("Europe/Rome"));
        QCOMPARE(IcuDateFormat::formatSkeleton(QStringLiteral("MMMdjmm"), instant, locale,
                                               QTimeZone("Europe/Rome")),
                 expected);
    }
};

MIRELO_TEST_MAIN(CalendarAndFormatsTest)
#include "tst_CalendarAndFormats.moc"
