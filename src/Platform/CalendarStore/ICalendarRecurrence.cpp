#include "Platform/CalendarStore/ICalendarItem_p.h"

#include "Platform/CalendarStore/ICalendarSupport_p.h"
#include "Platform/Log/Logging.h"

#include <algorithm>

namespace CalendarStore {

void expandSeries(Series& series, qint64 untilKey, const QString& pathForLog)
{
    if (series.expansionComplete || series.expandedUntil >= untilKey || !series.master)
        return;
    prepareLibical();
    // Expand well past what was asked, so that the next queries find it done.
    const qint64 target = untilKey + qint64(2 * 366) * 86400;
    const ItemTime& start = series.master->start;
    const qint64 startKey = keyOf(start);
    std::vector<qint64> keys;
    bool complete = true;
    bool capped = false;

    for (const QString& value : std::as_const(series.rrules)) {
        icalrecurrencetype rule = icalrecurrencetype_from_string(utf8(value).constData());
        if (rule.freq == ICAL_NO_RECURRENCE) {
            qCWarning(lcCalendarStore, "Unreadable rule \"%s\" in %s; ignored",
                qUtf8Printable(value), qUtf8Printable(pathForLog));
            continue;
        }
        // The iterator works on wall times; an UNTIL in UTC is turned into the series' wall
        // time, or libical compares it with the wall time as if that were UTC.
        if (!icaltime_is_null_time(rule.until)) {
            ItemTime until = itemTime(rule.until, nullptr, pathForLog);
            if (until.isValid() && until.kind == TimeKind::Utc && start.kind != TimeKind::Utc) {
                QDateTime instant = QDateTime(until.date, until.time, QTimeZone::utc());
                instant = start.kind == TimeKind::Zoned ? instant.toTimeZone(start.zone)
                                                        : instant.toLocalTime();
                until.date = instant.date();
                until.time = instant.time();
            }
            until.kind = start.isDate() ? TimeKind::Date : TimeKind::Floating;
            if (start.isDate() && !rule.until.is_date)
                until.time = QTime(0, 0);
            rule.until = icalTime(until);
            if (keyOf(until) < startKey) {
                qCWarning(lcCalendarStore,
                    "Rule ends before the event starts in %s; one occurrence",
                    qUtf8Printable(pathForLog));
            }
        }
        ItemTime wallStart = start;
        wallStart.kind = start.isDate() ? TimeKind::Date : TimeKind::Floating;
        IteratorPtr iterator(icalrecur_iterator_new(rule, icalTime(wallStart)));
        if (!iterator) {
            qCWarning(lcCalendarStore, "Rule \"%s\" in %s cannot be expanded; ignored",
                qUtf8Printable(value), qUtf8Printable(pathForLog));
            continue;
        }
        bool ended = false;
        while (int(keys.size()) < kMaxOccurrencesPerSeries) {
            const icaltimetype next = icalrecur_iterator_next(iterator.get());
            if (icaltime_is_null_time(next)) {
                ended = true;
                break;
            }
            ItemTime t = start;
            t.date = QDate(next.year, next.month, next.day);
            t.time = start.isDate() ? QTime(0, 0)
                                    : QTime(next.hour, next.minute, std::min(next.second, 59));
            const qint64 key = keyOf(t);
            if (key >= target)
                break;
            keys.push_back(key);
        }
        if (int(keys.size()) >= kMaxOccurrencesPerSeries)
            capped = true;
        else if (!ended)
            complete = false;
    }
    for (qint64 key : std::as_const(series.rdates)) {
        if (key < target)
            keys.push_back(key);
    }
    keys.push_back(startKey); // the start is always an occurrence
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    keys.erase(std::remove_if(keys.begin(), keys.end(),
                   [&](qint64 key) { return series.exdates.contains(key); }),
        keys.end());
    if (capped) {
        complete = true;
        if (!series.capLogged) {
            series.capLogged = true;
            qCWarning(lcCalendarStore, "Repeating event in %s stops after %d occurrences",
                qUtf8Printable(pathForLog), kMaxOccurrencesPerSeries);
        }
    }
    series.occurrences = std::move(keys);
    series.expandedUntil = target;
    series.expansionComplete = complete;
}

} // namespace CalendarStore
