#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

// A calendar in the user's sense: the Gregorian calendar with a time zone, a locale and the
// locale's week rules (first weekday, minimum days in the first week of a year). Days,
// months and years are counted in its time zone.
class Calendar
{
public:
    // The user's calendar as it is now: the system time zone and the default locale.
    static Calendar current();

    Calendar(QTimeZone timeZone, QLocale locale);

    QTimeZone timeZone() const { return m_timeZone; }
    QLocale locale() const { return m_locale; }

    // 1 for Sunday up to 7 for Saturday.
    int firstWeekday() const { return m_firstWeekday; }
    int minimumDaysInFirstWeek() const { return m_minimumDaysInFirstWeek; }

    QDate date(const QDateTime& instant) const;
    QTime time(const QDateTime& instant) const;
    QDateTime startOfDay(QDate day) const;
    QDateTime startOfDay(const QDateTime& instant) const { return startOfDay(date(instant)); }
    // An invalid QDateTime when the wall-clock time does not exist on that day.
    QDateTime dateTime(QDate day, QTime time) const;

    // Calendar arithmetic: the wall-clock time is kept across daylight-saving changes, and a day
    // of the month that the target month lacks is clamped to its last day.
    QDateTime addingDays(const QDateTime& instant, qint64 days) const;
    QDateTime addingMonths(const QDateTime& instant, int months) const;
    QDateTime addingYears(const QDateTime& instant, int years) const;
    QDateTime addingMinutes(const QDateTime& instant, qint64 minutes) const;

    bool isSameDay(const QDateTime& a, const QDateTime& b) const { return date(a) == date(b); }

    // 1 for Sunday up to 7 for Saturday.
    static int weekday(QDate day);
    // The week of the year by this calendar's rule (not ISO's unless the locale says so).
    int weekOfYear(QDate day) const;

private:
    QDateTime inZone(const QDateTime& instant) const;

    QTimeZone m_timeZone;
    QLocale m_locale;
    int m_firstWeekday = 1;
    int m_minimumDaysInFirstWeek = 1;
};
