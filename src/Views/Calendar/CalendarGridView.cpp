/*
 * Shows a month as 42 fixed day cells kept in step with a MonthGridModel. Model signals lead to
 * rebuild, updateCells or updateWeekNumbers, which copy model data into the widgets; while the
 * model has no rows, a busy indicator takes the weeks' place. Input runs the other way: tapDay and
 * finishSwipe change AppState and the calendar view model, not the cells. Mouse events over a cell
 * and over the bare grid share one drag state through trackDrag. The keyboard's place is separate
 * from the selection and lives in m_keyboardIndex, where -1 means none.
 */
#include "Views/Calendar/CalendarGridView.h"

#include "App/AppState.h"
#include "App/SettingsKeys.h"
#include "Extensions/Calendar.h"
#include "Extensions/Localized.h"
#include "Platform/Defaults/UserDefaults.h"
#include "ViewModels/CalendarViewModel.h"
#include "ViewModels/EventsViewModel.h"
#include "ViewModels/MonthGridModel.h"
#include "Views/Calendar/CalendarDayCell.h"
#include "Views/Components/Animation.h"
#include "Views/Components/BusyIndicator.h"
#include "Views/Components/Look.h"
#include "Views/Components/StyledLabel.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// Six weeks of seven days. The constructor's loops must create exactly this many cells, since
// updateCells clamps to this number before indexing m_cells.
constexpr int kCellCount = 42;
constexpr int kRowSpacing = 2;
constexpr int kHeaderSpacing = 4;
// A pause this long between wheel events without phases ends a two-finger swipe.
constexpr int kWheelQuietMs = 300;

} // namespace

CalendarGridView::CalendarGridView(AppState& appState, QWidget* parent)
    : QWidget(parent)
    , m_appState(appState)
{
    setObjectName(QStringLiteral("calendarGrid"));
    // The grid itself takes the focus by Tab or click; the arrow keys and the focus ring depend on
    // it.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(Localized::text("Month"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Spacing::Medium, 0, Spacing::Medium, 0);
    column->setSpacing(kHeaderSpacing);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    m_weekNumberHeader
        = new StyledLabel(Localized::text("W"), TextStyle::Caption2, ColorRole::Tertiary);
    // The same width as the number column below, so that the weekday names stand over their cells.
    m_weekNumberHeader->setFixedWidth(WeekNumberWidth);
    m_weekNumberHeader->setAlignment(Qt::AlignCenter);
    header->addWidget(m_weekNumberHeader);
    for (int i = 0; i < 7; ++i) {
        auto* label = new StyledLabel(TextStyle::Caption2, ColorRole::Secondary);
        label->setAlignment(Qt::AlignCenter);
        // The text's own width is ignored, so the equal stretch gives seven equal columns however
        // long a name is.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        header->addWidget(label, 1);
        m_weekdayLabels << label;
    }
    column->addLayout(header);

    m_weeks = new QWidget;
    auto* weeks = new QGridLayout(m_weeks);
    weeks->setContentsMargins(0, 0, 0, 0);
    weeks->setHorizontalSpacing(0);
    weeks->setVerticalSpacing(kRowSpacing);
    for (int row = 0; row < 6; ++row) {
        auto* number = new StyledLabel(TextStyle::Caption2, ColorRole::Tertiary);
        number->setFixedWidth(WeekNumberWidth);
        number->setAlignment(Qt::AlignCenter);
        weeks->addWidget(number, row, 0);
        m_weekNumberLabels << number;
        for (int day = 0; day < 7; ++day) {
            auto* cell = new CalendarDayCell;
            // Cells are numbered row by row: row 2, day 3 is index 17. In the layout that cell
            // sits one column further right, because column 0 holds the week number.
            const int index = row * 7 + day;
            cell->setObjectName(QStringLiteral("dayCell%1").arg(index));
            // The filter sees a cell's mouse events before the cell does, which lets a drag that
            // starts on a day cancel its click.
            cell->installEventFilter(this);
            connect(cell, &QAbstractButton::clicked, this, [this, index] { tapDay(index); });
            weeks->addWidget(cell, row, day + 1);
            m_cells << cell;
        }
    }
    for (int day = 1; day <= 7; ++day)
        weeks->setColumnStretch(day, 1);

    auto* progressArea = new QWidget;
    progressArea->setFixedHeight(ProgressHeight);
    auto* progressLayout = new QVBoxLayout(progressArea);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    m_progress = new BusyIndicator;
    progressLayout->addWidget(m_progress, 0, Qt::AlignCenter);

    auto* bodyHolder = new QWidget;
    m_body = new QStackedLayout(bodyHolder);
    m_body->setContentsMargins(0, 0, 0, 0);
    // The order of the two pages matters: isShowingProgress and rebuild address progress as page 0
    // and the weeks as page 1.
    m_body->addWidget(progressArea);
    m_body->addWidget(m_weeks);
    column->addWidget(bodyHolder);

    // Created after the labels, cells and pages, because rebuild, run by its signals and at the
    // end of this constructor, uses them all.
    m_model = new MonthGridModel(m_appState.calendarVM(), this);
    connect(m_model, &QAbstractItemModel::modelReset, this, &CalendarGridView::rebuild);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &CalendarGridView::rebuild);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &CalendarGridView::rebuild);
    connect(m_model, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
            // A new month slides in whole; a new selection touches only its two cells.
            if (topLeft.row() == 0 && topLeft.column() == 0
                && itemAt(0).date != m_shownMonthStart) {
                rebuild();
                return;
            }
            for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
                updateCells(row * 7 + topLeft.column(), row * 7 + bottomRight.column());
        });
    connect(m_model, &QAbstractItemModel::headerDataChanged, this,
        &CalendarGridView::updateWeekNumbers);
    rebuild();
}

