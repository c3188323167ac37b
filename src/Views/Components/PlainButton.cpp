/*
 * Draws a bare button that shows an icon while a symbol is set and its text otherwise. The setters
 * for symbol, style and role pass through refreshIcon(), which bakes size and colour into the
 * icon; a text takes its colour only when painted. Palette, enabled and desktop font changes
 * arrive in changeEvent(), which renews what was baked.
 */
#include "Views/Components/PlainButton.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kPadding = 3;

} // namespace

PlainButton::PlainButton(QWidget* parent)
    : QAbstractButton(parent)
{
    // Tab reaches the button, but a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

PlainButton* PlainButton::symbolButton(
    const QString& symbol, const QString& helpText, TextStyle style, QWidget* parent)
{
    auto* button = new PlainButton(parent);
    // Set directly and before setSymbol(), so that the icon is rendered once, at the right size.
    button->m_style = style;
    button->setSymbol(symbol);
    button->setHelpText(helpText);
    return button;
}

PlainButton* PlainButton::textButton(const QString& text, TextStyle style, QWidget* parent)
{
    auto* button = new PlainButton(parent);
    button->setTextStyle(style);
    button->setText(text);
    return button;
}

void PlainButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    refreshIcon();
    updateGeometry();
}

void PlainButton::setHelpText(const QString& text)
{
    setToolTip(text);
    setAccessibleName(text);
}

void PlainButton::setTextStyle(TextStyle style)
{
    m_style = style;
    setFont(Look::font(style));
    refreshIcon();
    updateGeometry();
}

void PlainButton::setColorRole(ColorRole role)
{
    m_role = role;
    refreshIcon();
    // A text button has no icon to refresh and reads the role in paintEvent(), so it needs this
    // repaint.
    update();
}

void PlainButton::refreshIcon()
{
    if (m_symbol.isEmpty())
        return;
    const int side = Look::symbolSize(m_style);
    setIconSize(QSize(side, side));
    setIcon(Look::symbol(m_symbol, m_role, palette()));
}

QSize PlainButton::sizeHint() const
{
    // Padding counts on both sides: a 16 px icon gives 22 by 22.
    if (!m_symbol.isEmpty())
        return iconSize() + QSize(2 * kPadding, 2 * kPadding);
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(text()) + 2 * kPadding, metrics.height() + 2 * kPadding);
}

void PlainButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange)
        refreshIcon();
    if (event->type() == QEvent::ApplicationFontChange) {
        setFont(Look::font(m_style));
        refreshIcon();
        updateGeometry();
    }
}

void PlainButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        painter.setOpacity(0.5);
    const QRect area = rect();
    if (!m_symbol.isEmpty()) {
        const QRect target(QPoint(0, 0), iconSize());
        icon().paint(&painter, target.translated(area.center() - target.center()), Qt::AlignCenter,
            isEnabled() ? QIcon::Normal : QIcon::Disabled);
    } else {
        QColor color = Look::color(m_role, this);
        // Scales the role's own alpha, so a colour at 0.5 goes to 0.2.
        if (!isEnabled())
            color.setAlphaF(color.alphaF() * 0.4f);
        painter.setPen(color);
        painter.setFont(font());
        painter.drawText(area, Qt::AlignCenter, text());
    }
    // The focus ring keeps its full strength while the button is pressed.
    painter.setOpacity(1.0);
    // Qt sets this attribute on the window once the user moves the focus by keyboard; until then
    // no ring is drawn.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        QPen ring(Look::color(ColorRole::Accent, this), 2);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(area).adjusted(1, 1, -1, -1), 4, 4);
    }
}
