#include "Platform/CalendarStore/ICalendarItem_p.h"

#include "Platform/CalendarStore/EKTypes.h"
#include "Platform/Clock/Clock.h"
#include "Platform/Log/Logging.h"

#include <QCryptographicHash>
#include <QHash>
#include <QMutex>
#include <QStringDecoder>
#include <QUuid>

#include <libical/ical.h>
#include <unicode/ucal.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace CalendarStore {

namespace {

struct ComponentDeleter
{
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentDeleter>;

struct IteratorDeleter
{
    void operator()(icalrecur_iterator* i) const { icalrecur_iterator_free(i); }
};
using IteratorPtr = std::unique_ptr<icalrecur_iterator, IteratorDeleter>;

struct BufferDeleter
{
    void operator()(char* b) const { icalmemory_free_buffer(b); }
};

void prepareLibical()
{
    static std::once_flag once;
    std::call_once(once, [] { icalerror_set_errors_are_fatal(0); });
}

QString text(const char* value)
{
    return value ? QString::fromUtf8(value) : QString();
}

std::optional<QString> optionalText(const char* value)
{
    if (!value)
        return std::nullopt;
    return QString::fromUtf8(value);
}

QByteArray utf8(const QString& value)
{
    return value.toUtf8();
}

// --- time zones ------------------------------------------------------------------------------

QString stripZonePrefix(const QString& tzid)
{
    // "/freeassociation.sourceforge.net/Europe/Rome", "/mozilla.org/20050126_1/Europe/Berlin":
    // try every tail of the path.
    if (!tzid.startsWith(u'/'))
        return tzid;
    const QStringList parts = tzid.split(u'/', Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size(); ++i) {
        const QString candidate = parts.mid(i).join(u'/');
        if (QTimeZone::isTimeZoneIdAvailable(candidate.toUtf8()))
            return candidate;
    }
    return tzid;
}

QString ianaForWindowsName(const QString& name)
{
    UErrorCode status = U_ZERO_ERROR;
    UChar result[128];
    const std::u16string windows = name.toStdU16String();
    const int32_t length
        = ucal_getTimeZoneIDForWindowsID(reinterpret_cast<const UChar*>(windows.data()),
            int32_t(windows.size()), nullptr, result, 128, &status);
    if (U_FAILURE(status) || length <= 0)
        return QString();
    return QString(reinterpret_cast<const QChar*>(result), length);
}

ItemTime itemTime(const icaltimetype& t, const icalproperty* property, const QString& pathForLog)
{
    ItemTime out;
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t))
        return out;
    out.date = QDate(t.year, t.month, t.day);
    if (t.is_date) {
        out.kind = TimeKind::Date;
        out.time = QTime(0, 0);
        return out;
    }
    out.time = QTime(t.hour, t.minute, std::min(t.second, 59));
    if (icaltime_is_utc(t)) {
        out.kind = TimeKind::Utc;
        return out;
    }
    icalparameter* tzidParameter = property
        ? icalproperty_get_first_parameter(const_cast<icalproperty*>(property), ICAL_TZID_PARAMETER)
        : nullptr;
    const QString tzid = tzidParameter ? text(icalparameter_get_tzid(tzidParameter)) : QString();
    if (tzid.isEmpty()) {
        out.kind = TimeKind::Floating;
        return out;
    }
    QString iana;
    if (const auto zone = resolveZone(tzid, &iana)) {
        out.kind = TimeKind::Zoned;
        out.zone = *zone;
        out.zoneId = iana;
        if (out.zone == QTimeZone::utc())
            out.kind = TimeKind::Utc;
        return out;
    }
    qCWarning(lcCalendarStore, "Unknown time zone \"%s\" in %s; read as local time",
        qUtf8Printable(tzid), qUtf8Printable(pathForLog));
    out.kind = TimeKind::Floating;
    return out;
}

icaltimetype icalTime(const ItemTime& t)
{
    icaltimetype out = icaltime_null_time();
    out.year = t.date.year();
    out.month = t.date.month();
    out.day = t.date.day();
    if (t.kind == TimeKind::Date) {
        out.is_date = 1;
        return out;
    }
    out.hour = t.time.hour();
    out.minute = t.time.minute();
    out.second = t.time.second();
    if (t.kind == TimeKind::Utc)
        out.zone = icaltimezone_get_utc_timezone();
    return out;
}

// Adds the TZID parameter of a zoned time; libical would write its own prefixed name.
icalproperty* withZone(icalproperty* property, const ItemTime& t)
{
    if (t.kind == TimeKind::Zoned)
        icalproperty_add_parameter(property, icalparameter_new_tzid(utf8(t.zoneId).constData()));
    return property;
}

// --- reading -------------------------------------------------------------------------------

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

std::optional<EKRecurrenceFrequency> frequencyOf(icalrecurrencetype_frequency frequency)
{
    switch (frequency) {
    case ICAL_DAILY_RECURRENCE:
        return EKRecurrenceFrequency::Daily;
    case ICAL_WEEKLY_RECURRENCE:
        return EKRecurrenceFrequency::Weekly;
    case ICAL_MONTHLY_RECURRENCE:
        return EKRecurrenceFrequency::Monthly;
    case ICAL_YEARLY_RECURRENCE:
        return EKRecurrenceFrequency::Yearly;
    default:
        return std::nullopt;
    }
}

const char* frequencyName(EKRecurrenceFrequency frequency)
{
    switch (frequency) {
    case EKRecurrenceFrequency::Daily:
        return "DAILY";
    case EKRecurrenceFrequency::Weekly:
        return "WEEKLY";
    case EKRecurrenceFrequency::Monthly:
        return "MONTHLY";
    case EKRecurrenceFrequency::Yearly:
        return "YEARLY";
    }
    return "DAILY";
}

