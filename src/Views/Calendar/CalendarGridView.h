#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QList>
#include <QPoint>
#include <QWidget>

#include "Models/DayItem.h"

class AppState;
class BusyIndicator;
class CalendarDayCell;
class MonthGridModel;
class QGridLayout;
class QStackedLayout;
class StyledLabel;

// The shown month: a row of weekday names, then six weeks of day cells (with week numbers when
// "ShowWeekNumbers" is on), over the month grid model, so a new selection repaints two cells. A
// click on a day selects it; a horizontal drag or a two-finger swipe of more than 50 points steps
// to the previous or next month.
class CalendarGridView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int SwipeDistance = 50;
    static constexpr int WeekNumberWidth = 20;
    static constexpr int ProgressHeight = 200;

    explicit CalendarGridView(AppState& appState, QWidget* parent = nullptr);

    // The very short weekday names in the grid's column order (Sunday or Monday first).
    QStringList weekdaySymbols() const;
    static QStringList weekdaySymbols(const QStringList& veryShortSymbols, bool weekStartsOnMonday);

    CalendarDayCell* cell(int index) const { return m_cells.value(index); }
    MonthGridModel* model() const { return m_model; }
    bool isShowingProgress() const;
    bool isShowingWeekNumbers() const { return m_showsWeekNumbers; }
    QStringList headerTexts() const;
    QStringList weekNumberTexts() const;

    // A click on the cell at index of the model's cells.
    void tapDay(int index);
    // The end of a drag or swipe whose horizontal travel was dx points.
    void finishSwipe(qreal dx);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void updateCells(int first, int last);
    void updateWeekNumbers();
    void updateHeader();
    DayItem itemAt(int index) const;
    void moveKeyboardCurrent(int index);
    int defaultKeyboardIndex() const;
    // The press, move and release of a drag, in global coordinates; true when the event belongs
    // to a drag that has gone past the swipe distance.
    bool trackDrag(QEvent::Type type, QPointF globalPosition);

    AppState& m_appState;
    MonthGridModel* m_model;
    QList<StyledLabel*> m_weekdayLabels;
    StyledLabel* m_weekNumberHeader;
    QList<StyledLabel*> m_weekNumberLabels;
    QList<CalendarDayCell*> m_cells;
    QWidget* m_weeks;
    BusyIndicator* m_progress;
    QStackedLayout* m_body;
    bool m_showsWeekNumbers = false;
    QDateTime m_shownMonthStart;
    int m_keyboardIndex = -1;

    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressPosition;

    qreal m_wheelTravel = 0;
    bool m_wheelConsumed = false;
    QElapsedTimer m_wheelQuiet;
};
