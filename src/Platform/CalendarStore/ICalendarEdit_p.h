#pragma once

// Component-level edits that the event and reminder writers share.

#include "Platform/CalendarStore/ICalendarSupport_p.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace CalendarStore {

// Removes the properties of a kind one by one: for the few of a kind that a component has.
// libical walks the whole property list for every removal, so that many go with
// rewriteComponent instead.
void removeProperties(icalcomponent* component, icalproperty_kind kind);

// What a copy makes of one property: the property itself to copy it, another property (new) to
// put in its place, or null to leave it out.
using PropertyEdit = std::function<icalproperty*(icalproperty*)>;
// A copy of component, in one pass over its properties; subcomponents are copied as they are.
// The added properties go after the copied ones.
icalcomponent* copyComponent(
    icalcomponent* component, const PropertyEdit& edit, const QList<icalproperty*>& added = {});
// The same copy in component's place in its parent (which keeps its order); component is freed.
icalcomponent* rewriteComponent(
    icalcomponent* component, const PropertyEdit& edit, const QList<icalproperty*>& added = {});
// Replaces the property with the text; none or an empty text only removes it.
void setText(icalcomponent* component, icalproperty_kind kind, const std::optional<QString>& value);
// DTSTAMP and LAST-MODIFIED now, SEQUENCE one up when there is one.
void touch(icalcomponent* component, const QDateTime& now);
// The zone a new or re-timed event is written in: the one it had, else the reader's.
ItemTime timeIn(const QDateTime& instant, const ItemTime& pattern);
ItemTime dateOf(const QDate& date);
// The time seconds later in its own kind and zone (a date stays as it is). For UTC in plain
// arithmetic: a series may have thousands of dates to move.
ItemTime shiftedBy(const ItemTime& t, qint64 seconds);
// Replaces a DTSTART, DTEND, RECURRENCE-ID or DUE property, and adds the VTIMEZONE its zone
// needs when the calendar has none.
void setTime(
    icalcomponent* calendar, icalcomponent* component, icalproperty_kind kind, const ItemTime& t);

// The components of one UID: the master first (none when the file holds only overrides).
struct ItemComponents
{
    icalcomponent* calendar = nullptr;
    icalcomponent* master = nullptr;
    QList<icalcomponent*> overrides;
};

ItemComponents findItem(icalcomponent* root, const QString& uid, icalcomponent_kind kind);
// The key of a component's RECURRENCE-ID; 0 without one.
qint64 recurrenceKey(icalcomponent* component);
void dropComponent(icalcomponent* parent, icalcomponent* child);
bool hasItems(icalcomponent* root);
ComponentPtr newCalendar();
// The parsed file, refused when it cannot be read or has malformed lines (they would be lost).
ComponentPtr openForWriting(const QByteArray& existing);

} // namespace CalendarStore
