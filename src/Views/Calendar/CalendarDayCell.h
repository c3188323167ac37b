#pragma once

#include "Models/DayItem.h"

#include <QAbstractButton>

// One day of the month grid: the day number over up to three event dots, a filled accent circle
// behind a selected day, a ring behind today.
class CalendarDayCell : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int MinimumHeight = 32;
    static constexpr int DotSize = 4;
    static constexpr int DotRowHeight = 6;
    static constexpr int MaximumDots = 3;

    explicit CalendarDayCell(QWidget* parent = nullptr);

    const DayItem& item() const { return m_item; }
    void setItem(const DayItem& item);
    // The keyboard's place in the grid, ringed while the grid has the focus.
    void setKeyboardCurrent(bool current);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DayItem m_item;
    bool m_keyboardCurrent = false;
};
