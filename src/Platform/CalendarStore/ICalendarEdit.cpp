/*
 * Edits iCalendar documents in memory as libical component trees. A root comes from openForWriting
 * or newCalendar; findItem picks out the components of one UID, and the setters and copy functions
 * change them in place or put a rebuilt component in their stead. Times travel as ItemTime values,
 * which timeIn and shiftedBy compute and setTime writes, adding the zone definition that the
 * calendar then needs. The raw pointers belong to the tree, so one that was rewritten or dropped
 * must not be used again.
 */
#include "Platform/CalendarStore/ICalendarEdit_p.h"

#include "Platform/CalendarStore/ICalendarItem_p.h"
#include "Platform/Clock/Clock.h"

#include <QMutex>
#include <QUuid>

#include <algorithm>
#include <vector>

namespace CalendarStore {

// Looks for the first match afresh on each round, because removal disturbs libical's built-in
// iterator. Removing a property merely unlinks it, hence the separate free.
void removeProperties(icalcomponent* component, icalproperty_kind kind)
{
    while (icalproperty* p = icalcomponent_get_first_property(component, kind)) {
        icalcomponent_remove_property(component, p);
        icalproperty_free(p);
    }
}

// Builds a detached copy and leaves the component's own list of properties and children as it was.
// The edit decides per property: null leaves it out, the same pointer keeps it as a clone, and a
// new property replaces it. The copy takes ownership of such new properties and of those in added,
// so callers must not free them or add them elsewhere.
icalcomponent* copyComponent(
    icalcomponent* component, const PropertyEdit& edit, const QList<icalproperty*>& added)
{
    // The writers copy events only; libical gives no name of an X- component to copy.
    icalcomponent* copy = icalcomponent_new(icalcomponent_isa(component));
    for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(component, ICAL_ANY_PROPERTY)) {
        icalproperty* result = edit(p);
        if (result)
            icalcomponent_add_property(copy, result == p ? icalproperty_new_clone(p) : result);
    }
    for (icalproperty* p : added)
        icalcomponent_add_property(copy, p);
    for (icalcomponent* child = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT);
         child; child = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT))
        icalcomponent_add_component(copy, icalcomponent_new_clone(child));
    return copy;
}

// Swaps the component for its edited copy and frees the old one: pointers to it, its properties or
// its children are dead afterwards, and the returned copy takes their place. With children A, B, C
// and B rewritten, the parent ends with A, the copy, C. Don't call this while walking the parent's
// children, since the walk's position lives in the parent. Without a parent, the copy belongs to
// the caller.
icalcomponent* rewriteComponent(
    icalcomponent* component, const PropertyEdit& edit, const QList<icalproperty*>& added)
{
    icalcomponent* copy = copyComponent(component, edit, added);
    if (icalcomponent* parent = icalcomponent_get_parent(component)) {
        // Removing the first child is cheap (unlike a property): take them all out, and put
        // them back in order with the copy in the component's place.
        std::vector<icalcomponent*> children;
        while (
            icalcomponent* child = icalcomponent_get_first_component(parent, ICAL_ANY_COMPONENT)) {
            icalcomponent_remove_component(parent, child);
            children.push_back(child);
        }
        for (icalcomponent* child : children)
            icalcomponent_add_component(parent, child == component ? copy : child);
    }
    // By now the component is out of its parent, so freeing it leaves no stale child behind.
    icalcomponent_free(component);
    return copy;
}

// Replaces all properties of the kind by a single one; an absent or empty value just removes them.
void setText(icalcomponent* component, icalproperty_kind kind, const std::optional<QString>& value)
{
    removeProperties(component, kind);
    if (!value || value->isEmpty())
        return;
    const QByteArray bytes = utf8(*value);
    icalproperty* p = nullptr;
    // URL holds a URI value, not a text value, so it needs its own constructor.
    if (kind == ICAL_URL_PROPERTY) {
        p = icalproperty_new_url(bytes.constData());
    } else {
        p = icalproperty_new(kind);
        icalproperty_set_value(p, icalvalue_new_text(bytes.constData()));
    }
    icalcomponent_add_property(component, p);
}

namespace {

icaltimetype utcTime(const QDateTime& instant)
{
    const QDateTime utc = instant.toUTC();
    ItemTime t;
    t.date = utc.date();
    t.time = utc.time();
    t.kind = TimeKind::Utc;
    return icalTime(t);
}

} // namespace