// Expects Sunday first. Any list that does not have exactly seven entries is replaced by English
// initials. For a Monday start the first entry moves to the end, so S M T W T F S becomes M T W T
// F S S.
QStringList CalendarGridView::weekdaySymbols(
    const QStringList& veryShortSymbols, bool weekStartsOnMonday)
{
    QStringList symbols = veryShortSymbols;
    if (symbols.size() != 7)
        symbols = { QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("T"),
            QStringLiteral("W"), QStringLiteral("T"), QStringLiteral("F"), QStringLiteral("S") };
    if (weekStartsOnMonday)
        symbols.append(symbols.takeFirst());
    return symbols;
}

QStringList CalendarGridView::weekdaySymbols() const
{
    // The locale's very short names, Sunday first.
    const QLocale locale = Calendar::current().locale();
    // Qt numbers the days from Monday as 1 to Sunday as 7, so day 7 is taken first to get a list
    // that starts on Sunday.
    QStringList names;
    names << locale.standaloneDayName(7, QLocale::NarrowFormat);
    for (int day = 1; day <= 6; ++day)
        names << locale.standaloneDayName(day, QLocale::NarrowFormat);
    // One empty name discards the whole list, so that the static overload falls back to a full set
    // instead of mixing two languages.
    if (std::any_of(
            names.cbegin(), names.cend(), [](const QString& name) { return name.isEmpty(); }))
        names.clear();
    return weekdaySymbols(names, m_appState.weekStartsOnMonday());
}

bool CalendarGridView::isShowingProgress() const
{
    return m_body->currentIndex() == 0;
}

QStringList CalendarGridView::headerTexts() const
{
    QStringList texts;
    if (m_showsWeekNumbers)
        texts << m_weekNumberHeader->text();
    for (const StyledLabel* label : m_weekdayLabels)
        texts << label->text();
    return texts;
}

// Gives one text per row, even while the labels are hidden; a row without a number gives an empty
// string.
QStringList CalendarGridView::weekNumberTexts() const
{
    QStringList texts;
    for (const StyledLabel* label : m_weekNumberLabels)
        texts << label->text();
    return texts;
}

