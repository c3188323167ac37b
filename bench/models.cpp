// Figures of the services and models over the generated store of 10,000 events and 500
// reminders, with a warm cache: the six-week fetch of the events model (whole, and the part
// that runs on the main thread), the month grid, the two-year search and the reminder load.
#include "StoreGenerator.h"

#include "Extensions/Calendar.h"
#include "Platform/CalendarStore/EKEventStore.h"
#include "Services/EventStoreService.h"
#include "Services/MeetingURLDetector.h"
#include "Services/ReminderService.h"
#include "ViewModels/CalendarViewModel.h"
#include "ViewModels/EventGrouping.h"
#include "ViewModels/EventsViewModel.h"
#include "ViewModels/RemindersViewModel.h"
#include "ViewModels/SearchMatching.h"
#include "ViewModels/SearchViewModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// The flag is set before quit() because the task may end before the loop runs, and a quit() at
// that point has no effect on a later exec(). Both pointers refer to locals of wait(), which stay
// alive until this coroutine has ended.
QCoro::Task<> signalWhenDone(QCoro::Task<> task, QEventLoop* loop, bool* done)
{
    co_await std::move(task);
    *done = true;
    loop->quit();
}

// Runs the task to its end on this thread's event loop.
void wait(QCoro::Task<> task)
{
    QEventLoop loop;
    bool done = false;
    // A QCoro task starts at once, so one that never suspends has already set done here. Calling
    // exec() then would wait for a quit() that has passed.
    auto driver = signalWhenDone(std::move(task), &loop, &done);
    if (!done)
        loop.exec();
}

// The result is carried out through an optional by wrapping the task in one without a value, which
// goes to the overload above since a non-template is preferred. The lambda takes parameters and
// captures nothing, because a coroutine's frame keeps its parameters but not the captures of a
// lambda that is gone. The result is read only after the inner wait() has returned.
template <typename T> T wait(QCoro::Task<T> task)
{
    std::optional<T> result;
    auto body = [](QCoro::Task<T> inner, std::optional<T>* out) -> QCoro::Task<> {
        *out = co_await std::move(inner);
    };
    wait(body(std::move(task), &result));
    return std::move(*result);
}

// The median of runs of job, in milliseconds.
double median(int runs, const std::function<void()>& job)
{
    // With 21 runs the value at index 10 is returned, with 11 the one at index 5. The number of
    // runs must be above zero.
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        job();
        times << double(timer.nsecsElapsed()) / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The temporary folder is declared before the services that use it, so it is removed only
    // after they are destroyed.
    QTemporaryDir dir;
    const StoreGenerator::Result generated
        = StoreGenerator::generate(dir.path() + QStringLiteral("/calendars"));

    EventStoreService eventStore(generated.root);
    ReminderService reminderService(generated.root);
    wait(eventStore.requestAccess());
    wait(reminderService.requestAccess());

    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime month(QDate(2025, 3, 15), QTime(12, 0), zone);
    // The range holds 45 days with both ends counted: 7 in February, 31 in March and 7 in April.
    const QDateTime from(QDate(2025, 2, 22), QTime(0, 0), zone);
    const QDateTime to(QDate(2025, 4, 7), QTime(23, 59, 59), zone);

    EventsViewModel events(eventStore);
    CalendarViewModel grid;
    SearchViewModel search(eventStore);
    RemindersViewModel reminders(reminderService);

    wait(events.fetchEvents(from, to, {}, false)); // fills the store's cache
    const double fetch = median(21, [&] { wait(events.fetchEvents(from, to, {}, false)); });
    // The occurrences are fetched once outside the timing, so that filing measures only the
    // grouping by day, done here on the main thread.
    const QList<EKEventConstPtr> window = wait(eventStore.fetchEvents(from, to, std::nullopt));
    const MeetingURLDetector detector;
    const Calendar calendar = Calendar::current();
    const double filing = median(21, [&] {
        EventGrouping::fileByStartDay(
            window, {}, false, QDateTime::currentDateTime(), calendar, detector);
    });
    const double colours = median(21, [&] { events.eventColorsByDay(); });
    // The table is kept from an untimed call, so that the month grid's figure does not include
    // making it.
    const auto table = events.eventColorsByDay();
    const double month42 = median(21, [&] { grid.generateMonth(month, month, table, false); });

    search.setSearchText(QStringLiteral("retro"));
    // One search runs untimed first, so the samples below start with what it has loaded.
    wait(search.search());
    const double searching = median(11, [&] { wait(search.search()); });
    const qsizetype found = search.results().size();
    const QDateTime now = QDateTime::currentDateTime();
    // These two years lie around the real clock and not around March 2025, so the number of
    // occurrences depends on the day the benchmark runs.
    const QDateTime yearBefore = calendar.addingYears(now, -1);
    const QDateTime yearAfter = calendar.addingYears(now, 1);
    const double twoYears
        = median(11, [&] { wait(eventStore.fetchEvents(yearBefore, yearAfter, std::nullopt)); });
    // A second store object on the same folder is queried directly, without a task or an event
    // loop, so the difference from twoYears is what the service's path adds. No untimed query
    // comes first, but a slow first sample does not move the median of eleven.
    EKEventStore direct(generated.root);
    direct.requestFullAccessToEvents();
    const double directTwoYears = median(11, [&] {
        direct.eventsMatchingPredicate(
            direct.predicateForEvents(yearBefore, yearAfter, std::nullopt));
    });
    const QList<EKEventConstPtr> span
        = wait(eventStore.fetchEvents(yearBefore, yearAfter, std::nullopt));
    const QLocale locale;
    // This repeats the work on the fetched occurrences: each one is matched, and only those that
    // match get a record and a meeting link detection. The list is new in every run, so its growth
    // is timed too.
    const double matching = median(11, [&] {
        QList<CalendarEvent> kept;
        for (const EKEventConstPtr& event : span)
            if (SearchMatching::matches(*event, QStringLiteral("retro"), locale))
                kept << CalendarEvent(event, detector.detectMeetingURL(*event));
    });

    // The first load is left out of the figure, as with the events above.
    wait(reminders.fetchReminders({}));
    const double reminderLoad = median(21, [&] { wait(reminders.fetchReminders({})); });

    std::printf("store: %d events (%d series) in %lld folders, warm cache\n", 10000,
        generated.series, qlonglong(generated.eventFolders.size()));
    std::printf("events model, six-week fetch (%lld occurrences): %.2f ms, of which on the main "
                "thread %.2f ms\n",
        qlonglong(window.size()), fetch, filing);
    std::printf("colour table of the loaded days: %.3f ms\n", colours);
    std::printf("month grid, 42 cells: %.3f ms\n", month42);
    std::printf(
        "two-year search for \"retro\" (%lld results in %lld occurrences): %.2f ms, of which "
        "the store query %.2f ms and the main thread %.2f ms\n",
        qlonglong(found), qlonglong(span.size()), searching, twoYears, matching);
    std::printf("the same two-year query on a connection of its own, on this thread: %.2f ms\n",
        directTwoYears);
    std::printf("reminder load (%lld reminders): %.2f ms\n",
        qlonglong(reminders.reminders().size()), reminderLoad);
    return 0;
}
