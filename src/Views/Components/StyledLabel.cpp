/*
 * Turns a text style, an optional weight and a colour role into the label's font and palette. The
 * constructors, the setters and the handled change events all end in applyLook(), which works both
 * out afresh.
 */
#include "Views/Components/StyledLabel.h"

#include <QApplication>
#include <QEvent>

StyledLabel::StyledLabel(TextStyle style, ColorRole role, QWidget* parent)
    : StyledLabel(QString(), style, role, parent)
{
}

StyledLabel::StyledLabel(const QString& text, TextStyle style, ColorRole role, QWidget* parent)
    : QLabel(parent)
    , m_style(style)
    , m_role(role)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    applyLook();
}

void StyledLabel::setTextStyle(TextStyle style)
{
    m_style = style;
    // Drops a weight set earlier, so that the style's own weight counts again.
    m_weight.reset();
    applyLook();
}

void StyledLabel::setTextStyle(TextStyle style, QFont::Weight weight)
{
    m_style = style;
    m_weight = weight;
    applyLook();
}

void StyledLabel::setColorRole(ColorRole role)
{
    m_role = role;
    applyLook();
}

void StyledLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
    case QEvent::ApplicationFontChange:
    // A new parent can bring another palette, and the colour is derived from that.
    case QEvent::ParentChange:
        applyLook();
        break;
    default:
        break;
    }
}

void StyledLabel::applyLook()
{
    // setPalette() below sends a PaletteChange while this method still runs; without the flag,
    // changeEvent() would start it again.
    if (m_applying)
        return;
    m_applying = true;
    setFont(m_weight ? Look::font(m_style, *m_weight) : Look::font(m_style));
    // The colour derives from the surroundings' palette, not from the one set here before.
    QPalette palette = parentWidget() ? parentWidget()->palette() : QApplication::palette(this);
    const QColor color = Look::color(m_role, palette);
    // Set without a colour group, the colour also holds for the disabled and inactive states.
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    setPalette(palette);
    m_applying = false;
}