std::optional<QUrl> urlOf(const char* value)
{
    if (!value || !*value)
        return std::nullopt;
    const QUrl url(QString::fromUtf8(value).trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<ParsedEvent> readEvent(icalcomponent* component, const QString& pathForLog)
{
    ParsedEvent event;
    icalproperty* dtstart = icalcomponent_get_first_property(component, ICAL_DTSTART_PROPERTY);
    if (dtstart)
        event.start = itemTime(icalproperty_get_dtstart(dtstart), dtstart, pathForLog);
    if (!event.start.isValid()) {
        qCWarning(lcCalendarStore, "Event without a valid start in %s; skipped",
            qUtf8Printable(pathForLog));
        return std::nullopt;
    }
    EventFields& f = event.fields;
    if (icalproperty* p = icalcomponent_get_first_property(component, ICAL_SUMMARY_PROPERTY))
        f.title = optionalText(icalproperty_get_summary(p));
    if (icalproperty* p = icalcomponent_get_first_property(component, ICAL_LOCATION_PROPERTY))
        f.location = optionalText(icalproperty_get_location(p));
    if (icalproperty* p = icalcomponent_get_first_property(component, ICAL_DESCRIPTION_PROPERTY))
        f.notes = optionalText(icalproperty_get_description(p));
    if (icalproperty* p = icalcomponent_get_first_property(component, ICAL_URL_PROPERTY))
        f.url = urlOf(icalproperty_get_url(p));

    // The end: DTEND, else DURATION, else the start (a day for an all-day event).
    const bool allDay = event.start.isDate();
    std::optional<ItemTime> end;
    if (icalproperty* p = icalcomponent_get_first_property(component, ICAL_DTEND_PROPERTY)) {
        const ItemTime t = itemTime(icalproperty_get_dtend(p), p, pathForLog);
        if (t.isValid())
            end = t;
    }
    if (allDay) {
        int days = 1;
        if (end) {
            days = int(event.start.date.daysTo(end->date));
        } else if (icalproperty* p
            = icalcomponent_get_first_property(component, ICAL_DURATION_PROPERTY)) {
            days = icaldurationtype_as_int(icalproperty_get_duration(p)) / 86400;
        }
        if (days < 1) {
            if (end)
                qCWarning(lcCalendarStore, "Event ends before it starts in %s; read as one day",
                    qUtf8Printable(pathForLog));
            days = 1;
        }
        event.durationDays = days;
    } else {
        qint64 seconds = 0;
        if (end) {
            ItemTime endTime = *end;
            if (endTime.kind == TimeKind::Date) {
                endTime.kind = event.start.kind;
                endTime.zone = event.start.zone;
                endTime.time = QTime(0, 0);
            }
            seconds = endTime.toDateTime().toSecsSinceEpoch()
                - event.start.toDateTime().toSecsSinceEpoch();
            if (isWallKind(event.start.kind) && isWallKind(endTime.kind))
                seconds = keyOf(endTime) - keyOf(event.start);
        } else if (icalproperty* p
            = icalcomponent_get_first_property(component, ICAL_DURATION_PROPERTY)) {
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

    if (icalproperty* p = icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY)) {
        const ItemTime t = itemTime(icalproperty_get_recurrenceid(p), p, pathForLog);
        if (t.isValid())
            event.recurrenceId = t;
    }

    for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(component, ICAL_RRULE_PROPERTY)) {
        const icalrecurrencetype rule = icalproperty_get_rrule(p);
        const auto frequency = frequencyOf(rule.freq);
        EKRecurrenceRule ekRule(
            frequency.value_or(EKRecurrenceFrequency::Daily), std::max<int>(1, rule.interval));
        ekRule.setICalendarValue(text(icalproperty_get_value_as_string(p)));
        f.rules << ekRule;
    }

    for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_ATTENDEE_PROPERTY); p;
         p = icalcomponent_get_next_property(component, ICAL_ATTENDEE_PROPERTY)) {
        EKParticipant participant;
        const QString address = text(icalproperty_get_attendee(p)).trimmed();
        participant.url = QUrl(address);
        if (icalparameter* cn = icalproperty_get_first_parameter(p, ICAL_CN_PARAMETER))
            participant.name = text(icalparameter_get_cn(cn));
        participant.participantStatus = participantStatus(p);
        if (!f.attendees)
            f.attendees = QList<EKParticipant>();
        f.attendees->append(participant);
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
        icalparameter* related = icalproperty_get_first_parameter(trigger, ICAL_RELATED_PARAMETER);
        if (related && icalparameter_get_related(related) == ICAL_RELATED_END)
            offset += allDay ? double(event.durationDays) * 86400 : double(event.durationSeconds);
        f.alarms << EKAlarm::alarmWithRelativeOffset(offset);
    }
    event.computeKeys();
    return event;
}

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
    if (icalproperty* p = icalcomponent_get_first_property(component, ICAL_COMPLETED_PROPERTY)) {
        const ItemTime done = itemTime(icalproperty_get_completed(p), p, pathForLog);
        if (done.isValid()) {
            todo.isCompleted = true;
            todo.completionDate = done.toDateTime();
        }
    }
    return todo;
}

QString uidOf(icalcomponent* component)
{
    icalproperty* p = icalcomponent_get_first_property(component, ICAL_UID_PROPERTY);
    return p ? text(icalproperty_get_uid(p)) : QString();
}

// Items without a UID are named after their file; they match the components without one.
bool hasUid(icalcomponent* component, const QString& uid)
{
    const QString own = uidOf(component);
    if (uid.startsWith(u'\x1F'))
        return own.isEmpty();
    return own == uid;
}

int countErrors(icalcomponent* component, const QString& pathForLog, int logged)
{
    int count = 0;
    for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY); p;
         p = icalcomponent_get_next_property(component, ICAL_XLICERROR_PROPERTY)) {
        if (logged + count < 3)
            qCWarning(lcCalendarStore, "Malformed line in %s: %s", qUtf8Printable(pathForLog),
                icalproperty_get_xlicerror(p));
        ++count;
    }
    for (icalcomponent* child = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT);
         child; child = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT))
        count += countErrors(child, pathForLog, logged + count);
    return count;
}

// The VCALENDAR components of a parse result (libical wraps several in an XROOT).
QList<icalcomponent*> calendarsOf(icalcomponent* root)
{
    QList<icalcomponent*> out;
    if (!root)
        return out;
    if (icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT) {
        out << root;
        return out;
    }
    for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT); c;
         c = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT))
        out << c;
    return out;
}

bool looksBinary(const QByteArray& bytes)
{
    return bytes.contains('\0');
}

ComponentPtr parseDocument(const QByteArray& bytes)
{
    prepareLibical();
    return ComponentPtr(icalparser_parse_string(bytes.constData()));
}

// --- writing -------------------------------------------------------------------------------