void CalendarGridView::updateHeader()
{
    m_showsWeekNumbers = m_appState.defaults().boolValue(SettingsKeys::showWeekNumbers);
    const QStringList symbols = weekdaySymbols();
    for (int i = 0; i < 7; ++i)
        m_weekdayLabels[i]->setText(symbols.at(i));
    m_weekNumberHeader->setVisible(m_showsWeekNumbers);
    for (StyledLabel* label : m_weekNumberLabels)
        label->setVisible(m_showsWeekNumbers);
}

// Reads one cell back out of the model: index 17 is row 2, column 3. An index outside the model
// gives a default DayItem, which has no valid date.
DayItem CalendarGridView::itemAt(int index) const
{
    const QModelIndex cell = m_model->index(index / 7, index % 7);
    if (!cell.isValid())
        return {};
    DayItem item;
    item.date = cell.data(MonthGridModel::DateRole).toDateTime();
    item.number = cell.data(MonthGridModel::DayNumberRole).toString();
    item.isCurrentMonth = cell.data(MonthGridModel::IsCurrentMonthRole).toBool();
    item.isToday = cell.data(MonthGridModel::IsTodayRole).toBool();
    item.isSelected = cell.data(MonthGridModel::IsSelectedRole).toBool();
    item.eventColors = cell.data(MonthGridModel::EventColorsRole).value<QList<QColor>>();
    item.hasReminders = cell.data(MonthGridModel::HasRemindersRole).toBool();
    return item;
}

void CalendarGridView::rebuild()
{
    updateHeader();
    if (m_model->rowCount() == 0) {
        m_body->setCurrentIndex(0);
        // With no month remembered, the next fill appears without a slide.
        m_shownMonthStart = QDateTime();
        return;
    }

    // A change of month slides the old weeks away; a new selection in the same month does not.
    const QDateTime firstDay = itemAt(0).date;
    // Runs before the cells are refilled, while m_weeks still holds the old month. The direction
    // is 1 when going to an earlier month and -1 when going to a later one.
    if (m_shownMonthStart.isValid() && firstDay != m_shownMonthStart && m_weeks->isVisible())
        Animation::crossFade(m_weeks, firstDay < m_shownMonthStart ? 1 : -1);
    m_shownMonthStart = firstDay;

    updateWeekNumbers();
    updateCells(0, kCellCount - 1);
    m_body->setCurrentIndex(1);
    const int count = m_model->rowCount() * 7;
    // The keyboard's place survives a refill only while the grid has the focus and the index still
    // exists. A focused grid without a place gets the default day; an unfocused one shows no ring.
    if (m_keyboardIndex >= count || !hasFocus())
        m_keyboardIndex = -1;
    moveKeyboardCurrent(
        hasFocus() ? (m_keyboardIndex >= 0 ? m_keyboardIndex : defaultKeyboardIndex()) : -1);
}

// Refreshes the cells from first to last, both included, clamped to the 42 that exist. When the
// model has only five rows, cells 35 to 41 are blanked and disabled, so they cannot be clicked.
void CalendarGridView::updateCells(int first, int last)
{
    const int count = m_model->rowCount() * 7;
    for (int index = qMax(first, 0); index <= qMin(last, kCellCount - 1); ++index) {
        // A place past the end of the cells stays empty.
        CalendarDayCell* cell = m_cells[index];
        cell->setItem(index < count ? itemAt(index) : DayItem());
        cell->setEnabled(index < count);
    }
}

void CalendarGridView::updateWeekNumbers()
{
    for (int row = 0; row < 6; ++row) {
        const QVariant number = m_model->headerData(row, Qt::Vertical);
        // A row without a valid header gets an empty text, which clears a number left from a
        // longer month.
        m_weekNumberLabels[row]->setText(
            number.isValid() ? Localized::text("%lld", { number.toLongLong() }) : QString());
    }
}

