/*
 * Derives fonts, colours and icons from the system font and the palette, keeping no state of its
 * own. A text style gives a base size, which is scaled by the system font and then converted to
 * points for a font or enlarged for a symbol. A colour role is mostly the palette's text colour at
 * some alpha, chosen by whether the window is dark. Icons come from the theme and are recoloured
 * by an engine, or are drawn when the theme has none.
 */
#include "Views/Components/Look.h"

#include "Platform/Icons/SymbolIcons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QWidget>

namespace {

// The system font size that the type scale's sizes are given for.
constexpr qreal kReferencePointSize = 10.0;

qreal baseSize(TextStyle style)
{
    switch (style) {
    case TextStyle::Body:
    case TextStyle::Headline:
        return 13;
    case TextStyle::Callout:
        return 12;
    case TextStyle::Subheadline:
        return 11;
    case TextStyle::Caption:
    case TextStyle::Caption2:
        return 10;
    case TextStyle::Title3:
        return 15;
    case TextStyle::Title:
        return 22;
    }
    return 13;
}

QFont systemFont()
{
    return QApplication::font();
}

// The factor is 1 for a 10-point system font and 1.1 for an 11-point one. Qt reports a size of -1
// for the unit a font was not set in, hence the two checks.
qreal scale()
{
    const QFont system = systemFont();
    if (system.pointSizeF() > 0)
        return system.pointSizeF() / kReferencePointSize;
    // A font set in pixels: 10 points are 13.33 pixels at the logical 96 dots per inch.
    if (system.pixelSize() > 0)
        return system.pixelSize() / (kReferencePointSize * 96.0 / 72.0);
    return 1.0;
}

// Multiplies the alpha rather than replacing it, so a colour that is already translucent stays
// proportionally so.
QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

// Draws a theme's symbolic icon in one colour: the theme draws its symbols in a fixed grey,
// which a dark window would hide.
class TintedIconEngine : public QIconEngine
{
public:
    TintedIconEngine(QIcon source, QColor color)
        : m_source(std::move(source))
        , m_color(std::move(color))
    {
    }

    QIconEngine* clone() const override { return new TintedIconEngine(m_source, m_color); }
    QString key() const override { return QStringLiteral("MireloTintedIcon"); }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // The image is rendered at the device's own pixel density, so symbols stay sharp on scaled
        // screens.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap image = scaledPixmap(rect.size(), mode, state, ratio);
        painter->drawPixmap(rect, image);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(
        const QSize& size, QIcon::Mode mode, QIcon::State state, qreal ratio) override
    {
        const QSize pixels = size * ratio;
        // The source is asked for in the normal mode even when disabled, since the fading is done
        // below on the tint; otherwise the two could add up.
        QPixmap source = m_source.pixmap(pixels, QIcon::Normal, state);
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRect(QPoint(0, 0), pixels), source);
        // SourceIn keeps the fill only where the symbol has been drawn, in proportion to its
        // alpha, so the shape and its soft edges survive while its own colour is lost.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        QColor color = m_color;
        if (mode == QIcon::Disabled)
            color = withAlpha(color, 0.35);
        painter.fillRect(image.rect(), color);
        // The painter must let go of the image before it is moved into the pixmap.
        painter.end();
        QPixmap result = QPixmap::fromImage(std::move(image));
        result.setDevicePixelRatio(ratio);
        return result;
    }

private:
    QIcon m_source;
    QColor m_color;
};

} // namespace

namespace Look {

qreal pixelSize(TextStyle style)
{
    return baseSize(style) * scale();
}

QFont font(TextStyle style)
{
    return font(style, style == TextStyle::Headline ? QFont::DemiBold : QFont::Normal);
}

QFont font(TextStyle style, QFont::Weight weight)
{
    QFont result = systemFont();
    // Points are logical pixels here; Qt's points are 1/72 inch at 96 logical dots per inch.
    result.setPointSizeF(pixelSize(style) * 72.0 / 96.0);
    result.setWeight(weight);
    return result;
}

int symbolSize(TextStyle style)
{
    // Body gives 13 * 1.25 = 16.25, rounded to 16.
    return qRound(pixelSize(style) * 1.25);
}

bool isDark(const QPalette& palette)
{
    // Lightness runs from 0 to 255, so the split is at the middle.
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor color(ColorRole role, const QPalette& palette)
{
    const QColor text = palette.color(QPalette::WindowText);
    const bool dark = isDark(palette);
    switch (role) {
    case ColorRole::Primary:
        return text;
    case ColorRole::Secondary:
        // Dark windows get a higher alpha here and in the other faded text roles.
        return withAlpha(text, dark ? 0.6 : 0.55);
    case ColorRole::Tertiary:
        return withAlpha(text, dark ? 0.35 : 0.3);
    case ColorRole::Accent:
        return palette.color(QPalette::Highlight);
    case ColorRole::OnAccent:
        return palette.color(QPalette::HighlightedText);
    case ColorRole::Separator:
        return withAlpha(text, dark ? 0.18 : 0.12);
    case ColorRole::Dimming:
        return QColor(0, 0, 0, dark ? 140 : 90);
    case ColorRole::Destructive:
        return dark ? QColor(0xff, 0x5f, 0x57) : QColor(0xd7, 0x00, 0x15);
    }
    return text;
}

QColor color(ColorRole role, const QWidget* widget)
{
    // A null widget falls back to the application's palette.
    return color(role, widget ? widget->palette() : QApplication::palette());
}

QIcon symbol(const QString& name, const QColor& color)
{
    const QString themeName = SymbolIcons::installedThemeName(name);
    if (themeName.isEmpty())
        return SymbolIcons::drawnIcon(name, color);
    // QIcon takes ownership of the engine. The colour is fixed at this point, so an icon must be
    // requested again after the palette changes.
    return QIcon(new TintedIconEngine(QIcon::fromTheme(themeName), color));
}

QIcon symbol(const QString& name, ColorRole role, const QPalette& palette)
{
    return symbol(name, color(role, palette));
}

} // namespace Look
