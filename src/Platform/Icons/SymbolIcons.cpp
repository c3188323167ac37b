/*
 * Turns a symbol name into an icon, taking it from the installed desktop theme where possible and
 * painting it otherwise. A lookup table gives the theme names to try for each symbol, and the
 * first one installed wins. When none is, or the symbol has no names, a QIconEngine paints the
 * shape from vector code at whatever size is asked for. Theme lookups first run a one-time setup
 * of Qt's icon search paths and fallback theme, since without it a bare desktop would seem to have
 * no icons. The table and that setup are the only shared state, and both are created on first use.
 */
#include "Platform/Icons/SymbolIcons.h"

#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>

namespace {

// Symbol name to freedesktop icon names, best first. Symbolic names first: panels draw them
// in their own text colour.
const QHash<QString, QStringList>& table()
{
    // Built on the first call and constant afterwards. The order within each list is the order of
    // preference. An empty list has the same effect as a missing entry: no theme name is found, so
    // the symbol is drawn. That is how "globe" and "minus.circle", which have no entry, reach the
    // drawing code.
    static const QHash<QString, QStringList> names = {
        { QStringLiteral("calendar"),
            { QStringLiteral("x-office-calendar-symbolic"), QStringLiteral("x-office-calendar"),
                QStringLiteral("office-calendar") } },
        { QStringLiteral("video.fill"),
            { QStringLiteral("camera-video-symbolic"), QStringLiteral("camera-web-symbolic"),
                QStringLiteral("camera-web") } },
        { QStringLiteral("person.3.fill"),
            { QStringLiteral("system-users-symbolic"), QStringLiteral("system-users"),
                QStringLiteral("avatar-default-symbolic") } },
        { QStringLiteral("phone.fill"),
            { QStringLiteral("call-start-symbolic"), QStringLiteral("call-start") } },
        { QStringLiteral("bubble.left.and.bubble.right.fill"),
            { QStringLiteral("chat-symbolic"), QStringLiteral("user-available-symbolic"),
                QStringLiteral("mail-message-new") } },
        { QStringLiteral("headphones.circle.fill"),
            { QStringLiteral("audio-headphones-symbolic"), QStringLiteral("audio-headphones") } },
        { QStringLiteral("play.rectangle.fill"),
            { QStringLiteral("media-playback-start-symbolic"),
                QStringLiteral("media-playback-start") } },
        // The interface's symbols.
        { QStringLiteral("plus"), { QStringLiteral("list-add-symbolic") } },
        { QStringLiteral("magnifyingglass"),
            { QStringLiteral("system-search-symbolic"), QStringLiteral("edit-find-symbolic") } },
        { QStringLiteral("gear"),
            { QStringLiteral("emblem-system-symbolic"),
                QStringLiteral("preferences-system-symbolic") } },
        { QStringLiteral("power"),
            { QStringLiteral("system-shutdown-symbolic"),
                QStringLiteral("application-exit-symbolic") } },
        { QStringLiteral("chevron.left"), { QStringLiteral("go-previous-symbolic") } },
        { QStringLiteral("chevron.right"), { QStringLiteral("go-next-symbolic") } },
        { QStringLiteral("lock.shield"),
            { QStringLiteral("changes-prevent-symbolic"),
                QStringLiteral("system-lock-screen-symbolic") } },
        { QStringLiteral("calendar.badge.checkmark"),
            { QStringLiteral("x-office-calendar-symbolic") } },
        { QStringLiteral("checkmark"), { QStringLiteral("object-select-symbolic") } },
        { QStringLiteral("trash"), { QStringLiteral("user-trash-symbolic") } },
        { QStringLiteral("pencil"), { QStringLiteral("document-edit-symbolic") } },
        { QStringLiteral("doc.on.doc"), { QStringLiteral("edit-copy-symbolic") } },
        { QStringLiteral("mappin"), { QStringLiteral("mark-location-symbolic") } },
        // The settings window's tabs and rows. The theme has no globe and no circled minus: they
        // are drawn.
        { QStringLiteral("paintbrush"),
            { QStringLiteral("applications-graphics-symbolic"),
                QStringLiteral("preferences-desktop-appearance-symbolic") } },
        { QStringLiteral("keyboard"),
            { QStringLiteral("input-keyboard-symbolic"),
                QStringLiteral("preferences-desktop-keyboard-symbolic") } },
        { QStringLiteral("info.circle"),
            { QStringLiteral("help-about-symbolic"),
                QStringLiteral("dialog-information-symbolic") } },
        { QStringLiteral("calendar.badge.exclamationmark"),
            { QStringLiteral("x-office-calendar-symbolic") } },
        { QStringLiteral("link"), { QStringLiteral("insert-link-symbolic") } },
        { QStringLiteral("list.bullet"),
            { QStringLiteral("view-list-bullet-symbolic"), QStringLiteral("view-list-symbolic") } },
        // Drawn always, so the completion circle looks the same on every desktop.
        { QStringLiteral("circle"), {} },
        { QStringLiteral("checkmark.circle"), {} },
        { QStringLiteral("checkmark.circle.fill"), {} },
    };
    return names;
}

// Paints a symbol at any size, on a 24-unit grid.
class DrawnSymbolEngine : public QIconEngine
{
public:
    // The colour is used as given; drawnIcon() replaces an invalid one before it gets here.
    DrawnSymbolEngine(QString symbol, QColor color)
        : m_symbol(std::move(symbol))
        , m_color(std::move(color))
    {
    }

