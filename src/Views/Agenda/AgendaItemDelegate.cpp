/*
 * Sorts each row into header, event or reminder and hands measuring, painting, hit-testing and
 * menus to the matching row class, adding the dimming and the keyboard ring itself. Mouse presses
 * arrive through editorEvent(), which remembers the pressed button and acts on the release through
 * press(). Menu requests, keys and focus changes arrive through the event filter on the view and
 * its viewport, which feeds openMenu() and the keyboard flag that paint() reads. Hit-testing uses
 * the same option rectangle as painting, so both must be given the same row geometry.
 */
#include "Views/Agenda/AgendaItemDelegate.h"

#include "Extensions/Localized.h"
#include "Models/CalendarEvent.h"
#include "ViewModels/AgendaModel.h"
#include "ViewModels/RecordRow.h"
#include "Views/Agenda/DaySectionHeader.h"
#include "Views/Agenda/EventRow.h"
#include "Views/Agenda/FaviconImage.h"
#include "Views/Agenda/ReminderAgendaRow.h"
#include "Views/Components/Look.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

AgendaItemDelegate::AgendaItemDelegate(
    AppState& appState, QAbstractItemView* view, FaviconImage* favicons)
    : QStyledItemDelegate(view)
    , m_appState(appState)
    , m_view(view)
    , m_favicons(favicons ? favicons : new FaviconImage(this))
{
    // Both objects are watched because they receive different events: keys and focus go to the
    // view, mouse events to its viewport.
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    // Rows are painted with whatever icons are there at the time, so an icon that arrives later
    // repaints the whole viewport; no record is kept here of which rows wait for it.
    connect(
        m_favicons, &FaviconImage::iconArrived, view->viewport(), qOverload<>(&QWidget::update));
}

AgendaItemDelegate::Kind AgendaItemDelegate::kindOf(const QModelIndex& index)
{
    // A model without this role answers with an invalid variant. It has to be told apart from a
    // real kind before toInt(), which would turn it into 0.
    const QVariant kind = index.data(AgendaModel::RowKindRole);
    if (kind.isValid()) {
        switch (AgendaRow::Kind(kind.toInt())) {
        case AgendaRow::DayHeader:
            return Kind::Header;
        case AgendaRow::Reminder:
            return Kind::Reminder;
        case AgendaRow::Event:
            return Kind::Event;
        }
    }
    // A model that has neither role gives false here, so its rows count as events.
    return index.data(RecordRow::IsReminderRole).toBool() ? Kind::Reminder : Kind::Event;
}

QSize AgendaItemDelegate::sizeHint(
    const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    switch (kindOf(index)) {
    case Kind::Header:
        return DaySectionHeader::sizeHint(option, index);
    case Kind::Reminder:
        return ReminderAgendaRow::sizeHint(option, index);
    case Kind::Event:
        break;
    }
    return EventRow::sizeHint(option, index);
}

void AgendaItemDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The row painters change pen, brush and font, and a past event changes the opacity. The view
    // paints its rows with one painter, so without the save and restore these would carry over to
    // the next row.
    painter->save();
    const Kind kind = kindOf(index);
    switch (kind) {
    case Kind::Header:
        DaySectionHeader::paint(painter, option, index);
        break;
    case Kind::Reminder:
        ReminderAgendaRow::paint(painter, option, index, *m_favicons);
        break;
    case Kind::Event:
        // Read as the row is drawn: nothing redraws the list at the moment an event ends.
        if (isDimmed(index))
            painter->setOpacity(0.5);
        EventRow::paint(painter, option, index);
        break;
    }
    // Restored before the ring is drawn, so that the ring of a dimmed row keeps its own 0.7 alpha
    // instead of falling to 0.35 under the row's 0.5 opacity.
    painter->restore();

    // The current row is ringed only while the keyboard moves through the list: a click on a
    // row does nothing, and shows nothing either.
    if (m_keyboardNavigation && kind != Kind::Header && (option.state & QStyle::State_HasFocus)) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QColor ring = Look::color(ColorRole::Accent, option.palette);
        ring.setAlphaF(0.7f);
        painter->setPen(QPen(ring, 1.5));
        painter->setBrush(Qt::NoBrush);
        // The pen is 1.5 wide and straddles the outline, 0.75 to each side. With the outline 1.5
        // inside the row, the ring stays 0.75 clear of the top and bottom edges and is not cut by
        // the next row.
        painter->drawRoundedRect(QRectF(option.rect).adjusted(3, 1.5, -3, -1.5), 5, 5);
        painter->restore();
    }
}

