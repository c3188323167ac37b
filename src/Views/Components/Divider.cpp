/*
 * Paints a hairline between two insets and lets mouse events through to what lies beneath.
 */
#include "Views/Components/Divider.h"

#include "Views/Components/Look.h"

#include <QPainter>

Divider::Divider(int inset, QWidget* parent)
    : QWidget(parent)
    , m_inset(inset)
{
    setFixedHeight(Spacing::Hairline);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize Divider::sizeHint() const
{
    // Leaves one pixel of line between the insets: 21 wide for an inset of 10.
    return QSize(2 * m_inset + 1, Spacing::Hairline);
}

void Divider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(QRect(m_inset, 0, width() - 2 * m_inset, height()),
        Look::color(ColorRole::Separator, this));
}
