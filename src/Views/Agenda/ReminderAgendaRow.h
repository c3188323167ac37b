#pragma once

#include <QRect>
#include <QSize>
#include <QUrl>

#include <optional>

class AppState;
class FaviconImage;
class QMenu;
class QModelIndex;
class QPainter;
class QStyleOptionViewItem;
class QWidget;
struct CalendarEvent;

// The agenda's line of a reminder, painted from the RecordRow roles of its index: the
// completion circle in the list's colour, the title (struck through when done) and a button with
// the link's site icon. Completing and deleting go to the reminder service and then reload the
// reminders of the stored list selection; the row changes nothing itself.
class ReminderAgendaRow
{
public:
    ReminderAgendaRow() = delete;

    static QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index);
    static void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index, FaviconImage& favicons);
    static QRect circleButtonRect(const QStyleOptionViewItem& option, const QModelIndex& index);
    // Empty for a reminder without a link.
    static QRect linkButtonRect(const QStyleOptionViewItem& option, const QModelIndex& index);

    static QMenu* makeMenu(AppState& appState, const CalendarEvent& reminder, QWidget* parent);

    // Flips the completion and reloads; nothing without an identifier.
    static void toggle(AppState& appState, const CalendarEvent& reminder);
    // Deletes at once, without asking, and reloads.
    static void remove(AppState& appState, const CalendarEvent& reminder);
    // The reminder's link as the row offers it: none for a script or local-file link, since
    // shared lists hold other people's data.
    static std::optional<QUrl> offeredLink(const std::optional<QUrl>& link);
    // Opens an offered link; any other does nothing.
    static void openLink(const QUrl& url);
    // The desktop's to-do application; without one, the folder of the reminder lists.
    static void openInReminders(AppState& appState);
};