QByteArray serialise(icalcomponent* calendar)
{
    std::unique_ptr<char, BufferDeleter> buffer(icalcomponent_as_ical_string_r(calendar));
    return buffer ? QByteArray(buffer.get()) : QByteArray();
}

void removeProperties(icalcomponent* component, icalproperty_kind kind)
{
    while (icalproperty* p = icalcomponent_get_first_property(component, kind)) {
        icalcomponent_remove_property(component, p);
        icalproperty_free(p);
    }
}

void setText(icalcomponent* component, icalproperty_kind kind, const std::optional<QString>& value)
{
    removeProperties(component, kind);
    if (!value || value->isEmpty())
        return;
    const QByteArray bytes = utf8(*value);
    icalproperty* p = nullptr;
    if (kind == ICAL_URL_PROPERTY) {
        p = icalproperty_new_url(bytes.constData());
    } else {
        p = icalproperty_new(kind);
        icalproperty_set_value(p, icalvalue_new_text(bytes.constData()));
    }
    icalcomponent_add_property(component, p);
}

icaltimetype utcNow()
{
    const QDateTime now = Clock::now().toUTC();
    ItemTime t;
    t.date = now.date();
    t.time = now.time();
    t.kind = TimeKind::Utc;
    return icalTime(t);
}

void touch(icalcomponent* component)
{
    removeProperties(component, ICAL_DTSTAMP_PROPERTY);
    icalcomponent_add_property(component, icalproperty_new_dtstamp(utcNow()));
    removeProperties(component, ICAL_LASTMODIFIED_PROPERTY);
    icalcomponent_add_property(component, icalproperty_new_lastmodified(utcNow()));
    if (icalproperty* sequence
        = icalcomponent_get_first_property(component, ICAL_SEQUENCE_PROPERTY))
        icalproperty_set_sequence(sequence, icalproperty_get_sequence(sequence) + 1);
}

// The zone a new or re-timed event is written in: the one it had, else the reader's.
ItemTime timeIn(const QDateTime& instant, const ItemTime& pattern)
{
    ItemTime t;
    t.kind = pattern.kind;
    if (t.kind == TimeKind::Date) {
        t.kind = TimeKind::Zoned;
    }
    if (t.kind == TimeKind::Zoned && !pattern.zone.isValid()) {
        const QString id = systemZoneId();
        if (id.isEmpty()) {
            t.kind = TimeKind::Utc;
        } else {
            t.zone = QTimeZone(id.toUtf8());
            t.zoneId = id;
        }
    } else {
        t.zone = pattern.zone;
        t.zoneId = pattern.zoneId;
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
    t.time = QTime(local.time().hour(), local.time().minute(), local.time().second());
    return t;
}

ItemTime dateOf(const QDate& date)
{
    ItemTime t;
    t.date = date;
    t.time = QTime(0, 0);
    t.kind = TimeKind::Date;
    return t;
}

void ensureTimeZone(icalcomponent* calendar, const ItemTime& t)
{
    if (t.kind != TimeKind::Zoned || t.zoneId.isEmpty())
        return;
    const QByteArray id = utf8(t.zoneId);
    for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT);
         c; c = icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT)) {
        icalproperty* tzid = icalcomponent_get_first_property(c, ICAL_TZID_PROPERTY);
        if (tzid && qstrcmp(icalproperty_get_tzid(tzid), id.constData()) == 0)
            return;
    }
    static QMutex mutex;
    QMutexLocker locker(&mutex);
    icaltimezone* zone = icaltimezone_get_builtin_timezone(id.constData());
    if (!zone)
        return;
    icalcomponent* source = icaltimezone_get_component(zone);
    if (!source)
        return;
    icalcomponent* copy = icalcomponent_new_clone(source);
    removeProperties(copy, ICAL_TZID_PROPERTY);
    icalcomponent_add_property(copy, icalproperty_new_tzid(id.constData()));
    // Only the rules from a year before the event on: the full history is kilobytes long.
    icaltimetype from = icaltime_null_time();
    from.year = std::max(1970, t.date.year() - 1);
    from.month = 1;
    from.day = 1;
    from.zone = icaltimezone_get_utc_timezone();
    icaltimezone_truncate_vtimezone(copy, from, icaltime_null_time(), 0);
    icalcomponent_add_component(calendar, copy);
}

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

QString ruleValue(const EKRecurrenceRule& rule)
{
    const QString value = rule.iCalendarValue();
    if (!value.isEmpty()) {
        const icalrecurrencetype parsed = icalrecurrencetype_from_string(utf8(value).constData());
        if (frequencyOf(parsed.freq) == rule.frequency() && parsed.interval == rule.interval())
            return value;
    }
    QString out = QStringLiteral("FREQ=") + QString::fromLatin1(frequencyName(rule.frequency()));
    if (rule.interval() > 1)
        out += QStringLiteral(";INTERVAL=") + QString::number(rule.interval());
    return out;
}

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
    while (icalcomponent* alarm
        = icalcomponent_get_first_component(component, ICAL_VALARM_COMPONENT)) {
        icalcomponent_remove_component(component, alarm);
        icalcomponent_free(alarm);
    }
    for (const EKAlarm& alarm : alarms) {
        icalcomponent* valarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
        icalcomponent_add_property(valarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        const QByteArray description
            = utf8(title.value_or(QString()).isEmpty() ? QStringLiteral("Reminder") : *title);
        icalcomponent_add_property(valarm, icalproperty_new_description(description.constData()));
        icaltriggertype trigger;
        trigger.time = icaltime_null_time();
        trigger.duration = icaldurationtype_from_int(int(alarm.relativeOffset()));
        icalcomponent_add_property(valarm, icalproperty_new_trigger(trigger));
        icalcomponent_add_component(component, valarm);
    }
}

// The components of one UID: the master first (none when the file holds only overrides).
struct ItemComponents
{
    icalcomponent* calendar = nullptr;
    icalcomponent* master = nullptr;
    QList<icalcomponent*> overrides;
};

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

qint64 recurrenceKey(icalcomponent* component)
{
    icalproperty* p = icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY);
    if (!p)
        return 0;
    return keyOf(itemTime(icalproperty_get_recurrenceid(p), p, QString()));
}

void dropComponent(icalcomponent* parent, icalcomponent* child)
{
    icalcomponent_remove_component(parent, child);
    icalcomponent_free(child);
}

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

