/*
 * Writes one reminder into the bytes of a calendar file, or takes one out, and returns the new
 * bytes. Both functions parse the whole document into a component tree owned by a ComponentPtr,
 * change that tree in place and serialise it again. Saving compares the reminder with the values
 * read earlier and rewrites only the properties that differ. Failures the functions detect
 * themselves leave as a WriteRefused exception, before anything is returned.
 */
#include "Platform/CalendarStore/ICalendarItem_p.h"

#include "Platform/CalendarStore/EKTypes.h"
#include "Platform/CalendarStore/ICalendarEdit_p.h"

namespace CalendarStore {

QByteArray saveReminderContents(const QByteArray& existing, const EKReminder& reminder,
    const EKItemStoreData* data, const WriteContext& context)
{
    ComponentPtr root;
    icalcomponent* calendar = nullptr;
    icalcomponent* todo = nullptr;
    if (data) {
        root = openForWriting(existing);
        ItemComponents item = findItem(root.get(), data->uid, ICAL_VTODO_COMPONENT);
        calendar = item.calendar;
        todo = item.master;
        if (!todo)
            throw WriteRefused { "store.error.notFound" };
    } else {
        root = newCalendar();
        calendar = root.get();
        todo = icalcomponent_new(ICAL_VTODO_COMPONENT);
        icalcomponent_add_property(todo, icalproperty_new_uid(utf8(context.newUid()).constData()));
        icalcomponent_add_component(calendar, todo);
    }
    const ParsedTodo empty;
    // Without an earlier reading, the comparisons below run against default values.
    const ParsedTodo& read = data && data->stored->readTodo ? *data->stored->readTodo : empty;
    const bool isNew = !data;
    if (isNew || reminder.title() != read.title)
        setText(todo, ICAL_SUMMARY_PROPERTY, reminder.title());
    if (isNew || reminder.notes() != read.notes)
        setText(todo, ICAL_DESCRIPTION_PROPERTY, reminder.notes());
    if (isNew || reminder.URL() != read.url) {
        std::optional<QString> url;
        if (reminder.URL())
            url = reminder.URL()->toString();
        setText(todo, ICAL_URL_PROPERTY, url);
    }
    const auto due = reminder.dueDateComponents();
    // The has_value() test comes first: past it, a set due means read.due is set too, so it can be
    // dereferenced.
    const bool dueChanged = isNew || due.has_value() != read.due.has_value()
        || (due
            && (due->date != read.due->date || due->time != read.due->time
                || due->timeZone != read.due->timeZone));
    if (dueChanged) {
        removeProperties(todo, ICAL_DUE_PROPERTY);
        if (due && due->date.isValid()) {
            ItemTime t;
            t.date = due->date;
            if (!due->time) {
                t.kind = TimeKind::Date;
                t.time = QTime(0, 0);
            } else {
                t.time = *due->time;
                // Floating stays when the zone is absent or invalid: 09:30 without a zone is
                // written as plain local time, 09:30 in UTC as a UTC time.
                t.kind = TimeKind::Floating;
                if (due->timeZone && *due->timeZone == QTimeZone::utc()) {
                    t.kind = TimeKind::Utc;
                } else if (due->timeZone && due->timeZone->isValid()) {
                    t.kind = TimeKind::Zoned;
                    t.zone = *due->timeZone;
                }
            }
            setTime(calendar, todo, ICAL_DUE_PROPERTY, t);
        }
    }
    if (isNew || reminder.isCompleted() != read.isCompleted
        || reminder.completionDate() != read.completionDate) {
        // The three properties describe one state, so they are removed and rewritten together;
        // reopening a reminder must not leave an old COMPLETED or 100 percent behind.
        removeProperties(todo, ICAL_STATUS_PROPERTY);
        removeProperties(todo, ICAL_COMPLETED_PROPERTY);
        removeProperties(todo, ICAL_PERCENTCOMPLETE_PROPERTY);
        if (reminder.isCompleted()) {
            icalcomponent_add_property(todo, icalproperty_new_status(ICAL_STATUS_COMPLETED));
            icalcomponent_add_property(todo, icalproperty_new_percentcomplete(100));
            const QDateTime when = reminder.completionDate().value_or(context.now).toUTC();
            ItemTime t;
            t.date = when.date();
            t.time = QTime(when.time().hour(), when.time().minute(), when.time().second());
            t.kind = TimeKind::Utc;
            icalcomponent_add_property(todo, icalproperty_new_completed(icalTime(t)));
        } else {
            icalcomponent_add_property(todo, icalproperty_new_status(ICAL_STATUS_NEEDSACTION));
        }
    }
    touch(todo, context.now);
    return serialise(root.get());
}

std::optional<QByteArray> removeReminderContents(const QByteArray& existing, const QString& uid)
{
    ComponentPtr root = parseDocument(existing);
    if (!root || calendarsOf(root.get()).isEmpty())
        throw WriteRefused { "store.error.unreadable" };
    bool found = false;
    for (icalcomponent* calendar : calendarsOf(root.get())) {
        // Matches are collected first, because removing a component during the walk would disturb
        // libical's iterator, which is kept in the calendar itself.
        QList<icalcomponent*> mine;
        for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VTODO_COMPONENT);
             c; c = icalcomponent_get_next_component(calendar, ICAL_VTODO_COMPONENT)) {
            if (hasUid(c, uid))
                mine << c;
        }
        for (icalcomponent* c : std::as_const(mine)) {
            dropComponent(calendar, c);
            found = true;
        }
    }
    if (!found)
        throw WriteRefused { "store.error.notFound" };
    // Tested before the error count, so a document with no items left gives nullopt even if it has
    // malformed lines.
    if (!hasItems(root.get()))
        return std::nullopt;
    // Passing 3 as the number already logged keeps countErrors() silent, since it logs only while
    // logged + count is below 3. Overlong lines that parseDocument() left out count as errors too,
    // so the file is not rewritten without them.
    if (countErrors(root.get(), QString(), 3) > 0)
        throw WriteRefused { "store.error.malformed" };
    return serialise(root.get());
}

} // namespace CalendarStore
