/*
 * Keeps what rows need at every paint from being made anew each time. Symbols go through Qt's
 * global pixmap cache under a key of everything that affects their look; fonts and their metrics
 * sit in a table that entry() fills on demand and empties when the application font changes. All
 * four font() and metrics() functions read that table, so a style's font and its measurements
 * belong together.
 */
#include "Views/Agenda/RowPainting.h"

#include "Extensions/DisplayText.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPixmapCache>

#include <map>
#include <memory>

namespace {

// Fonts and metrics follow the system font: they are made again when it changes.
struct FontKey
{
    TextStyle style;
    int weight;
    bool operator<(const FontKey& other) const
    {
        return std::tie(style, weight) < std::tie(other.style, other.weight);
    }
};

struct FontEntry
{
    QFont font;
    std::unique_ptr<QFontMetrics> metrics;
};

// The reference points into the table: adding entries leaves it valid, as std::map does not move
// them, but a change of the system font clears it. Use it within one paint and do not store it.
// The table has no lock, so call this from the GUI thread.
const FontEntry& entry(TextStyle style, QFont::Weight weight)
{
    static std::map<FontKey, FontEntry> entries;
    static QFont systemFont;
    if (QApplication::font() != systemFont) {
        entries.clear();
        systemFont = QApplication::font();
    }
    FontEntry& found = entries[FontKey { style, int(weight) }];
    // Null metrics mean that operator[] has just made the entry, so the pointer also tells whether
    // the font is filled in.
    if (!found.metrics) {
        found.font = Look::font(style, weight);
        found.metrics = std::make_unique<QFontMetrics>(found.font);
    }
    return found;
}

QFont::Weight defaultWeight(TextStyle style)
{
    return style == TextStyle::Headline ? QFont::DemiBold : QFont::Normal;
}

} // namespace

namespace RowPainting {

QPixmap symbol(const QString& name, const QColor& color, int side, qreal devicePixelRatio)
{
    // For example "agenda-symbol:link:ff1c71d8:12:2": name, colour with alpha, side and pixel
    // ratio. Leaving one out would return a pixmap of the wrong colour or sharpness.
    const QString key = QStringLiteral("agenda-symbol:%1:%2:%3:%4")
                            .arg(name)
                            .arg(color.rgba(), 8, 16)
                            .arg(side)
                            .arg(devicePixelRatio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = Look::symbol(name, color).pixmap(QSize(side, side), devicePixelRatio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

void drawSymbol(QPainter* painter, const QRectF& rect, const QString& name, const QColor& color)
{
    const int side = qRound(qMin(rect.width(), rect.height()));
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap pixmap = symbol(name, color, side, ratio);
    const QPointF topLeft(rect.center().x() - side / 2.0, rect.center().y() - side / 2.0);
    // The target is in logical pixels and the source in the pixmap's own: at ratio 2, a side of 12
    // draws a 24-pixel pixmap into a square of 12.
    painter->drawPixmap(QRectF(topLeft, QSizeF(side, side)), pixmap, QRectF(pixmap.rect()));
}

QColor meetingBlue(const QPalette& palette)
{
    return Look::isDark(palette) ? QColor(0x62, 0xa0, 0xea) : QColor(0x1c, 0x71, 0xd8);
}

const QFont& font(TextStyle style)
{
    return entry(style, defaultWeight(style)).font;
}

const QFont& font(TextStyle style, QFont::Weight weight)
{
    return entry(style, weight).font;
}

const QFontMetrics& metrics(TextStyle style)
{
    return *entry(style, defaultWeight(style)).metrics;
}

const QFontMetrics& metrics(TextStyle style, QFont::Weight weight)
{
    return *entry(style, weight).metrics;
}

QString elided(const QString& text, const QFontMetrics& metrics, int width)
{
    // Bounded first: a title of a megabyte is never measured whole.
    return metrics.elidedText(DisplayText::inlineText(text, 300), Qt::ElideRight, qMax(0, width));
}

} // namespace RowPainting
