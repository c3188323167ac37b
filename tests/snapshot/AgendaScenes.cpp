// The agenda on its own: today with a past event dimmed, a running meeting with its join button
// and reminders with site icons; a day with all-day events; the list scrolled; the empty and the
// no-access notices; the context menus of an event and of a reminder.

#include "Snapshot.h"
#include "SnapshotFavicons.h"

#include "App/AppState.h"
#include "ViewModels/EventsViewModel.h"
#include "Views/Agenda/AgendaItemDelegate.h"
#include "Views/Agenda/AgendaListView.h"
#include "Views/Agenda/EventRow.h"
#include "Views/Agenda/FaviconImage.h"
#include "Views/Agenda/ReminderAgendaRow.h"
#include "Views/Components/Look.h"

#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The agenda at the popover's width and its largest height; it may hold the state it shows.
class AgendaFrame : public QWidget
{
public:
    AgendaFrame(AppState& appState, std::unique_ptr<AppState> owned = nullptr)
        : m_owned(std::move(owned))
    {
        setFixedSize(Metrics::PopoverWidth, AgendaListView::MaximumHeight);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_agenda = new AgendaListView(appState, this);
        layout->addWidget(m_agenda);
    }

    ~AgendaFrame() override { delete m_agenda; }

    AgendaListView* agenda() const { return m_agenda; }

private:
    std::unique_ptr<AppState> m_owned;
    AgendaListView* m_agenda;
};

std::unique_ptr<AgendaFrame> shownAgenda(SnapshotContext& context)
{
    auto frame = std::make_unique<AgendaFrame>(context.appState);
    frame->show();
    FaviconImage& favicons = frame->agenda()->delegate()->favicons();
    // The icons come from the program's own server; the first paint asks for them.
    context.settle();
    context.waitUntil([&] {
        return favicons.icon(SnapshotFavicons::bankLink())
            && favicons.icon(SnapshotFavicons::airlineLink());
    });
    return frame;
}

std::optional<CalendarEvent> agendaItem(AppState& appState, const QString& titleStart)
{
    for (const DayEvents& day : appState.agendaEvents()) {
        for (const CalendarEvent& event : day.events) {
            if (event.title.startsWith(titleStart))
                return event;
        }
    }
    return std::nullopt;
}

std::unique_ptr<QWidget> shownMenu(QMenu* menu)
{
    menu->popup(QPoint(0, 0));
    return std::unique_ptr<QWidget>(menu);
}

const SceneTable agendaScenes {
    { u"agenda"_s, [](SnapshotContext& context) { return shownAgenda(context); } },
    { u"agenda-scrolled"_s,
        [](SnapshotContext& context) {
            auto frame = shownAgenda(context);
            QScrollBar* bar = frame->agenda()->list()->verticalScrollBar();
            bar->setValue(bar->value() + 230);
            return frame;
        } },
    { u"agenda-all-day"_s,
        [](SnapshotContext& context) {
            context.appState.setSelectedDate(QDateTime(QDate(2025, 3, 18), QTime(12, 0)));
            return shownAgenda(context);
        } },
    { u"agenda-empty"_s,
        [](SnapshotContext& context) {
            context.appState.setSelectedDate(QDateTime(QDate(2026, 1, 1), QTime(12, 0)));
            return shownAgenda(context);
        } },
    { u"agenda-no-access"_s,
        [](SnapshotContext& context) -> std::unique_ptr<QWidget> {
            // A state whose access request has not answered yet.
            auto waiting = std::make_unique<AppState>(context.defaults, context.storeRoot, nullptr);
            AppState& state = *waiting;
            auto frame = std::make_unique<AgendaFrame>(state, std::move(waiting));
            frame->show();
            return frame;
        } },
    { u"agenda-menu-event"_s,
        [](SnapshotContext& context) -> std::unique_ptr<QWidget> {
            const auto event = agendaItem(context.appState, u"Product sync"_s);
            if (!event)
                return nullptr;
            return shownMenu(EventRow::makeMenu(context.appState, *event, nullptr));
        } },
    { u"agenda-menu-reminder"_s,
        [](SnapshotContext& context) -> std::unique_ptr<QWidget> {
            const auto reminder = agendaItem(context.appState, u"Book the flights"_s);
            if (!reminder)
                return nullptr;
            return shownMenu(ReminderAgendaRow::makeMenu(context.appState, *reminder, nullptr));
        } },
};

} // namespace
