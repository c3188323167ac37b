/*
 * Computes month and day limits, day keys and countdown texts. The limits and the one-argument key
 * take a fresh Calendar::current() at each call, so a changed system zone counts from the next
 * call on. Both countdowns share one rounding rule and differ only in wording.
 */
#include "Extensions/DateOperations.h"

#include "Extensions/Calendar.h"
#include "Extensions/Localized.h"

namespace DateOperations {

QDateTime startOfMonth(const QDateTime& instant)
{
    const Calendar calendar = Calendar::current();
    const QDate day = calendar.date(instant);
    const QDateTime result = calendar.startOfDay(QDate(day.year(), day.month(), 1));
    // An invalid instant has no month, so it comes back unchanged.
    return result.isValid() ? result : instant;
}

QDateTime endOfMonth(const QDateTime& instant)
{
    const Calendar calendar = Calendar::current();
    const QDate day = calendar.date(instant);
    if (!day.isValid())
        return instant;
    const QDate last(day.year(), day.month(), day.daysInMonth());
    // If 23:59:59 does not exist on the last day, endOfDay() hands back the start of that day.
    return endOfDay(calendar.startOfDay(last));
}

QDateTime endOfDay(const QDateTime& instant)
{
    const Calendar calendar = Calendar::current();
    // The limit has no milliseconds, so 23:59:59.500 on the same day is later than it.
    const QDateTime result = calendar.dateTime(calendar.date(instant), QTime(23, 59, 59));
    return result.isValid() ? result : instant;
}

QString dateKey(const QDateTime& instant)
{
    return dateKey(instant, Calendar::current());
}

QString dateKey(const QDateTime& instant, const Calendar& calendar)
{
    const QDate day = calendar.date(instant);
    // Without padding, keys serve for equality, not for sorting: as text, "2025-10-1" comes before
    // "2025-3-7".
    return QStringLiteral("%1-%2-%3").arg(day.year()).arg(day.month()).arg(day.day());
}

namespace {

// Whole minutes left, or -1 when start is not after now.
qint64 minutesLeft(const QDateTime& start, const QDateTime& now)
{
    const qint64 milliseconds = now.msecsTo(start);
    // An invalid date also ends here, because msecsTo() then returns 0.
    if (milliseconds <= 0)
        return -1;
    // Rounds down: 90 seconds give 1, and 30 seconds give 0, which stays distinct from the -1 for
    // a start already reached.
    return milliseconds / 60000;
}

} // namespace

QString relativeCountdown(const QDateTime& start, const QDateTime& now)
{
    const qint64 minutes = minutesLeft(start, now);
    if (minutes < 0)
        return Localized::text("countdown.now");
    // 59 minutes stay minutes, 60 become 1 hour with no rest, and 65 become 1 hour and 5 minutes.
    if (minutes > 59) {
        const qint64 hours = minutes / 60;
        const qint64 rest = minutes % 60;
        // A rest of 0 takes a text of its own, so that no "0 minutes" is shown.
        if (rest != 0)
            return Localized::text("countdown.relative.hoursMinutes %lld %lld", { hours, rest });
        return Localized::text("countdown.relative.hours %lld", { hours });
    }
    return Localized::text("countdown.relative.minutes %lld", { minutes });
}

QString compactCountdown(const QDateTime& start, const QDateTime& now)
{
    const qint64 minutes = minutesLeft(start, now);
    if (minutes < 0)
        return Localized::text("countdown.now");
    if (minutes > 59) {
        const qint64 hours = minutes / 60;
        const qint64 rest = minutes % 60;
        if (rest != 0)
            return QStringLiteral("%1h%2").arg(hours).arg(rest);
        return QStringLiteral("%1h").arg(hours);
    }
    // In the last minute before the start this gives "0m"; the "now" text comes only once the
    // start is reached.
    return QStringLiteral("%1m").arg(minutes);
}

} // namespace DateOperations
