/*
 * Turns the saving or removal of an event into a list of file changes: the iCalendar text is
 * parsed, edited as a libical tree and serialised again, and refusals are thrown as WriteRefused.
 * A save goes down one of four paths, chosen by whether the event is new, repeats, and which span
 * was asked for: a new file, one override, a split into two series, or an edit of the whole item.
 * Fields are compared with what was read, so that properties the user did not change stay as the
 * file had them. The tree owns its components and the item holds plain pointers into it, so a
 * rewritten master must replace the old pointer before it is used again.
 */
#include "Platform/CalendarStore/ICalendarItem_p.h"

#include "Platform/CalendarStore/EKTypes.h"
#include "Platform/CalendarStore/ICalendarEdit_p.h"

#include <algorithm>
#include <memory>

namespace CalendarStore {

namespace {

// Keeps the rule's own text while it still agrees with its frequency and interval, so that parts
// such as BYDAY or COUNT survive. Otherwise the text is rebuilt from those two alone:
// FREQ=WEEKLY;BYDAY=MO,WE set to an interval of 2 becomes FREQ=WEEKLY;INTERVAL=2.
QString ruleValue(const EKRecurrenceRule& rule)
{
    const QString value = rule.iCalendarValue();
    if (!value.isEmpty()) {
        // A text without INTERVAL parses as interval 1, so it still matches a rule whose interval
        // is 1.
        const icalrecurrencetype parsed = icalrecurrencetype_from_string(utf8(value).constData());
        if (frequencyOf(parsed.freq) == rule.frequency() && parsed.interval == rule.interval())
            return value;
    }
    QString out = QStringLiteral("FREQ=") + QString::fromLatin1(frequencyName(rule.frequency()));
    if (rule.interval() > 1)
        out += QStringLiteral(";INTERVAL=") + QString::number(rule.interval());
    return out;
}

// Compares in order and includes the rule text, so a change of BYDAY or COUNT alone counts as a
// change, and so does the same set of rules in another order.
bool sameRules(const QList<EKRecurrenceRule>& a, const QList<EKRecurrenceRule>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].frequency() != b[i].frequency() || a[i].interval() != b[i].interval()
            || a[i].iCalendarValue() != b[i].iCalendarValue())
            return false;
    }
    return true;
}

// Alarms are compared by position and offset alone; when these agree the file's VALARM components
// are left untouched, with whatever else they hold.
bool sameAlarms(const QList<EKAlarm>& a, const QList<EKAlarm>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].relativeOffset() != b[i].relativeOffset())
            return false;
    }
    return true;
}

// Replaces the RRULE properties as a set; an empty list just removes them. RDATE, EXDATE and
// EXRULE stay, so a caller that ends the repetition has to clear those itself.
void setRules(icalcomponent* component, const QList<EKRecurrenceRule>& rules)
{
    removeProperties(component, ICAL_RRULE_PROPERTY);
    for (const EKRecurrenceRule& rule : rules) {
        const icalrecurrencetype value
            = icalrecurrencetype_from_string(utf8(ruleValue(rule)).constData());
        icalcomponent_add_property(component, icalproperty_new_rrule(value));
    }
}

