// Full refresh over a large store with a warm cache, and the agenda read that every redraw
// makes. Prints wall time and the main thread's own CPU time (the part of the refresh that
// blocks the interface; the store work runs on the services' workers).
#include "App/AppState.h"
#include "BenchTiming.h"
#include "Platform/Clock/Clock.h"
#include "Platform/Defaults/UserDefaults.h"
#include "StoreGenerator.h"
#include "ViewModels/EventsViewModel.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

using BenchTiming::runToEnd;
using BenchTiming::threadCpuMs;

struct Figures
{
    double medianWall = 0;
    double medianMainCpu = 0;
    double worstWall = 0;
};

Figures measureRefresh(AppState& state, int rounds)
{
    std::vector<double> wall, cpu;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = threadCpuMs();
        runToEnd(state.refreshAll());
        cpu.push_back(threadCpuMs() - cpuBefore);
        wall.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return { wall[wall.size() / 2], cpu[cpu.size() / 2], wall.back() };
}

// A calendar folder of count timed half-hour events spread over the days from `from`, written
// as iCalendar files the way a synchronisation tool leaves them.
void populate(const QString& root, const QDateTime& from, int days, int count)
{
    const QString folder = root + QStringLiteral("/Bench/calendar");
    QDir().mkpath(folder);
    const auto write = [](const QString& path, const QByteArray& contents) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(contents);
    };
    write(folder + QStringLiteral("/displayname"), "Bench\n");
    write(folder + QStringLiteral("/color"), "#1E88E5\n");
    write(folder + QStringLiteral("/components"), "VEVENT\n");
    const QString reminders = root + QStringLiteral("/Bench/reminders");
    QDir().mkpath(reminders);
    write(reminders + QStringLiteral("/components"), "VTODO\n");
    for (int i = 0; i < count; ++i) {
        const QDateTime start
            = from.addDays(i % days).addSecs(8 * 3600 + (i / days % 40) * 900).toUTC();
        const QByteArray stamp = "yyyyMMdd'T'HHmmss'Z'";
        QByteArray item
            = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mirelo//bench//EN\r\nBEGIN:VEVENT\r\n";
        item += "UID:bench-" + QByteArray::number(i) + "@mirelo\r\n";
        item += "DTSTAMP:20250101T000000Z\r\n";
        item += "DTSTART:" + start.toString(QString::fromLatin1(stamp)).toLatin1() + "\r\n";
        item += "DTEND:" + start.addSecs(1800).toString(QString::fromLatin1(stamp)).toLatin1()
            + "\r\n";
        item += "SUMMARY:Event " + QByteArray::number(i) + "\r\n";
        if (i % 7 == 0)
            item += "LOCATION:Room " + QByteArray::number(i % 13) + "\r\n";
        item += "END:VEVENT\r\nEND:VCALENDAR\r\n";
        write(folder + QStringLiteral("/bench-%1.ics").arg(i), item);
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false"));

    const QDateTime now(QDate(2025, 3, 17), QTime(9, 0), QTimeZone("Europe/Rome"));
    Clock::setSource([now] { return now; });

    // 1. A refresh over the large store.
    {
        QTemporaryDir folder;
        const QString root = folder.path() + QStringLiteral("/calendars");
        // The store benchmark's store: ten thousand events over five years in five calendars,
        // some of them series, and five hundred reminders.
        const StoreGenerator::Result store = StoreGenerator::generate(root);
        std::printf("store: %d series among 10000 events\n", store.series);
        UserDefaults defaults(folder.path() + QStringLiteral("/defaults.json"));
        defaults.setBool(QStringLiteral("MeetingNotificationsEnabled"), false);
        AppState state(defaults, root, nullptr);
        QElapsedTimer cold;
        cold.start();
        runToEnd(state.requestAccessAndLoad());
        std::printf("first load (cold cache): %.1f ms\n", cold.nsecsElapsed() / 1e6);
        qsizetype loaded = 0;
        for (const DayEvents& day : state.eventsVM().dayEvents())
            loaded += day.events.size();
        const Figures refresh = measureRefresh(state, argc > 1 ? std::max(1, atoi(argv[1])) : 30);
        std::printf(
            "refreshAll, warm cache, %lld events in the window: median %.2f ms, worst %.2f ms; "
            "main thread busy (median) %.2f ms  [goals: < 10 ms, < 5 ms]\n",
            qlonglong(loaded), refresh.medianWall, refresh.worstWall, refresh.medianMainCpu);
    }

    // 2. The agenda read with 500 events in its fourteen days.
    {
        QTemporaryDir folder;
        const QString root = folder.path() + QStringLiteral("/calendars");
        populate(root, now.addSecs(-9 * 3600), 14, 500);
        UserDefaults defaults(folder.path() + QStringLiteral("/defaults.json"));
        defaults.setBool(QStringLiteral("MeetingNotificationsEnabled"), false);
        AppState state(defaults, root, nullptr);
        runToEnd(state.requestAccessAndLoad());
        const int reads = 2000;
        qsizetype items = 0;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < reads; ++i) {
            const QList<DayEvents> agenda = state.agendaEvents();
            items = 0;
            for (const DayEvents& day : agenda)
                items += day.events.size();
        }
        std::printf("agendaEvents, %lld items over 14 days: %.3f ms per read  [goal: < 1 ms]\n",
            qlonglong(items), timer.nsecsElapsed() / 1e6 / reads);
    }
    return 0;
}
