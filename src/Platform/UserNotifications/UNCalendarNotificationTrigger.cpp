/*
 * Turns optional date and time components into the first matching minute at or after a given
 * instant. A full date is tried directly; otherwise days are walked forward, and each fitting day
 * is scanned minute by minute.
 */
#include "Platform/UserNotifications/UNCalendarNotificationTrigger.h"

#include "Extensions/Calendar.h"

#include <QTime>

namespace {

// Far enough to meet every day of the month, a 29 February included, across a century year.
constexpr int kSearchDays = 8 * 366;

QDateTime startOfMinute(const QDateTime& instant)
{
    // The second remainder makes instants before 1970 round down too: -1 gives 59999, so the
    // result is -60000, not 0.
    const qint64 ms = instant.toMSecsSinceEpoch();
    return QDateTime::fromMSecsSinceEpoch(
        ms - (((ms % 60000) + 60000) % 60000), instant.timeZone());
}

bool matches(const std::optional<int>& component, int value)
{
    return !component || *component == value;
}

} // namespace

UNCalendarNotificationTrigger UNCalendarNotificationTrigger::triggerWithDateComponents(
    DateComponents components, bool repeats)
{
    return UNCalendarNotificationTrigger(components, repeats);
}

std::optional<QDateTime> UNCalendarNotificationTrigger::nextTriggerDate(
    const QDateTime& after, const Calendar& calendar) const
{
    const DateComponents& c = m_dateComponents;
    if ((c.hour && (*c.hour < 0 || *c.hour > 23))
        || (c.minute && (*c.minute < 0 || *c.minute > 59)))
        return std::nullopt;

    // The running minute still counts: asked at 10:15:30, a trigger for 10:15 returns 10:15:00,
    // before the instant passed in.
    const QDateTime earliest = startOfMinute(after);
    const QDate firstDay = calendar.date(earliest);

    // Unset parts run over their whole range in ascending order, so the first hit is the earliest:
    // minute 30 alone, from 10:45, gives 11:30.
    const auto firstMinuteOn = [&](QDate day) -> std::optional<QDateTime> {
        for (int hour = c.hour.value_or(0); hour <= c.hour.value_or(23); ++hour) {
            for (int minute = c.minute.value_or(0); minute <= c.minute.value_or(59); ++minute) {
                const QDateTime candidate = calendar.dateTime(day, QTime(hour, minute));
                if (candidate.isValid() && candidate >= earliest)
                    return candidate;
            }
        }
        return std::nullopt;
    };

    // A full date needs no search, so it may lie beyond kSearchDays.
    if (c.year && c.month && c.day) {
        const QDate day(*c.year, *c.month, *c.day);
        if (!day.isValid() || day < firstDay)
            return std::nullopt;
        return firstMinuteOn(day);
    }
    for (int offset = 0; offset < kSearchDays; ++offset) {
        const QDate day = firstDay.addDays(offset);
        if (c.year && day.year() > *c.year)
            break;
        if (!matches(c.year, day.year()) || !matches(c.month, day.month())
            || !matches(c.day, day.day()))
            continue;
        // The first day can fit yet have its time behind it; the search then goes on.
        if (auto found = firstMinuteOn(day))
            return found;
    }
    return std::nullopt;
}
