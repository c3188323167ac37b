// The popover's first paint with 500 items in its agenda, and scrolling that agenda. Prints wall
// time and the main thread's own CPU time per paint and per scrolled frame.
#include "App/AppState.h"
#include "BenchTiming.h"
#include "Platform/Clock/Clock.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Services/FaviconService.h"
#include "Views/Agenda/AgendaListView.h"
#include "Views/Main/MainPopoverView.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QListView>
#include <QLoggingCategory>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

using BenchTiming::runToEnd;
using BenchTiming::threadCpuMs;

// A nested event loop keeps timers, queued events and posted work running for the whole wait.
// Sleeping would block the main thread and leave them all undone.
void settle(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// A file that cannot be opened is skipped without a word, so it shows up only as a lower item
// count in the printed line.
void write(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(contents);
}

// 440 events (some meetings, some with a place) and 60 reminders with links over the fourteen
// days from `from`.
void populate(const QString& root, const QDateTime& from)
{
    const QString calendar = root + QStringLiteral("/Bench/calendar");
    const QString reminders = root + QStringLiteral("/Bench/reminders");
    QDir().mkpath(calendar);
    QDir().mkpath(reminders);
    write(calendar + QStringLiteral("/color"), "#1E88E5\n");
    write(calendar + QStringLiteral("/components"), "VEVENT\n");
    write(reminders + QStringLiteral("/color"), "#E53935\n");
    write(reminders + QStringLiteral("/components"), "VTODO\n");
    // The quotes make T and Z literal characters. Z means UTC, so each time has to go through
    // toUTC() before it is formatted.
    const QString stamp = QStringLiteral("yyyyMMdd'T'HHmmss'Z'");
    // Days are filled in turn, and each full turn moves the start 20 minutes on from 07:00. Event
    // 439 falls on day 439 % 14 = 5 in slot 439 / 14 = 31, so it starts at 17:20. Events last 30
    // minutes, so neighbours in a day overlap by ten.
    for (int i = 0; i < 440; ++i) {
        const QDateTime start
            = from.addDays(i % 14).addSecs(7 * 3600 + (i / 14 % 32) * 1200).toUTC();
        QByteArray item
            = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mirelo//bench//EN\r\nBEGIN:VEVENT\r\n";
        item += "UID:event-" + QByteArray::number(i) + "\r\nDTSTAMP:20250101T000000Z\r\n";
        item += "DTSTART:" + start.toString(stamp).toLatin1() + "\r\n";
        item += "DTEND:" + start.addSecs(1800).toString(stamp).toLatin1() + "\r\n";
        item += "SUMMARY:Planning session number " + QByteArray::number(i) + "\r\n";
        // The link is tested first, so event 15, divisible by both 5 and 3, gets a link and no
        // room. That makes 88 events with a link and 117 with a room.
        if (i % 5 == 0)
            item += "LOCATION:https://meet.google.com/abc-defg-" + QByteArray::number(100 + i)
                + "\r\n";
        else if (i % 3 == 0)
            item += "LOCATION:Room " + QByteArray::number(i % 13) + ", second floor\r\n";
        item += "END:VEVENT\r\nEND:VCALENDAR\r\n";
        write(calendar + QStringLiteral("/event-%1.ics").arg(i), item);
    }
    // All are due twelve hours after the day's midnight. Sixty over fourteen days gives the first
    // four days five each and the others four.
    for (int i = 0; i < 60; ++i) {
        const QDateTime due = from.addDays(i % 14).addSecs(12 * 3600).toUTC();
        QByteArray item
            = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mirelo//bench//EN\r\nBEGIN:VTODO\r\n";
        item += "UID:todo-" + QByteArray::number(i) + "\r\nDTSTAMP:20250101T000000Z\r\n";
        item += "DUE:" + due.toString(stamp).toLatin1() + "\r\n";
        item += "SUMMARY:Errand " + QByteArray::number(i) + "\r\n";
        // Only six different hosts, so reminders share their sites.
        item += "URL:https://shop" + QByteArray::number(i % 6) + ".example.com/\r\n";
        if (i % 4 == 0)
            item += "STATUS:COMPLETED\r\n";
        item += "END:VTODO\r\nEND:VCALENDAR\r\n";
        write(reminders + QStringLiteral("/todo-%1.ics").arg(i), item);
    }
}

struct Spread
{
    double median = 0;
    double p95 = 0;
    double worst = 0;
};

// Takes its own copy to sort, so the caller's order stays. The values must not be empty. With 20
// values the median is index 10, the upper of the middle two, and the 95th percentile is index 19,
// the same as the worst.
Spread spread(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return { values[values.size() / 2], values[values.size() * 95 / 100], values.back() };
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while the application object is built, so this has to come
    // first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false"));
    // Site icons from nowhere: the benchmark reaches no network.
    FaviconService offline(QUrl(QStringLiteral("http://127.0.0.1:1")));
    FaviconService::setShared(&offline);

    const QDateTime now(QDate(2025, 3, 17), QTime(9, 0), QTimeZone("Europe/Rome"));
    // Set before the state is built, so that the agenda's days match the generated ones whatever
    // day the benchmark runs.
    Clock::setSource([now] { return now; });

    // Declared before the defaults and the state, so the folder is removed only after both are
    // gone.
    QTemporaryDir folder;
    const QString root = folder.path() + QStringLiteral("/calendars");
    // Nine hours before 09:00 is midnight, the base that the hour offsets in populate() count
    // from.
    populate(root, now.addSecs(-9 * 3600));
    UserDefaults defaults(folder.path() + QStringLiteral("/defaults.json"));
    defaults.setBool(QStringLiteral("MeetingNotificationsEnabled"), false);
    AppState state(defaults, root, nullptr);
    runToEnd(state.requestAccessAndLoad());
    // Counted from the loaded agenda, so the printed figure is what the popover is given and not
    // what was written.
    int items = 0;
    for (const DayEvents& day : state.agendaEvents())
        items += int(day.events.size());

    // 1. First paint: the popover built, shown and painted whole, each round a new one.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    std::vector<double> wall, cpu;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = threadCpuMs();
        // Destroyed at the end of the round, after both readings, so taking it apart is not in the
        // figures.
        auto popover = std::make_unique<MainPopoverView>(state);
        popover->show();
        QImage image(popover->size(), QImage::Format_ARGB32_Premultiplied);
        // Paints at once into the image, without waiting for the event loop to deliver a paint
        // event.
        popover->render(&image);
        cpu.push_back(threadCpuMs() - cpuBefore);
        wall.push_back(timer.nsecsElapsed() / 1e6);
        // The showing's own load runs to its end before the next round.
        settle(30);
    }
    const Spread paintWall = spread(wall);
    const Spread paintCpu = spread(cpu);
    std::printf("popover first paint, %d agenda items: median %.2f ms, worst %.2f ms; main thread "
                "median %.2f ms  [goal: < 50 ms]\n",
        items, paintWall.median, paintWall.worst, paintCpu.median);

    // 2. Scrolling: the agenda moved by a line at a time over its whole length, each frame
    // painted at once.
    auto popover = std::make_unique<MainPopoverView>(state);
    popover->show();
    settle(50);
    auto* agenda = qobject_cast<AgendaListView*>(popover->agendaView());
    QListView* list = agenda->list();
    // The whole list laid out first, as it is after the first scroll through it.
    list->scrollToBottom();
    list->scrollToTop();
    settle(50);
    QScrollBar* bar = list->verticalScrollBar();
    // One image serves every frame, which keeps its allocation out of the figures.
    QImage frame(list->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> frameCpu;
    for (int pass = 0; pass < 2; ++pass) {
        // Zero is always within the range, so each pass gives at least one frame and spread()
        // never gets an empty list.
        for (int value = 0; value <= bar->maximum(); value += 12) {
            const double before = threadCpuMs();
            bar->setValue(value);
            // Rendering draws over what is there, so the last frame has to be cleared. The
            // clearing counts towards the frame's time.
            frame.fill(Qt::transparent);
            list->viewport()->render(&frame);
            frameCpu.push_back(threadCpuMs() - before);
        }
    }
    const Spread scroll = spread(frameCpu);
    std::printf("agenda scrolling, %d px in %zu frames: main thread per frame median %.3f ms, "
                "95th percentile %.3f ms, worst %.3f ms  [goal: < 4 ms]\n",
        bar->maximum(), frameCpu.size(), scroll.median, scroll.p95, scroll.worst);
    // The goals are only printed beside the figures. Missing one does not change the exit code.
    return 0;
}
