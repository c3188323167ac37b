#pragma once

#include <QRect>
#include <QSize>
#include <QString>

class AppState;
class QMenu;
class QModelIndex;
class QPainter;
class QStyleOptionViewItem;
class QWidget;
struct CalendarEvent;
struct MeetingInfo;

// The line of a calendar event in the agenda and in the search results, painted from the
// RecordRow roles of its index: the calendar's colour bar, the title, the time range with the
// meeting's badge, the location, and a join button for a meeting. Its menu and its join act on
// the record; every other action is AppState's.
class EventRow
{
public:
    EventRow() = delete;

    static QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index);
    static void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index);
    // Where a click joins the meeting; empty for an event without one.
    static QRect joinButtonRect(const QStyleOptionViewItem& option, const QModelIndex& index);

    // The context menu for the record, decided from it as it is now.
    static QMenu* makeMenu(AppState& appState, const CalendarEvent& event, QWidget* parent);

    // The button's help text and the menu's entry: "Join" and the service's name.
    static QString joinText(const QString& service);
    // Opens the application link, else the web link; the result is not looked at.
    static void join(const MeetingInfo& meeting);
    // Puts the web link on the pasteboard, also when there is an application link.
    static void copyMeetingLink(const MeetingInfo& meeting);
    // Whether the event's calendar allows changes.
    static bool isChangeable(const CalendarEvent& event);
};