ComponentPtr newCalendar()
{
    ComponentPtr calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//Mirelo//Mirelo//EN"));
    return calendar;
}

QString newUid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

ComponentPtr openForWriting(const QByteArray& existing)
{
    ComponentPtr root = parseDocument(existing);
    if (!root || calendarsOf(root.get()).isEmpty())
        throw WriteRefused { "store.error.unreadable" };
    if (countErrors(root.get(), QString(), 3) > 0)
        throw WriteRefused { "store.error.malformed" };
    return root;
}

// Writes the fields of the event that differ from what was read (everything for a new one).
void applyFields(icalcomponent* calendar, icalcomponent* component, const EKEvent& event,
    const EKItemStoreData* data, bool forceTimes, const ItemTime& zonePattern)
{
    const EventFields empty;
    const EventFields& read = data && data->readFields ? *data->readFields : empty;
    const bool isNew = !data;
    if (isNew || event.title() != read.title)
        setText(component, ICAL_SUMMARY_PROPERTY, event.title());
    if (isNew || event.location() != read.location)
        setText(component, ICAL_LOCATION_PROPERTY, event.location());
    if (isNew || event.notes() != read.notes)
        setText(component, ICAL_DESCRIPTION_PROPERTY, event.notes());
    if (isNew || event.URL() != read.url) {
        std::optional<QString> url;
        if (event.URL())
            url = event.URL()->toString();
        setText(component, ICAL_URL_PROPERTY, url);
    }
    const bool timesChanged = isNew || forceTimes || event.startDate() != data->readStart
        || event.endDate() != data->readEnd || event.isAllDay() != data->readAllDay;
    if (timesChanged) {
        removeProperties(component, ICAL_DURATION_PROPERTY);
        if (event.isAllDay()) {
            const QDate first = event.startDate().toLocalTime().date();
            const QDateTime endLocal = event.endDate().toLocalTime();
            QDate last = endLocal.date();
            if (endLocal.time() == QTime(0, 0) && last > first)
                last = last.addDays(-1);
            last = std::max(last, first);
            setTime(calendar, component, ICAL_DTSTART_PROPERTY, dateOf(first));
            setTime(calendar, component, ICAL_DTEND_PROPERTY, dateOf(last.addDays(1)));
        } else {
            setTime(
                calendar, component, ICAL_DTSTART_PROPERTY, timeIn(event.startDate(), zonePattern));
            setTime(calendar, component, ICAL_DTEND_PROPERTY, timeIn(event.endDate(), zonePattern));
        }
    }
    if (isNew || !sameAlarms(event.alarms(), read.alarms))
        setAlarms(component, event.alarms(), event.title());
    touch(component);
}

void checkDates(const EKEvent& event)
{
    if (!event.startDate().isValid() || !event.endDate().isValid())
        throw WriteRefused { "store.error.noDates" };
    if (event.endDate() < event.startDate())
        throw WriteRefused { "store.error.endBeforeStart" };
}

// Ends the master's rules before the occurrence at key (UNTIL; a COUNT becomes an UNTIL).
void endSeriesBefore(icalcomponent* master, const ItemTime& seriesStart, qint64 key)
{
    QList<icalproperty*> rules;
    for (icalproperty* p = icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(master, ICAL_RRULE_PROPERTY))
        rules << p;
    ItemTime until;
    if (seriesStart.kind == TimeKind::Date) {
        until = dateOf(timeOfKey(key, seriesStart).date.addDays(-1));
    } else {
        const ItemTime at = timeOfKey(key, seriesStart);
        QDateTime instant = at.toDateTime().addSecs(-1);
        until.kind = isWallKind(seriesStart.kind) ? TimeKind::Floating : TimeKind::Utc;
        if (until.kind == TimeKind::Utc)
            instant = instant.toUTC();
        until.date = instant.date();
        until.time = instant.time();
    }
    for (icalproperty* p : rules) {
        icalrecurrencetype rule = icalproperty_get_rrule(p);
        rule.count = 0;
        rule.until = icalTime(until);
        icalproperty_set_rrule(p, rule);
    }
    // Dates of the later part go with it.
    for (icalproperty_kind kind : { ICAL_EXDATE_PROPERTY, ICAL_RDATE_PROPERTY }) {
        QList<icalproperty*> later;
        for (icalproperty* p = icalcomponent_get_first_property(master, kind); p;
             p = icalcomponent_get_next_property(master, kind)) {
            const icaltimetype t = kind == ICAL_EXDATE_PROPERTY ? icalproperty_get_exdate(p)
                                                                : icalproperty_get_rdate(p).time;
            if (keyOf(itemTime(t, p, QString())) >= key)
                later << p;
        }
        for (icalproperty* p : later) {
            icalcomponent_remove_property(master, p);
            icalproperty_free(p);
        }
    }
}

// Occurrences of the series before key, for shortening a COUNT of the future part.
int occurrencesBefore(const EKItemStoreData& data, const QString& ruleValueText, qint64 key)
{
    Series series;
    series.master = ParsedEvent();
    series.master->start = data.seriesStart;
    series.rrules << ruleValueText;
    expandSeries(series, key, QString());
    return int(std::lower_bound(series.occurrences.begin(), series.occurrences.end(), key)
        - series.occurrences.begin());
}

} // namespace

// --- shared helpers --------------------------------------------------------------------------

QDateTime ItemTime::toDateTime() const
{
    switch (kind) {
    case TimeKind::Utc:
        return QDateTime(date, time, QTimeZone::utc()).toTimeZone(readerZone());
    case TimeKind::Zoned:
        return QDateTime(date, time, zone).toTimeZone(readerZone());
    default:
        return QDateTime(date, time, readerZone());
    }
}

QTimeZone readerZone()
{
    static QMutex mutex;
    static QByteArray tz = "\x01";
    static QTimeZone zone;
    const QByteArray current = qgetenv("TZ");
    QMutexLocker locker(&mutex);
    if (current != tz || !zone.isValid()) {
        tz = current;
        zone = QTimeZone::systemTimeZone();
        if (!zone.isValid())
            zone = QTimeZone::utc();
    }
    return zone;
}

bool isWallKind(TimeKind kind)
{
    return kind == TimeKind::Date || kind == TimeKind::Floating;
}