    // QIcon calls this when a shared icon has to be detached, and the new engine belongs to the
    // caller. Symbol and colour are the whole state, so a field added to the class must be passed
    // on here too.
    QIconEngine* clone() const override { return new DrawnSymbolEngine(m_symbol, m_color); }
    QString key() const override { return QStringLiteral("MireloDrawnSymbol"); }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and the symbol covers only part of them, so the
        // rest must be cleared first.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        // The painter has to let go of the image before the image is moved into the pixmap.
        painter.end();
        return QPixmap::fromImage(std::move(image));
    }

    // Fits the 24-unit grid into the largest centred square of rect, so symbols are never
    // stretched. For a rect 48 wide and 32 high, side is 32, the origin moves 8 to the right and
    // one unit becomes 32 / 24 = 1.33 pixels. The on/off state makes no difference to the drawing.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // The caller's painter may go on to draw other things, so the transform, pen, brush and
        // hints changed below are put back at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const qreal side = qMin(rect.width(), rect.height());
        painter->translate(
            rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0);
        painter->scale(side / 24.0, side / 24.0);
        QColor color = m_color;
        // This replaces the colour's own alpha rather than multiplying it.
        if (mode == QIcon::Disabled)
            color.setAlphaF(0.4f);
        draw(*painter, color);
        painter->restore();
    }

