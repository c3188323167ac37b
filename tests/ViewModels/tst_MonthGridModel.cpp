/*
 * Checks the month grid that MonthGridModel shows for a CalendarViewModel. Each test calls
 * generate(), which hands the month, the selected day and the colours to the view model, and then
 * reads the cells or looks at the signals that followed. The clock is fixed at 5 March 2025, so
 * "today" is known. Most checks are about how little is announced: a grid that keeps its size
 * should report changed cells, never a reset.
 */
#include "FixedClock.h"
#include "ModelChangeSpy.h"
#include "TestDates.h"
#include "TestEnvironment.h"
#include "ViewModels/CalendarViewModel.h"
#include "ViewModels/MonthGridModel.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QLocale kItaly(QLocale::Italian, QLocale::Italy);

// Reads the text of a whole week through the display role, so one comparison shows which day the
// row starts on.
QStringList row(const MonthGridModel& model, int row)
{
    QStringList numbers;
    for (int column = 0; column < model.columnCount(); ++column)
        numbers << model.index(row, column).data().toString();
    return numbers;
}

// Every changed cell that dataChanged named, as "row,column".
QSet<QString> changedCells(const ModelChangeSpy& spy)
{
    QSet<QString> cells;
    for (const QList<QVariant>& arguments : spy.dataChanged) {
        const auto topLeft = arguments.at(0).value<QModelIndex>();
        const auto bottomRight = arguments.at(1).value<QModelIndex>();
        for (int r = topLeft.row(); r <= bottomRight.row(); ++r)
            for (int c = topLeft.column(); c <= bottomRight.column(); ++c)
                cells << QString::number(r) + u',' + QString::number(c);
    }
    return cells;
}

} // namespace

class MonthGridModelTest : public QObject
{
    Q_OBJECT

private:
    // Each object relies on the one before it: the model is built on the view model and the tester
    // watches the model. cleanup() therefore destroys them in reverse order.
    std::unique_ptr<FixedClock> m_clock;
    std::unique_ptr<CalendarViewModel> m_month;
    std::unique_ptr<MonthGridModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    // The keys are written like the DateKeyRole values, without leading zeros. The second one lies
    // in April to test the trailing cells of the March grid.
    const QHash<QString, QList<QColor>> m_colours {
        { u"2025-3-5"_s, { QColor(0xff0000), QColor(0x00ff00) } },
        { u"2025-4-2"_s, { QColor(0x0000ff) } },
    };

