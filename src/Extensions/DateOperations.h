#pragma once

#include <QDateTime>
#include <QString>

class Calendar;

// Date operations in the user's current calendar (time zone, week rules, locale), read at
// each call.
namespace DateOperations {

// The first instant of the instant's month.
QDateTime startOfMonth(const QDateTime& instant);
// 23:59:59 on the last day of the instant's month.
QDateTime endOfMonth(const QDateTime& instant);
// 23:59:59 on the instant's day; the instant itself when that time does not exist.
QDateTime endOfDay(const QDateTime& instant);

// The day written as year-month-day without leading zeros: 2025-3-7.
QString dateKey(const QDateTime& instant);
QString dateKey(const QDateTime& instant, const Calendar& calendar);

// Time left from now until start, in whole minutes, as the catalogue says it ("in 5 min").
QString relativeCountdown(const QDateTime& start, const QDateTime& now);
// The same in short form: 45m, 1h5, 2h.
QString compactCountdown(const QDateTime& start, const QDateTime& now);

} // namespace DateOperations
