/*
 * Presents the flat list of day cells of CalendarViewModel as a table seven columns wide, with the
 * week numbers as its vertical header. It keeps its own copies of both and refreshes each when the
 * month model signals a change. takeCells picks the notification by shape: changed ranges when the
 * cell count is the same, a row insertion or removal when the grid was or becomes empty, a reset
 * otherwise.
 */
#include "ViewModels/MonthGridModel.h"

#include "ViewModels/CalendarViewModel.h"

#include <utility>

namespace {

constexpr int daysPerWeek = 7;

// Covers the fields that data() reads from a cell; one served there but not compared here would
// change without a dataChanged.
bool sameCell(const DayItem& a, const DayItem& b)
{
    return a.date == b.date && a.number == b.number && a.isCurrentMonth == b.isCurrentMonth
        && a.isToday == b.isToday && a.isSelected == b.isSelected && a.eventColors == b.eventColors
        && a.hasReminders == b.hasReminders;
}

} // namespace

MonthGridModel::MonthGridModel(CalendarViewModel& month, QObject* parent)
    : QAbstractTableModel(parent)
    , m_month(month)
    , m_cells(month.dayItems())
    , m_weekNumbers(month.weekNumbers())
{
    connect(&month, &CalendarViewModel::dayItemsChanged, this, &MonthGridModel::takeCells);
    connect(&month, &CalendarViewModel::weekNumbersChanged, this, &MonthGridModel::takeWeekNumbers);
}

int MonthGridModel::rowsFor(qsizetype cells) const
{
    // Rounds up, so a last week that is not full still gets a row: 35 cells give 41 / 7 = 5, 36
    // give 42 / 7 = 6, and none give 6 / 7 = 0.
    return int((cells + daysPerWeek - 1) / daysPerWeek);
}

int MonthGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rowsFor(m_cells.size());
}

int MonthGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : daysPerWeek;
}

QVariant MonthGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.model() != this)
        return QVariant();
    const qsizetype at = qsizetype(index.row()) * daysPerWeek + index.column();
    // Answered before the bounds check below, since it belongs to the row: places after the last
    // cell of a short last row still report their week.
    if (role == WeekNumberRole)
        return headerData(index.row(), Qt::Vertical);
    if (at >= m_cells.size())
        return QVariant();
    const DayItem& cell = m_cells.at(at);
    switch (role) {
    case Qt::DisplayRole:
    case DayNumberRole:
        return cell.number;
    case DateRole:
        return cell.date;
    case DateKeyRole:
        return m_month.dateKey(cell.date);
    case IsCurrentMonthRole:
        return cell.isCurrentMonth;
    case IsTodayRole:
        return cell.isToday;
    case IsSelectedRole:
        return cell.isSelected;
    case EventColorsRole:
        return QVariant::fromValue(cell.eventColors);
    case HasRemindersRole:
        return cell.hasReminders;
    default:
        return QVariant();
    }
}

QVariant MonthGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The week numbers arrive by their own signal, so their count may differ from the rows; a
    // section beyond either is invalid.
    if (orientation != Qt::Vertical || role != Qt::DisplayRole || section < 0
        || section >= m_weekNumbers.size() || section >= rowCount())
        return QVariant();
    return m_weekNumbers.at(section);
}

QHash<int, QByteArray> MonthGridModel::roleNames() const
{
    return {
        { Qt::DisplayRole, "display" },
        { DayNumberRole, "dayNumber" },
        { DateRole, "date" },
        { DateKeyRole, "dateKey" },
        { IsCurrentMonthRole, "isCurrentMonth" },
        { IsTodayRole, "isToday" },
        { IsSelectedRole, "isSelected" },
        { EventColorsRole, "eventColors" },
        { HasRemindersRole, "hasReminders" },
        { WeekNumberRole, "weekNumber" },
    };
}

void MonthGridModel::takeCells()
{
    QList<DayItem> cells = m_month.dayItems();
    const int before = rowCount();
    const int after = rowsFor(cells.size());

    if (before == after && cells.size() == m_cells.size()) {
        // The same shape: report the cells that differ, a run of neighbours in a row at a time.
        const QList<DayItem> old = std::exchange(m_cells, std::move(cells));
        const auto changedAt = [&](int row, int column) {
            const qsizetype at = qsizetype(row) * daysPerWeek + column;
            return at < m_cells.size() && !sameCell(old.at(at), m_cells.at(at));
        };
        // The new cells are already in place, so a view that calls data() on the signal reads the
        // new values.
        for (int row = 0; row < after; ++row) {
            for (int column = 0; column < daysPerWeek; ++column) {
                if (!changedAt(row, column))
                    continue;
                int last = column;
                while (last + 1 < daysPerWeek && changedAt(row, last + 1))
                    ++last;
                // Runs end at the row's edge because dataChanged describes a rectangle. With
                // columns 2, 3 and 4 changed it is sent once for 2 to 4, and the loop resumes at
                // 5.
                Q_EMIT dataChanged(index(row, column), index(row, last));
                column = last;
            }
        }
        return;
    }
    if (before == 0 && after > 0) {
        beginInsertRows(QModelIndex(), 0, after - 1);
        m_cells = std::move(cells);
        endInsertRows();
        return;
    }
    if (after == 0 && before > 0) {
        beginRemoveRows(QModelIndex(), 0, before - 1);
        m_cells.clear();
        endRemoveRows();
        return;
    }
    // Reached when both grids have cells but different numbers of them, such as 35 and 42; a reset
    // makes views drop their selection and persistent indexes.
    beginResetModel();
    m_cells = std::move(cells);
    endResetModel();
}

void MonthGridModel::takeWeekNumbers()
{
    // headerData reads the new list below, so the old one is kept for comparison. A row that
    // gained or lost its number counts as changed too.
    const QList<int> old = std::exchange(m_weekNumbers, m_month.weekNumbers());
    const int rows = rowCount();
    for (int row = 0; row < rows; ++row) {
        const QVariant before = row < old.size() ? QVariant(old.at(row)) : QVariant();
        if (before == headerData(row, Qt::Vertical))
            continue;
        Q_EMIT headerDataChanged(Qt::Vertical, row, row);
        Q_EMIT dataChanged(index(row, 0), index(row, daysPerWeek - 1), { WeekNumberRole });
    }
}
