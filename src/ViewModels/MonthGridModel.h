#pragma once

#include "Models/DayItem.h"

#include <QAbstractTableModel>
#include <QList>

class CalendarViewModel;

// The month grid as a table of six rows of seven days over CalendarViewModel: no rows before
// the first month is built, then one row per week, the first column Sunday or Monday as the
// model built it. The week numbers are the vertical header (and WeekNumberRole of every cell);
// the grid shows them when "ShowWeekNumbers" is on. Each generation is reported cell by cell,
// so a tap that moves the selection repaints two cells and one that changes nothing, none.
class MonthGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Role {
        DayNumberRole = Qt::UserRole + 1, // text; also Qt::DisplayRole
        DateRole, // QDateTime: the cell's day
        DateKeyRole, // text: the day's date key, in the month model's calendar
        IsCurrentMonthRole,
        IsTodayRole, // as of the last generation
        IsSelectedRole,
        EventColorsRole, // QList<QColor>: at most three, the first three to draw
        HasRemindersRole,
        WeekNumberRole, // int: the row's week of the year; invalid when there is none
    };
    Q_ENUM(Role)

    explicit MonthGridModel(CalendarViewModel& month, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Vertical: the row's week number (int), invalid when there is none.
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void takeCells();
    void takeWeekNumbers();
    int rowsFor(qsizetype cells) const;

    CalendarViewModel& m_month;
    QList<DayItem> m_cells;
    QList<int> m_weekNumbers;
};
