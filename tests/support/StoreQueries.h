#pragma once

#include "Platform/CalendarStore/EKEventStore.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Short forms of the store queries that the store tests make.

inline QList<EKEventPtr> query(EKEventStore& store, const QDateTime& from, const QDateTime& to)
{
    return store.eventsMatchingPredicate(store.predicateForEvents(from, to, std::nullopt));
}

inline EKEventPtr byTitle(const QList<EKEventPtr>& events, const QString& title)
{
    for (const EKEventPtr& e : events) {
        if (e->title() == title)
            return e;
    }
    return nullptr;
}

inline EKCalendarPtr calendarTitled(EKEventStore& store, EKEntityType type, const QString& title)
{
    for (const EKCalendarPtr& c : store.calendarsForEntityType(type)) {
        if (c->title() == title)
            return c;
    }
    return nullptr;
}
