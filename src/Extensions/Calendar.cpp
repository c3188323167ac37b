/*
 * Converts instants to the calendar's zone before reading or shifting their fields, so the same
 * instant can fall on different days in two calendars. The week rules are read from ICU once, at
 * construction, and drive the week numbering.
 */
#include "Extensions/Calendar.h"

#include "Extensions/IcuDateFormat.h"

Calendar Calendar::current()
{
    return Calendar(QTimeZone::systemTimeZone(), QLocale());
}

Calendar::Calendar(QTimeZone timeZone, QLocale locale)
    : m_timeZone(timeZone.isValid() ? std::move(timeZone) : QTimeZone::utc())
    , m_locale(std::move(locale))
{
    // Uses the member, because the parameter has been moved from.
    const IcuDateFormat::WeekRules rules = IcuDateFormat::weekRules(m_locale);
    m_firstWeekday = rules.firstWeekday;
    m_minimumDaysInFirstWeek = rules.minimumDaysInFirstWeek;
}

QDateTime Calendar::inZone(const QDateTime& instant) const
{
    return instant.toTimeZone(m_timeZone);
}

QDate Calendar::date(const QDateTime& instant) const
{
    return inZone(instant).date();
}

QTime Calendar::time(const QDateTime& instant) const
{
    return inZone(instant).time();
}

QDateTime Calendar::startOfDay(QDate day) const
{
    return day.startOfDay(m_timeZone);
}

QDateTime Calendar::dateTime(QDate day, QTime time) const
{
    QDateTime result(day, time, m_timeZone);
    // Qt may move a time skipped by a clock change instead of calling it invalid: 02:30 can come
    // back as 03:30. Comparing the fields catches that.
    if (!result.isValid() || result.time() != time || result.date() != day)
        return {};
    return result;
}

QDateTime Calendar::addingDays(const QDateTime& instant, qint64 days) const
{
    return inZone(instant).addDays(days);
}

QDateTime Calendar::addingMonths(const QDateTime& instant, int months) const
{
    return inZone(instant).addMonths(months);
}

QDateTime Calendar::addingYears(const QDateTime& instant, int years) const
{
    return inZone(instant).addYears(years);
}

QDateTime Calendar::addingMinutes(const QDateTime& instant, qint64 minutes) const
{
    // Counts elapsed time, not wall-clock time: 01:30 plus 60 minutes reads 03:30 when the clock
    // jumps from 02:00 to 03:00.
    return inZone(instant).addSecs(minutes * 60);
}

int Calendar::weekday(QDate day)
{
    // Qt counts Monday = 1 ... Sunday = 7.
    return day.dayOfWeek() % 7 + 1;
}

int Calendar::weekOfYear(QDate day) const
{
    // Week 1 is the first week, starting on the first weekday, that holds at least the minimum
    // number of days of the new year.
    const auto firstWeekStart = [this](int year) {
        const QDate januaryFirst(year, 1, 1);
        // Days from the week's start to 1 January. For 2025, a Wednesday (4) with Monday first (2)
        // gives 2, so 5 days fall in the new year; with a minimum of 4, week 1 starts on 30
        // December 2024.
        const int offset = (weekday(januaryFirst) - m_firstWeekday + 7) % 7;
        const QDate weekStart = januaryFirst.addDays(-offset);
        return 7 - offset >= m_minimumDaysInFirstWeek ? weekStart : weekStart.addDays(7);
    };
    // The next year is tried first, since late December may already be in its week 1, as 30
    // December 2024 is under those rules.
    const QDate nextYearStart = firstWeekStart(day.year() + 1);
    if (day >= nextYearStart)
        return 1;
    QDate start = firstWeekStart(day.year());
    // Early January may still belong to the old year: under the same rules, 1 January 2023 is in
    // week 52 of 2022.
    if (day < start)
        start = firstWeekStart(day.year() - 1);
    return int(start.daysTo(day) / 7) + 1;
}
