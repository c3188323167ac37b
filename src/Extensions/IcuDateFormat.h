#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

// Date patterns ("d MMM", "HH:mm") and skeletons are ICU's; this is the one place that
// formats with them.
namespace IcuDateFormat {

// Formats instant with an ICU date pattern in the locale and time zone; an empty pattern gives
// an empty text, a pattern that ICU refuses gives an empty text too. Formatters are kept per
// thread by pattern, locale and zone, so a call costs about a microsecond once its formatter
// exists; any thread may call.
QString format(const QString& pattern, const QDateTime& instant, const QLocale& locale,
    const QTimeZone& timeZone);
// The same in the system's time zone (and the default locale).
QString format(const QString& pattern, const QDateTime& instant, const QLocale& locale);
QString format(const QString& pattern, const QDateTime& instant);

// The locale's best pattern for a skeleton ("MMMdjmm"): its fields in the locale's order and
// with its separators.
QString bestPattern(const QString& skeleton, const QLocale& locale = QLocale());

QString formatSkeleton(const QString& skeleton, const QDateTime& instant, const QLocale& locale,
    const QTimeZone& timeZone);
// The same in the system's time zone.
QString formatSkeleton(
    const QString& skeleton, const QDateTime& instant, const QLocale& locale = QLocale());

struct WeekRules
{
    int firstWeekday = 1; // 1 for Sunday up to 7 for Saturday
    int minimumDaysInFirstWeek = 1;
};

// The week rules of the locale's region.
WeekRules weekRules(const QLocale& locale = QLocale());

// How the locale writes a date in numbers, read from its short date pattern: the order of day,
// month and year ("M/d/yy" is month first, "dd/MM/yy" day first, "y/MM/dd" year first), and
// whether its short time pattern has a day period ("h:mm a": 12-hour times).
struct NumericDateStyle
{
    enum Order { DayMonthYear, MonthDayYear, YearMonthDay };
    Order order = MonthDayYear;
    bool twelveHour = true;
};

NumericDateStyle numericDateStyle(const QLocale& locale = QLocale());

} // namespace IcuDateFormat