private:
    // Handles the filled symbols itself and leaves the other names to drawStroked(). Coordinates
    // are grid units from 0 to 24, with y pointing down.
    void draw(QPainter& p, const QColor& color) const
    {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        // The badge variants get the plain calendar; no badge is painted.
        if (m_symbol == u"calendar" || m_symbol.startsWith(u"calendar.badge")) {
            QPainterPath frame;
            frame.addRoundedRect(QRectF(3, 4, 18, 17), 2.5, 2.5);
            QPainterPath inner;
            inner.addRect(QRectF(5, 9, 14, 10));
            // Cutting the page out of the frame leaves it transparent, with a header 5 units high
            // (y 4 to 9) and edges 2 units wide.
            p.drawPath(frame.subtracted(inner));
            p.drawRoundedRect(QRectF(7, 2, 2, 4), 1, 1);
            p.drawRoundedRect(QRectF(15, 2, 2, 4), 1, 1);
            // Two rows of three day squares. Columns start at 6.5, 10.5 and 14.5, so the last
            // square ends at 17, inside the page that ends at 19.
            for (int row = 0; row < 2; ++row)
                for (int column = 0; column < 3; ++column)
                    p.drawRect(QRectF(6.5 + column * 4, 10.5 + row * 4, 2.5, 2.5));
        } else if (m_symbol == u"video.fill") {
            p.drawRoundedRect(QRectF(2, 6, 14, 12), 2.5, 2.5);
            p.drawPolygon(QPolygonF(
                { QPointF(17, 10.5), QPointF(22, 7), QPointF(22, 17), QPointF(17, 13.5) }));
        } else if (m_symbol == u"person.3.fill") {
            for (const qreal x : { 5.0, 19.0, 12.0 }) {
                // The middle figure stands 2 units higher than its neighbours. Comparing exactly
                // is fine here because x comes straight from the same literal.
                const qreal top = x == 12.0 ? 4.0 : 6.0;
                p.drawEllipse(QPointF(x, top + 2.5), 2.5, 2.5);
                // Qt counts angles in sixteenths of a degree, counter-clockwise from three
                // o'clock, so this is the upper half of the ellipse: the shoulders. For the middle
                // figure they span y 10.5 to 15.
                p.drawPie(QRectF(x - 4.5, top + 6.5, 9, 9), 0, 180 * 16);
            }
        } else if (m_symbol == u"phone.fill") {
            QPainterPath handset;
            handset.moveTo(5, 3);
            handset.lineTo(9, 3);
            handset.lineTo(10.5, 8);
            handset.lineTo(8, 10);
            handset.quadTo(10, 14.5, 14, 16);
            handset.lineTo(16, 13.5);
            handset.lineTo(21, 15);
            handset.lineTo(21, 19);
            handset.quadTo(20, 21, 18, 21);
            handset.quadTo(4, 19, 3, 5);
            handset.quadTo(3, 3, 5, 3);
            p.drawPath(handset);
        } else if (m_symbol == u"bubble.left.and.bubble.right.fill") {
            p.drawEllipse(QRectF(2, 3, 13, 10));
            // Two corners of the tail lie inside the ellipse, so the two shapes join without a
            // gap. The second bubble's tail is the mirror image.
            p.drawPolygon(QPolygonF({ QPointF(4, 11), QPointF(3, 15), QPointF(8, 12) }));
            p.drawEllipse(QRectF(9, 10, 13, 10));
            p.drawPolygon(QPolygonF({ QPointF(20, 18), QPointF(21, 22), QPointF(16, 19) }));
        } else if (m_symbol == u"headphones.circle.fill") {
            p.drawEllipse(QRectF(1, 1, 22, 22));
            p.setBrush(Qt::NoBrush);
            // The headphones are painted white on the disc, not cut out of it, so they stay white
            // on any background.
            p.setPen(QPen(Qt::white, 1.8));
            p.drawArc(QRectF(6, 6, 12, 12), 0, 180 * 16);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawRoundedRect(QRectF(5.5, 12, 3, 5), 1, 1);
            p.drawRoundedRect(QRectF(15.5, 12, 3, 5), 1, 1);
        } else if (m_symbol == u"play.rectangle.fill") {
            QPainterPath frame;
            frame.addRoundedRect(QRectF(2, 5, 20, 14), 3, 3);
            QPainterPath play;
            play.addPolygon(QPolygonF({ QPointF(10, 8.5), QPointF(15.5, 12), QPointF(10, 15.5) }));
            play.closeSubpath();
            p.drawPath(frame.subtracted(play));
        } else if (m_symbol == u"mappin") {
            QPainterPath pin;
            pin.moveTo(12, 22);
            // The first control point equals the starting point, which gives the pin a sharp tip.
            // The four curves are symmetrical about x = 12.
            pin.cubicTo(12, 22, 5, 14.5, 5, 9.5);
            pin.cubicTo(5, 5.4, 8.1, 2.5, 12, 2.5);
            pin.cubicTo(15.9, 2.5, 19, 5.4, 19, 9.5);
            pin.cubicTo(19, 14.5, 12, 22, 12, 22);
            pin.closeSubpath();
            QPainterPath hole;
            hole.addEllipse(QPointF(12, 9.5), 2.8, 2.8);
            p.drawPath(pin.subtracted(hole));
        } else if (!drawStroked(p, color)) {
            // An unknown name still shows something: a ring, not a disc, because drawStroked() has
            // already set its pen and emptied the brush before returning false.
            p.drawEllipse(QPointF(12, 12), 5, 5);
        }
    }

    // The interface's line symbols, for desktops without an icon theme.
    bool drawStroked(QPainter& p, const QColor& color) const
    {
        // Pen widths are in grid units and scale with the icon: 2.2 units are about 1.5 pixels at
        // size 16. Branches that need a thinner line or a filled part replace this pen or brush.
        QPen pen(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        if (m_symbol == u"plus") {
            p.drawLine(QPointF(12, 5), QPointF(12, 19));
            p.drawLine(QPointF(5, 12), QPointF(19, 12));
        } else if (m_symbol == u"magnifyingglass") {
            p.drawEllipse(QPointF(10, 10), 6, 6);
            // The handle starts about 6.4 units from the lens centre, within the stroke of the
            // radius-6 circle, so the two touch.
            p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
        } else if (m_symbol == u"chevron.left") {
            p.drawPolyline(QPolygonF({ QPointF(15, 5), QPointF(8, 12), QPointF(15, 19) }));
        } else if (m_symbol == u"chevron.right") {
            p.drawPolyline(QPolygonF({ QPointF(9, 5), QPointF(16, 12), QPointF(9, 19) }));
        } else if (m_symbol == u"power") {
            // Starts at 120 degrees and sweeps 300, ending at 60. The gap of 60 degrees is centred
            // at the top, where the vertical bar passes through.
            p.drawArc(QRectF(4, 5, 16, 16), 120 * 16, 300 * 16);
            p.drawLine(QPointF(12, 3), QPointF(12, 12));
        } else if (m_symbol == u"gear") {
            p.drawEllipse(QPointF(12, 12), 6, 6);
            for (int i = 0; i < 8; ++i) {
                // Each of the eight teeth starts from the unrotated grid; without save and
                // restore, the shifts and rotations would add up.
                p.save();
                p.translate(12, 12);
                p.rotate(i * 45);
                p.drawLine(QPointF(0, -6), QPointF(0, -9));
                p.restore();
            }
        } else if (m_symbol == u"xmark.circle.fill") {
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(QPointF(12, 12), 9, 9);
            p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(8.5, 8.5), QPointF(15.5, 15.5));
            p.drawLine(QPointF(15.5, 8.5), QPointF(8.5, 15.5));
        } else if (m_symbol == u"checkmark") {
            p.drawPolyline(QPolygonF({ QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19, 6.5) }));
        } else if (m_symbol == u"globe") {
            p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawEllipse(QPointF(12, 12), 9, 9);
            p.drawEllipse(QPointF(12, 12), 4, 9);
            p.drawLine(QPointF(3, 12), QPointF(21, 12));
            // At 4.5 units from the centre, the circle is about 7.8 units wide on each side. The
            // line reaches 7.5, so it ends within the ring's stroke.
            p.drawLine(QPointF(4.5, 7.5), QPointF(19.5, 7.5));
            p.drawLine(QPointF(4.5, 16.5), QPointF(19.5, 16.5));
        } else if (m_symbol == u"minus.circle") {
            p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap));
            p.drawEllipse(QPointF(12, 12), 9, 9);
            p.drawLine(QPointF(7.5, 12), QPointF(16.5, 12));
        } else if (m_symbol == u"info.circle") {
            p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap));
            p.drawEllipse(QPointF(12, 12), 9, 9);
            p.drawLine(QPointF(12, 11), QPointF(12, 17));
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(QPointF(12, 7.5), 1.3, 1.3);
        } else if (m_symbol == u"keyboard") {
            p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawRoundedRect(QRectF(2.5, 6, 19, 12), 2, 2);
            p.drawLine(QPointF(8, 14.5), QPointF(16, 14.5));
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            // Keys start at 5.2, 8.2, 11.2, 14.2 and 17.2; the last ends at 19, inside the frame's
            // right edge at 21.5.
            for (int column = 0; column < 5; ++column)
                p.drawRect(QRectF(5.2 + column * 3, 9, 1.8, 1.8));
        } else if (m_symbol == u"paintbrush") {
            p.drawLine(QPointF(19, 4), QPointF(11, 13));
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            QPainterPath tip;
            tip.moveTo(9.5, 13.5);
            tip.cubicTo(6, 13, 5, 16, 5, 17.5);
            tip.cubicTo(5, 19, 4, 20, 3, 20.5);
            tip.cubicTo(7, 21.5, 11.5, 20, 11, 15.5);
            tip.closeSubpath();
            p.drawPath(tip);
        } else if (m_symbol == u"circle") {
            p.setPen(QPen(color, 1.8));
            // With half the pen width the ring reaches 10.4 units, close to the 10.5 of the filled
            // disc, so the outline hardly changes size between the completion symbols.
            p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
        } else if (m_symbol == u"checkmark.circle") {
            p.setPen(QPen(color, 1.8));
            p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
            p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(
                QPolygonF({ QPointF(7.5, 12.5), QPointF(10.5, 15.5), QPointF(16.5, 8.5) }));
        } else if (m_symbol == u"checkmark.circle.fill") {
            QPainterPath mark;
            mark.moveTo(7.5, 12.5);
            mark.lineTo(10.5, 15.5);
            mark.lineTo(16.5, 8.5);
            // The tick is an open line without area, so it is first turned into the outline of its
            // stroke, which can then be subtracted. Only the pen's width, cap and join count here,
            // not its colour.
            QPainterPathStroker stroker(
                QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPainterPath disc;
            disc.addEllipse(QPointF(12, 12), 10.5, 10.5);
            // The mark is cut out of the disc, so it shows whatever lies behind the symbol.
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawPath(disc.subtracted(stroker.createStroke(mark)));
        } else if (m_symbol == u"link") {
            // A radius of 3.5 is half the height of 7, so the ends are half circles. The two links
            // overlap between x 11 and 13.
            p.drawRoundedRect(QRectF(3, 8.5, 10, 7), 3.5, 3.5);
            p.drawRoundedRect(QRectF(11, 8.5, 10, 7), 3.5, 3.5);
        } else if (m_symbol == u"list.bullet") {
            for (const qreal y : { 6.0, 12.0, 18.0 }) {
                // With a round cap, a point is painted as a dot as wide as the pen.
                p.drawPoint(QPointF(5, y));
                p.drawLine(QPointF(9, y), QPointF(20, y));
            }
        } else {
            return false;
        }
        return true;
    }

    QString m_symbol;
    QColor m_color;
};

