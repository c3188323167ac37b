/*
 * Checks the month grid the calendar view model computes: 42 day cells in six rows, a week number
 * for each row, and the marks and colours on the cells. Each test hands generateMonth a month, a
 * selected day, a colour table and the first-weekday flag, then reads the results from the model's
 * getters and change signals. The current time comes from a FixedClock that has to be alive while
 * the month is generated. Dates are given in Rome time and the model gets its own calendar, so the
 * expected days do not hang on the machine's zone.
 */
#include "FixedClock.h"
#include "TestDates.h"
#include "TestEnvironment.h"
#include "ViewModels/CalendarViewModel.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The two locales number weeks differently: in the US, week 1 is the one holding 1 January and
// weeks start on Sunday; in Italy weeks start on Monday and week 1 is the first with at least four
// days in the new year.
const QLocale kUS(QLocale::English, QLocale::UnitedStates);
const QLocale kItaly(QLocale::Italian, QLocale::Italy);
const QTimeZone kRome("Europe/Rome");


Calendar romeCalendar(const QLocale& locale = kUS)
{
    return Calendar(kRome, locale);
}

// Reduces the cells to their day numbers in grid order, so a whole layout can be compared as one
// list.
QStringList numbers(const QList<DayItem>& items)
{
    QStringList result;
    for (const DayItem& item : items)
        result << item.number;
    return result;
}

// Both ends are included: range(23, 28) gives six numbers. Joined ranges spell out a grid as
// leading tail, month and trailing tail.
QStringList range(int from, int to)
{
    QStringList result;
    for (int n = from; n <= to; ++n)
        result << QString::number(n);
    return result;
}

} // namespace

class CalendarViewModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layout_data()
    {
        QTest::addColumn<QDateTime>("month");
        QTest::addColumn<bool>("mondayFirst");
        QTest::addColumn<QStringList>("expected");

        // 1 March 2025 is a Saturday, so a Sunday-first grid needs six cells of February before
        // it. With the 31 days that makes 37, and five April cells fill up the 42.
        QTest::newRow("March 2025, Sunday first")
            << rome(2025, 3, 17) << false << range(23, 28) + range(1, 31) + range(1, 5);
        QTest::newRow("March 2025, Monday first")
            << rome(2025, 3, 17) << true << range(24, 28) + range(1, 31) + range(1, 6);
        // The month starts in column one and fills exactly four rows; the grid still has six, so
        // two full rows of March follow.
        QTest::newRow("February 2026, Sunday first: no leading cells")
            << rome(2026, 2, 1) << false << range(1, 28) + range(1, 14);
        QTest::newRow("February 2026, Monday first")
            << rome(2026, 2, 1) << true << range(26, 31) + range(1, 28) + range(1, 8);
        QTest::newRow("January 2023 starts on Sunday, Monday first: six leading")
            << rome(2023, 1, 31) << true << range(26, 31) + range(1, 31) + range(1, 5);
        // The month argument may be any moment in the month. This row uses its last minute and the
        // next one its first, where a reading in the wrong zone would choose a neighbouring month:
        // midnight in Rome on 1 March is still 29 February in UTC.
        QTest::newRow("leap February 2024 after January's 31 days")
            << rome(2024, 2, 29, 23, 59) << false << range(28, 31) + range(1, 29) + range(1, 9);
        QTest::newRow("March 2024 after a leap February")
            << rome(2024, 3, 1, 0, 0) << true << range(26, 29) + range(1, 31) + range(1, 7);
    }

    void layout()
    {
        QFETCH(QDateTime, month);
        QFETCH(bool, mondayFirst);
        QFETCH(QStringList, expected);
        FixedClock clock(rome(2025, 6, 1));
        CalendarViewModel model(romeCalendar());
        // The same date serves as month and selection, and the colour table is empty, since only
        // the layout matters here.
        model.generateMonth(month, month, {}, mondayFirst);

        const QList<DayItem> items = model.dayItems();
        QCOMPARE(items.size(), 42);
        QCOMPARE(numbers(items), expected);

        // Every cell is one day after the one before, at the start of its day; the shown month's
        // cells are marked as such.
        const QDate shown = month.toTimeZone(kRome).date();
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QDateTime local = items.at(i).date.toTimeZone(kRome);
            // Stepping by 24 hours would fail this check. Rome's clocks go forward on 30 March
            // 2025, so 24 hours after that day's midnight it is already 1:00 on the 31st.
            QCOMPARE(local.time(), QTime(0, 0));
            if (i > 0)
                QCOMPARE(items.at(i - 1).date.toTimeZone(kRome).date().addDays(1), local.date());
            // Comparing the month without the year is enough, because 42 days in a row cannot
            // reach the same month of another year.
            const bool inMonth = local.date().month() == shown.month();
            QCOMPARE(items.at(i).isCurrentMonth, inMonth);
            QCOMPARE(items.at(i).number, QString::number(local.date().day()));
            // generateMonth is given no reminders, so it must leave this flag off.
            QVERIFY(!items.at(i).hasReminders);
        }
        const int firstColumnWeekday = items.first().date.toTimeZone(kRome).date().dayOfWeek();
        // QDate counts weekdays from 1 for Monday to 7 for Sunday.
        QCOMPARE(firstColumnWeekday, mondayFirst ? 1 : 7);
        QCOMPARE(model.weekNumbers().size(), 6);
    }

    void weekNumbers_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QDateTime>("month");
        QTest::addColumn<bool>("mondayFirst");
        QTest::addColumn<QList<int>>("expected");

        // The first cell is Sunday 23 February. US week 1 of 2025 starts on 29 December 2024, and
        // 56 days later week 9 begins.
        QTest::newRow("US, Sunday first, March 2025")
            << kUS << rome(2025, 3, 10) << false << QList<int> { 9, 10, 11, 12, 13, 14 };
        // The region's rule applied to the Monday in column one: 26 December 2022 lies in the
        // US week before the one holding 1 January.
        QTest::newRow("US region, Monday flag, January 2023")
            << kUS << rome(2023, 1, 10) << true << QList<int> { 53, 1, 2, 3, 4, 5 };
        // With Sunday in column one the first cell is 1 January itself, so the count starts at 1
        // and not at 53 as in the row above.
        QTest::newRow("US, Sunday first, January 2023")
            << kUS << rome(2023, 1, 10) << false << QList<int> { 1, 2, 3, 4, 5, 6 };
        QTest::newRow("Italian rule, Monday first, January 2023")
            << kItaly << rome(2023, 1, 10) << true << QList<int> { 52, 1, 2, 3, 4, 5 };
        // Sunday 1 January 2023 belongs to the last week of 2022 by the Italian rule.
        QTest::newRow("Italian rule, Sunday flag, January 2023")
            << kItaly << rome(2023, 1, 10) << false << QList<int> { 52, 1, 2, 3, 4, 5 };
        // The rows start on the Mondays from 30 November to 4 January. The one of 28 December is
        // week 53, and the last row already belongs to week 1 of 2021.
        QTest::newRow("Italian rule, December 2020 reaches week 53")
            << kItaly << rome(2020, 12, 10) << true << QList<int> { 49, 50, 51, 52, 53, 1 };
    }

    void weekNumbers()
    {
        QFETCH(QLocale, locale);
        QFETCH(QDateTime, month);
        QFETCH(bool, mondayFirst);
        QFETCH(QList<int>, expected);
        FixedClock clock(rome(2025, 6, 1));
        CalendarViewModel model(romeCalendar(locale));
        model.generateMonth(month, month, {}, mondayFirst);
        QCOMPARE(model.weekNumbers(), expected);
    }

    void calendarIsFixedAtCreation()
    {
        FixedClock clock(rome(2025, 6, 1));
        // Declared outside the inner block so that the model outlives the locale guard.
        std::unique_ptr<CalendarViewModel> model;
        {
            LocaleGuard italian(kItaly);
            // Created without a calendar, the model takes the default locale in force at this
            // moment, which the guard has made Italian.
            model = std::make_unique<CalendarViewModel>();
        }
        // The default locale is the US one again; the model keeps the Italian week rule.
        model->generateMonth(rome(2023, 1, 10), rome(2023, 1, 10), {}, false);
        // Under the US rule the same month and flag would give 1 to 6, so this list shows which
        // locale was used.
        QCOMPARE(model->weekNumbers(), (QList<int> { 52, 1, 2, 3, 4, 5 }));
        QCOMPARE(model->calendar().locale(), kItaly);
    }

    void todayAndSelection_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("selected");
        QTest::addColumn<QString>("todayCell"); // number of the cell marked today, or empty
        QTest::addColumn<QString>("selectedCell");

        // The March grid runs from 23 February to 5 April. The selected time is a minute before
        // midnight and the current one is 9:00, as marks go by day and not by moment.
        QTest::newRow("both in the month")
            << rome(2025, 3, 7, 9) << rome(2025, 3, 20, 23, 59) << u"7"_s << u"20"_s;
        // 27 February has a cell in this grid, yet it gets no mark: days in the tails are never
        // shown as selected, nor as today in the next row.
        QTest::newRow("selected in the leading tail")
            << rome(2025, 3, 7) << rome(2025, 2, 27) << u"7"_s << QString();
        QTest::newRow("today in the trailing tail")
            << rome(2025, 4, 2) << rome(2025, 3, 1, 0, 0) << QString() << u"1"_s;
        QTest::newRow("same day, both marks")
            << rome(2025, 3, 31, 23, 30) << rome(2025, 3, 31, 0, 5) << u"31"_s << u"31"_s;
        QTest::newRow("other month")
            << rome(2025, 5, 1) << rome(2025, 5, 1) << QString() << QString();
    }

    void todayAndSelection()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, selected);
        QFETCH(QString, todayCell);
        QFETCH(QString, selectedCell);
        FixedClock clock(now);
        CalendarViewModel model(romeCalendar());
        model.generateMonth(rome(2025, 3, 15), selected, {}, false);

        // The marked numbers are collected in lists, so a second marked cell would fail the
        // comparison as surely as a missing one.
        QStringList today;
        QStringList chosen;
        for (const DayItem& item : model.dayItems()) {
            if (item.isToday) {
                // Numbers such as 1 occur both in March and in the April tail; this check makes
                // the collected number stand for one day only.
                QVERIFY(item.isCurrentMonth);
                today << item.number;
            }
            if (item.isSelected) {
                QVERIFY(item.isCurrentMonth);
                chosen << item.number;
            }
        }
        // An empty column in the data table means that no cell may carry the mark.
        QCOMPARE(today, todayCell.isEmpty() ? QStringList() : QStringList { todayCell });
        QCOMPARE(chosen, selectedCell.isEmpty() ? QStringList() : QStringList { selectedCell });
    }

    void colours()
    {
        FixedClock clock(rome(2025, 3, 1));
        CalendarViewModel model(romeCalendar());
        const QList<QColor> red { QColor(Qt::red) };
        const QList<QColor> three { QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue) };
        // Keys are year, month and day without leading zeros, so "2025-03-07" would not match.
        const QHash<QString, QList<QColor>> table {
            { u"2025-2-23"_s, red }, // first leading cell
            { u"2025-3-7"_s, three }, { u"2025-4-5"_s, red }, // last trailing cell
            { u"2025-4-6"_s, three }, // beyond the grid
        };
        model.generateMonth(rome(2025, 3, 15), rome(2025, 3, 15), table, false);

        const QList<DayItem> items = model.dayItems();
        // Unlike the marks for today and the selection, colours are also shown in the leading and
        // trailing cells.
        QCOMPARE(items.first().eventColors, red);
        QCOMPARE(items.last().eventColors, red);
        int coloured = 0;
        for (const DayItem& item : items) {
            if (!item.eventColors.isEmpty())
                ++coloured;
            if (item.isCurrentMonth && item.number == u"7"_s)
                QCOMPARE(item.eventColors, three);
        }
        // The table has four entries, but 6 April lies one day past the last cell and must be
        // ignored.
        QCOMPARE(coloured, 3);
        // Half past midnight in Rome is still 4 January in UTC, so the key has to be built from
        // the day in the calendar's own zone.
        QCOMPARE(model.dateKey(rome(2025, 1, 5, 0, 30)), u"2025-1-5"_s);
    }

    // The two signals follow different rules: each valid generation announces the cells, while
    // week numbers are announced only when the list differs from the last one.
    void notifications()
    {
        FixedClock clock(rome(2025, 3, 1));
        CalendarViewModel model(romeCalendar());
        QSignalSpy items(&model, &CalendarViewModel::dayItemsChanged);
        QSignalSpy weeks(&model, &CalendarViewModel::weekNumbersChanged);

        model.generateMonth(rome(2025, 3, 15), rome(2025, 3, 15), {}, false);
        QCOMPARE(items.count(), 1);
        QCOMPARE(weeks.count(), 1);

        // The same month again: the cells are assigned anew, the week numbers are equal.
        model.generateMonth(rome(2025, 3, 15), rome(2025, 3, 15), {}, false);
        QCOMPARE(items.count(), 2);
        QCOMPARE(weeks.count(), 1);

        // Another selected day in the same month: new cells, same rows.
        model.generateMonth(rome(2025, 3, 2), rome(2025, 3, 9), {}, false);
        QCOMPARE(items.count(), 3);
        QCOMPARE(weeks.count(), 1);

        // April's grid starts on 30 March, so its weeks run from 14 to 19 where March had 9 to 14,
        // and both signals fire.
        model.generateMonth(rome(2025, 4, 15), rome(2025, 3, 9), {}, false);
        QCOMPARE(items.count(), 4);
        QCOMPARE(weeks.count(), 2);
    }

    void invalidMonthKeepsEverything()
    {
        FixedClock clock(rome(2025, 3, 1));
        CalendarViewModel model(romeCalendar());
        model.generateMonth(rome(2025, 3, 15), rome(2025, 3, 15), {}, false);
        const QStringList before = numbers(model.dayItems());
        // Attached after the first generation, so a count of zero speaks for the invalid call
        // alone.
        QSignalSpy items(&model, &CalendarViewModel::dayItemsChanged);
        // An invalid month makes the call do nothing: the March cells and week rows stay as they
        // were, and no view is told to redraw.
        model.generateMonth(QDateTime(), rome(2025, 3, 15), {}, false);
        QCOMPARE(items.count(), 0);
        QCOMPARE(numbers(model.dayItems()), before);
        QCOMPARE(model.weekNumbers().size(), 6);
    }

    // Construction alone computes nothing, so this test needs no fixed clock; readers must cope
    // with empty lists until the first generateMonth.
    void emptyUntilGenerated()
    {
        CalendarViewModel model(romeCalendar());
        QVERIFY(model.dayItems().isEmpty());
        QVERIFY(model.weekNumbers().isEmpty());
    }
};

MIRELO_TEST_MAIN(CalendarViewModelTest)
#include "tst_CalendarViewModel.moc"
