#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

// One cell of the month grid, identified by the date key of its day.
struct DayItem
{
    QDateTime date;
    QString number;
    bool isCurrentMonth = false;
    bool isToday = false;
    bool isSelected = false;
    QList<QColor> eventColors;
    bool hasReminders = false;

    QString id() const;
};
