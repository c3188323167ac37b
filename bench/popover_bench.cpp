// The popover over the benchmark store: the first showing to its first painted frame, later
// showings, and a month step to the grid's repaint. Prints wall times and the main thread's
// own CPU time; the refresh that a month step starts runs its store work on the service's
// worker.
#include "App/AppState.h"
#include "BenchTiming.h"
#include "Platform/Clock/Clock.h"
#include "Platform/Concurrency/DetachedTask.h"
#include "Platform/Defaults/UserDefaults.h"
#include "StoreGenerator.h"
#include "ViewModels/CalendarViewModel.h"
#include "ViewModels/EventsViewModel.h"
#include "Views/Calendar/CalendarGridView.h"
#include "Views/Components/Animation.h"
#include "Views/Main/MainPopoverView.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

using BenchTiming::median;
using BenchTiming::threadCpuMs;

bool spinUntil(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Counts the paints of a widget.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false"));
    Animation::setEnabled(false);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    const QDateTime now(QDate(2025, 3, 17), QTime(9, 0), QTimeZone("Europe/Rome"));
    Clock::setSource([now] { return now; });

    QTemporaryDir folder;
    const QString root = folder.path() + QStringLiteral("/calendars");
    StoreGenerator::generate(root);
    UserDefaults defaults(folder.path() + QStringLiteral("/defaults.json"));
    defaults.setBool(QStringLiteral("MeetingNotificationsEnabled"), false);
    AppState state(defaults, root, nullptr);
    // The top-bar label's first load has run by the time anyone clicks the item.
    bool loaded = false;
    [](AppState& state, bool& done) -> QCoro::Task<> {
        co_await state.requestAccessAndLoad();
        done = true;
    }(state, loaded);
    spinUntil([&] { return loaded; });

    // 1. The first showing: the popover is made, shown and painted.
    QElapsedTimer first;
    first.start();
    const double firstCpu = threadCpuMs();
    MainPopoverView popover(state);
    PaintCounter paints(&popover);
    popover.show();
    spinUntil([&] { return paints.paints > 0; });
    const double firstMs = first.nsecsElapsed() / 1e6;
    const double firstCpuMs = threadCpuMs() - firstCpu;
    spinUntil([&] { return !popover.isLoading(); });
    std::printf(
        "first showing to first painted frame: %.1f ms (main thread %.1f ms)  goal < 50 ms\n",
        firstMs, firstCpuMs);
    std::printf("  its load, to the end: %.1f ms\n", first.nsecsElapsed() / 1e6);

    // 2. Later showings.
    std::vector<double> later;
    for (int i = 0; i < 20; ++i) {
        popover.hide();
        spinUntil([&] { return DetachedTask::running() == 0; });
        const int before = paints.paints;
        QElapsedTimer timer;
        timer.start();
        popover.show();
        spinUntil([&] { return paints.paints > before; });
        later.push_back(timer.nsecsElapsed() / 1e6);
        spinUntil([&] { return !popover.isLoading(); });
    }
    std::printf("later showing to painted frame: median %.2f ms, worst %.2f ms  goal < 16 ms\n",
        median(later), *std::max_element(later.begin(), later.end()));

    // 3. Month steps: the step itself, then, once the refresh it started has fetched the
    // month, the main thread's work from the fetched events to the repainted grid.
    PaintCounter gridPaints(popover.grid());
    std::vector<double> stepWall, stepCpu, repaintCpu;
    for (int i = 0; i < 24; ++i) {
        const int direction = i < 12 ? 1 : -1;
        bool fetched = false;
        double fetchedCpu = 0;
        int paintsBefore = 0;
        // The fetched events arrive on the main thread; the month is built from them next.
        const auto connection = QObject::connect(
            &state.eventsVM(), &EventsViewModel::dayEventsChanged, &state.eventsVM(), [&] {
                fetched = true;
                fetchedCpu = threadCpuMs();
                paintsBefore = gridPaints.paints;
            });
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = threadCpuMs();
        state.navigateMonth(direction);
        stepCpu.push_back(threadCpuMs() - cpuBefore);
        spinUntil([&] { return fetched && gridPaints.paints > paintsBefore; });
        repaintCpu.push_back(threadCpuMs() - fetchedCpu);
        stepWall.push_back(timer.nsecsElapsed() / 1e6);
        QObject::disconnect(connection);
        spinUntil([&] { return DetachedTask::running() == 0; });
    }
    std::printf("month step, on the main thread: the step %.2f ms, rebuild and repaint %.2f ms "
                "(medians; worst %.2f ms)  goal < 16 ms\n",
        median(stepCpu), median(repaintCpu),
        *std::max_element(repaintCpu.begin(), repaintCpu.end()));
    std::printf("month step to repainted grid, wall time with the refresh: median %.1f ms\n",
        median(stepWall));
    return 0;
}