// The time is read once, here, so whatever uses this context agrees on it, while each call of the
// function yields a fresh upper-case UUID.
WriteContext WriteContext::current()
{
    return WriteContext { Clock::now(),
        [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); } };
}

void touch(icalcomponent* component, const QDateTime& now)
{
    removeProperties(component, ICAL_DTSTAMP_PROPERTY);
    icalcomponent_add_property(component, icalproperty_new_dtstamp(utcTime(now)));
    removeProperties(component, ICAL_LASTMODIFIED_PROPERTY);
    icalcomponent_add_property(component, icalproperty_new_lastmodified(utcTime(now)));
    // Raises SEQUENCE only where the component has one, for example from 2 to 3; none is added
    // otherwise.
    if (icalproperty* sequence
        = icalcomponent_get_first_property(component, ICAL_SEQUENCE_PROPERTY))
        icalproperty_set_sequence(sequence, icalproperty_get_sequence(sequence) + 1);
}

// The zone a new or re-timed event is written in: the one it had, else the reader's.
ItemTime timeIn(const QDateTime& instant, const ItemTime& pattern)
{
    ItemTime t;
    t.kind = pattern.kind;
    // A date has no clock time to imitate, so the result becomes a zoned time.
    if (t.kind == TimeKind::Date) {
        t.kind = TimeKind::Zoned;
    }
    // Falls back to the system zone, and to UTC if that has no identifier, so a zoned result isn't
    // left with an invalid zone from the pattern.
    if (t.kind == TimeKind::Zoned && !pattern.zone.isValid()) {
        const QString id = systemZoneId();
        if (id.isEmpty()) {
            t.kind = TimeKind::Utc;
        } else {
            t.zone = QTimeZone(id.toUtf8());
        }
    } else {
        t.zone = pattern.zone;
    }
    QDateTime local;
    switch (t.kind) {
    case TimeKind::Utc:
        local = instant.toUTC();
        break;
    case TimeKind::Zoned:
        local = instant.toTimeZone(t.zone);
        break;
    default:
        local = instant.toLocalTime();
        break;
    }
    t.date = local.date();
    // Drops the milliseconds, as iCalendar times go down to whole seconds.
    t.time = QTime(local.time().hour(), local.time().minute(), local.time().second());
    return t;
}

// Moves a time by elapsed seconds and keeps its kind; a date comes back unchanged whatever the
// shift.
ItemTime shiftedBy(const ItemTime& t, qint64 seconds)
{
    if (t.isDate() || seconds == 0)
        return t;
    ItemTime out = t;
    switch (t.kind) {
    case TimeKind::Utc: {
        const qint64 total = qint64(t.time.msecsSinceStartOfDay() / 1000) + seconds;
        // Rounds down to whole days for negative totals too. 00:30 shifted by -3600 gives a total
        // of -1800, so days is -1 and the remainder 84600: 23:30 on the day before. Plain division
        // would give day 0 and a negative time.
        const qint64 days = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
        out.date = t.date.addDays(days);
        out.time = QTime::fromMSecsSinceStartOfDay(int(total - days * 86400) * 1000);
        return out;
    }
    case TimeKind::Zoned: {
        // Adds real seconds across clock changes: where clocks jump from 02:00 to 03:00, 01:30
        // plus 3600 becomes 03:30.
        const QDateTime moved = QDateTime(t.date, t.time, t.zone).addSecs(seconds);
        out.date = moved.date();
        out.time = moved.time();
        return out;
    }
    default:
        return timeIn(t.toDateTime().addSecs(seconds), t);
    }
}

ItemTime dateOf(const QDate& date)
{
    ItemTime t;
    t.date = date;
    t.time = QTime(0, 0);
    t.kind = TimeKind::Date;
    return t;
}