// Desktops without a platform theme (bare window managers, headless runs) give Qt neither the
// icon folders nor a theme: look in the XDG data folders, and let the freedesktop default
// set stand in for what the current theme lacks.
void ensureFallbackTheme()
{
    // The static makes this run once, on the first lookup. Theme settings changed later are not
    // touched again.
    static const bool done = [] {
        QStringList paths = QIcon::themeSearchPaths();
        const QStringList dataIcons = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
            QStringLiteral("icons"), QStandardPaths::LocateDirectory);
        // Added after Qt's own paths, which keep their precedence; folders already listed are
        // skipped.
        for (const QString& path : dataIcons) {
            if (!paths.contains(path))
                paths << path;
        }
        QIcon::setThemeSearchPaths(paths);
        if (QIcon::themeName().isEmpty())
            QIcon::setThemeName(QStringLiteral("hicolor"));
        // A fallback of "hicolor" counts as unset, while any other fallback already chosen is
        // kept.
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == u"hicolor")
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace

namespace SymbolIcons {

// An unknown symbol gives an empty list and adds nothing to the table.
QStringList themeNames(const QString& symbol)
{
    return table().value(symbol);
}

// Returns the first listed name that the current theme setup can supply, or an empty string. The
// result isn't cached, so a later theme change is noticed on the next call.
QString installedThemeName(const QString& symbol)
{
    ensureFallbackTheme();
    for (const QString& name : themeNames(symbol)) {
        if (QIcon::hasThemeIcon(name))
            return name;
    }
    return {};
}

QString themeName(const QString& symbol)
{
    const QString installed = installedThemeName(symbol);
    if (!installed.isEmpty())
        return installed;
    // The best name is returned even though it isn't installed here: "plus" still gives
    // "list-add-symbolic". value(0) yields an empty string for an empty list, as with "circle",
    // where first() would not be allowed.
    return themeNames(symbol).value(0);
}

// The colour applies only when the symbol is drawn; a theme icon is returned without it.
QIcon icon(const QString& symbol, const QColor& color)
{
    const QString installed = installedThemeName(symbol);
    if (!installed.isEmpty())
        return QIcon::fromTheme(installed);
    return drawnIcon(symbol, color);
}

// Prefers a full-colour theme icon by passing over the symbolic names. For "calendar" it tries
// "x-office-calendar", then "office-calendar". A symbol with only symbolic names, such as "plus",
// goes on to icon(), which accepts those or draws.
QIcon colorIcon(const QString& symbol, const QColor& color)
{
    // Needed here as well, because the loop queries the theme before icon() gets a chance to
    // prepare it.
    ensureFallbackTheme();
    for (const QString& name : themeNames(symbol)) {
        if (!name.endsWith(u"-symbolic") && QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    }
    return icon(symbol, color);
}

// Skips the theme entirely. The QIcon takes ownership of the engine, and an invalid colour becomes
// dark grey.
QIcon drawnIcon(const QString& symbol, const QColor& color)
{
    return QIcon(new DrawnSymbolEngine(symbol, color.isValid() ? color : QColor(0x4d, 0x4d, 0x4d)));
}

// Each of these has both theme names in the table and a shape in draw(). A name added here needs
// the shape too, or it appears as the plain ring wherever the theme lacks it.
QStringList meetingSymbols()
{
    return { QStringLiteral("video.fill"), QStringLiteral("person.3.fill"),
        QStringLiteral("phone.fill"), QStringLiteral("bubble.left.and.bubble.right.fill"),
        QStringLiteral("headphones.circle.fill"), QStringLiteral("play.rectangle.fill") };
}

// A fixed, opaque blue that doesn't follow the palette.
QColor meetingColor()
{
    return QColor(0x1c, 0x71, 0xd8);
}

} // namespace SymbolIcons
