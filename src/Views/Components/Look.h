#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QString>

class QWidget;

// The one look of the interface: the type scale, the colours, the spacings and the symbols.
// Views name a style or a role here and never a point size or a colour value, so light and dark
// desktops and larger system fonts work everywhere alike.

// The type scale. Sizes are logical pixels for a 10-point system font and grow with it.
enum class TextStyle {
    Body, // 13
    Callout, // 12
    Subheadline, // 11
    Caption, // 10
    Caption2, // 10
    Headline, // 13 semibold
    Title3, // 15
    Title, // 22
};

// Colours taken from the widget's palette at the time of drawing.
enum class ColorRole {
    Primary, // the window text
    Secondary, // window text at lower alpha
    Tertiary, // window text at lower alpha still
    Accent, // the highlight
    OnAccent, // text and marks drawn on the accent (white on the usual highlights)
    Separator, // dividers
    Dimming, // the layer behind a sheet or an alert
    Destructive, // a destructive button's text
};

namespace Look {

// The system font's family at the style's size and weight.
QFont font(TextStyle style);
QFont font(TextStyle style, QFont::Weight weight);
// The style's size in logical pixels at the current system font.
qreal pixelSize(TextStyle style);
// The size of a symbol shown beside or instead of text of the style, in logical pixels.
int symbolSize(TextStyle style);

QColor color(ColorRole role, const QPalette& palette);
// The widget's own palette.
QColor color(ColorRole role, const QWidget* widget);
bool isDark(const QPalette& palette);

// A symbol of the icon table ("plus", "chevron.left") drawn in the role's colour of the
// palette; disabled states fade it.
QIcon symbol(const QString& name, ColorRole role, const QPalette& palette);
QIcon symbol(const QString& name, const QColor& color);

} // namespace Look

// The spacings of the layouts, in logical pixels.
namespace Spacing {
inline constexpr int Hairline = 1;
inline constexpr int XXSmall = 2;
inline constexpr int XSmall = 4;
inline constexpr int Small = 6;
inline constexpr int Medium = 8; // also the default space between items of a row
inline constexpr int Large = 12;
inline constexpr int XLarge = 20;
inline constexpr int Default = Medium;
} // namespace Spacing

// Fixed sizes of the popover and its parts, in logical pixels.
namespace Metrics {
inline constexpr int PopoverWidth = 320;
inline constexpr int PopoverHeight = 480;
inline constexpr int DividerInset = 8;
inline constexpr int SheetWidth = 320;
inline constexpr int SearchSheetHeight = 300;
inline constexpr int AlertWidth = 260;
inline constexpr int PanelRadius = 10;
inline constexpr int ButtonRadius = 6;
} // namespace Metrics
