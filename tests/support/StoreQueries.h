#pragma once

#include "Platform/CalendarStore/EKEventStore.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Short forms of the store queries that the store tests make.

// The store's shared events, as a query hands them out.
inline QList<EKEventConstPtr> query(EKEventStore& store, const QDateTime& from, const QDateTime& to)
{
    return store.eventsMatchingPredicate(store.predicateForEvents(from, to, std::nullopt));
}

// A copy of the event with that title, which the test may change and save; null when none.
inline EKEventPtr byTitle(const QList<EKEventConstPtr>& events, const QString& title)
{
    for (const EKEventConstPtr& e : events) {
        if (e->title() == title)
            return std::make_shared<EKEvent>(*e);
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
