#include "Platform/DataDetection/DateGrammar_p.h"

namespace DateDetection {

QDateTime Grammar::at(QDate day, QTime time) const
{
    QDateTime result = m_calendar.dateTime(day, time);
    // A wall-clock time that the clocks skip (spring forward) is read past the gap:
    // 2:30 becomes 3:30.
    if (!result.isValid())
        result = m_calendar.startOfDay(day).addSecs(QTime(0, 0).secsTo(time));
    return result;
}

void Grammar::resolve(
    const std::optional<DatePart>& date, std::optional<TimePart> time, DateMatch& match)
{
    int partOfDay = time ? time->partOfDay : 0;
    if (date && date->partOfDay)
        partOfDay = date->partOfDay;
    if (time && time->adjustable && (partOfDay >= Afternoon || (partOfDay == 0 && time->early))) {
        const int shift = 12 * 60 * 60;
        if (time->end && time->endAdjustable)
            time->end = time->end->addSecs(shift);
        time->start = time->start.addSecs(shift);
    }
    QTime clock;
    if (time) {
        clock = time->start;
    } else if (partOfDay) {
        static const int defaults[] = { 12, 9, 15, 19, 20 };
        clock = QTime(defaults[partOfDay], 0);
    }
    if (date && date->kind == DateKind::Instant) {
        if (time && date->spanInDays)
            match.date = at(m_calendar.date(date->instant), clock);
        else
            match.date = date->instant;
    } else {
        QDate day = m_today;
        const bool hasTime = clock.isValid();
        if (!hasTime)
            clock = QTime(12, 0);
        if (date) {
            const int todayWeekday = m_today.dayOfWeek();
            switch (date->kind) {
            case DateKind::Explicit:
            case DateKind::NoYear:
                day = date->day;
                break;
            case DateKind::Offset:
                day = m_today.addDays(date->offset);
                break;
            case DateKind::Weekday: {
                day = m_today.addDays((date->weekday - todayWeekday + 7) % 7);
                // A bare weekday is the next one to come: today only while the time is ahead.
                if (day == m_today && hasTime && at(day, clock) < m_reference)
                    day = day.addDays(7);
                break;
            }
            case DateKind::NextWeekday: {
                const int ahead = (date->weekday - todayWeekday + 7) % 7;
                day = m_today.addDays(ahead == 0 ? 7 : ahead);
                break;
            }
            case DateKind::LastWeekday: {
                const int back = (todayWeekday - date->weekday + 7) % 7;
                day = m_today.addDays(-(back == 0 ? 7 : back));
                break;
            }
            case DateKind::Instant:
                break;
            }
        }
        // A bare "midnight" is the one that ends today.
        if (!date && time && time->midnight)
            day = day.addDays(1);
        match.date = at(day, clock);
    }
    if (match.date && !match.date->isValid())
        match.date.reset();
    if (time && time->end && match.date) {
        qint64 seconds = time->start.secsTo(*time->end);
        if (seconds <= 0)
            seconds += 24 * 60 * 60;
        match.duration = double(seconds);
    }
}

} // namespace DateDetection
