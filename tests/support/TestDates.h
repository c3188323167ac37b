#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

// A wall-clock time in Rome, the time zone the tests pin.
inline QDateTime rome(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(
        QDate(year, month, day), QTime(hour, minute, second), QTimeZone("Europe/Rome"));
}