qint64 keyOf(const ItemTime& t)
{
    switch (t.kind) {
    case TimeKind::Utc:
        return QDateTime(t.date, t.time, QTimeZone::utc()).toSecsSinceEpoch();
    case TimeKind::Zoned:
        return QDateTime(t.date, t.time, t.zone).toSecsSinceEpoch();
    default:
        return QDateTime(t.date, t.time, QTimeZone::utc()).toSecsSinceEpoch();
    }
}

ItemTime timeOfKey(qint64 key, const ItemTime& pattern)
{
    ItemTime t = pattern;
    QDateTime at;
    switch (pattern.kind) {
    case TimeKind::Zoned:
        at = QDateTime::fromSecsSinceEpoch(key, pattern.zone);
        break;
    default:
        at = QDateTime::fromSecsSinceEpoch(key, QTimeZone::utc());
        break;
    }
    t.date = at.date();
    t.time = pattern.kind == TimeKind::Date ? QTime(0, 0) : at.time();
    return t;
}

void ParsedEvent::computeKeys()
{
    cachedStartKey = keyOf(start);
    cachedEndKey
        = cachedStartKey + (start.isDate() ? qint64(durationDays) * 86400 : durationSeconds);
    cachedRecurrenceKey = recurrenceId ? keyOf(*recurrenceId) : 0;
}

QString itemIdentifier(const QString& calendarIdentifier, const QString& uid)
{
    const QByteArray digest = QCryptographicHash::hash(
        utf8(calendarIdentifier + u'\n' + uid), QCryptographicHash::Sha1);
    return QString::fromLatin1(digest.left(16).toHex());
}

QByteArray contentHash(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

std::optional<QTimeZone> resolveZone(const QString& tzid, QString* ianaName)
{
    struct Entry
    {
        QString iana;
        QTimeZone zone;
    };
    static QMutex mutex;
    static QHash<QString, std::optional<Entry>> cache;
    {
        QMutexLocker locker(&mutex);
        const auto it = cache.constFind(tzid);
        if (it != cache.cend()) {
            if (!*it)
                return std::nullopt;
            if (ianaName)
                *ianaName = (*it)->iana;
            return (*it)->zone;
        }
    }
    std::optional<Entry> entry;
    QString candidate = stripZonePrefix(tzid.trimmed());
    if (candidate == u"Z" || candidate.compare(u"UTC", Qt::CaseInsensitive) == 0
        || candidate.compare(u"GMT", Qt::CaseInsensitive) == 0)
        candidate = QStringLiteral("UTC");
    if (!QTimeZone::isTimeZoneIdAvailable(candidate.toUtf8()))
        candidate = ianaForWindowsName(candidate);
    if (!candidate.isEmpty() && QTimeZone::isTimeZoneIdAvailable(candidate.toUtf8())) {
        QTimeZone zone(candidate.toUtf8());
        if (candidate == u"UTC")
            zone = QTimeZone::utc();
        if (zone.isValid())
            entry = Entry { candidate, zone };
    }
    QMutexLocker locker(&mutex);
    cache.insert(tzid, entry);
    if (!entry)
        return std::nullopt;
    if (ianaName)
        *ianaName = entry->iana;
    return entry->zone;
}

QString systemZoneId()
{
    const QString id = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    if (id.isEmpty() || !QTimeZone::isTimeZoneIdAvailable(id.toUtf8()) || id == u"UTC")
        return QString();
    return id;
}

QString newItemFileName()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".ics");
}

// --- parsing ---------------------------------------------------------------------------------

