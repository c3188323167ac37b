/*
 * Turns the bytes of one item file into a ParsedFile: events grouped into series by UID, and
 * to-dos as a flat list. parseItemFile rejects bytes that cannot be a whole calendar, has the rest
 * parsed into a libical tree, and walks its components. An event's properties are collected in one
 * pass and handed to readEvent; readTodo looks its own up one by one. Rules and exception dates
 * are only stored here, as texts and keys, for expandSeries to turn into occurrences later.
 * parseItemFile owns the tree, so the property pointers must not outlive its call.
 */
#include "Platform/CalendarStore/ICalendarItem_p.h"

#include "Platform/CalendarStore/ICalendarSupport_p.h"
#include "Platform/Log/Logging.h"

#include <QHash>

#include <algorithm>

namespace CalendarStore {

namespace {

// Compares in upper case, so the spelling in the file does not matter for the text check. An
// attendee without PARTSTAT gives Unknown, not Pending: a missing answer is kept apart from an
// explicit NEEDS-ACTION.
EKParticipantStatus participantStatus(icalproperty* attendee)
{
    icalparameter* parameter = icalproperty_get_first_parameter(attendee, ICAL_PARTSTAT_PARAMETER);
    if (!parameter)
        return EKParticipantStatus::Unknown;
    // Read from the text: libical does not know every value by its enum.
    const QByteArray value
        = QByteArray(icalparameter_get_xvalue(parameter) ? icalparameter_get_xvalue(parameter) : "")
              .toUpper();
    if (value == "IN-PROCESS")
        return EKParticipantStatus::InProcess;
    switch (icalparameter_get_partstat(parameter)) {
    case ICAL_PARTSTAT_NEEDSACTION:
        return EKParticipantStatus::Pending;
    case ICAL_PARTSTAT_ACCEPTED:
        return EKParticipantStatus::Accepted;
    case ICAL_PARTSTAT_DECLINED:
        return EKParticipantStatus::Declined;
    case ICAL_PARTSTAT_TENTATIVE:
        return EKParticipantStatus::Tentative;
    case ICAL_PARTSTAT_DELEGATED:
        return EKParticipantStatus::Delegated;
    case ICAL_PARTSTAT_COMPLETED:
        return EKParticipantStatus::Completed;
    case ICAL_PARTSTAT_INPROCESS:
        return EKParticipantStatus::InProcess;
    default:
        return EKParticipantStatus::Unknown;
    }
}

// Gives nothing for a missing or empty value, one that strict parsing refuses, or one without a
// scheme, such as a relative path. Callers can therefore store the result without checking it
// again.
std::optional<QUrl> urlOf(const char* value)
{
    if (!value || !*value)
        return std::nullopt;
    const QUrl url(QString::fromUtf8(value).trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

// The properties of an event that the reader takes, found in one pass: a series may have tens
// of thousands of others (EXDATE, RDATE), and each lookup by kind walks them all.
struct EventProperties
{
    // These point into the component's tree and own nothing. A null means that the property is
    // absent, and readEvent tests for it before each use.
    icalproperty* dtstart = nullptr;
    icalproperty* dtend = nullptr;
    icalproperty* duration = nullptr;
    icalproperty* summary = nullptr;
    icalproperty* location = nullptr;
    icalproperty* description = nullptr;
    icalproperty* url = nullptr;
    icalproperty* recurrenceId = nullptr;
    // Kept as lists because these properties may be repeated in one event; they stay in file
    // order.
    QList<icalproperty*> rrules;
    QList<icalproperty*> rdates;
    QList<icalproperty*> exdates;
    QList<icalproperty*> attendees;

    // libical keeps the position of a property walk inside the component itself. Code added to
    // this loop must not start another property walk on the same component, or this one loses its
    // place.
    explicit EventProperties(icalcomponent* component)
    {
        for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_ANY_PROPERTY); p;
             p = icalcomponent_get_next_property(component, ICAL_ANY_PROPERTY)) {
            // The first property of a kind wins; a repeated DTSTART or SUMMARY further down is
            // ignored.
            auto first = [p](icalproperty*& slot) {
                if (!slot)
                    slot = p;
            };
            switch (icalproperty_isa(p)) {
            case ICAL_DTSTART_PROPERTY:
                first(dtstart);
                break;
            case ICAL_DTEND_PROPERTY:
                first(dtend);
                break;
            case ICAL_DURATION_PROPERTY:
                first(duration);
                break;
            case ICAL_SUMMARY_PROPERTY:
                first(summary);
                break;
            case ICAL_LOCATION_PROPERTY:
                first(location);
                break;
            case ICAL_DESCRIPTION_PROPERTY:
                first(description);
                break;
            case ICAL_URL_PROPERTY:
                first(url);
                break;
            case ICAL_RECURRENCEID_PROPERTY:
                first(recurrenceId);
                break;
            case ICAL_RRULE_PROPERTY:
                rrules << p;
                break;
            case ICAL_RDATE_PROPERTY:
                rdates << p;
                break;
            case ICAL_EXDATE_PROPERTY:
                exdates << p;
                break;
            case ICAL_ATTENDEE_PROPERTY:
                attendees << p;
                break;
            default:
                break;
            }
        }
    }
};

// Only a missing or invalid start makes the event unreadable; other properties that cannot be read
// are left out or fall back. The order matters: the start decides how the end is read, and the
// duration must be known before the alarms. props must have been collected from this same
// component, which is itself used only to find the alarms.
std::optional<ParsedEvent> readEvent(
    icalcomponent* component, const EventProperties& props, const QString& pathForLog)
{
    ParsedEvent event;
    if (icalproperty* dtstart = props.dtstart)
        event.start = itemTime(icalproperty_get_dtstart(dtstart), dtstart, pathForLog);
    if (!event.start.isValid()) {
        qCWarning(lcCalendarStore, "Event without a valid start in %s; skipped",
            qUtf8Printable(pathForLog));
        return std::nullopt;
    }
    EventFields& f = event.fields;
    if (icalproperty* p = props.summary)
        f.title = optionalText(icalproperty_get_summary(p));
    if (icalproperty* p = props.location)
        f.location = optionalText(icalproperty_get_location(p));
    if (icalproperty* p = props.description)
        f.notes = optionalText(icalproperty_get_description(p));
    // extras.make() is called only when there is something to put in it, here and for the rules,
    // attendees and alarms below. A plain event never asks for its extras.
    if (icalproperty* p = props.url)
        if (auto url = urlOf(icalproperty_get_url(p)))
            f.extras.make().url = std::move(url);

    // The end: DTEND, else DURATION, else the start (a day for an all-day event).
    const bool allDay = event.start.isDate();
    std::optional<ItemTime> end;
    // An invalid DTEND leaves end empty, so the event falls through to DURATION just as if it had
    // no DTEND.
    if (icalproperty* p = props.dtend) {
        const ItemTime t = itemTime(icalproperty_get_dtend(p), p, pathForLog);
        if (t.isValid())
            end = t;
    }
    // DTEND is the day after the last one: 1 June to 3 June gives 2 days, stored as 172800
    // seconds. A DURATION is cut down to whole days, so PT36H is 129600 / 86400 = 1.
    if (allDay) {
        int days = 1;
        if (end) {
            days = int(event.start.date.daysTo(end->date));
        } else if (icalproperty* p = props.duration) {
            days = icaldurationtype_as_int(icalproperty_get_duration(p)) / 86400;
        }
        // Equal dates give 0, as does a DURATION such as PT12H; both become one day, so an all-day
        // event has a length of at least 86400 seconds. Only the DTEND case is logged.
        if (days < 1) {
            if (end)
                qCWarning(lcCalendarStore, "Event ends before it starts in %s; read as one day",
                    qUtf8Printable(pathForLog));
            days = 1;
        }
        event.durationSeconds = qint64(days) * 86400;
    } else {
        qint64 seconds = 0;
        if (end) {
            ItemTime endTime = *end;
            // A timed event may end on a bare date. That date is taken as midnight in the start's
            // own kind and zone: from 1 June 22:00 to the date 2 June gives 7200 seconds. Without
            // this the two ends would be of different kinds and could not be compared alike.
            if (endTime.kind == TimeKind::Date) {
                endTime.kind = event.start.kind;
                endTime.zone = event.start.zone;
                endTime.time = QTime(0, 0);
            }
            // Wall times of both ends are compared as they stand; otherwise as instants.
            if (isWallKind(event.start.kind) && isWallKind(endTime.kind))
                seconds = keyOf(endTime) - keyOf(event.start);
            else
                seconds = epochOf(endTime) - epochOf(event.start);
        } else if (icalproperty* p = props.duration) {
            seconds = icaldurationtype_as_int(icalproperty_get_duration(p));
        }
        if (seconds < 0) {
            qCWarning(lcCalendarStore,
                "Event ends before it starts in %s; read as ending at its start",
                qUtf8Printable(pathForLog));
            seconds = 0;
        }
        event.durationSeconds = seconds;
    }

    // parseItemFile tells an override from a master by this field alone, so it is set only from a
    // time that could be read.
    if (icalproperty* p = props.recurrenceId) {
        const ItemTime t = itemTime(icalproperty_get_recurrenceid(p), p, pathForLog);
        if (t.isValid()) {
            RecurrenceId id;
            static_cast<ItemTime&>(id) = t;
            event.recurrenceId = id;
        }
    }

    // These rule objects are what the event shows; expandSeries works from the texts that
    // parseItemFile stores in the series. A frequency without a counterpart appears as Daily, and
    // an interval below 1 as 1, while the full rule text stays with the object.
    for (icalproperty* p : props.rrules) {
        const icalrecurrencetype rule = icalproperty_get_rrule(p);
        const auto frequency = frequencyOf(rule.freq);
        EKRecurrenceRule ekRule(
            frequency.value_or(EKRecurrenceFrequency::Daily), std::max<int>(1, rule.interval));
        ekRule.setICalendarValue(text(icalproperty_get_value_as_string(p)));
        f.extras.make().rules << ekRule;
    }

    for (icalproperty* p : props.attendees) {
        EKParticipant participant;
        const QString address = text(icalproperty_get_attendee(p)).trimmed();
        participant.url = QUrl(address);
        if (icalparameter* cn = icalproperty_get_first_parameter(p, ICAL_CN_PARAMETER))
            participant.name = text(icalparameter_get_cn(cn));
        participant.participantStatus = participantStatus(p);
        EventExtras& extras = f.extras.make();
        // The list comes into being with the first attendee, so an event without any has no list
        // rather than an empty one.
        if (!extras.attendees)
            extras.attendees = QList<EKParticipant>();
        extras.attendees->append(participant);
    }

    for (icalcomponent* alarm = icalcomponent_get_first_component(component, ICAL_VALARM_COMPONENT);
         alarm; alarm = icalcomponent_get_next_component(component, ICAL_VALARM_COMPONENT)) {
        icalproperty* trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
        if (!trigger)
            continue;
        const icaltriggertype t = icalproperty_get_trigger(trigger);
        if (!icaltime_is_null_time(t.time))
            continue; // absolute alarms are kept in the file but not offered
        double offset = icaldurationtype_as_int(t.duration);
        // Offsets are handed out relative to the start. An alarm 15 minutes before the end of a
        // one-hour event becomes -900 + 3600 = 2700, that is 45 minutes after the start.
        icalparameter* related = icalproperty_get_first_parameter(trigger, ICAL_RELATED_PARAMETER);
        if (related && icalparameter_get_related(related) == ICAL_RELATED_END)
            offset += double(event.durationSeconds);
        f.extras.make().alarms << EKAlarm::alarmWithRelativeOffset(offset);
    }
    // Comes last, when the start, the duration and the recurrence id are settled.
    event.computeKeys();
    return event;
}

// Always gives a to-do, even one without a single readable property: unlike an event, it needs no
// date.
ParsedTodo readTodo(icalcomponent* component, const QString& pathForLog)
{
    ParsedTodo todo;
    if (icalproperty* p = icalcomponent_get_first_property(component, ICAL_SUMMARY_PROPERTY))
        todo.title = optionalText(icalproperty_get_summary(p));
    if (icalproperty* p = icalcomponent_get_first_property(component, ICAL_DESCRIPTION_PROPERTY))
        todo.notes = optionalText(icalproperty_get_description(p));
    if (icalproperty* p = icalcomponent_get_first_property(component, ICAL_URL_PROPERTY))
        todo.url = urlOf(icalproperty_get_url(p));
    if (icalproperty* p = icalcomponent_get_first_property(component, ICAL_DUE_PROPERTY)) {
        const ItemTime due = itemTime(icalproperty_get_due(p), p, pathForLog);
        if (due.isValid()) {
            // The parts left unset carry meaning. A due date alone has neither time nor zone, and
            // a floating time has a time but no zone; only UTC and zoned times set all three.
            EKDateComponents components;
            components.date = due.date;
            if (due.kind != TimeKind::Date)
                components.time = due.time;
            if (due.kind == TimeKind::Utc)
                components.timeZone = QTimeZone::utc();
            else if (due.kind == TimeKind::Zoned)
                components.timeZone = due.zone;
            todo.due = components;
        }
    }
    if (icalproperty* p = icalcomponent_get_first_property(component, ICAL_STATUS_PROPERTY))
        todo.isCompleted = icalproperty_get_status(p) == ICAL_STATUS_COMPLETED;
    // Read after STATUS so that a valid COMPLETED date wins: a to-do marked NEEDS-ACTION with such
    // a date still counts as done. STATUS:COMPLETED alone marks it done and leaves the completion
    // date unset.
    if (icalproperty* p = icalcomponent_get_first_property(component, ICAL_COMPLETED_PROPERTY)) {
        const ItemTime done = itemTime(icalproperty_get_completed(p), p, pathForLog);
        if (done.isValid()) {
            todo.isCompleted = true;
            todo.completionDate = done.toDateTime();
        }
    }
    return todo;
}

// Calendar text holds no NUL, so one such byte is enough to tell. UTF-16 text is turned away here
// too, as its ASCII letters carry zero bytes.
bool looksBinary(const QByteArray& bytes)
{
    return bytes.contains('\0');
}

} // namespace

ParsedFile parseItemFile(const QByteArray& bytes, const QString& pathForLog,
    const QString& eventCalendarId, const QString& reminderListId)
{
    ParsedFile file;
    // Set before the checks, so that a skipped file carries its hash as well. The early returns
    // below hand back just this, with usable not set.
    file.hash = FileDigest(contentHash(bytes));
    if (looksBinary(bytes)) {
        qCWarning(lcCalendarStore, "Not an iCalendar file (binary data): %s; skipped",
            qUtf8Printable(pathForLog));
        return file;
    }
    const QByteArrayView trimmed = QByteArrayView(bytes).trimmed();
    if (!trimmed.startsWith("BEGIN:VCALENDAR")) {
        qCWarning(
            lcCalendarStore, "Not an iCalendar file: %s; skipped", qUtf8Printable(pathForLog));
        return file;
    }
    // A file cut off while being written or copied has lost its last line. Checking the end here
    // keeps half an item from being read as a whole one.
    if (!trimmed.endsWith("END:VCALENDAR")) {
        qCWarning(
            lcCalendarStore, "Truncated iCalendar file: %s; skipped", qUtf8Printable(pathForLog));
        return file;
    }
    // Unlike the checks around it, this one only warns and carries on.
    if (!QByteArrayView(bytes).isValidUtf8())
        qCWarning(lcCalendarStore, "Invalid UTF-8 in %s; read with replacement characters",
            qUtf8Printable(pathForLog));
    DocumentCheck check;
    ComponentPtr root = parseDocument(bytes, &check, ParseFor::Reading);
    if (check.isTooDeep()) {
        qCWarning(lcCalendarStore, "Components nested %d deep (more than %d) in %s; skipped",
            check.depth, kMaxNesting, qUtf8Printable(pathForLog));
        return file;
    }
    const QList<icalcomponent*> calendars = calendarsOf(root.get());
    if (calendars.isEmpty()) {
        qCWarning(
            lcCalendarStore, "Unreadable iCalendar file: %s; skipped", qUtf8Printable(pathForLog));
        return file;
    }
    // Errors inside the tree do not make the file unusable: what could be parsed is still read,
    // and the flag tells the caller that something was not.
    file.hasErrors = countErrors(root.get(), pathForLog, 0) > 0;
    file.usable = true;

    // Most files hold one series: its UID is found among the few without a table.
    std::vector<Series*> byUid;
    QHash<QString, Series*> manyByUid;
    constexpr std::size_t kFewSeries = 8;
    for (icalcomponent* calendar : calendars) {
        for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
             c; c = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
            const EventProperties props(c);
            auto event = readEvent(c, props, pathForLog);
            if (!event)
                continue;
            // Events without a UID all get the same one, made from the file name, and so fall into
            // one series. The name in pathForLog thus becomes part of the identifier: another file
            // name gives another item.
            QString uid = uidOf(c);
            if (uid.isEmpty())
                uid = QStringLiteral("\x1F") + pathForLog.section(u'/', -1);
            Series* series = nullptr;
            if (byUid.size() <= kFewSeries) {
                for (Series* known : byUid) {
                    if (known->uid == uid) {
                        series = known;
                        break;
                    }
                }
            } else {
                series = manyByUid.value(uid);
            }
            if (!series) {
                auto made = std::make_shared<Series>();
                made->uid = uid;
                made->identifier = ItemIdentifier::of(eventCalendarId, uid);
                file.series.push_back(made);
                series = made.get();
                byUid.push_back(series);
                // The search above scans the vector up to 8 series and uses the table beyond that,
                // so both must switch at the same size. Adding the ninth finds the table empty and
                // enters all nine; from the tenth on, each adds only itself. The raw pointers stay
                // good while file.series grows, since it holds the series by shared pointer.
                if (byUid.size() > kFewSeries) {
                    if (manyByUid.isEmpty()) {
                        for (Series* known : byUid)
                            manyByUid.insert(known->uid, known);
                    } else {
                        manyByUid.insert(uid, series);
                    }
                }
            }
            // An override may come before its master in the file, or without one; the series is
            // made by whichever is met first. Overrides never add to the series' rules.
            if (event->recurrenceId) {
                series->overrides << std::move(*event);
            } else if (!series->master) {
                // EXDATE is read only beside an RRULE or RDATE, as a single event has no series to
                // take a date from. Dates are stored through keyOf, the same form expandSeries
                // gives occurrences, so an exception removes an occurrence when the two keys are
                // equal.
                if (!props.rrules.isEmpty() || !props.rdates.isEmpty()) {
                    SeriesRules& rules = series->repetition.make();
                    for (icalproperty* p : props.rrules)
                        rules.rrules << text(icalproperty_get_value_as_string(p));
                    for (icalproperty* p : props.rdates) {
                        const ItemTime t = itemTime(icalproperty_get_rdate(p).time, p, pathForLog);
                        if (t.isValid())
                            rules.rdates << keyOf(t);
                    }
                    for (icalproperty* p : props.exdates) {
                        const ItemTime t = itemTime(icalproperty_get_exdate(p), p, pathForLog);
                        if (t.isValid())
                            rules.exdates.insert(keyOf(t));
                    }
                }
                series->master = std::move(*event);
            } else {
                qCWarning(lcCalendarStore, "Second event with UID %s in %s; skipped",
                    qUtf8Printable(uid), qUtf8Printable(pathForLog));
            }
            file.hasEvents = true;
        }
        for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VTODO_COMPONENT);
             c; c = icalcomponent_get_next_component(calendar, ICAL_VTODO_COMPONENT)) {
            // Changed occurrences of a repeating to-do are passed over, so just the to-do itself
            // is listed.
            if (icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
                continue;
            ParsedTodo todo = readTodo(c, pathForLog);
            todo.uid = uidOf(c);
            if (todo.uid.isEmpty())
                todo.uid = QStringLiteral("\x1F") + pathForLog.section(u'/', -1);
            todo.identifier = itemIdentifier(reminderListId, todo.uid);
            file.todos << todo;
            file.hasTodos = true;
        }
    }
    return file;
}

} // namespace CalendarStore
