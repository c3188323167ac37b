#pragma once

#include "Views/Components/Look.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPixmap>
#include <QRect>
#include <QString>

class QPainter;
class QPalette;

// What the agenda's rows share when they paint: the symbols as cached pixmaps, the meeting
// colour, and the fonts and line heights of the styles they use.
namespace RowPainting {

// Insets of every row and header.
inline constexpr int VerticalInset = Spacing::XSmall;
inline constexpr int HorizontalInset = Spacing::Large;

// The symbol drawn in color, side logical pixels square, from a cache.
QPixmap symbol(const QString& name, const QColor& color, int side, qreal devicePixelRatio);
// Draws the symbol centred in rect.
void drawSymbol(QPainter* painter, const QRectF& rect, const QString& name, const QColor& color);

// The blue of the meeting badge and the join button, readable on light and dark windows.
QColor meetingBlue(const QPalette& palette);

const QFont& font(TextStyle style);
const QFont& font(TextStyle style, QFont::Weight weight);
const QFontMetrics& metrics(TextStyle style);
const QFontMetrics& metrics(TextStyle style, QFont::Weight weight);

// A text from calendar data fit for one line, cut to width with an ellipsis.
QString elided(const QString& text, const QFontMetrics& metrics, int width);

} // namespace RowPainting