void setAlarms(
    icalcomponent* component, const QList<EKAlarm>& alarms, const std::optional<QString>& title)
{
    // Asks for the first alarm again after each removal, because removing a component disturbs
    // libical's iteration. Removal only detaches the alarm, hence the separate free.
    while (icalcomponent* alarm
        = icalcomponent_get_first_component(component, ICAL_VALARM_COMPONENT)) {
        icalcomponent_remove_component(component, alarm);
        icalcomponent_free(alarm);
    }
    for (const EKAlarm& alarm : alarms) {
        icalcomponent* valarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
        icalcomponent_add_property(valarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        // A DISPLAY alarm must have a DESCRIPTION, so a missing or empty title gets a fixed word.
        // The title is dereferenced only after the test has shown that it holds text.
        const QByteArray description
            = utf8(title.value_or(QString()).isEmpty() ? QStringLiteral("Reminder") : *title);
        icalcomponent_add_property(valarm, icalproperty_new_description(description.constData()));
        icaltriggertype trigger;
        // The null time makes libical write the trigger as a duration relative to the start: an
        // offset of -900 seconds becomes -PT15M.
        trigger.time = icaltime_null_time();
        trigger.duration = icaldurationtype_from_int(int(alarm.relativeOffset()));
        icalcomponent_add_property(valarm, icalproperty_new_trigger(trigger));
        icalcomponent_add_component(component, valarm);
    }
}

// Writes the fields of the event that differ from what was read (everything for a new one).
void applyFields(icalcomponent* calendar, icalcomponent* component, const EKEvent& event,
    const EKItemStoreData* data, bool forceTimes, const ItemTime& zonePattern,
    const WriteContext& context)
{
    // Stands in when no fields were read, so the comparisons below need no null checks.
    const EventFields empty;
    const EventFields& read = data && data->stored->readFields ? *data->stored->readFields : empty;
    const bool isNew = !data;
    if (isNew || event.title() != read.title)
        setText(component, ICAL_SUMMARY_PROPERTY, event.title());
    if (isNew || event.location() != read.location)
        setText(component, ICAL_LOCATION_PROPERTY, event.location());
    if (isNew || event.notes() != read.notes)
        setText(component, ICAL_DESCRIPTION_PROPERTY, event.notes());
    // An event without a URL passes none to setText, which then removes the property.
    if (isNew || event.URL() != read.url()) {
        std::optional<QString> url;
        if (event.URL())
            url = event.URL()->toString();
        setText(component, ICAL_URL_PROPERTY, url);
    }
    // The test for a new event comes first because data is null then. forceTimes is for components
    // that start as a copy or hold the series' first start: their times must be written even when
    // the user changed none.
    const bool timesChanged = isNew || forceTimes || event.startDate() != data->readStart
        || event.endDate() != data->readEnd || event.isAllDay() != data->readAllDay;
    if (timesChanged) {
        // DURATION and DTEND may not appear together in one event, and DTEND is written below.
        removeProperties(component, ICAL_DURATION_PROPERTY);
        if (event.isAllDay()) {
            const QDate first = event.startDate().toLocalTime().date();
            const QDateTime endLocal = event.endDate().toLocalTime();
            QDate last = endLocal.date();
            // An end at midnight belongs to the day before, unless that would precede the first
            // day. From 10 May 00:00 to 12 May 00:00 the last day is 11 May; an end at 11 May
            // 23:59 gives the same day.
            if (endLocal.time() == QTime(0, 0) && last > first)
                last = last.addDays(-1);
            last = std::max(last, first);
            setTime(calendar, component, ICAL_DTSTART_PROPERTY, dateOf(first));
            // DTEND of an all-day event is exclusive, so it is the day after the last one: a
            // single day on 10 May ends on 11 May.
            setTime(calendar, component, ICAL_DTEND_PROPERTY, dateOf(last.addDays(1)));
        } else {
            setTime(
                calendar, component, ICAL_DTSTART_PROPERTY, timeIn(event.startDate(), zonePattern));
            setTime(calendar, component, ICAL_DTEND_PROPERTY, timeIn(event.endDate(), zonePattern));
        }
    }
    if (isNew || !sameAlarms(event.alarms(), read.alarms()))
        setAlarms(component, event.alarms(), event.title());
    // Runs even when no field differed, so each save that gets here renews the stamps.
    touch(component, context.now);
}

// An end equal to the start passes, so events of no length can be saved. saveEventChanges calls
// this before the existing file is parsed.
void checkDates(const EKEvent& event)
{
    if (!event.startDate().isValid() || !event.endDate().isValid())
        throw WriteRefused { "store.error.noDates" };
    if (event.endDate() < event.startDate())
        throw WriteRefused { "store.error.endBeforeStart" };
}

// The time of an exception or extra date.
icaltimetype dateValue(icalproperty* p)
{
    // Expects a property that passed isDateList. An RDATE can hold a time or a period, and the
    // time member is the one read here.
    return icalproperty_isa(p) == ICAL_EXDATE_PROPERTY ? icalproperty_get_exdate(p)
                                                       : icalproperty_get_rdate(p).time;
}

bool isDateList(icalproperty* p)
{
    const icalproperty_kind kind = icalproperty_isa(p);
    return kind == ICAL_EXDATE_PROPERTY || kind == ICAL_RDATE_PROPERTY;
}

// Moves a rule's UNTIL with its series: by seconds for a time, by days for a date.
void shiftUntil(icalrecurrencetype& rule, qint64 seconds, qint64 days)
{
    // A null UNTIL means that the rule runs on or is limited by COUNT; there is no end to move.
    if (icaltime_is_null_time(rule.until))
        return;
    ItemTime until = itemTime(rule.until, nullptr, QString());
    if (!until.isValid())
        return;
    if (until.isDate()) {
        // An UNTIL of 30 June moved by 2 days becomes 2 July; the seconds are not used for a date.
        until.date = until.date.addDays(days);
    } else {
        // A UTC instant, or a wall time (read as if it were UTC: no zone's changes apply).
        const QDateTime moved
            = QDateTime(until.date, until.time, QTimeZone::utc()).addSecs(seconds);
        until.date = moved.date();
        until.time = moved.time();
    }
    rule.until = icalTime(until);
}

// Ends the master's rules before the occurrence at key (UNTIL; a COUNT becomes an UNTIL); the
// exceptions and extra dates of the later part go with it. The master is rewritten in one pass.
void endSeriesBefore(icalcomponent*& master, const ItemTime& seriesStart, qint64 key)
{
    // UNTIL is inclusive, so it is set just before the occurrence at key: a day earlier for an
    // all-day series, a second earlier otherwise. With an occurrence on 10 May at 09:00 in Rome,
    // in summer time, UNTIL becomes 9 May for dates and 10 May 06:59:59 UTC for a zoned series.
    ItemTime until;
    if (seriesStart.kind == TimeKind::Date) {
        until = dateOf(timeOfKey(key, seriesStart).date.addDays(-1));
    } else {
        const ItemTime at = timeOfKey(key, seriesStart);
        QDateTime instant = at.toDateTime().addSecs(-1);
        // UNTIL has to match the form of DTSTART: a floating series gets a floating wall time, a
        // zoned or UTC one gets a UTC instant.
        until.kind = isWallKind(seriesStart.kind) ? TimeKind::Floating : TimeKind::Utc;
        if (until.kind == TimeKind::Utc)
            instant = instant.toUTC();
        until.date = instant.date();
        until.time = instant.time();
    }
    master = rewriteComponent(master, [&](icalproperty* p) -> icalproperty* {
        if (icalproperty_isa(p) == ICAL_RRULE_PROPERTY) {
            icalrecurrencetype rule = icalproperty_get_rrule(p);
            // COUNT and UNTIL exclude each other in one rule, so the count is cleared as the end
            // is set.
            rule.count = 0;
            rule.until = icalTime(until);
            icalproperty_set_rrule(p, rule);
            return p;
        }
        // Returning null leaves the property out of the rewritten master. The date at key itself
        // goes too, since that occurrence belongs to the later part.
        if (isDateList(p) && keyOf(itemTime(dateValue(p), p, QString())) >= key)
            return nullptr;
        return p;
    });
}

// Occurrences of the series before key, for shortening a COUNT of the future part.
int occurrencesBefore(const EKItemStoreData& data, const QString& ruleValueText, qint64 key)
{
    // Expands a scratch series made of the old first start and this one rule. Exceptions are left
    // out on purpose of the count: COUNT includes occurrences that an EXDATE hides, so they have
    // to be counted here too.
    Series series;
    series.master = ParsedEvent();
    series.master->start = data.stored->seriesStart;
    series.repetition.make().rrules << ruleValueText;
    expandSeries(series, key, QString());
    // The expanded keys are in ascending order, so the position of the first one not below key is
    // the number of occurrences before it.
    return int(std::lower_bound(series.occurrences.begin(), series.occurrences.end(), key)
        - series.occurrences.begin());
}

// An existing file opened for a save: the parse, the components of the item, what was read.
struct OpenItem
{
    // Owns the tree that the pointers in item refer to, so it must live as long as they are used.
    ComponentPtr root;
    ItemComponents item;
    const EKItemStoreData& data;
};

QList<FileChange> saveNewEvent(const EKEvent& event, const WriteContext& context)
{
    // The event joins the calendar before its fields are set; from then on the calendar owns it,
    // and setTime can add the VTIMEZONE beside it.
    ComponentPtr calendar = newCalendar();
    icalcomponent* vevent = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    icalcomponent_add_property(vevent, icalproperty_new_uid(utf8(context.newUid()).constData()));
    icalcomponent_add_component(calendar.get(), vevent);
    // The pattern is zoned but names no zone, so timeIn falls back to the reader's zone.
    applyFields(calendar.get(), vevent, event, nullptr, true,
        ItemTime { {}, {}, TimeKind::Zoned, {} }, context);
    setRules(vevent, event.recurrenceRules());
    // The path is empty because the event has no file yet; changes to an existing item carry
    // data.filePath.
    return { FileChange { QString(), QString(), serialise(calendar.get()) } };
}

// One occurrence: its override, made from the master when there is none yet.
QList<FileChange> saveOneOccurrence(
    OpenItem& open, const EKEvent& event, const WriteContext& context)
{
    const EKItemStoreData& data = open.data;
    ItemComponents& item = open.item;
    // Needs a stored occurrence, which saveEventChanges has checked. Comparing keys rather than
    // text finds an override whose RECURRENCE-ID gives the same instant in another zone.
    const qint64 key = keyOf(*data.stored->occurrence);
    icalcomponent* target = nullptr;
    for (icalcomponent* o : std::as_const(item.overrides)) {
        if (recurrenceKey(o) == key)
            target = o;
    }
    const bool created = !target;
    if (!target) {
        if (!item.master)
            throw WriteRefused { "store.error.notFound" };
        // The master without what makes it repeat, in one pass: it may have thousands of dates.
        target = copyComponent(item.master, [](icalproperty* p) -> icalproperty* {
            switch (icalproperty_isa(p)) {
            case ICAL_RRULE_PROPERTY:
            case ICAL_RDATE_PROPERTY:
            case ICAL_EXDATE_PROPERTY:
            case ICAL_EXRULE_PROPERTY:
                return nullptr;
            default:
                return p;
            }
        });
        // RECURRENCE-ID names the occurrence by its original time, not by the edited start. A
        // second edit of the same occurrence finds this override through the same key.
        setTime(item.calendar, target, ICAL_RECURRENCEID_PROPERTY, *data.stored->occurrence);
        icalcomponent_add_component(item.calendar, target);
    }
    // A fresh copy still carries the times of the series' first occurrence, so its times are
    // forced; an override that was already there gets new times only if they changed.
    applyFields(item.calendar, target, event, &data, created, data.stored->seriesStart, context);
    return { FileChange { data.filePath, QString(), serialise(open.root.get()) } };
}

// The rules of the future part of a split: an unchanged COUNT loses the occurrences that stay
// with the earlier part, an unchanged UNTIL moves with the occurrence (by shift seconds, or
// days for an all-day series).
QList<EKRecurrenceRule> rulesFrom(const EKEvent& event, const EKItemStoreData& data, qint64 key,
    bool rulesChanged, qint64 shift, qint64 days)
{
    QList<EKRecurrenceRule> rules = event.recurrenceRules();
    // Rules the user has just changed describe the new series as they are, so their COUNT and
    // UNTIL are not adjusted.
    if (rulesChanged)
        return rules;
    for (EKRecurrenceRule& rule : rules) {
        const QString value = rule.iCalendarValue();
        icalrecurrencetype parsed = icalrecurrencetype_from_string(utf8(value).constData());
        const bool counted = parsed.count > 0;
        const bool ends = !icaltime_is_null_time(parsed.until);
        // A rule without an end needs no rewriting and keeps its exact text.
        if (!counted && !ends)
            continue;
        // A daily rule with COUNT=10 split at its fourth occurrence has 3 before key, so 7 remain.
        // At least 1 is kept, because a count of 0 would mean no limit.
        if (counted)
            parsed.count = std::max(1, parsed.count - occurrencesBefore(data, value, key));
        shiftUntil(parsed, shift, days);
        // The _r form returns a buffer that the caller must release, which the deleter does.
        std::unique_ptr<char, BufferDeleter> text(icalrecurrencetype_as_string_r(&parsed));
        rule.setICalendarValue(QString::fromUtf8(text.get()));
    }
    return rules;
}

// The exceptions and extra dates of the future part: those before key go (all of them when it
// repeats no more), the later exceptions move by shift seconds with the occurrence.
void keepDatesFrom(icalcomponent*& master, qint64 key, qint64 shift, bool repeats)
{
    master = rewriteComponent(master, [&](icalproperty* p) -> icalproperty* {
        if (!isDateList(p))
            return p;
        const ItemTime read = itemTime(dateValue(p), p, QString());
        // Dates before key concern occurrences that stay in the old series. Without rules the new
        // part is a single event, and an exception or extra date has nothing left to act on.
        if (keyOf(read) < key || !repeats)
            return nullptr;
        if (shift != 0 && !read.isDate() && icalproperty_isa(p) == ICAL_EXDATE_PROPERTY)
            icalproperty_set_exdate(p, icalTime(shiftedBy(read, shift)));
        return p;
    });
}

// This and the later occurrences of a series that began earlier: a new series from this
// occurrence, with the overrides and exceptions that lie in it, moved by as much as the
// occurrence moved; the old series ends before it.
QList<FileChange> splitSeries(OpenItem& open, const EKEvent& event, const WriteContext& context)
{
    const EKItemStoreData& data = open.data;
    ItemComponents& item = open.item;
    if (!item.master)
        throw WriteRefused { "store.error.notFound" };
    const qint64 key = keyOf(*data.stored->occurrence);
    ComponentPtr future = newCalendar();
    // A clone leaves item.master whole for the earlier part. Once added to the new calendar it is
    // owned there.
    icalcomponent* master = icalcomponent_new_clone(item.master);
    const QString uid = context.newUid();
    // The new series needs a UID of its own, or its components would be taken for parts of the old
    // one. The overrides that move over get the same new UID below.
    removeProperties(master, ICAL_UID_PROPERTY);
    icalcomponent_add_property(master, icalproperty_new_uid(utf8(uid).constData()));
    icalcomponent_add_component(future.get(), master);
    // Times are forced because the clone starts at the old series' first occurrence. Passing data
    // keeps the master's text wherever the user did not change it.
    applyFields(future.get(), master, event, &data, true, data.stored->seriesStart, context);
    const qint64 shift = event.startDate().toSecsSinceEpoch() - data.readStart.toSecsSinceEpoch();
    // Days are counted on the calendar and not derived from the seconds, as a change of clocks
    // makes them differ: from 30 March 2024 09:00 to 31 March 09:00 in Rome is 1 day but 82800
    // seconds.
    const qint64 days = data.readStart.date().daysTo(event.startDate().date());
    const bool rulesChanged = !sameRules(event.recurrenceRules(), data.stored->readRules);
    const QList<EKRecurrenceRule> rules = rulesFrom(event, data, key, rulesChanged, shift, days);
    setRules(master, rules);
    // Comes after setRules and replaces master, so the pointer from before this call is no longer
    // the one in use.
    keepDatesFrom(master, key, shift, !rules.isEmpty());
    for (icalcomponent* o : std::as_const(item.overrides)) {
        const qint64 overrideKey = recurrenceKey(o);
        if (overrideKey < key)
            continue;
        // Detaching gives up the tree's ownership, so the override must then be freed or added to
        // the new calendar. The loop runs over a separate list and is not disturbed by the
        // removal.
        icalcomponent_remove_component(item.calendar, o);
        // Without rules the new part is a single event, which has no occurrences for an override
        // to replace.
        if (rules.isEmpty()) {
            icalcomponent_free(o);
            continue;
        }
        removeProperties(o, ICAL_UID_PROPERTY);
        icalcomponent_add_property(o, icalproperty_new_uid(utf8(uid).constData()));
        if (shift != 0) {
            icalproperty* rid = icalcomponent_get_first_property(o, ICAL_RECURRENCEID_PROPERTY);
            const ItemTime read = itemTime(icalproperty_get_recurrenceid(rid), rid, QString());
            setTime(future.get(), o, ICAL_RECURRENCEID_PROPERTY,
                read.isDate() ? read : shiftedBy(read, shift));
        }
        icalcomponent_add_component(future.get(), o);
    }
    // Has to follow the cloning: it drops the dates from key on, which the new series needed to
    // copy first.
    endSeriesBefore(item.master, data.stored->seriesStart, key);
    touch(item.master, context.now);
    return { FileChange { QString(), QString(), serialise(future.get()) },
        FileChange { data.filePath, QString(), serialise(open.root.get()) } };
}

// Moves a series by as much as one of its occurrences moved: the event with the series' own
// first start, and its exceptions, extra dates and overrides with it, so that they keep naming
// the same occurrences.
void moveSeries(OpenItem& open, const EKEvent& event, const WriteContext& context)
{
    const EKItemStoreData& data = open.data;
    ItemComponents& item = open.item;
    // Only this copy gets the series' dates; the caller's event keeps those of the occurrence that
    // was edited.
    EKEvent shifted = event;
    // An occurrence on 15 May moved from 09:00 to 10:30 gives a shift of 5400 seconds, so a series
    // that began on 1 May at 09:00 then begins that day at 10:30.
    const qint64 shift = data.readStart.secsTo(event.startDate());
    const qint64 days = data.readStart.date().daysTo(event.startDate().date());
    if (event.isAllDay()) {
        const QDate first = data.stored->seriesStart.date.addDays(days);
        const qint64 length = event.startDate().date().daysTo(event.endDate().date());
        shifted.setStartDate(QDateTime(first, QTime(0, 0), readerZone()));
        // The end keeps its time of day, so applyFields works out the last day by the same
        // midnight rule as for the edited occurrence.
        shifted.setEndDate(QDateTime(first.addDays(length), event.endDate().time(), readerZone()));
    } else {
        const QDateTime start = data.stored->seriesStart.toDateTime().addSecs(shift);
        shifted.setStartDate(start);
        // The length comes from the edited event, so stretching one occurrence stretches the
        // series.
        shifted.setEndDate(start.addSecs(event.startDate().secsTo(event.endDate())));
    }
    // Forced, because readStart and readEnd describe one occurrence while the times written here
    // are those of the series' first.
    applyFields(
        item.calendar, item.master, shifted, &data, true, data.stored->seriesStart, context);
    auto move = [&](const ItemTime& read) {
        if (read.isDate()) {
            ItemTime t = read;
            t.date = t.date.addDays(days);
            return t;
        }
        return shiftedBy(read, shift);
    };
    // The dates move and go after the master's other properties, exceptions first; the ends of
    // its rules move too. One pass to read, one to write: the master may have thousands.
    QList<icalproperty*> moved;
    QList<icalproperty*> extra;
    for (icalproperty* p = icalcomponent_get_first_property(item.master, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(item.master, ICAL_ANY_PROPERTY)) {
        if (!isDateList(p))
            continue;
        const ItemTime t = move(itemTime(dateValue(p), p, QString()));
        if (icalproperty_isa(p) == ICAL_EXDATE_PROPERTY) {
            // The zone is attached to the new property as well, since the time value alone does
            // not write a TZID.
            moved << withZone(icalproperty_new_exdate(icalTime(t)), t);
        } else {
            icaldatetimeperiodtype value;
            value.time = icalTime(t);
            // A null period marks the value as a plain time.
            value.period = icalperiodtype_null_period();
            extra << withZone(icalproperty_new_rdate(value), t);
        }
    }
    moved << extra;
    item.master = rewriteComponent(
        item.master,
        [&](icalproperty* p) -> icalproperty* {
            // The old dates are left out because their moved replacements are handed over in the
            // list below.
            if (isDateList(p))
                return nullptr;
            if (icalproperty_isa(p) == ICAL_RRULE_PROPERTY) {
                icalrecurrencetype rule = icalproperty_get_rrule(p);
                shiftUntil(rule, shift, days);
                icalproperty_set_rrule(p, rule);
            }
            return p;
        },
        moved);
    for (icalcomponent* o : std::as_const(item.overrides)) {
        // An override is tied to its occurrence by this value alone, so it has to follow the
        // master's new times or it would no longer replace anything.
        icalproperty* rid = icalcomponent_get_first_property(o, ICAL_RECURRENCEID_PROPERTY);
        setTime(item.calendar, o, ICAL_RECURRENCEID_PROPERTY,
            move(itemTime(icalproperty_get_recurrenceid(rid), rid, QString())));
    }
}

// The whole event, or the whole series from its first occurrence.
QList<FileChange> saveWholeEvent(OpenItem& open, const EKEvent& event, const WriteContext& context)
{
    const EKItemStoreData& data = open.data;
    ItemComponents& item = open.item;
    if (!item.master)
        throw WriteRefused { "store.error.notFound" };
    const bool moved = event.startDate() != data.readStart || event.endDate() != data.readEnd;
    // A switch between all-day and timed is not treated as a move, since days and seconds do not
    // convert into each other; the event's own dates are then written to the master.
    if (data.stored->isRepeating && data.stored->occurrence && moved
        && event.isAllDay() == data.readAllDay)
        moveSeries(open, event, context);
    else
        applyFields(
            item.calendar, item.master, event, &data, false, data.stored->seriesStart, context);
    const bool rulesChanged = !sameRules(event.recurrenceRules(), data.stored->readRules);
    // The second condition writes the rules of an event that did not repeat before, even if the
    // two lists compare equal.
    if (rulesChanged || (!data.stored->isRepeating && event.hasRecurrenceRules())) {
        setRules(item.master, event.recurrenceRules());
        // With the last rule gone, extra dates would still make the event repeat, and overrides
        // would name occurrences that no longer exist.
        if (event.recurrenceRules().isEmpty()) {
            item.master = rewriteComponent(item.master, [](icalproperty* p) -> icalproperty* {
                return isDateList(p) || icalproperty_isa(p) == ICAL_EXRULE_PROPERTY ? nullptr : p;
            });
            for (icalcomponent* o : std::as_const(item.overrides))
                dropComponent(item.calendar, o);
        }
    }
    return { FileChange { data.filePath, QString(), serialise(open.root.get()) } };
}

} // namespace

QList<FileChange> saveEventChanges(const QByteArray& existing, const EKEvent& event,
    const EKItemStoreData* data, EKSpan span, const WriteContext& context)
{
    checkDates(event);
    if (!data)
        return saveNewEvent(event, context);
    // The tree is opened first and searched afterwards, because the item's pointers refer to
    // components inside it.
    OpenItem open { openForWriting(existing), {}, *data };
    open.item = findItem(open.root.get(), data->uid, ICAL_VEVENT_COMPONENT);
    if (!open.item.calendar)
        throw WriteRefused { "store.error.notFound" };
    // An event that does not repeat, or comes without an occurrence, goes to saveWholeEvent
    // whatever span was asked for.
    const bool occurrence = data->stored->isRepeating && data->stored->occurrence;
    if (occurrence && span == EKSpan::ThisEvent)
        return saveOneOccurrence(open, event, context);
    // Future events counted from the first occurrence are the whole series, so there is no earlier
    // part to split off.
    if (occurrence && span == EKSpan::FutureEvents && !data->isFirstOccurrence)
        return splitSeries(open, event, context);
    return saveWholeEvent(open, event, context);
}

QList<FileChange> removeEventChanges(const QByteArray& existing, const EKEvent&,
    const EKItemStoreData& data, EKSpan span, const WriteContext& context)
{
    // Parsed without openForWriting's refusal of malformed lines, so that a damaged item can still
    // be deleted when nothing else has to be written back.
    ComponentPtr root = parseDocument(existing);
    if (!root || calendarsOf(root.get()).isEmpty())
        throw WriteRefused { "store.error.unreadable" };
    ItemComponents item = findItem(root.get(), data.uid, ICAL_VEVENT_COMPONENT);
    if (!item.calendar)
        throw WriteRefused { "store.error.notFound" };
    const bool wholeItem = !data.stored->isRepeating || !data.stored->occurrence
        || (span == EKSpan::FutureEvents && data.isFirstOccurrence);
    // Removing part of a series writes the file again, and malformed lines would be lost by that,
    // so this is refused before the tree is changed.
    if (!wholeItem && countErrors(root.get(), QString(), 3) > 0)
        throw WriteRefused { "store.error.malformed" };
    if (wholeItem) {
        if (item.master)
            dropComponent(item.calendar, item.master);
        for (icalcomponent* o : std::as_const(item.overrides))
            dropComponent(item.calendar, o);
        // No content in a change means that the file itself goes, as nothing is left in it.
        if (!hasItems(root.get()))
            return { FileChange { data.filePath, QString(), std::nullopt } };
        // Checked after the item was dropped, so errors inside the removed components no longer
        // count; those that remain would be lost in the rewrite.
        if (countErrors(root.get(), QString(), 3) > 0)
            throw WriteRefused { "store.error.malformed" };
        return { FileChange { data.filePath, QString(), serialise(root.get()) } };
    }
    const qint64 key = keyOf(*data.stored->occurrence);
    if (span == EKSpan::ThisEvent) {
        // Both steps are needed: without dropping the override the occurrence would still be
        // described by it, and without the EXDATE the rule would produce it again.
        for (icalcomponent* o : std::as_const(item.overrides)) {
            if (recurrenceKey(o) == key)
                dropComponent(item.calendar, o);
        }
        if (item.master) {
            icalproperty* exdate = icalproperty_new_exdate(icalTime(*data.stored->occurrence));
            icalcomponent_add_property(item.master, withZone(exdate, *data.stored->occurrence));
            touch(item.master, context.now);
        }
    } else {
        for (icalcomponent* o : std::as_const(item.overrides)) {
            if (recurrenceKey(o) >= key)
                dropComponent(item.calendar, o);
        }
        // A file may hold overrides without their master; then there are no rules to end.
        if (item.master) {
            endSeriesBefore(item.master, data.stored->seriesStart, key);
            touch(item.master, context.now);
        }
    }
    if (!hasItems(root.get()))
        return { FileChange { data.filePath, QString(), std::nullopt } };
    return { FileChange { data.filePath, QString(), serialise(root.get()) } };
}

// Moves the events and to-dos of one UID into a calendar of their own and returns its text,
// followed by the text of what remains. The second is none when no items remain; an unknown UID is
// refused.
std::pair<QByteArray, std::optional<QByteArray>> splitItemOut(
    const QByteArray& existing, const QString& uid)
{
    ComponentPtr root = openForWriting(existing);
    ComponentPtr moved = newCalendar();
    bool found = false;
    for (icalcomponent* calendar : calendarsOf(root.get())) {
        for (icalcomponent_kind kind : { ICAL_VEVENT_COMPONENT, ICAL_VTODO_COMPONENT }) {
            // Matches are collected before they are moved, because removing a component while
            // iterating disturbs libical's position in the list.
            QList<icalcomponent*> mine;
            for (icalcomponent* c = icalcomponent_get_first_component(calendar, kind); c;
                 c = icalcomponent_get_next_component(calendar, kind)) {
                if (hasUid(c, uid))
                    mine << c;
            }
            for (icalcomponent* c : std::as_const(mine)) {
                icalcomponent_remove_component(calendar, c);
                icalcomponent_add_component(moved.get(), c);
                found = true;
            }
        }
        // Zone definitions are cloned, not moved, since items that stay behind may refer to them
        // too. They are copied without checking whether the moved items use them.
        for (icalcomponent* tz
             = icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT);
             tz; tz = icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT))
            icalcomponent_add_component(moved.get(), icalcomponent_new_clone(tz));
    }
    if (!found)
        throw WriteRefused { "store.error.notFound" };
    std::optional<QByteArray> rest;
    if (hasItems(root.get()))
        rest = serialise(root.get());
    return { serialise(moved.get()), rest };
}

} // namespace CalendarStore
