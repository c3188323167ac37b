/*
 * Lays out, paints and serves one reminder line. layoutOf() is the single source of the geometry,
 * so what paint() draws and what the button rectangles report for clicks agree. Links pass through
 * offeredLink() before they are shown, put in the menu or opened. toggle() and remove() return at
 * once: the service's work and the reload after it run as a detached task, and the view follows
 * from the reloaded reminders.
 */
#include "Views/Agenda/ReminderAgendaRow.h"

#include "App/AppState.h"
#include "App/Settings.h"
#include "App/SettingsKeys.h"
#include "Extensions/Localized.h"
#include "Models/CalendarEvent.h"
#include "Platform/Concurrency/DetachedTask.h"
#include "Platform/DataDetection/LinkDetector.h"
#include "Platform/TodoApplication/TodoApplication.h"
#include "Platform/Workspace/Workspace.h"
#include "Services/ReminderService.h"
#include "ViewModels/RecordRow.h"
#include "ViewModels/RemindersViewModel.h"
#include "Views/Agenda/FaviconImage.h"
#include "Views/Agenda/RowMenu.h"
#include "Views/Agenda/RowPainting.h"

#include <QCoro/QCoroTask>
#include <QMenu>
#include <QModelIndex>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionViewItem>

using namespace RowPainting;

namespace {

constexpr int kGap = Spacing::Medium;
constexpr int kButtonSlop = Spacing::XSmall;

int circleSide()
{
    return Look::symbolSize(TextStyle::Callout);
}

int contentHeight()
{
    // The tallest of the text line, the circle and the site icon sets the row's height, so none of
    // them is cut when the font changes.
    return qMax(qMax(metrics(TextStyle::Callout).height(), circleSide()), FaviconImage::side());
}

struct Layout
{
    QRect circle;
    QRect title;
    QRect link;
};

// Works from both edges inward: the circle on the left, the link on the right if there is one, and
// the title gets what is left between them. Without a link the title runs to the content's right
// edge.
Layout layoutOf(const QRect& rect, bool hasLink)
{
    const QRect content
        = rect.adjusted(HorizontalInset, VerticalInset, -HorizontalInset, -VerticalInset);
    Layout layout;
    const int side = circleSide();
    layout.circle = QRect(content.left(), content.center().y() - side / 2, side, side);
    // QRect::right() is the last pixel inside, so 1 is added to get the edge. With right() at 299
    // and a link side of 12, the edge is 300 and the link covers 288 to 299; the title then ends
    // kGap before 288.
    int titleRight = content.right() + 1;
    if (hasLink) {
        const int linkSide = FaviconImage::side();
        layout.link
            = QRect(titleRight - linkSide, content.center().y() - linkSide / 2, linkSide, linkSide);
        titleRight = layout.link.left() - kGap;
    }
    const int titleLeft = layout.circle.right() + 1 + kGap;
    // In a very narrow row the two sides can meet; the width then stops at 0 instead of going
    // negative.
    layout.title
        = QRect(titleLeft, content.top(), qMax(0, titleRight - titleLeft), content.height());
    return layout;
}

// A role without a value becomes "no link", not an empty address. Painting and hit testing both
// ask here, so a refused link neither shows an icon nor leaves an invisible button.
std::optional<QUrl> linkOf(const QModelIndex& index)
{
    const QVariant link = index.data(RecordRow::ReminderURLRole);
    return ReminderAgendaRow::offeredLink(
        link.isValid() ? std::optional(link.toUrl()) : std::nullopt);
}

bool hasLink(const QModelIndex& index)
{
    return linkOf(index).has_value();
}

// The area that takes clicks is larger than the drawing by kButtonSlop on each side, but is cut at
// the row's edge so that it never reaches into a neighbouring row.
QRect buttonArea(const QRect& button, const QRect& row)
{
    return button.adjusted(-kButtonSlop, -kButtonSlop, kButtonSlop, kButtonSlop).intersected(row);
}

// Runs on its own after the row's action returned; the tasks belong to no view. The state may
// go away while the service works (tests end it): then nothing is reloaded.
QCoro::Task<> changeAndReload(QPointer<AppState> state, QCoro::Task<> change)
{
    // The reload has to wait for the change, or it could fetch the reminders as they were before.
    // The list selection is read after the wait, so a selection changed meanwhile is the one used.
    co_await std::move(change);
    if (!state)
        co_return;
    co_await state->remindersVM().fetchReminders(
        Settings::stringSet(state->defaults(), SettingsKeys::selectedReminderLists));
}

QCoro::Task<> openReminderListsFolder(ReminderService& service)
{
    const QString folder = co_await service.reminderListsFolder();
    // The folder is a plain path and needs fromLocalFile() to become an address. It goes straight
    // to the workspace, not through openLink(), which is for the links that reminders carry.
    Workspace::shared().openURL(QUrl::fromLocalFile(folder));
}

} // namespace

QSize ReminderAgendaRow::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&)
{
    return QSize(option.rect.width(), 2 * VerticalInset + contentHeight());
}

QRect ReminderAgendaRow::circleButtonRect(const QStyleOptionViewItem& option, const QModelIndex&)
{
    // The circle's place does not depend on the link, so the index need not be asked and false
    // serves for every reminder.
    return buttonArea(layoutOf(option.rect, false).circle, option.rect);
}

QRect ReminderAgendaRow::linkButtonRect(
    const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (!hasLink(index))
        return {};
    return buttonArea(layoutOf(option.rect, true).link, option.rect);
}

