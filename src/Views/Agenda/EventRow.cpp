/*
 * Draws an event's row and carries out what its join button and menu offer. The roles are first
 * read into a Content, from which contentHeight() gives the height and layoutOf() the rectangles.
 * sizeHint(), paint() and joinButtonRect() all build on these helpers, so the row is measured,
 * drawn and hit-tested alike. The menu works on a CalendarEvent instead, and its entries call the
 * application state, the workspace or the pasteboard when chosen.
 */
#include "Views/Agenda/EventRow.h"

#include "App/AppState.h"
#include "Extensions/Localized.h"
#include "Models/CalendarEvent.h"
#include "Platform/CalendarStore/EKTypes.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/Workspace/Workspace.h"
#include "ViewModels/RecordRow.h"
#include "Views/Agenda/RowMenu.h"
#include "Views/Agenda/RowPainting.h"

#include <QMenu>
#include <QModelIndex>
#include <QPainter>
#include <QStyleOptionViewItem>

using namespace RowPainting;

namespace {

constexpr int kBarWidth = 4;
// Half the bar's width, which makes its ends half circles.
constexpr int kBarRadius = 2;
constexpr int kGap = Spacing::Medium;
constexpr int kLineGap = Spacing::XXSmall;
constexpr int kTimeGap = Spacing::XSmall;
constexpr int kBadgeRadius = 3;
// The join button answers a little beyond its symbol.
constexpr int kButtonSlop = Spacing::XSmall;

// One reading of the row's roles, so that measuring and painting in a call work from the same
// values.
struct Content
{
    QString title;
    QString timeRange;
    QString location;
    QString service;
    QString symbol;
    QColor color;
    bool hasMeeting = false;
};

Content contentOf(const QModelIndex& index)
{
    Content content;
    content.title = index.data(RecordRow::TitleRole).toString();
    content.timeRange = index.data(RecordRow::TimeRangeRole).toString();
    content.location = index.data(RecordRow::LocationRole).toString();
    content.color = index.data(RecordRow::CalendarColorRole).value<QColor>();
    content.hasMeeting = index.data(RecordRow::HasMeetingRole).toBool();
    // Without a meeting the service and symbol stay empty; they are used only where hasMeeting is
    // set.
    if (content.hasMeeting) {
        content.service = index.data(RecordRow::MeetingServiceRole).toString();
        content.symbol = index.data(RecordRow::MeetingSymbolRole).toString();
    }
    return content;
}

// One pixel of the badge's fill above the text and one below.
int badgeHeight()
{
    return metrics(TextStyle::Caption2).height() + 2;
}

int badgeSymbolSide()
{
    return qRound(Look::pixelSize(TextStyle::Caption2));
}

// The badge shares the line with the time, so the line is as high as the taller of the two;
// without a meeting the time alone decides.
int timeLineHeight(bool hasMeeting)
{
    return qMax(metrics(TextStyle::Caption).height(), hasMeeting ? badgeHeight() : 0);
}

// The sum of the lines and gaps that paint() steps through: title, time, and location if there is
// one. A line added or resized in one must be changed in the other, or the text no longer fits its
// row.
int contentHeight(const Content& content)
{
    int height
        = metrics(TextStyle::Callout).height() + kLineGap + timeLineHeight(content.hasMeeting);
    if (!content.location.isEmpty())
        height += kLineGap + metrics(TextStyle::Caption2).height();
    return height;
}

int joinSide()
{
    return Look::symbolSize(TextStyle::Caption);
}

// The parts of a row in the coordinates of the rectangle given; join stays an empty rectangle for
// an event without a meeting.
struct Layout
{
    QRect content;
    QRect bar;
    QRect text;
    QRect join;
};

Layout layoutOf(const QRect& rect, const Content& content)
{
    Layout layout;
    layout.content
        = rect.adjusted(HorizontalInset, VerticalInset, -HorizontalInset, -VerticalInset);
    layout.bar
        = QRect(layout.content.left(), layout.content.top(), kBarWidth, layout.content.height());
    // QRect::right() is the last pixel inside, one less than the edge. A bar at 10 that is 4 wide
    // has right() 13, so the 1 brings the edge to 14 before the gap is added.
    const int textLeft = layout.bar.right() + 1 + kGap;
    int textRight = layout.content.right() + 1;
    if (content.hasMeeting) {
        const int side = joinSide();
        layout.join = QRect(textRight - side, layout.content.center().y() - side / 2, side, side);
        // The text ends a gap before the button, so a long title is elided rather than drawn under
        // it.
        textRight = layout.join.left() - kGap;
    }
    // In a very narrow row the button can reach past the start of the text; the width is then 0,
    // not negative.
    layout.text = QRect(
        textLeft, layout.content.top(), qMax(0, textRight - textLeft), layout.content.height());
    return layout;
}

void drawBadge(
    QPainter* painter, const QRect& line, int x, const Content& content, const QPalette& palette)
{
    const QFontMetrics& fm = metrics(TextStyle::Caption2);
    const int symbolSide = badgeSymbolSide();
    // Negative when the time has filled the line: x then lies kTimeGap past its end, so the width
    // below is negative too and no badge is drawn.
    const int available = line.right() + 1 - x;
    // One pixel more than the text measures: eliding works in fractions of one.
    const int innerWidth = symbolSide + kLineGap + fm.horizontalAdvance(content.service) + 1;
    const int width = qMin(available, innerWidth + 2 * Spacing::XSmall);
    // With room for no more than the symbol and the padding, the badge is left out rather than
    // drawn without its text.
    if (width <= 2 * Spacing::XSmall + symbolSide)
        return;
    const QRect badge(x, line.center().y() - badgeHeight() / 2, width, badgeHeight());
    const QColor blue = meetingBlue(palette);
    QColor fill = blue;
    fill.setAlphaF(Look::isDark(palette) ? 0.18f : 0.1f);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(QRectF(badge), kBadgeRadius, kBadgeRadius);

    const QRect symbolRect(badge.left() + Spacing::XSmall, badge.center().y() - symbolSide / 2,
        symbolSide, symbolSide);
    drawSymbol(painter, symbolRect, content.symbol, blue);
    const int textLeft = symbolRect.right() + 1 + kLineGap;
    // What remains after the padding, symbol and gap. In a badge that was not narrowed this is the
    // text's measured width plus the one spare pixel, so the name shows whole; in a narrowed one
    // it is elided.
    const int textWidth = badge.right() + 1 - Spacing::XSmall - textLeft;
    painter->setFont(font(TextStyle::Caption2));
    painter->setPen(blue);
    painter->drawText(QRect(textLeft, badge.top(), textWidth, badge.height()),
        Qt::AlignLeft | Qt::AlignVCenter, elided(content.service, fm, textWidth));
}

} // namespace