bool AgendaItemDelegate::isDimmed(const QModelIndex& index) const
{
    // The kind is checked as well as the role, so a reminder is not dimmed even if its row reports
    // itself as past.
    return m_dimsPastEvents && kindOf(index) == Kind::Event
        && index.data(RecordRow::IsPastRole).toBool();
}

AgendaItemDelegate::Button AgendaItemDelegate::buttonAt(
    const QStyleOptionViewItem& option, const QModelIndex& index, const QPoint& position) const
{
    switch (kindOf(index)) {
    case Kind::Header:
        return Button::None;
    case Kind::Event:
        // For an event without a meeting the rectangle is empty and contains no point, so the
        // answer is None.
        return EventRow::joinButtonRect(option, index).contains(position) ? Button::Join
                                                                          : Button::None;
    case Kind::Reminder:
        // The circle is asked first and wins wherever the two areas might overlap.
        if (ReminderAgendaRow::circleButtonRect(option, index).contains(position))
            return Button::Completion;
        if (ReminderAgendaRow::linkButtonRect(option, index).contains(position))
            return Button::Link;
        return Button::None;
    }
    return Button::None;
}

QStyleOptionViewItem AgendaItemDelegate::optionFor(const QModelIndex& index) const
{
    QStyleOptionViewItem option;
    // initFrom() also sets the rectangle, to that of the whole viewport, so the row's own
    // rectangle must be put in after it.
    option.initFrom(m_view->viewport());
    option.rect = m_view->visualRect(index);
    return option;
}

AgendaItemDelegate::Button AgendaItemDelegate::buttonAt(
    const QModelIndex& index, const QPoint& viewportPosition) const
{
    if (!index.isValid())
        return Button::None;
    return buttonAt(optionFor(index), index, viewportPosition);
}

bool AgendaItemDelegate::editorEvent(QEvent* event, QAbstractItemModel*,
    const QStyleOptionViewItem& option, const QModelIndex& index)
{
    switch (event->type()) {
    case QEvent::ContextMenu:
        // A view that hands its menu requests to the row's delegate.
        openMenu(index, static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    case QEvent::MouseButtonPress:
    // The second press of a quick pair arrives as a double click. Treated as a press, it arms the
    // button again; otherwise the second release would find None and do nothing.
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const Button button = buttonAt(option, index, mouse->position().toPoint());
        // Kept as a persistent index: it follows its row when others are inserted or removed
        // before the release, and turns invalid if the row itself goes, so the release then
        // matches nothing.
        m_pressedIndex = index;
        m_pressedButton = button;
        // A press on a button is the button's; elsewhere the row does nothing.
        return button != Button::None;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Taken and cleared before the checks, so that a release which fails them still ends the
        // press and cannot be completed by a later one.
        const Button pressed = m_pressedButton;
        m_pressedButton = Button::None;
        if (mouse->button() != Qt::LeftButton || pressed == Button::None || m_pressedIndex != index)
            return false;
        // The action needs the release on the same button as the press. Sliding off cancels it,
        // yet the release still counts as handled because the press was the button's.
        if (buttonAt(option, index, mouse->position().toPoint()) == pressed)
            press(pressed, index);
        return true;
    }
    default:
        return false;
    }
}

