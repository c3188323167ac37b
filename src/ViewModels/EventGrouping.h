#pragma once

#include "Models/DayEvents.h"
#include "Platform/CalendarStore/EKTypes.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

class Calendar;
class MeetingURLDetector;

// How the events model files the store's events under the days they start on.
namespace EventGrouping {

// Keeps the events of the selected calendars (an empty set: every calendar), drops those that
// ended before now when hidePastEvents is set, attaches each one's meeting and files it under
// the start of its start day. Days ascending; within a day a stable sort by start, so equal
// starts keep the store's order.
QList<DayEvents> fileByStartDay(const QList<EKEventConstPtr>& events,
    const QSet<QString>& selectedCalendarIDs, bool hidePastEvents, const QDateTime& now,
    const Calendar& calendar, const MeetingURLDetector& detector);

// Date key to the day's distinct calendar colours, in order of first appearance, at most three.
QHash<QString, QList<QColor>> colorsByDay(const QList<DayEvents>& days, const Calendar& calendar);

} // namespace EventGrouping