ParsedFile parseItemFile(const QByteArray& bytes, const QString& pathForLog,
    const QString& eventCalendarId, const QString& reminderListId)
{
    ParsedFile file;
    file.hash = contentHash(bytes);
    if (looksBinary(bytes)) {
        qCWarning(lcCalendarStore, "Not an iCalendar file (binary data): %s; skipped",
            qUtf8Printable(pathForLog));
        return file;
    }
    const QByteArray trimmed = bytes.trimmed();
    if (!trimmed.startsWith("BEGIN:VCALENDAR")) {
        qCWarning(
            lcCalendarStore, "Not an iCalendar file: %s; skipped", qUtf8Printable(pathForLog));
        return file;
    }
    if (!trimmed.endsWith("END:VCALENDAR")) {
        qCWarning(
            lcCalendarStore, "Truncated iCalendar file: %s; skipped", qUtf8Printable(pathForLog));
        return file;
    }
    {
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString decoded = decoder.decode(bytes);
        if (decoder.hasError())
            qCWarning(lcCalendarStore, "Invalid UTF-8 in %s; read with replacement characters",
                qUtf8Printable(pathForLog));
        Q_UNUSED(decoded);
    }
    ComponentPtr root = parseDocument(bytes);
    const QList<icalcomponent*> calendars = calendarsOf(root.get());
    if (calendars.isEmpty()) {
        qCWarning(
            lcCalendarStore, "Unreadable iCalendar file: %s; skipped", qUtf8Printable(pathForLog));
        return file;
    }
    file.hasErrors = countErrors(root.get(), pathForLog, 0) > 0;
    file.usable = true;

    QHash<QString, std::shared_ptr<Series>> byUid;
    for (icalcomponent* calendar : calendars) {
        for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
             c; c = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
            auto event = readEvent(c, pathForLog);
            if (!event)
                continue;
            QString uid = uidOf(c);
            if (uid.isEmpty())
                uid = QStringLiteral("\x1F") + pathForLog.section(u'/', -1);
            std::shared_ptr<Series>& series = byUid[uid];
            if (!series) {
                series = std::make_shared<Series>();
                series->uid = uid;
                series->identifier = itemIdentifier(eventCalendarId, uid);
                file.series.push_back(series);
            }
            if (event->recurrenceId) {
                series->overrides << *event;
            } else if (!series->master) {
                for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY); p;
                     p = icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY))
                    series->rrules << text(icalproperty_get_value_as_string(p));
                for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY); p;
                     p = icalcomponent_get_next_property(c, ICAL_RDATE_PROPERTY)) {
                    const ItemTime t = itemTime(icalproperty_get_rdate(p).time, p, pathForLog);
                    if (t.isValid())
                        series->rdates << keyOf(t);
                }
                for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY); p;
                     p = icalcomponent_get_next_property(c, ICAL_EXDATE_PROPERTY)) {
                    const ItemTime t = itemTime(icalproperty_get_exdate(p), p, pathForLog);
                    if (t.isValid())
                        series->exdates.insert(keyOf(t));
                }
                series->master = *event;
            } else {
                qCWarning(lcCalendarStore, "Second event with UID %s in %s; skipped",
                    qUtf8Printable(uid), qUtf8Printable(pathForLog));
            }
            file.hasEvents = true;
        }
        for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VTODO_COMPONENT);
             c; c = icalcomponent_get_next_component(calendar, ICAL_VTODO_COMPONENT)) {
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

// --- expansion -------------------------------------------------------------------------------

void expandSeries(Series& series, qint64 untilKey, const QString& pathForLog)
{
    if (series.expansionComplete || series.expandedUntil >= untilKey || !series.master)
        return;
    prepareLibical();
    // Expand well past what was asked, so that the next queries find it done.
    const qint64 target = untilKey + qint64(2 * 366) * 86400;
    const ItemTime& start = series.master->start;
    const qint64 startKey = keyOf(start);
    std::vector<qint64> keys;
    bool complete = true;
    bool capped = false;

    for (const QString& value : std::as_const(series.rrules)) {
        icalrecurrencetype rule = icalrecurrencetype_from_string(utf8(value).constData());
        if (rule.freq == ICAL_NO_RECURRENCE) {
            qCWarning(lcCalendarStore, "Unreadable rule \"%s\" in %s; ignored",
                qUtf8Printable(value), qUtf8Printable(pathForLog));
            continue;
        }
        // The iterator works on wall times; an UNTIL in UTC is turned into the series' wall
        // time, or libical compares it with the wall time as if that were UTC.
        if (!icaltime_is_null_time(rule.until)) {
            ItemTime until = itemTime(rule.until, nullptr, pathForLog);
            if (until.isValid() && until.kind == TimeKind::Utc && start.kind != TimeKind::Utc) {
                QDateTime instant = QDateTime(until.date, until.time, QTimeZone::utc());
                instant = start.kind == TimeKind::Zoned ? instant.toTimeZone(start.zone)
                                                        : instant.toLocalTime();
                until.date = instant.date();
                until.time = instant.time();
            }
            until.kind = start.isDate() ? TimeKind::Date : TimeKind::Floating;
            if (start.isDate() && !rule.until.is_date)
                until.time = QTime(0, 0);
            rule.until = icalTime(until);
            if (keyOf(until) < startKey) {
                qCWarning(lcCalendarStore,
                    "Rule ends before the event starts in %s; one occurrence",
                    qUtf8Printable(pathForLog));
            }
        }
        ItemTime wallStart = start;
        wallStart.kind = start.isDate() ? TimeKind::Date : TimeKind::Floating;
        IteratorPtr iterator(icalrecur_iterator_new(rule, icalTime(wallStart)));
        if (!iterator) {
            qCWarning(lcCalendarStore, "Rule \"%s\" in %s cannot be expanded; ignored",
                qUtf8Printable(value), qUtf8Printable(pathForLog));
            continue;
        }
        bool ended = false;
        while (int(keys.size()) < kMaxOccurrencesPerSeries) {
            const icaltimetype next = icalrecur_iterator_next(iterator.get());
            if (icaltime_is_null_time(next)) {
                ended = true;
                break;
            }
            ItemTime t = start;
            t.date = QDate(next.year, next.month, next.day);
            t.time = start.isDate() ? QTime(0, 0)
                                    : QTime(next.hour, next.minute, std::min(next.second, 59));
            const qint64 key = keyOf(t);
            if (key >= target)
                break;
            keys.push_back(key);
        }
        if (int(keys.size()) >= kMaxOccurrencesPerSeries)
            capped = true;
        else if (!ended)
            complete = false;
    }
    for (qint64 key : std::as_const(series.rdates)) {
        if (key < target)
            keys.push_back(key);
    }
    keys.push_back(startKey); // the start is always an occurrence
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    keys.erase(std::remove_if(keys.begin(), keys.end(),
                   [&](qint64 key) { return series.exdates.contains(key); }),
        keys.end());
    if (capped) {
        complete = true;
        if (!series.capLogged) {
            series.capLogged = true;
            qCWarning(lcCalendarStore, "Repeating event in %s stops after %d occurrences",
                qUtf8Printable(pathForLog), kMaxOccurrencesPerSeries);
        }
    }
    series.occurrences = std::move(keys);
    series.expandedUntil = target;
    series.expansionComplete = complete;
}

// --- writing ---------------------------------------------------------------------------------

QList<FileChange> saveEventChanges(
    const QByteArray& existing, const EKEvent& event, const EKItemStoreData* data, EKSpan span)
{
    checkDates(event);
    QList<FileChange> changes;
    if (!data) {
        ComponentPtr calendar = newCalendar();
        icalcomponent* vevent = icalcomponent_new(ICAL_VEVENT_COMPONENT);
        icalcomponent_add_property(vevent, icalproperty_new_uid(utf8(newUid()).constData()));
        icalcomponent_add_component(calendar.get(), vevent);
        applyFields(calendar.get(), vevent, event, nullptr, true,
            ItemTime { {}, {}, TimeKind::Zoned, {}, {} });
        setRules(vevent, event.recurrenceRules());
        changes << FileChange { QString(), QString(), serialise(calendar.get()) };
        return changes;
    }

    ComponentPtr root = openForWriting(existing);
    ItemComponents item = findItem(root.get(), data->uid, ICAL_VEVENT_COMPONENT);
    if (!item.calendar)
        throw WriteRefused { "store.error.notFound" };
    const ItemTime pattern = data->seriesStart;
    const bool rulesChanged = !sameRules(event.recurrenceRules(), data->readRules);

    if (data->isRepeating && data->occurrence && span == EKSpan::ThisEvent) {
        // One occurrence: its override, made from the master when there is none yet.
        const qint64 key = keyOf(*data->occurrence);
        icalcomponent* target = nullptr;
        for (icalcomponent* o : std::as_const(item.overrides)) {
            if (recurrenceKey(o) == key)
                target = o;
        }
        const bool created = !target;
        if (!target) {
            if (!item.master)
                throw WriteRefused { "store.error.notFound" };
            target = icalcomponent_new_clone(item.master);
            for (icalproperty_kind kind : { ICAL_RRULE_PROPERTY, ICAL_RDATE_PROPERTY,
                     ICAL_EXDATE_PROPERTY, ICAL_EXRULE_PROPERTY })
                removeProperties(target, kind);
            setTime(item.calendar, target, ICAL_RECURRENCEID_PROPERTY, *data->occurrence);
            icalcomponent_add_component(item.calendar, target);
        }
        applyFields(item.calendar, target, event, data, created, pattern);
        changes << FileChange { data->filePath, QString(), serialise(root.get()) };
        return changes;
    }

    if (data->isRepeating && data->occurrence && span == EKSpan::FutureEvents
        && !data->isFirstOccurrence) {
        if (!item.master)
            throw WriteRefused { "store.error.notFound" };
        const qint64 key = keyOf(*data->occurrence);
        // The future part: a new series from this occurrence, with the overrides and
        // exceptions that lie in it, moved by as much as the occurrence moved.
        ComponentPtr future = newCalendar();
        icalcomponent* master = icalcomponent_new_clone(item.master);
        const QString uid = newUid();
        removeProperties(master, ICAL_UID_PROPERTY);
        icalcomponent_add_property(master, icalproperty_new_uid(utf8(uid).constData()));
        icalcomponent_add_component(future.get(), master);
        applyFields(future.get(), master, event, data, true, pattern);
        const qint64 shift
            = event.startDate().toSecsSinceEpoch() - data->readStart.toSecsSinceEpoch();
        QList<EKRecurrenceRule> rules = event.recurrenceRules();
        if (!rulesChanged) {
            for (EKRecurrenceRule& rule : rules) {
                const QString value = rule.iCalendarValue();
                icalrecurrencetype parsed = icalrecurrencetype_from_string(utf8(value).constData());
                if (parsed.count > 0) {
                    parsed.count = std::max(1, parsed.count - occurrencesBefore(*data, value, key));
                    std::unique_ptr<char, BufferDeleter> text(
                        icalrecurrencetype_as_string_r(&parsed));
                    rule.setICalendarValue(QString::fromUtf8(text.get()));
                }
            }
        }
        setRules(master, rules);
        for (icalproperty_kind kind : { ICAL_EXDATE_PROPERTY, ICAL_RDATE_PROPERTY }) {
            QList<icalproperty*> earlier;
            for (icalproperty* p = icalcomponent_get_first_property(master, kind); p;
                 p = icalcomponent_get_next_property(master, kind)) {
                const icaltimetype t = kind == ICAL_EXDATE_PROPERTY
                    ? icalproperty_get_exdate(p)
                    : icalproperty_get_rdate(p).time;
                const ItemTime read = itemTime(t, p, QString());
                if (keyOf(read) < key || rules.isEmpty()) {
                    earlier << p;
                } else if (shift != 0 && !read.isDate()) {
                    const ItemTime moved = timeIn(read.toDateTime().addSecs(shift), read);
                    if (kind == ICAL_EXDATE_PROPERTY)
                        icalproperty_set_exdate(p, icalTime(moved));
                }
            }
            for (icalproperty* p : earlier) {
                icalcomponent_remove_property(master, p);
                icalproperty_free(p);
            }
        }
        for (icalcomponent* o : std::as_const(item.overrides)) {
            const qint64 overrideKey = recurrenceKey(o);
            if (overrideKey < key)
                continue;
            icalcomponent_remove_component(item.calendar, o);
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
                    read.isDate() ? read : timeIn(read.toDateTime().addSecs(shift), read));
            }
            icalcomponent_add_component(future.get(), o);
        }
        endSeriesBefore(item.master, data->seriesStart, key);
        touch(item.master);
        changes << FileChange { QString(), QString(), serialise(future.get()) };
        changes << FileChange { data->filePath, QString(), serialise(root.get()) };
        return changes;
    }

    // The whole event, or the whole series from its first occurrence.
    if (!item.master)
        throw WriteRefused { "store.error.notFound" };
    const bool moved = event.startDate() != data->readStart || event.endDate() != data->readEnd;
    if (data->isRepeating && data->occurrence && moved && event.isAllDay() == data->readAllDay) {
        // The series moves by as much as the occurrence did, and its exceptions and overrides
        // with it, so that they keep naming the same occurrences.
        EKEvent shifted = event;
        const qint64 shift = data->readStart.secsTo(event.startDate());
        const qint64 days = data->readStart.date().daysTo(event.startDate().date());
        if (event.isAllDay()) {
            const QDate first = data->seriesStart.date.addDays(days);
            const qint64 length = event.startDate().date().daysTo(event.endDate().date());
            shifted.setStartDate(QDateTime(first, QTime(0, 0), readerZone()));
            shifted.setEndDate(
                QDateTime(first.addDays(length), event.endDate().time(), readerZone()));
        } else {
            const QDateTime start = data->seriesStart.toDateTime().addSecs(shift);
            shifted.setStartDate(start);
            shifted.setEndDate(start.addSecs(event.startDate().secsTo(event.endDate())));
        }
        applyFields(item.calendar, item.master, shifted, data, true, pattern);
        auto move = [&](const ItemTime& read) {
            if (read.isDate()) {
                ItemTime t = read;
                t.date = t.date.addDays(days);
                return t;
            }
            return timeIn(read.toDateTime().addSecs(shift), read);
        };
        for (icalproperty_kind kind : { ICAL_EXDATE_PROPERTY, ICAL_RDATE_PROPERTY }) {
            QList<ItemTime> times;
            for (icalproperty* p = icalcomponent_get_first_property(item.master, kind); p;
                 p = icalcomponent_get_next_property(item.master, kind)) {
                const icaltimetype t = kind == ICAL_EXDATE_PROPERTY
                    ? icalproperty_get_exdate(p)
                    : icalproperty_get_rdate(p).time;
                times << move(itemTime(t, p, QString()));
            }
            removeProperties(item.master, kind);
            for (const ItemTime& t : std::as_const(times)) {
                icalproperty* p = nullptr;
                if (kind == ICAL_EXDATE_PROPERTY) {
                    p = icalproperty_new_exdate(icalTime(t));
                } else {
                    icaldatetimeperiodtype value;
                    value.time = icalTime(t);
                    value.period = icalperiodtype_null_period();
                    p = icalproperty_new_rdate(value);
                }
                icalcomponent_add_property(item.master, withZone(p, t));
            }
        }
        for (icalcomponent* o : std::as_const(item.overrides)) {
            icalproperty* rid = icalcomponent_get_first_property(o, ICAL_RECURRENCEID_PROPERTY);
            setTime(item.calendar, o, ICAL_RECURRENCEID_PROPERTY,
                move(itemTime(icalproperty_get_recurrenceid(rid), rid, QString())));
        }
    } else {
        applyFields(item.calendar, item.master, event, data, false, pattern);
    }
    if (rulesChanged || (!data->isRepeating && event.hasRecurrenceRules())) {
        setRules(item.master, event.recurrenceRules());
        if (event.recurrenceRules().isEmpty()) {
            for (icalproperty_kind kind :
                { ICAL_RDATE_PROPERTY, ICAL_EXDATE_PROPERTY, ICAL_EXRULE_PROPERTY })
                removeProperties(item.master, kind);
            for (icalcomponent* o : std::as_const(item.overrides))
                dropComponent(item.calendar, o);
        }
    }
    changes << FileChange { data->filePath, QString(), serialise(root.get()) };
    return changes;
}

