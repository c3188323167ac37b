/*
 * Shows one day of the calendar grid as a button: the number, a circle for the selected day or
 * today, and dots for calendars with events. The grid hands over the day with setItem() and the
 * keyboard place with setKeyboardCurrent(); both store the value and ask for a repaint, and
 * paintEvent() draws from these alone. Screen readers get the same facts through the accessible
 * name and description.
 */
#include "Views/Calendar/CalendarDayCell.h"

#include "Extensions/Calendar.h"
#include "Extensions/Localized.h"
#include "Views/Components/Look.h"

#include <QPainter>

namespace {

constexpr int kCircleInset = 2;
constexpr int kRowSpacing = 2;
constexpr int kDotSpacing = 2;

} // namespace

CalendarDayCell::CalendarDayCell(QWidget* parent)
    : QAbstractButton(parent)
{
    // The grid takes the focus and moves a keyboard place over its cells.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(MinimumHeight);
}

void CalendarDayCell::setItem(const DayItem& item)
{
    m_item = item;
    setText(item.number);
    // The long date in the user's words; Qt's formatter here, since 42 cells are named at
    // every rebuild of the grid.
    const Calendar calendar = Calendar::current();
    QString name = calendar.locale().toString(calendar.date(item.date), QLocale::LongFormat);
    if (item.isToday)
        name += QStringLiteral(", ") + Localized::text("Today");
    setAccessibleName(name);
    // The description gives the full number of calendars, also where paintEvent() stops at
    // MaximumDots. It is cleared for zero, since the cell may have held another day before.
    const qsizetype calendars = item.eventColors.size();
    if (calendars == 0)
        setAccessibleDescription(QString());
    else if (calendars == 1)
        setAccessibleDescription(Localized::text("One calendar with events"));
    else
        setAccessibleDescription(
            Localized::text("%lld calendars with events", { qint64(calendars) }));
    update();
}

void CalendarDayCell::setKeyboardCurrent(bool current)
{
    if (m_keyboardCurrent == current)
        return;
    m_keyboardCurrent = current;
    update();
}

QSize CalendarDayCell::sizeHint() const
{
    return QSize(MinimumHeight, MinimumHeight);
}

QSize CalendarDayCell::minimumSizeHint() const
{
    // Narrower than the size hint, so that the grid can squeeze its columns; the height stays
    // fixed.
    return QSize(10, MinimumHeight);
}

void CalendarDayCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        painter.setOpacity(0.6);

    // The largest circle that fits after the inset, centred.
    const QRectF area
        = QRectF(rect()).adjusted(kCircleInset, kCircleInset, -kCircleInset, -kCircleInset);
    // A cell of 40 by 32 leaves 36 by 28 after the inset, so the circle is 28 across and centred
    // in the width.
    const qreal diameter = qMin(area.width(), area.height());
    const QRectF circle(
        area.center() - QPointF(diameter / 2, diameter / 2), QSizeF(diameter, diameter));
    const QColor accent = Look::color(ColorRole::Accent, this);
    if (m_item.isSelected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawEllipse(circle);
    } else if (m_item.isToday) {
        // Drawn inside the circle's edge.
        painter.setPen(QPen(accent, 1));
        painter.setBrush(Qt::NoBrush);
        // A pen of width 1 covers half a pixel on each side of its path; moving the path in by 0.5
        // keeps the outline within the size of the filled circle.
        painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    }

    // The order decides when several apply: a selected day has the colour for accent ground even
    // if it is today, and today seen from another month is faded, though it keeps its outline and
    // bold number.
    QColor numberColor;
    if (m_item.isSelected) {
        numberColor = Look::color(ColorRole::OnAccent, this);
    } else if (!m_item.isCurrentMonth) {
        numberColor = Look::color(ColorRole::Secondary, this);
        // Scales the colour's own alpha instead of replacing it: 0.5 becomes 0.2.
        numberColor.setAlphaF(numberColor.alphaF() * 0.4f);
    } else if (m_item.isToday) {
        numberColor = accent;
    } else {
        numberColor = Look::color(ColorRole::Primary, this);
    }

    const QFont font = Look::font(TextStyle::Body, m_item.isToday ? QFont::Bold : QFont::Normal);
    const QFontMetricsF metrics(font);
    const qreal numberHeight = metrics.height();
    // The dot row counts even for a day without dots, so the numbers stand at one height across
    // the grid.
    const qreal columnHeight = numberHeight + kRowSpacing + DotRowHeight;
    const qreal top = (height() - columnHeight) / 2.0;
    painter.setFont(font);
    painter.setPen(numberColor);
    painter.drawText(QRectF(0, top, width(), numberHeight), Qt::AlignCenter, m_item.number);

    const int dots = int(qMin<qsizetype>(m_item.eventColors.size(), MaximumDots));
    if (dots > 0) {
        // Gaps lie only between dots: three dots of size 4 would take 3 * 4 + 2 * 2 = 16, and in a
        // cell 40 wide start at 12.
        const qreal rowWidth = dots * DotSize + (dots - 1) * kDotSpacing;
        qreal x = (width() - rowWidth) / 2.0;
        const qreal y = top + numberHeight + kRowSpacing + (DotRowHeight - DotSize) / 2.0;
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < dots; ++i) {
            painter.setBrush(m_item.eventColors.at(i));
            painter.drawEllipse(QRectF(x, y, DotSize, DotSize));
            x += DotSize + kDotSpacing;
        }
    }

    if (m_keyboardCurrent) {
        // Undoes the 0.6 of a pressed cell, so the ring keeps its strength.
        painter.setOpacity(1.0);
        QColor ring = accent;
        ring.setAlphaF(0.7f);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        // The pen is 2 wide, so an inset of 1 keeps the whole stroke inside the widget, where it
        // is not clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
}