// False for a reminder, for a record without a store event and for an event without a calendar, so
// each of these gets a menu without editing or deleting.
bool EventRow::isChangeable(const CalendarEvent& event)
{
    if (event.isReminder || !event.ekEvent)
        return false;
    const EKCalendarPtr calendar = event.ekEvent->calendar();
    return calendar && calendar->allowsContentModifications();
}

QSize EventRow::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    return QSize(option.rect.width(), 2 * VerticalInset + contentHeight(contentOf(index)));
}

QRect EventRow::joinButtonRect(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (!index.data(RecordRow::HasMeetingRole).toBool())
        return {};
    // layoutOf() looks at nothing in the content but hasMeeting, so the other roles need not be
    // read for a hit test.
    Content content;
    content.hasMeeting = true;
    // Widened by kButtonSlop on each side, then cut to the row, so that the extra area does not
    // reach into the rows above and below.
    return layoutOf(option.rect, content)
        .join.adjusted(-kButtonSlop, -kButtonSlop, kButtonSlop, kButtonSlop)
        .intersected(option.rect);
}

void EventRow::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const Content content = contentOf(index);
    const Layout layout = layoutOf(option.rect, content);
    const QPalette& palette = option.palette;

    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    // An event whose calendar gives no usable colour gets the accent colour, so the bar is still
    // drawn.
    painter->setBrush(
        content.color.isValid() ? content.color : Look::color(ColorRole::Accent, palette));
    painter->drawRoundedRect(QRectF(layout.bar), kBarRadius, kBarRadius);

    // The lines sit in the middle of a row that is taller than they need.
    int y = layout.text.top() + qMax(0, (layout.text.height() - contentHeight(content)) / 2);
    const int left = layout.text.left();
    const int width = layout.text.width();

    const QFontMetrics& titleMetrics = metrics(TextStyle::Callout);
    painter->setFont(font(TextStyle::Callout));
    painter->setPen(Look::color(ColorRole::Primary, palette));
    painter->drawText(QRect(left, y, width, titleMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter, elided(content.title, titleMetrics, width));
    y += titleMetrics.height() + kLineGap;

    const QRect timeLine(left, y, width, timeLineHeight(content.hasMeeting));
    // Where the badge starts. It moves right only if a time is drawn, so without one the badge
    // stands at the line's start.
    int x = left;
    if (!content.timeRange.isEmpty()) {
        const QFontMetrics& timeMetrics = metrics(TextStyle::Caption);
        const QString time = elided(content.timeRange, timeMetrics, width);
        painter->setFont(font(TextStyle::Caption));
        painter->setPen(Look::color(ColorRole::Secondary, palette));
        painter->drawText(timeLine, Qt::AlignLeft | Qt::AlignVCenter, time);
        // Advances by the text as elided, not the full one, so the badge follows what is really
        // drawn.
        x += timeMetrics.horizontalAdvance(time) + kTimeGap;
    }
    if (content.hasMeeting)
        drawBadge(painter, timeLine, x, content, palette);
    y += timeLine.height();

    if (!content.location.isEmpty()) {
        // The gap belongs to the location, as in contentHeight(): a row without one does not end
        // in an empty gap.
        y += kLineGap;
        const QFontMetrics& locationMetrics = metrics(TextStyle::Caption2);
        painter->setFont(font(TextStyle::Caption2));
        painter->setPen(Look::color(ColorRole::Tertiary, palette));
        painter->drawText(QRect(left, y, width, locationMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter, elided(content.location, locationMetrics, width));
    }

    if (content.hasMeeting)
        drawSymbol(painter, layout.join, content.symbol, meetingBlue(palette));
}

QString EventRow::joinText(const QString& service)
{
    return Localized::text("Join %@", { service });
}

void EventRow::join(const MeetingInfo& meeting)
{
    Workspace::shared().openMeeting(meeting.deepLinkURL, meeting.url);
}

void EventRow::copyMeetingLink(const MeetingInfo& meeting)
{
    Pasteboard& pasteboard = Pasteboard::general();
    pasteboard.clearContents();
    // The encoded form keeps the percent escapes, so a link with a space in it is copied with %20
    // and stays in one piece when pasted.
    pasteboard.setString(QString::fromUtf8(meeting.url.toEncoded()));
}

QMenu* EventRow::makeMenu(AppState& appState, const CalendarEvent& event, QWidget* parent)
{
    QMenu* menu = RowMenu::create(parent, QStringLiteral("eventRowMenu"));
    // The entries run after this function has returned, so they hold this pointer and their own
    // copy of the event. The state must outlive the menu.
    AppState* state = &appState;
    // Decided once, as the menu is built, so that editing and deleting are either both offered or
    // both absent.
    const bool changeable = isChangeable(event);
    if (changeable) {
        QObject::connect(RowMenu::addEntry(menu, Localized::text("Edit Event"),
                             QStringLiteral("pencil"), "editEvent"),
            &QAction::triggered, menu, [state, event] { state->openEditEvent(event); });
    }
    QObject::connect(RowMenu::addEntry(menu, Localized::text("Copy Event Details"),
                         QStringLiteral("doc.on.doc"), "copyEventDetails"),
        &QAction::triggered, menu, [state, event] { state->copyEventDetails(event); });
    QObject::connect(RowMenu::addEntry(menu, Localized::text("Open in Calendar"),
                         QStringLiteral("calendar"), "openInCalendar"),
        &QAction::triggered, menu, [state, event] { state->openInCalendarApp(event); });
    if (const std::optional<MeetingInfo>& meeting = event.meetingInfo) {
        menu->addSeparator();
        QAction* joinAction = RowMenu::addEntry(
            menu, joinText(meeting->service), meeting->systemImage, "joinMeeting");
        // Captures a copy of the meeting, because the record this reference points into may be
        // gone by the time the entry is chosen. The menu is the connection's context, so the
        // connection ends with it.
        QObject::connect(
            joinAction, &QAction::triggered, menu, [meeting = *meeting] { join(meeting); });
        QObject::connect(RowMenu::addEntry(menu, Localized::text("Copy Meeting Link"),
                             QStringLiteral("link"), "copyMeetingLink"),
            &QAction::triggered, menu, [meeting = *meeting] { copyMeetingLink(meeting); });
    }
    if (changeable) {
        menu->addSeparator();
        QObject::connect(RowMenu::addDestructiveEntry(menu, "Delete Event", "deleteEvent"),
            &QAction::triggered, menu, [state, event] { state->requestDeleteEvent(event); });
    }
    return menu;
}