QList<FileChange> removeEventChanges(
    const QByteArray& existing, const EKEvent&, const EKItemStoreData& data, EKSpan span)
{
    ComponentPtr root = parseDocument(existing);
    if (!root || calendarsOf(root.get()).isEmpty())
        throw WriteRefused { "store.error.unreadable" };
    ItemComponents item = findItem(root.get(), data.uid, ICAL_VEVENT_COMPONENT);
    if (!item.calendar)
        throw WriteRefused { "store.error.notFound" };
    const bool wholeItem = !data.isRepeating || !data.occurrence
        || (span == EKSpan::FutureEvents && data.isFirstOccurrence);
    if (!wholeItem && countErrors(root.get(), QString(), 3) > 0)
        throw WriteRefused { "store.error.malformed" };
    if (wholeItem) {
        if (item.master)
            dropComponent(item.calendar, item.master);
        for (icalcomponent* o : std::as_const(item.overrides))
            dropComponent(item.calendar, o);
        if (!hasItems(root.get()))
            return { FileChange { data.filePath, QString(), std::nullopt } };
        if (countErrors(root.get(), QString(), 3) > 0)
            throw WriteRefused { "store.error.malformed" };
        return { FileChange { data.filePath, QString(), serialise(root.get()) } };
    }
    const qint64 key = keyOf(*data.occurrence);
    if (span == EKSpan::ThisEvent) {
        for (icalcomponent* o : std::as_const(item.overrides)) {
            if (recurrenceKey(o) == key)
                dropComponent(item.calendar, o);
        }
        if (item.master) {
            icalproperty* exdate = icalproperty_new_exdate(icalTime(*data.occurrence));
            icalcomponent_add_property(item.master, withZone(exdate, *data.occurrence));
            touch(item.master);
        }
    } else {
        for (icalcomponent* o : std::as_const(item.overrides)) {
            if (recurrenceKey(o) >= key)
                dropComponent(item.calendar, o);
        }
        if (item.master) {
            endSeriesBefore(item.master, data.seriesStart, key);
            touch(item.master);
        }
    }
    if (!hasItems(root.get()))
        return { FileChange { data.filePath, QString(), std::nullopt } };
    return { FileChange { data.filePath, QString(), serialise(root.get()) } };
}