// Makes sure the calendar defines the zone that the time names. Does nothing for other kinds of
// time, for a zone already defined under the same TZID, or for one that libical doesn't know.
void ensureTimeZone(icalcomponent* calendar, const ItemTime& t)
{
    const QByteArray id = t.zoneId();
    if (t.kind != TimeKind::Zoned || id.isEmpty())
        return;
    for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT);
         c; c = icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT)) {
        icalproperty* tzid = icalcomponent_get_first_property(c, ICAL_TZID_PROPERTY);
        if (tzid && qstrcmp(icalproperty_get_tzid(tzid), id.constData()) == 0)
            return;
    }
    // libical loads its built-in zones on demand into data shared by the whole process, so lookup
    // and cloning happen under one lock.
    static QMutex mutex;
    QMutexLocker locker(&mutex);
    icaltimezone* zone = icaltimezone_get_builtin_timezone(id.constData());
    if (!zone)
        return;
    icalcomponent* source = icaltimezone_get_component(zone);
    if (!source)
        return;
    icalcomponent* copy = icalcomponent_new_clone(source);
    // Puts the plain identifier in place of the built-in TZID, so that the search above finds this
    // definition on the next call.
    removeProperties(copy, ICAL_TZID_PROPERTY);
    icalcomponent_add_property(copy, icalproperty_new_tzid(id.constData()));
    // Only the rules from a year before the event on: the full history is kilobytes long.
    icaltimetype from = icaltime_null_time();
    // For a time in 2024 the rules start at 1 January 2023; the start never goes below 1970.
    from.year = std::max(1970, t.date.year() - 1);
    from.month = 1;
    from.day = 1;
    from.zone = icaltimezone_get_utc_timezone();
    icaltimezone_truncate_vtimezone(copy, from, icaltime_null_time(), 0);
    icalcomponent_add_component(calendar, copy);
}

// Replaces the property and then sees to its zone definition. The kind must be one of the four
// below: for another, the old property is gone and nothing is added.
void setTime(
    icalcomponent* calendar, icalcomponent* component, icalproperty_kind kind, const ItemTime& t)
{
    removeProperties(component, kind);
    const icaltimetype value = icalTime(t);
    icalproperty* p = nullptr;
    switch (kind) {
    case ICAL_DTSTART_PROPERTY:
        p = icalproperty_new_dtstart(value);
        break;
    case ICAL_DTEND_PROPERTY:
        p = icalproperty_new_dtend(value);
        break;
    case ICAL_RECURRENCEID_PROPERTY:
        p = icalproperty_new_recurrenceid(value);
        break;
    case ICAL_DUE_PROPERTY:
        p = icalproperty_new_due(value);
        break;
    default:
        return;
    }
    icalcomponent_add_property(component, withZone(p, t));
    ensureTimeZone(calendar, t);
}

// Collects the item's components from the first calendar that has the UID and ignores later
// calendars. Components with a RECURRENCE-ID are overrides; the first one without is the master.
// The calendar is null if nothing matched, and the master can be null even when overrides were
// found.
ItemComponents findItem(icalcomponent* root, const QString& uid, icalcomponent_kind kind)
{
    ItemComponents out;
    for (icalcomponent* calendar : calendarsOf(root)) {
        for (icalcomponent* c = icalcomponent_get_first_component(calendar, kind); c;
             c = icalcomponent_get_next_component(calendar, kind)) {
            if (!hasUid(c, uid))
                continue;
            out.calendar = calendar;
            if (icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
                out.overrides << c;
            else if (!out.master)
                out.master = c;
        }
        if (out.calendar)
            break;
    }
    return out;
}

// Gives 0 for a component without RECURRENCE-ID, such as a master.
qint64 recurrenceKey(icalcomponent* component)
{
    icalproperty* p = icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY);
    if (!p)
        return 0;
    return keyOf(itemTime(icalproperty_get_recurrenceid(p), p, QString()));
}

// Unlinks before freeing, so that the parent keeps no pointer to freed memory.
void dropComponent(icalcomponent* parent, icalcomponent* child)
{
    icalcomponent_remove_component(parent, child);
    icalcomponent_free(child);
}

// Zone definitions don't count: a calendar left with nothing but VTIMEZONE has no items.
bool hasItems(icalcomponent* root)
{
    for (icalcomponent* calendar : calendarsOf(root)) {
        if (icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT)
            || icalcomponent_get_first_component(calendar, ICAL_VTODO_COMPONENT)
            || icalcomponent_get_first_component(calendar, ICAL_VJOURNAL_COMPONENT))
            return true;
    }
    return false;
}

// Sets VERSION and PRODID, the two properties that iCalendar requires of each calendar.
ComponentPtr newCalendar()
{
    ComponentPtr calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//Mirelo//Mirelo//EN"));
    return calendar;
}

// Returns a parsed tree with at least one calendar, or throws WriteRefused; a single counted error
// is enough to refuse. The null check must come first, as the later steps read the root.
ComponentPtr openForWriting(const QByteArray& existing)
{
    ComponentPtr root = parseDocument(existing);
    if (!root || calendarsOf(root.get()).isEmpty())
        throw WriteRefused { "store.error.unreadable" };
    if (countErrors(root.get(), QString(), 3) > 0)
        throw WriteRefused { "store.error.malformed" };
    return root;
}

} // namespace CalendarStore