void CalendarGridView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // "ShowWeekNumbers" is read at each drawing, not observed.
    updateHeader();
}

// Selects the day and regenerates the month with the unchanged month date, so a tap on a day of a
// neighbouring month does not itself ask for another month. An index outside the view model's days
// is ignored.
void CalendarGridView::tapDay(int index)
{
    const QList<DayItem> items = m_appState.calendarVM().dayItems();
    if (index < 0 || index >= items.size())
        return;
    const QDateTime date = items.at(index).date;
    m_appState.setSelectedDate(date);
    m_appState.calendarVM().generateMonth(m_appState.monthDate(), date,
        m_appState.eventsVM().eventColorsByDay(), m_appState.weekStartsOnMonday());
}

// Travel to the right goes back a month, travel to the left goes forward: 60 gives the previous
// month, -60 the next, and anything from -50 to 50 leaves the month alone.
void CalendarGridView::finishSwipe(qreal dx)
{
    if (dx > SwipeDistance)
        m_appState.navigateMonth(-1);
    else if (dx < -SwipeDistance)
        m_appState.navigateMonth(1);
}

// Follows one press through to its release. The threshold counts distance in any direction, but
// only the horizontal part reaches finishSwipe: a travel of (30, 40) has length 50 and is a drag,
// yet its 30 points across do not change the month. Global positions keep the sums valid whichever
// widget delivered the event.
bool CalendarGridView::trackDrag(QEvent::Type type, QPointF globalPosition)
{
    switch (type) {
    case QEvent::MouseButtonPress:
        m_pressed = true;
        m_dragging = false;
        m_pressPosition = globalPosition;
        return false;
    case QEvent::MouseMove: {
        if (!m_pressed)
            return false;
        const QPointF travel = globalPosition - m_pressPosition;
        // Once set, this holds until the release, so bringing the pointer back to its start does
        // not turn the drag into a click again.
        if (!m_dragging && std::hypot(travel.x(), travel.y()) >= SwipeDistance)
            m_dragging = true;
        return m_dragging;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_pressed)
            return false;
        m_pressed = false;
        const QPointF travel = globalPosition - m_pressPosition;
        // The distance is measured again here, because the last move event may have come before
        // the threshold was passed.
        const bool wasDragging = m_dragging || std::hypot(travel.x(), travel.y()) >= SwipeDistance;
        m_dragging = false;
        if (wasDragging)
            finishSwipe(travel.x());
        return wasDragging;
    }
    default:
        return false;
    }
}

bool CalendarGridView::eventFilter(QObject* watched, QEvent* event)
{
    auto* cell = qobject_cast<CalendarDayCell*>(watched);
    if (!cell)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Move events carry no button of their own, so only presses and releases are tested for
        // the left one.
        if (event->type() != QEvent::MouseMove && mouse->button() != Qt::LeftButton)
            break;
        const bool dragged = trackDrag(event->type(), mouse->globalPosition());
        if (dragged) {
            // A drag is no click: the cell lets go without firing.
            cell->setDown(false);
            // The move is withheld from the cell, since a button under the pointer would go down
            // again. A release is passed on, and a button that is no longer down emits no click.
            if (event->type() == QEvent::MouseMove)
                return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// These three handlers serve presses that begin outside the cells, and events the cells let
// through. A release already handled by the filter has cleared m_pressed, so it cannot step the
// month twice.
void CalendarGridView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        trackDrag(QEvent::MouseButtonPress, event->globalPosition());
    QWidget::mousePressEvent(event);
}

void CalendarGridView::mouseMoveEvent(QMouseEvent* event)
{
    trackDrag(QEvent::MouseMove, event->globalPosition());
    QWidget::mouseMoveEvent(event);
}

void CalendarGridView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        trackDrag(QEvent::MouseButtonRelease, event->globalPosition());
    QWidget::mouseReleaseEvent(event);
}