std::pair<QByteArray, std::optional<QByteArray>> splitItemOut(
    const QByteArray& existing, const QString& uid)
{
    ComponentPtr root = openForWriting(existing);
    ComponentPtr moved = newCalendar();
    bool found = false;
    for (icalcomponent* calendar : calendarsOf(root.get())) {
        for (icalcomponent_kind kind : { ICAL_VEVENT_COMPONENT, ICAL_VTODO_COMPONENT }) {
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

QByteArray saveReminderContents(
    const QByteArray& existing, const EKReminder& reminder, const EKItemStoreData* data)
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
        icalcomponent_add_property(todo, icalproperty_new_uid(utf8(newUid()).constData()));
        icalcomponent_add_component(calendar, todo);
    }
    const ParsedTodo empty;
    const ParsedTodo& read = data && data->readTodo ? *data->readTodo : empty;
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
                t.kind = TimeKind::Floating;
                if (due->timeZone && *due->timeZone == QTimeZone::utc()) {
                    t.kind = TimeKind::Utc;
                } else if (due->timeZone && due->timeZone->isValid()) {
                    t.kind = TimeKind::Zoned;
                    t.zone = *due->timeZone;
                    t.zoneId = QString::fromUtf8(due->timeZone->id());
                }
            }
            setTime(calendar, todo, ICAL_DUE_PROPERTY, t);
        }
    }
    if (isNew || reminder.isCompleted() != read.isCompleted
        || reminder.completionDate() != read.completionDate) {
        removeProperties(todo, ICAL_STATUS_PROPERTY);
        removeProperties(todo, ICAL_COMPLETED_PROPERTY);
        removeProperties(todo, ICAL_PERCENTCOMPLETE_PROPERTY);
        if (reminder.isCompleted()) {
            icalcomponent_add_property(todo, icalproperty_new_status(ICAL_STATUS_COMPLETED));
            icalcomponent_add_property(todo, icalproperty_new_percentcomplete(100));
            const QDateTime when = reminder.completionDate().value_or(Clock::now()).toUTC();
            ItemTime t;
            t.date = when.date();
            t.time = QTime(when.time().hour(), when.time().minute(), when.time().second());
            t.kind = TimeKind::Utc;
            icalcomponent_add_property(todo, icalproperty_new_completed(icalTime(t)));
        } else {
            icalcomponent_add_property(todo, icalproperty_new_status(ICAL_STATUS_NEEDSACTION));
        }
    }
    touch(todo);
    return serialise(root.get());
}

std::optional<QByteArray> removeReminderContents(const QByteArray& existing, const QString& uid)
{
    ComponentPtr root = parseDocument(existing);
    if (!root || calendarsOf(root.get()).isEmpty())
        throw WriteRefused { "store.error.unreadable" };
    bool found = false;
    for (icalcomponent* calendar : calendarsOf(root.get())) {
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
    if (!hasItems(root.get()))
        return std::nullopt;
    if (countErrors(root.get(), QString(), 3) > 0)
        throw WriteRefused { "store.error.malformed" };
    return serialise(root.get());
}

} // namespace CalendarStore