    // The month may be given by any of its days; the tests pass the 17th.
    void generate(const QDateTime& month, const QDateTime& selected, bool mondayFirst = true)
    {
        m_month->generateMonth(month, selected, m_colours, mondayFirst);
    }

private Q_SLOTS:
    void init()
    {
        m_clock = std::make_unique<FixedClock>(rome(2025, 3, 5, 12));
        // Italian week rules: Monday first, four days in the first week, as ISO.
        m_month = std::make_unique<CalendarViewModel>(Calendar(QTimeZone("Europe/Rome"), kItaly));
        m_model = std::make_unique<MonthGridModel>(*m_month);
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    void cleanup()
    {
        m_tester.reset();
        m_model.reset();
        m_month.reset();
        m_clock.reset();
    }

    void sixWeeksOfSevenDays()
    {
        QCOMPARE(m_model->rowCount(), 0);
        // Attached while the grid is still empty, so the first fill must show up as one insertion
        // of all six rows.
        ModelChangeSpy spy(m_model.get());
        generate(rome(2025, 3, 17), rome(2025, 3, 5));
        QCOMPARE(spy.rowsInserted.count(), 1);
        QCOMPARE(spy.modelReset.count(), 0);
        QCOMPARE(m_model->rowCount(), 6);
        QCOMPARE(m_model->columnCount(), 7);
        // 1 March 2025 is a Saturday, so with Monday first the grid opens on 24 February. Its
        // sixth row starts on 31 March, five weeks later.
        QCOMPARE(row(*m_model, 0),
            QStringList({ u"24"_s, u"25"_s, u"26"_s, u"27"_s, u"28"_s, u"1"_s, u"2"_s }));
        QCOMPARE(row(*m_model, 5),
            QStringList({ u"31"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s }));

        // The ISO weeks of the rows' Mondays, as header and as a role of every cell.
        const QList<int> weeks { 9, 10, 11, 12, 13, 14 };
        for (int r = 0; r < 6; ++r) {
            QCOMPARE(m_model->headerData(r, Qt::Vertical).toInt(), weeks.at(r));
            QCOMPARE(
                m_model->index(r, 3).data(MonthGridModel::WeekNumberRole).toInt(), weeks.at(r));
        }
        QCOMPARE(m_model->headerData(0, Qt::Horizontal), QVariant());

        const QModelIndex leading = m_model->index(0, 0);
        QCOMPARE(leading.data(MonthGridModel::IsCurrentMonthRole), QVariant(false));
        QCOMPARE(leading.data(MonthGridModel::DateKeyRole).toString(), u"2025-2-24"_s);
        QCOMPARE(leading.data(MonthGridModel::DateRole).toDateTime(), rome(2025, 2, 24));
        // Row 1 starts on Monday 3 March, so column 2 is the 5th: today, selected and coloured at
        // once.
        const QModelIndex fifth = m_model->index(1, 2);
        QCOMPARE(fifth.data(MonthGridModel::DayNumberRole).toString(), u"5"_s);
        QCOMPARE(fifth.data(MonthGridModel::IsCurrentMonthRole), QVariant(true));
        QCOMPARE(fifth.data(MonthGridModel::IsTodayRole), QVariant(true));
        QCOMPARE(fifth.data(MonthGridModel::IsSelectedRole), QVariant(true));
        QCOMPARE(fifth.data(MonthGridModel::HasRemindersRole), QVariant(false));
        QCOMPARE(fifth.data(MonthGridModel::EventColorsRole).value<QList<QColor>>(),
            (QList<QColor> { QColor(0xff0000), QColor(0x00ff00) }));
        // A trailing cell shows the colours of its own day.
        QCOMPARE(m_model->index(5, 2).data(MonthGridModel::EventColorsRole).value<QList<QColor>>(),
            QList<QColor> { QColor(0x0000ff) });
        QCOMPARE(m_model->index(5, 3).data(MonthGridModel::EventColorsRole).value<QList<QColor>>(),
            QList<QColor>());
    }

    void aTapRepaintsTheCellsItChanges()
    {
        generate(rome(2025, 3, 17), rome(2025, 3, 5));
        ModelChangeSpy spy(m_model.get());

        // Tapping the selected day again rebuilds the same cells: nothing to repaint.
        generate(rome(2025, 3, 17), rome(2025, 3, 5));
        QCOMPARE(spy.total(), 0);

        // Another day: the old selection and the new one.
        generate(rome(2025, 3, 17), rome(2025, 3, 20));
        // The 5th is cell 1,2. The 20th is cell 3,3, because row 3 starts on Monday the 17th.
        QCOMPARE(changedCells(spy), QSet<QString>({ u"1,2"_s, u"3,3"_s }));
        // Two separate signals, not one rectangle around both cells, which would also repaint
        // unchanged days.
        QCOMPARE(spy.total(), 2);
        QCOMPARE(m_model->index(3, 3).data(MonthGridModel::IsSelectedRole), QVariant(true));

        // A day of the next month's tail: selected nowhere on this grid.
        spy.clear();
        generate(rome(2025, 3, 17), rome(2025, 4, 2));
        // 2 April is on this grid at 5,2, but a cell outside the shown month is not marked as
        // selected. Only the 20th changes, by losing its mark.
        QCOMPARE(changedCells(spy), QSet<QString> { u"3,3"_s });
    }

    void anotherMonthChangesEveryCell()
    {
        generate(rome(2025, 3, 17), rome(2025, 3, 5));
        ModelChangeSpy spy(m_model.get());
        generate(rome(2025, 4, 17), rome(2025, 3, 5));
        QCOMPARE(spy.modelReset.count(), 0);
        QCOMPARE(spy.rowsInserted.count() + spy.rowsRemoved.count(), 0);
        // All 6 times 7 cells get another date, although the number of rows and columns stays the
        // same.
        QCOMPARE(changedCells(spy).size(), 42);
        // One header signal per row, as the week numbers that began at 9 now begin at 14.
        QCOMPARE(spy.headerDataChanged.count(), 6);
        QCOMPARE(row(*m_model, 0),
            QStringList({ u"31"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s }));
        QCOMPARE(m_model->headerData(0, Qt::Vertical).toInt(), 14);

        // The week starting on Sunday shifts every cell too.
        spy.clear();
        generate(rome(2025, 4, 17), rome(2025, 3, 5), false);
        QCOMPARE(changedCells(spy).size(), 42);
        // The grid now opens on Sunday 30 March instead of Monday the 31st, so each cell is one
        // day earlier.
        QCOMPARE(row(*m_model, 0).first(), u"30"_s);
    }
};

MIRELO_TEST_MAIN(MonthGridModelTest)
#include "tst_MonthGridModel.moc"
