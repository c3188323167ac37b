#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

// Date patterns ("d MMM", "HH:mm") and skeletons are ICU's; this is the one place that
// formats with them.
namespace IcuDateFormat {

// Formats instant with an ICU date pattern in the locale and time zone; an empty pattern gives
// an empty text, a pattern that ICU refuses gives an empty text too.
QString format(const QString& pattern, const QDateTime& instant, const QLocale& locale = QLocale(),
               const QTimeZone& timeZone = QTimeZone::systemTimeZone());

// The locale's best pattern for a skeleton ("MMMdjmm"): its fields in the locale's order and
// with its separators.
QString bestPattern(const QString& skeleton, const QLocale& locale = QLocale());

QString formatSkeleton(const QString& skeleton, const QDateTime& instant, const QLocale& locale = QLocale(),
                       const QTimeZone& timeZone = QTimeZone::systemTimeZone());

struct WeekRules
{
    int firstWeekday = 1; // 1 for Sunday up to 7 for Saturday
    int minimumDaysInFirstWeek = 1;
};

// The week rules of the locale's region.
WeekRules weekRules(const QLocale& locale = QLocale());

} // namespace IcuDateFormat
