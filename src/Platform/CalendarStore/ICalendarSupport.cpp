#include "Platform/CalendarStore/ICalendarSupport_p.h"

#include "Platform/CalendarStore/ICalendarItem_p.h"
#include "Platform/Log/Logging.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace CalendarStore {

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
    if (const auto zone = resolveZone(tzid, nullptr)) {
        out.kind = TimeKind::Zoned;
        out.zone = *zone;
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
        icalproperty_add_parameter(property, icalparameter_new_tzid(t.zoneId().constData()));
    return property;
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
    // A walk without recursion: the depth of a file is whatever its author made it.
    int count = 0;
    std::vector<icalcomponent*> pending { component };
    while (!pending.empty()) {
        icalcomponent* c = pending.back();
        pending.pop_back();
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_XLICERROR_PROPERTY)) {
            if (logged + count < 3)
                qCWarning(lcCalendarStore, "Malformed line in %s: %s", qUtf8Printable(pathForLog),
                    icalproperty_get_xlicerror(p));
            ++count;
        }
        const std::size_t first = pending.size();
        for (icalcomponent* child = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); child;
             child = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
            pending.push_back(child);
        // Children in file order, so that the first lines logged are the first in the file.
        std::reverse(pending.begin() + qsizetype(first), pending.end());
    }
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

bool DocumentCheck::isTooDeep() const
{
    return depth > kMaxNesting;
}

namespace {

bool startsWithName(const char* line, qsizetype length, const char* name)
{
    const qsizetype n = qsizetype(qstrlen(name));
    return length >= n && qstrnicmp(line, name, n) == 0;
}

// One pass over the content lines, as libical will read them: a line break followed by a
// space or a tab is a fold. Gives the ranges of the lines that are too long.
QList<std::pair<qsizetype, qsizetype>> scanLines(const QByteArray& bytes, DocumentCheck& check)
{
    QList<std::pair<qsizetype, qsizetype>> tooLong;
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    int depth = 0;
    qsizetype pos = 0;
    while (pos < size) {
        const qsizetype start = pos;
        qint64 length = 0;
        // The first characters of the line with its folds undone: enough for "BEGIN:".
        char head[8];
        qsizetype headLength = 0;
        bool first = true;
        for (;;) {
            const char* end = static_cast<const char*>(std::memchr(data + pos, '\n', size - pos));
            const qsizetype eol = end ? end - data : size;
            qsizetype from = first ? pos : pos + 1;
            qsizetype to = eol;
            if (to > from && data[to - 1] == '\r')
                --to;
            length += to - from;
            for (qsizetype i = from; i < to && headLength < qsizetype(sizeof head); ++i)
                head[headLength++] = data[i];
            pos = eol + 1;
            first = false;
            if (pos >= size || (data[pos] != ' ' && data[pos] != '\t'))
                break;
        }
        if (length > kMaxLineLength) {
            tooLong.append({ start, std::min(pos, size) });
            continue;
        }
        if (startsWithName(head, headLength, "BEGIN:"))
            check.depth = std::max(check.depth, ++depth);
        else if (startsWithName(head, headLength, "END:"))
            depth = std::max(0, depth - 1);
    }
    check.longLines = int(tooLong.size());
    return tooLong;
}

} // namespace

ComponentPtr parseDocument(const QByteArray& bytes, DocumentCheck* checkOut)
{
    prepareLibical();
    DocumentCheck check;
    const auto tooLong = scanLines(bytes, check);
    if (checkOut)
        *checkOut = check;
    if (check.isTooDeep())
        return nullptr;
    if (tooLong.isEmpty())
        return ComponentPtr(icalparser_parse_string(bytes.constData()));
    QByteArray kept;
    kept.reserve(bytes.size());
    qsizetype from = 0;
    for (const auto& [start, end] : tooLong) {
        kept.append(bytes.constData() + from, start - from);
        from = end;
    }
    kept.append(bytes.constData() + from, bytes.size() - from);
    ComponentPtr root(icalparser_parse_string(kept.constData()));
    if (root) {
        for (const auto& [start, end] : tooLong) {
            const QByteArray message = "a content line of " + QByteArray::number(end - start)
                + " bytes, longer than " + QByteArray::number(kMaxLineLength) + ", was left out";
            icalcomponent_add_property(root.get(), icalproperty_new_xlicerror(message.constData()));
        }
    }
    return root;
}

QByteArray serialise(icalcomponent* calendar)
{
    std::unique_ptr<char, BufferDeleter> buffer(icalcomponent_as_ical_string_r(calendar));
    return buffer ? QByteArray(buffer.get()) : QByteArray();
}

} // namespace CalendarStore