void ReminderAgendaRow::paint(QPainter* painter, const QStyleOptionViewItem& option,
    const QModelIndex& index, FaviconImage& favicons)
{
    const QPalette& palette = option.palette;
    const std::optional<QUrl> url = linkOf(index);
    const Layout layout = layoutOf(option.rect, url.has_value());
    const bool completed = index.data(RecordRow::IsCompletedRole).toBool();
    const QColor listColor = index.data(RecordRow::CalendarColorRole).value<QColor>();

    painter->setRenderHint(QPainter::Antialiasing);
    // The list's colour is used only for an open reminder; a completed one, or one whose list
    // gives no valid colour, gets the secondary colour.
    drawSymbol(painter, layout.circle,
        completed ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
        completed || !listColor.isValid() ? Look::color(ColorRole::Secondary, palette) : listColor);

    // A copy, because font() returns a reference to the shared cached font: striking that one out
    // would strike out the other rows as well. The strike line does not change the text's width,
    // so the cached metrics still fit.
    QFont titleFont = font(TextStyle::Callout);
    titleFont.setStrikeOut(completed);
    const QFontMetrics& titleMetrics = metrics(TextStyle::Callout);
    painter->setFont(titleFont);
    painter->setPen(Look::color(completed ? ColorRole::Secondary : ColorRole::Primary, palette));
    painter->drawText(layout.title, Qt::AlignLeft | Qt::AlignVCenter,
        elided(index.data(RecordRow::TitleRole).toString(), titleMetrics, layout.title.width()));

    if (url)
        favicons.paint(painter, QRectF(layout.link).center(), *url, palette);
}

// The entries keep their own copy of the reminder, since the caller's may be gone when one is
// chosen. AppState is held by plain pointer and must outlive the menu. With the menu as context
// object, the connections end when it is deleted.
QMenu* ReminderAgendaRow::makeMenu(
    AppState& appState, const CalendarEvent& reminder, QWidget* parent)
{
    QMenu* menu = RowMenu::create(parent, QStringLiteral("reminderRowMenu"));
    AppState* state = &appState;
    QAction* toggleAction = reminder.isCompleted
        ? RowMenu::addEntry(menu, Localized::text("Mark as Incomplete"), QStringLiteral("circle"),
            "toggleCompletion")
        : RowMenu::addEntry(menu, Localized::text("Mark as Completed"),
            QStringLiteral("checkmark.circle"), "toggleCompletion");
    QObject::connect(
        toggleAction, &QAction::triggered, menu, [state, reminder] { toggle(*state, reminder); });
    if (const std::optional<QUrl> url = offeredLink(reminder.reminderURL)) {
        QObject::connect(RowMenu::addEntry(menu, Localized::text("Open Link"),
                             QStringLiteral("link"), "openLink"),
            &QAction::triggered, menu, [url = *url] { openLink(url); });
    }
    QObject::connect(RowMenu::addEntry(menu, Localized::text("Copy Reminder Details"),
                         QStringLiteral("doc.on.doc"), "copyReminderDetails"),
        &QAction::triggered, menu,
        [state, reminder] { state->copyReminderDetails(reminder.title, reminder.startDate); });
    QObject::connect(RowMenu::addEntry(menu, Localized::text("Open in Reminders"),
                         QStringLiteral("list.bullet"), "openInReminders"),
        &QAction::triggered, menu, [state] { openInReminders(*state); });
    // Deleting needs the identifier, so without one neither the separator nor the entry appears.
    if (reminder.reminderIdentifier) {
        menu->addSeparator();
        QObject::connect(RowMenu::addDestructiveEntry(menu, "Delete Reminder", "deleteReminder"),
            &QAction::triggered, menu, [state, reminder] { remove(*state, reminder); });
    }
    return menu;
}

// Only the identifier goes to the service; the completion stored in the given reminder is not
// looked at. The change is followed by a reload in changeAndReload().
void ReminderAgendaRow::toggle(AppState& appState, const CalendarEvent& reminder)
{
    if (!reminder.reminderIdentifier)
        return;
    DetachedTask::start(
        changeAndReload(
            &appState, appState.reminderService().toggleCompletion(*reminder.reminderIdentifier)),
        &appState, "Toggling a reminder");
}

void ReminderAgendaRow::remove(AppState& appState, const CalendarEvent& reminder)
{
    if (!reminder.reminderIdentifier)
        return;
    DetachedTask::start(
        changeAndReload(
            &appState, appState.reminderService().deleteReminder(*reminder.reminderIdentifier)),
        &appState, "Deleting a reminder");
}

// The one place that decides which links count: linkOf(), makeMenu() and openLink() all rely on
// it, so a scheme refused here disappears from the row, the menu and the click alike.
std::optional<QUrl> ReminderAgendaRow::offeredLink(const std::optional<QUrl>& link)
{
    if (!link || LinkDetector::isRefusedScheme(link->scheme()))
        return std::nullopt;
    return link;
}

void ReminderAgendaRow::openLink(const QUrl& url)
{
    // Asked again here, since callers can pass an address that did not come from offeredLink().
    if (offeredLink(url))
        Workspace::shared().openURL(url);
}

void ReminderAgendaRow::openInReminders(AppState& appState)
{
    // The folder is only the fallback when no application could be opened. Its path comes from the
    // service asynchronously, hence the detached task.
    if (TodoApplication::shared().open())
        return;
    DetachedTask::start(openReminderListsFolder(appState.reminderService()), &appState,
        "Opening the reminder lists");
}