void CalendarGridView::wheelEvent(QWheelEvent* event)
{
    // A two-finger swipe on a touchpad: horizontal scrolling, by pixels where the device tells
    // them and else by the wheel's eighths of a degree.
    const qreal dx
        = !event->pixelDelta().isNull() ? event->pixelDelta().x() : event->angleDelta().x() / 8.0;
    const qreal dy
        = !event->pixelDelta().isNull() ? event->pixelDelta().y() : event->angleDelta().y() / 8.0;
    // A gesture starts with its begin phase or, on devices that report no phases, with the first
    // event after a quiet spell.
    const bool newGesture = event->phase() == Qt::ScrollBegin
        || (event->phase() == Qt::NoScrollPhase
            && (!m_wheelQuiet.isValid() || m_wheelQuiet.elapsed() > kWheelQuietMs));
    if (newGesture) {
        m_wheelTravel = 0;
        m_wheelConsumed = false;
    }
    // Restarted by each event, so the pause is measured from the latest one and not from the start
    // of the gesture.
    m_wheelQuiet.start();
    // A mainly vertical event is left to the parent, but only before sideways travel has built up;
    // after that a slanted event still belongs to the swipe.
    if (qAbs(dx) < qAbs(dy) && m_wheelTravel == 0) {
        event->ignore();
        return;
    }
    // Travel adds up over events. A wheel step of 120 is 15 degrees, so three steps give 45 and
    // the fourth, at 60, passes the distance of 50.
    m_wheelTravel += dx;
    event->accept();
    // One month per gesture, once its travel is past the swipe distance.
    if (!m_wheelConsumed && qAbs(m_wheelTravel) > SwipeDistance) {
        m_wheelConsumed = true;
        finishSwipe(m_wheelTravel);
    }
    if (event->phase() == Qt::ScrollEnd) {
        m_wheelTravel = 0;
        m_wheelConsumed = false;
    }
}

// Prefers the selected day, then today, then the first day of the shown month, and falls back to
// 0, also when the model is empty.
int CalendarGridView::defaultKeyboardIndex() const
{
    QList<DayItem> items;
    for (int i = 0; i < m_model->rowCount() * 7; ++i)
        items << itemAt(i);
    int today = -1;
    int first = -1;
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i).isSelected)
            return i;
        if (items.at(i).isToday)
            today = i;
        if (first < 0 && items.at(i).isCurrentMonth)
            first = i;
    }
    return today >= 0 ? today : qMax(first, 0);
}

// Takes -1 to remove the ring from all cells.
void CalendarGridView::moveKeyboardCurrent(int index)
{
    m_keyboardIndex = index;
    for (int i = 0; i < m_cells.size(); ++i)
        m_cells[i]->setKeyboardCurrent(i == index);
}

void CalendarGridView::keyPressEvent(QKeyEvent* event)
{
    const int count = m_model->rowCount() * 7;
    // Keys with Shift, Ctrl and the like go on to the base class; the keypad flag is allowed
    // because keypad arrows and Enter carry it.
    if (count == 0 || (event->modifiers() & ~Qt::KeypadModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    int index = m_keyboardIndex >= 0 ? m_keyboardIndex : defaultKeyboardIndex();
    switch (event->key()) {
    case Qt::Key_Left:
        index -= 1;
        break;
    case Qt::Key_Right:
        index += 1;
        break;
    case Qt::Key_Up:
        index -= 7;
        break;
    case Qt::Key_Down:
        index += 7;
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The tap may refresh the cells through the model, so the ring is set afterwards.
        tapDay(index);
        moveKeyboardCurrent(index);
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // Moves stop at the ends of the grid: Up from index 3 gives -4, which becomes 0.
    moveKeyboardCurrent(qBound(0, index, count - 1));
}

// The place starts anew from the default day at each focus, not from where it was before.
void CalendarGridView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    moveKeyboardCurrent(defaultKeyboardIndex());
}

void CalendarGridView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    moveKeyboardCurrent(-1);
}
