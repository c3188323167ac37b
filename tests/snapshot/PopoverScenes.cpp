// The popover: plain, with week numbers, with the search sheet (one result, several, none), the
// delete alert, the span sheet of a repeating event and the error alert.

#include "Snapshot.h"

#include "TaskRunner.h"

#include "App/AppState.h"
#include "App/SettingsKeys.h"
#include "Platform/Defaults/UserDefaults.h"
#include "ViewModels/EventsViewModel.h"
#include "ViewModels/SearchViewModel.h"
#include "Views/Calendar/CalendarDayCell.h"
#include "Views/Calendar/CalendarGridView.h"
#include "Views/Main/MainPopoverView.h"

using namespace Qt::StringLiterals;

namespace {

// Returns only after loading has ended, so scenes can look up events or open sheets straight away.
// The type is the plain QWidget, and a scene that needs the view itself has to cast back.
std::unique_ptr<QWidget> shownPopover(SnapshotContext& context)
{
    auto popover = std::make_unique<MainPopoverView>(context.appState);
    popover->show();
    context.waitUntil([&] { return !popover->isLoading(); });
    return popover;
}

// Finds the first event, in day order, whose title begins with the given text, and returns a copy.
// It searches only what the view model holds, so the popover must have loaded before; with no
// match the result is empty.
std::optional<CalendarEvent> loadedEvent(AppState& appState, const QString& titleStart)
{
    for (const DayEvents& day : appState.eventsVM().dayEvents()) {
        for (const CalendarEvent& event : day.events) {
            if (event.title.startsWith(titleStart))
                return event;
        }
    }
    return std::nullopt;
}

const SceneTable popoverScenes {
    { u"popover"_s, [](SnapshotContext& context) { return shownPopover(context); } },
    { u"popover-selected"_s,
        [](SnapshotContext& context) {
            // Another day chosen: today keeps its ring, the choice is filled.
            auto popover = shownPopover(context);
            auto* view = static_cast<MainPopoverView*>(popover.get());
            // The grid has 42 cells, six weeks of seven days. The day is found by its date, not by
            // a fixed index, so the scene does not depend on which weekday the grid starts with.
            for (int i = 0; i < 42; ++i) {
                if (view->grid()->cell(i)->item().date.date() == QDate(2025, 3, 20))
                    view->grid()->tapDay(i);
            }
            return popover;
        } },
    { u"popover-week-numbers"_s,
        [](SnapshotContext& context) {
            // Both settings are written before the popover is made, so its first layout already
            // has the extra column and starts on Monday.
            context.defaults.setBool(SettingsKeys::showWeekNumbers, true);
            context.defaults.setBool(SettingsKeys::weekStartsOnMonday, true);
            return shownPopover(context);
        } },
    { u"popover-search"_s,
        [](SnapshotContext& context) {
            auto popover = shownPopover(context);
            context.appState.searchVM().setSearchText(u"review"_s);
            // The search is run to its end before the sheet goes up, so the sheet opens with its
            // results in place.
            TaskRunner::run(context.appState.searchVM().search());
            context.appState.setIsShowingSearch(true);
            return popover;
        } },
    { u"popover-search-rows"_s,
        [](SnapshotContext& context) {
            // Results of different heights: with and without a location or a meeting.
            auto popover = shownPopover(context);
            // A single common letter is enough to match many titles and so give a mixed list.
            context.appState.searchVM().setSearchText(u"e"_s);
            TaskRunner::run(context.appState.searchVM().search());
            context.appState.setIsShowingSearch(true);
            return popover;
        } },
    { u"popover-search-empty"_s,
        [](SnapshotContext& context) {
            auto popover = shownPopover(context);
            context.appState.searchVM().setSearchText(u"nothing like this"_s);
            context.appState.setIsShowingSearch(true);
            return popover;
        } },
    { u"popover-delete"_s,
        [](SnapshotContext& context) {
            auto popover = shownPopover(context);
            // If no such event is loaded, the scene still returns the popover, just without the
            // alert.
            if (const auto event = loadedEvent(context.appState, u"Dinner"_s))
                context.appState.requestDeleteEvent(*event);
            return popover;
        } },
    { u"popover-span"_s,
        [](SnapshotContext& context) {
            auto popover = shownPopover(context);
            // The request is the same as in the delete scene; the event repeats, so the span sheet
            // comes up instead of the alert.
            if (const auto event = loadedEvent(context.appState, u"Weekly planning"_s))
                context.appState.requestDeleteEvent(*event);
            return popover;
        } },
    { u"popover-error"_s,
        [](SnapshotContext& context) {
            auto popover = shownPopover(context);
            // The message is set directly on the state, so no deletion has to fail for the alert
            // to appear.
            context.appState.setErrorMessage(
                u"Failed to delete event: The calendar \u201cWork\u201d cannot be changed."_s);
            return popover;
        } },
};

} // namespace
