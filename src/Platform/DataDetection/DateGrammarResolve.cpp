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

IcuDateFormat::NumericDateStyle Grammar::style()
{
    if (!m_style)
        m_style = IcuDateFormat::numericDateStyle(m_calendar.locale());
    return *m_style;
}

// English writes "6:45" for the evening too; Italian writes it only for the morning and
// "18:45" for the evening. Digits alone say nothing, and the locale decides.
bool Grammar::writesTwelveHourTimes()
{
    switch (m_language) {
    case Language::English:
        return true;
    case Language::Italian:
        return false;
    case Language::Any:
        break;
    }
    return style().twelveHour;
}

std::optional<QDateTime> Grammar::resolve(const Point& point, double& duration)
{
    const std::optional<DatePart>& date = point.date;
    std::optional<TimePart> time = point.time;
    duration = 0;
    int partOfDay = time ? time->partOfDay : 0;
    if (date && date->partOfDay)
        partOfDay = date->partOfDay;
    if (time && time->adjustable) {
        bool afternoon = false;
        switch (partOfDay) {
        case Afternoon:
        case Evening:
            afternoon = true;
            break;
        case Night:
            // "11 at night" is 23:00, "alle 3 di notte" 03:00.
            afternoon = time->start.hour() >= 6;
            break;
        case Morning:
            break;
        default:
            // "at 3" is 15:00 and "alle 6:45" 06:45: a bare hour from 1 to 6 is the
            // afternoon's, and so is one with minutes where the language writes 12-hour times.
            afternoon = time->early && (!time->digitMinutes || writesTwelveHourTimes());
            break;
        }
        if (afternoon) {
            const int shift = 12 * 60 * 60;
            if (time->end && time->endAdjustable)
                time->end = time->end->addSecs(shift);
            time->start = time->start.addSecs(shift);
        }
    }
    QTime clock;
    if (time) {
        clock = time->start;
    } else if (partOfDay) {
        static const int defaults[] = { 12, 9, 15, 19, 20 };
        clock = QTime(defaults[partOfDay], 0);
    }
    std::optional<QDateTime> result;
    if (date && date->kind == DateKind::Instant) {
        if (time && date->spanInDays)
            result = at(m_calendar.date(date->instant), clock);
        else
            result = date->instant;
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
            // "tonight at 2", "stanotte alle 3": the small hours of a night are the next day's.
            if (date->kind == DateKind::Offset && date->partOfDay == Night && hasTime
                && clock.hour() < 6 && !(time && time->midnight))
                day = day.addDays(1);
        }
        // "midnight", "Friday at midnight": the midnight that ends the day.
        if (time && time->midnight)
            day = day.addDays(1);
        result = at(day, clock);
        // "March 5-7"
        if (date && date->lastDay && result->isValid()) {
            const QDateTime last
                = at(QDate(date->day.year(), date->day.month(), date->lastDay), clock);
            duration = double(result->secsTo(last));
        }
    }
    if (result && !result->isValid())
        result.reset();
    // The end of a clock range is a wall-clock time on the start's day, or on the next one when
    // it is not later: on a day the clocks change, "from 1am to 4am" is two or four hours.
    if (time && time->end && result) {
        const QDate day = m_calendar.date(*result);
        QDateTime stop = at(day, *time->end);
        if (stop <= *result)
            stop = at(day.addDays(1), *time->end);
        duration = double(result->secsTo(stop));
    }
    return result;
}

} // namespace DateDetection
