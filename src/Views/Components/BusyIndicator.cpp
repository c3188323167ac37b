/*
 * Draws a ring with an arc that a timer turns while the widget is shown; the show and hide events
 * start and stop the timer, so a hidden indicator costs no repaints.
 */
#include "Views/Components/BusyIndicator.h"

#include "Views/Components/Animation.h"
#include "Views/Components/Look.h"

#include <QPainter>

BusyIndicator::BusyIndicator(QWidget* parent)
    : QWidget(parent)
{
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees make a turn, so at 50 ms each it takes 600 ms.
        m_angle = (m_angle + 30) % 360;
        update();
    });
    setAccessibleName(QStringLiteral("…"));
}

void BusyIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (Animation::isEnabled())
        m_timer.start();
}

void BusyIndicator::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

void BusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = 18;
    const QRectF circle(
        QPointF(width() / 2.0 - side / 2, height() / 2.0 - side / 2), QSizeF(side, side));
    QPen track(Look::color(ColorRole::Separator, this), 2.5);
    painter.setPen(track);
    painter.drawEllipse(circle);
    QPen arc(Look::color(ColorRole::Secondary, this), 2.5, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(arc);
    // Qt counts arcs in sixteenths of a degree, counter-clockwise, so the minus sign makes the arc
    // turn clockwise. At 30 degrees the start is -480.
    painter.drawArc(circle, -m_angle * 16, 100 * 16);
}
