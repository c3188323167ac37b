// What a list row pays for its texts: a record's time range (two "HH:mm" formats in the
// current locale and time zone), formatted again as each paint does and for instants not
// formatted before; one "HH:mm" for a minute of the day not written before (what ICU itself
// costs); and a pattern and a skeleton formatted directly. Each figure is the median of several
// runs of many calls, per call.
#include "Extensions/IcuDateFormat.h"
#include "Models/CalendarEvent.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// The median over runs of the time per call of job, in microseconds.
double microsecondsPerCall(int calls, const std::function<void()>& job)
{
    QList<double> times;
    for (int run = 0; run < 9; ++run) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < calls; ++i)
            job();
        times << double(timer.nsecsElapsed()) / 1e3 / calls;
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QTimeZone zone = QTimeZone::systemTimeZone();

    CalendarEvent record;
    record.title = QStringLiteral("Design review");
    record.startDate = QDateTime(QDate(2025, 3, 5), QTime(9, 5), zone);
    record.endDate = QDateTime(QDate(2025, 3, 5), QTime(10, 30), zone);

    qsizetype sink = 0;
    const double timeRange = microsecondsPerCall(2000, [&] { sink += record.timeRange().size(); });

    // Records a few minutes apart over several weeks, so that no instant repeats within a run.
    QList<CalendarEvent> records;
    for (int i = 0; i < 2000; ++i) {
        CalendarEvent other = record;
        other.startDate = record.startDate.addSecs(qint64(i) * 7 * 60);
        other.endDate = other.startDate.addSecs(45 * 60);
        records << other;
    }
    qsizetype next = 0;
    const double firstTime = microsecondsPerCall(2000, [&] {
        sink += records.at(next).timeRange().size();
        next = (next + 1) % records.size();
    });
    const double pattern = microsecondsPerCall(2000,
        [&] { sink += IcuDateFormat::format(QStringLiteral("d MMM"), record.startDate).size(); });
    const QLocale locale;
    // Every run in a zone of its own, so that each minute of the day is new to its formatter.
    const QList<QByteArray> zones = QTimeZone::availableTimeZoneIds();
    qsizetype zoneIndex = 0;
    const double newMinute = [&] {
        QList<double> times;
        for (int run = 0; run < 9; ++run) {
            const QTimeZone other(zones.at(zoneIndex++ % zones.size()));
            QElapsedTimer timer;
            timer.start();
            for (int minute = 0; minute < 24 * 60; ++minute)
                sink += IcuDateFormat::format(QStringLiteral("HH:mm"),
                    record.startDate.addSecs(qint64(minute) * 60), locale, other)
                            .size();
            times << double(timer.nsecsElapsed()) / 1e3 / (24 * 60);
        }
        std::sort(times.begin(), times.end());
        return times.at(times.size() / 2);
    }();
    const double skeleton = microsecondsPerCall(2000, [&] {
        sink += IcuDateFormat::formatSkeleton(
            QStringLiteral("MMMdjmm"), record.startDate, locale, zone)
                    .size();
    });

    std::printf("time range of a record (\"%s\"): %.2f us again, %.2f us for instants not "
                "formatted before (goal under 2 us)\n",
        qPrintable(record.timeRange()), timeRange, firstTime);
    std::printf("\"HH:mm\" for a minute of the day not formatted before: %.2f us\n", newMinute);
    std::printf("pattern \"d MMM\", current locale and zone: %.2f us\n", pattern);
    std::printf("skeleton \"MMMdjmm\": %.2f us\n", skeleton);
    return sink > 0 ? 0 : 1;
}