void AgendaItemDelegate::press(Button button, const QModelIndex& index)
{
    // The whole record is copied out of the model, so the action below no longer depends on the
    // index.
    const auto record = index.data(RecordRow::RecordRole).value<CalendarEvent>();
    switch (button) {
    case Button::Join:
        if (record.meetingInfo)
            EventRow::join(*record.meetingInfo);
        break;
    case Button::Completion:
        ReminderAgendaRow::toggle(m_appState, record);
        break;
    case Button::Link:
        if (record.reminderURL)
            ReminderAgendaRow::openLink(*record.reminderURL);
        break;
    case Button::None:
        break;
    }
}

bool AgendaItemDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
    const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QString text;
    // The completion circle has no tip: it falls to the default and leaves the text empty, like a
    // point outside the buttons.
    switch (buttonAt(option, index, event->pos())) {
    case Button::Join:
        text = EventRow::joinText(index.data(RecordRow::MeetingServiceRole).toString());
        break;
    case Button::Link:
        text = Localized::text("Open Link");
        break;
    default:
        break;
    }
    // Hides a tip still shown for a button the pointer has left, and reports the event as handled
    // so that the base class does not show a tip of its own.
    if (text.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), text, view, option.rect);
    return true;
}

QMenu* AgendaItemDelegate::openMenu(const QModelIndex& index, std::optional<QPoint> globalPosition)
{
    // An invalid index is an ordinary case here: the pointer may be below the last row, or the
    // view may have no current row.
    if (!index.isValid())
        return nullptr;
    const Kind kind = kindOf(index);
    if (kind == Kind::Header)
        return nullptr;
    const auto record = index.data(RecordRow::RecordRole).value<CalendarEvent>();
    QMenu* menu = kind == Kind::Reminder ? ReminderAgendaRow::makeMenu(m_appState, record, m_view)
                                         : EventRow::makeMenu(m_appState, record, m_view);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QRect row = m_view->visualRect(index);
    // popup() returns at once, so the caller gets the menu while it is open and must not keep the
    // pointer past its closing.
    menu->popup(globalPosition.value_or(
        m_view->viewport()->mapToGlobal(QPoint(row.left() + Spacing::Large, row.bottom()))));
    return menu;
}

void AgendaItemDelegate::setKeyboardNavigation(bool keyboard)
{
    // Runs for each key press on the view, so the viewport is repainted only when the flag turns.
    if (m_keyboardNavigation == keyboard)
        return;
    m_keyboardNavigation = keyboard;
    m_view->viewport()->update();
}

bool AgendaItemDelegate::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (watched == m_view)
            setKeyboardNavigation(true);
        break;
    case QEvent::FocusIn:
        if (watched == m_view) {
            // Other reasons leave the flag as it was. Focus that returns when a popup closes, for
            // one, keeps the ring if the keyboard had brought it.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                || reason == Qt::ShortcutFocusReason)
                setKeyboardNavigation(true);
            else if (reason == Qt::MouseFocusReason)
                setKeyboardNavigation(false);
        }
        break;
    case QEvent::MouseButtonPress:
        if (watched == m_view->viewport())
            setKeyboardNavigation(false);
        break;
    default:
        break;
    }
    // Handled apart from the switch above, so a key first turns the ring on and is then tested as
    // a menu key.
    if (event->type() == QEvent::ContextMenu) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        // A pointer request is for the row under the pointer, not the current one. It is consumed
        // even over a header or empty space, where openMenu() shows nothing.
        if (watched == m_view->viewport() && menuEvent->reason() != QContextMenuEvent::Keyboard) {
            openMenu(m_view->indexAt(menuEvent->pos()), menuEvent->globalPos());
            return true;
        }
        // A request that reaches the view itself is for the current row, and without a point the
        // menu opens at that row.
        if (watched == m_view) {
            openMenu(m_view->currentIndex());
            return true;
        }
    } else if (event->type() == QEvent::KeyPress && watched == m_view) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The modifiers must match exactly: Ctrl+Menu or plain F10 goes on to the view as an
        // ordinary key.
        const bool menuKey = key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier;
        const bool shiftF10 = key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier;
        if (menuKey || shiftF10) {
            openMenu(m_view->currentIndex());
            return true;
        }
    }
    // Not the base's filter: that one is for editors, and the view is none.
    return false;
}
