#pragma once

#include "Models/CalendarEvent.h"

#include <QDateTime>
#include <QList>
#include <QString>

// One agenda day, identified by the date key of its first instant.
struct DayEvents
{
    QDateTime date;
    QList<CalendarEvent> events;

    QString id() const;
};
