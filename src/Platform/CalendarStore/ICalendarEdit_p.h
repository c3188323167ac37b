#pragma once

// Component-level edits that the event and reminder writers share.

#include "Platform/CalendarStore/ICalendarSupport_p.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace CalendarStore {

void removeProperties(icalcomponent* component, icalproperty_kind kind);
// Replaces the property with the text; none or an empty text only removes it.
void setText(icalcomponent* component, icalproperty_kind kind, const std::optional<QString>& value);
// DTSTAMP and LAST-MODIFIED now, SEQUENCE one up when there is one.
void touch(icalcomponent* component, const QDateTime& now);
// The zone a new or re-timed event is written in: the one it had, else the reader's.
ItemTime timeIn(const QDateTime& instant, const ItemTime& pattern);
ItemTime dateOf(const QDate& date);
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
