/*
 * Paints a push button by itself instead of through the widget style. The role picks fill, text
 * and border from the current palette on each paint; the pressed and disabled states then alter
 * them. The font is stored in the widget, so a change of the desktop font has to set it again.
 */
#include "Views/Components/PushButton.h"

#include "Views/Components/Look.h"

#include <QEvent>
#include <QPainter>

PushButton::PushButton(const QString& text, ButtonRole role, QWidget* parent)
    : QPushButton(text, parent)
    , m_role(role)
{
    setFont(Look::font(TextStyle::Body));
    // An auto-default button would answer Return in a QDialog just by having the focus.
    setAutoDefault(false);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void PushButton::setRole(ButtonRole role)
{
    m_role = role;
    update();
}

QSize PushButton::sizeHint() const
{
    // Short texts still get 64 px of width; a font 17 px high gives a height of 27.
    const QFontMetrics metrics(font());
    return QSize(
        qMax(64, metrics.horizontalAdvance(text()) + 2 * Spacing::Large), metrics.height() + 10);
}

void PushButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::ApplicationFontChange) {
        setFont(Look::font(TextStyle::Body));
        updateGeometry();
    }
}

void PushButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 1 px border centred on this inset covers exactly the second pixel and leaves room outside
    // it for the focus ring.
    const QRectF frame = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    const QPalette& colors = palette();
    const bool dark = Look::isDark(colors);

    QColor fill;
    QColor textColor;
    QColor border;
    if (m_role == ButtonRole::Default) {
        fill = Look::color(ColorRole::Accent, colors);
        textColor = Look::color(ColorRole::OnAccent, colors);
        border = fill.darker(115);
    } else {
        fill = dark ? colors.color(QPalette::Window).lighter(150) : colors.color(QPalette::Base);
        textColor = m_role == ButtonRole::Destructive ? Look::color(ColorRole::Destructive, colors)
                                                      : Look::color(ColorRole::Primary, colors);
        border = Look::color(ColorRole::Separator, colors);
        // Doubled, but capped at full opacity: 0.3 becomes 0.6, 0.7 becomes 1.
        border.setAlphaF(qMin(1.0f, border.alphaF() * 2.0f));
    }
    // Comes after the role's choice, so it works on whichever fill was picked; the border keeps
    // its unpressed shade.
    if (isDown())
        fill = dark ? fill.lighter(130) : fill.darker(112);
    // Only the text fades; fill and border stay.
    if (!isEnabled())
        textColor.setAlphaF(textColor.alphaF() * 0.4f);

    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(frame, Metrics::ButtonRadius, Metrics::ButtonRadius);
    if (hasFocus()) {
        QColor ring = Look::color(ColorRole::Accent, colors);
        ring.setAlphaF(0.6f);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5),
            Metrics::ButtonRadius + 1, Metrics::ButtonRadius + 1);
    }
    painter.setPen(textColor);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}
