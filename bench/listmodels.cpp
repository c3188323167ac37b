// What the agenda's item model costs for 500 rows: building the rows the first time, a
// refresh that brings the same records (which must emit nothing), and one paint that reads
// the roles an event row draws. Each figure is the median of several runs.
#include "Models/DayEvents.h"
#include "Platform/CalendarStore/EKTypes.h"
#include "ViewModels/AgendaModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// The list is sorted and the element at size / 2 taken, so nine runs give the fifth smallest and
// one slow run does not move the figure. At least one run is needed, because at() has nothing to
// return from an empty list.
double medianMs(int runs, const std::function<void()>& job)
{
    QList<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        job();
        times << double(timer.nsecsElapsed()) / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

// Fourteen days of 36 events each, on one writable calendar, as a refresh brings them.
QList<DayEvents> agenda(const QTimeZone& zone)
{
    // A single calendar object is shared by the stored events of all fourteen days.
    auto calendar = std::make_shared<EKCalendar>();
    calendar->setTitle(QStringLiteral("Work"));
    calendar->setColor(QColor(0x3366cc));
    calendar->setAllowsContentModifications(true);
    QList<DayEvents> days;
    for (int day = 0; day < 14; ++day) {
        DayEvents entry { QDateTime(QDate(2025, 3, 3).addDays(day), QTime(0, 0), zone), {} };
        for (int i = 0; i < 36; ++i) {
            auto stored = std::make_shared<EKEvent>();
            stored->setCalendar(calendar);
            CalendarEvent record;
            record.id = QStringLiteral("event-%1-%2").arg(day).arg(i);
            record.title = QStringLiteral("Meeting %1").arg(i);
            // Starts are 20 minutes apart from eight hours after midnight. The last, i = 35, lies
            // 480 + 700 = 1180 minutes in, at 19:40, and ends at 19:55, so the records stay within
            // their day and do not overlap.
            record.startDate = entry.date.addSecs(qint64(8 * 60 + i * 20) * 60);
            record.endDate = record.startDate.addSecs(15 * 60);
            record.calendarColor = calendar->color();
            record.location = QStringLiteral("Room %1").arg(i);
            record.ekEvent = stored;
            entry.events << record;
        }
        days << entry;
    }
    return days;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QList<DayEvents> days = agenda(QTimeZone::systemTimeZone());

    // A new model in each run makes every setDays() a first fill. The model's construction and
    // destruction are part of the figure.
    const double build = medianMs(9, [&] {
        AgendaModel model;
        model.setDays(days);
    });

    // This model is filled before the counters are connected, so the signals of its first fill are
    // not counted.
    AgendaModel model;
    model.setDays(days);
    int signals = 0;
    const auto count = [&signals] { ++signals; };
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, count);
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, count);
    QObject::connect(&model, &QAbstractItemModel::rowsMoved, count);
    QObject::connect(&model, &QAbstractItemModel::modelReset, count);
    QObject::connect(&model, &QAbstractItemModel::dataChanged, count);
    // The count runs on over all nine refreshes, so the printed number is their total and not that
    // of one refresh.
    const double same = medianMs(9, [&] { model.setDays(days); });

    qsizetype sink = 0;
    const QList<int> roles { Qt::DisplayRole, RecordRow::TimeRangeRole,
        RecordRow::CalendarColorRole, RecordRow::LocationRole, RecordRow::HasMeetingRole,
        RecordRow::IsPastRole, AgendaModel::RowKindRole };
    // Seven roles are read for each row through index.data(), and the validity of each answer is
    // added to sink, which gives the reads a result that is used.
    const double paint = medianMs(9, [&] {
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex index = model.index(row);
            for (int role : roles)
                sink += index.data(role).isValid();
        }
    });

    std::printf("agenda model, %d rows: %.2f ms to build, %.2f ms for a refresh that changes "
                "nothing (%lld signals), %.2f ms for one paint's roles\n",
        model.rowCount(), build, same, qlonglong(signals), paint);
    // The exit status is 1 if not a single role returned a valid value, as then the paint figure
    // would have measured nothing.
    return sink > 0 ? 0 : 1;
}
