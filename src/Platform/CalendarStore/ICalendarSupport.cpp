#include "Platform/CalendarStore/ICalendarSupport_p.h"

#include "Platform/CalendarStore/ICalendarItem_p.h"
#include "Platform/Log/Logging.h"

#include <QSet>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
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

namespace {

struct ReaderZone
{
    QByteArray tzid;
    std::optional<QTimeZone> zone;
    QString iana;
    bool isUtc = false;
};

// The zone of a TZID as resolveZone() gives it. Each thread keeps the zones it resolved, made
// by itself: no lock, and no count shared between the threads on the zone that most times of
// a store are in.
const ReaderZone& readerZoneFor(const char* tzid)
{
    thread_local std::vector<std::unique_ptr<ReaderZone>> resolved;
    for (const auto& known : resolved) {
        if (qstrcmp(known->tzid, tzid) == 0)
            return *known;
    }
    auto entry = std::make_unique<ReaderZone>();
    entry->tzid = QByteArray(tzid);
    if (const auto zone = resolveZone(QString::fromUtf8(tzid), &entry->iana)) {
        entry->isUtc = *zone == QTimeZone::utc();
        QTimeZone own = entry->isUtc ? *zone : QTimeZone(entry->iana.toUtf8());
        entry->zone = own.isValid() ? own : *zone;
    }
    // A file of many made-up names is read as it comes, past those kept.
    constexpr std::size_t kMostZones = 64;
    if (resolved.size() >= kMostZones)
        resolved.erase(resolved.begin());
    resolved.push_back(std::move(entry));
    return *resolved.back();
}

} // namespace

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
    const char* tzid = tzidParameter ? icalparameter_get_tzid(tzidParameter) : nullptr;
    if (!tzid || !*tzid) {
        out.kind = TimeKind::Floating;
        return out;
    }
    const ReaderZone& zone = readerZoneFor(tzid);
    if (zone.zone) {
        out.kind = zone.isUtc ? TimeKind::Utc : TimeKind::Zoned;
        out.zone = *zone.zone;
        return out;
    }
    qCWarning(lcCalendarStore, "Unknown time zone \"%s\" in %s; read as local time",
        qUtf8Printable(QString::fromUtf8(tzid)), qUtf8Printable(pathForLog));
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

bool isLine(const char* line, qsizetype length, const char* text)
{
    return length == qsizetype(qstrlen(text)) && qstrnicmp(line, text, length) == 0;
}

// A VTIMEZONE directly in a VCALENDAR, from its BEGIN line to the end of its END line.
struct ZoneBlock
{
    qsizetype start = 0;
    qsizetype end = 0;
    bool whole = false; // ends with its own END line, no content line too long inside
};

struct LineScan
{
    QList<std::pair<qsizetype, qsizetype>> tooLong;
    QList<ZoneBlock> zones;
};

// One pass over the content lines, as libical will read them: a line break followed by a
// space or a tab is a fold. Gives the ranges of the lines that are too long, and where the
// zone definitions of the calendars are.
LineScan scanLines(const QByteArray& bytes, DocumentCheck& check)
{
    LineScan scan;
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    int depth = 0;
    qsizetype open = -1; // the zone definition being read
    // The components open inside it, by name: each END must close the last one.
    std::vector<std::string> inside;
    qsizetype pos = 0;
    while (pos < size) {
        const qsizetype start = pos;
        qint64 length = 0;
        // The first characters of the line with its folds undone: enough for "BEGIN:" and the
        // names of the components of a zone definition.
        char head[24];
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
            scan.tooLong.append({ start, std::min(pos, size) });
            if (open >= 0)
                scan.zones[open].whole = false;
            continue;
        }
        // The whole line, when it fits in head.
        const bool complete = length < qint64(sizeof head);
        if (startsWithName(head, headLength, "BEGIN:")) {
            if (depth == 1 && complete && isLine(head, headLength, "BEGIN:VTIMEZONE")) {
                scan.zones.append(ZoneBlock { start, 0, true });
                open = scan.zones.size() - 1;
                inside.clear();
            } else if (open >= 0) {
                if (complete)
                    inside.emplace_back(head + 6, std::size_t(headLength - 6));
                else
                    scan.zones[open].whole = false;
            }
            check.depth = std::max(check.depth, ++depth);
        } else if (startsWithName(head, headLength, "END:")) {
            if (open >= 0) {
                ZoneBlock& block = scan.zones[open];
                if (depth == 2) {
                    if (complete && isLine(head, headLength, "END:VTIMEZONE") && inside.empty())
                        block.end = std::min(pos, size);
                    else
                        block.whole = false;
                    if (block.end == 0)
                        block.whole = false;
                    open = -1;
                } else if (inside.empty() || !complete
                    || qstrnicmp(head + 4, headLength - 4, inside.back().data(),
                           qsizetype(inside.back().size()))
                        != 0) {
                    block.whole = false;
                } else {
                    inside.pop_back();
                }
            }
            depth = std::max(0, depth - 1);
        }
    }
    if (open >= 0)
        scan.zones[open].whole = false;
    check.longLines = int(scan.tooLong.size());
    return scan;
}

// The zone definitions that parsed without an error and whose TZID the reader resolves by its
// name: a file that holds one byte for byte needs no parse of it, since the reader reads its
// times by the name. Learnt from the files read, so the text of each is parsed once.
class NamedZoneDefinitions
{
public:
    static bool contains(QByteArrayView block)
    {
        thread_local std::vector<QByteArray> seen;
        for (const QByteArray& known : seen) {
            if (known.size() == block.size()
                && std::memcmp(known.constData(), block.data(), std::size_t(block.size())) == 0)
                return true;
        }
        NamedZoneDefinitions& self = instance();
        const std::lock_guard lock(self.m_mutex);
        const auto it
            = self.m_blocks.constFind(QByteArray::fromRawData(block.data(), block.size()));
        if (it == self.m_blocks.cend())
            return false;
        if (seen.size() < kMostDefinitions)
            seen.push_back(*it);
        return true;
    }

    static void add(QByteArrayView block)
    {
        if (block.size() > kLongestDefinition)
            return;
        NamedZoneDefinitions& self = instance();
        const std::lock_guard lock(self.m_mutex);
        if (self.m_blocks.size() < qsizetype(kMostDefinitions))
            self.m_blocks.insert(block.toByteArray());
    }

private:
    // A store's files carry the few definitions their programs write; anything past these
    // bounds is parsed as it comes.
    static constexpr std::size_t kMostDefinitions = 64;
    static constexpr qsizetype kLongestDefinition = 16 * 1024;

    static NamedZoneDefinitions& instance()
    {
        static NamedZoneDefinitions definitions;
        return definitions;
    }

    std::mutex m_mutex;
    QSet<QByteArray> m_blocks;
};

bool hasErrors(icalcomponent* component)
{
    std::vector<icalcomponent*> pending { component };
    while (!pending.empty()) {
        icalcomponent* c = pending.back();
        pending.pop_back();
        if (icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY))
            return true;
        for (icalcomponent* child = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); child;
             child = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
            pending.push_back(child);
    }
    return false;
}

// Learns the definitions of the document that the reader may leave out from now on. The
// VTIMEZONE components libical made stand in the order of the blocks given to it; when their
// numbers differ (a definition the scan did not take for one), nothing is learnt.
void learnZoneDefinitions(
    const QByteArray& bytes, const QList<const ZoneBlock*>& given, icalcomponent* root)
{
    QList<icalcomponent*> parsed;
    for (icalcomponent* calendar : calendarsOf(root)) {
        for (icalcomponent* c
             = icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT);
             c; c = icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT))
            parsed << c;
    }
    if (parsed.size() != given.size())
        return;
    for (qsizetype i = 0; i < given.size(); ++i) {
        const ZoneBlock& block = *given[i];
        if (!block.whole || hasErrors(parsed[i]))
            continue;
        icalproperty* tzid = icalcomponent_get_first_property(parsed[i], ICAL_TZID_PROPERTY);
        const char* name = tzid ? icalproperty_get_tzid(tzid) : nullptr;
        if (!name || !*name || !resolveZone(QString::fromUtf8(name), nullptr))
            continue;
        NamedZoneDefinitions::add(
            QByteArrayView(bytes.constData() + block.start, block.end - block.start));
    }
}

} // namespace

ComponentPtr parseDocument(const QByteArray& bytes, DocumentCheck* checkOut, ParseFor purpose)
{
    prepareLibical();
    DocumentCheck check;
    const LineScan scan = scanLines(bytes, check);
    if (checkOut)
        *checkOut = check;
    if (check.isTooDeep())
        return nullptr;
    // What libical is not given: the lines too long, and for the reader the definitions of
    // zones it knows by name.
    QList<std::pair<qsizetype, qsizetype>> left = scan.tooLong;
    QList<const ZoneBlock*> given;
    if (purpose == ParseFor::Reading) {
        for (const ZoneBlock& block : scan.zones) {
            if (block.whole
                && NamedZoneDefinitions::contains(
                    QByteArrayView(bytes.constData() + block.start, block.end - block.start)))
                left.append({ block.start, block.end });
            else
                given << &block;
        }
        if (left.size() > scan.tooLong.size())
            std::sort(left.begin(), left.end());
    }
    ComponentPtr root;
    if (left.isEmpty()) {
        root.reset(icalparser_parse_string(bytes.constData()));
    } else {
        QByteArray kept;
        kept.reserve(bytes.size());
        qsizetype from = 0;
        for (const auto& [start, end] : left) {
            kept.append(bytes.constData() + from, start - from);
            from = end;
        }
        kept.append(bytes.constData() + from, bytes.size() - from);
        root.reset(icalparser_parse_string(kept.constData()));
    }
    if (root) {
        for (const auto& [start, end] : scan.tooLong) {
            const QByteArray message = "a content line of " + QByteArray::number(end - start)
                + " bytes, longer than " + QByteArray::number(kMaxLineLength) + ", was left out";
            icalcomponent_add_property(root.get(), icalproperty_new_xlicerror(message.constData()));
        }
        if (purpose == ParseFor::Reading && !given.isEmpty())
            learnZoneDefinitions(bytes, given, root.get());
    }
    return root;
}

QByteArray serialise(icalcomponent* calendar)
{
    std::unique_ptr<char, BufferDeleter> buffer(icalcomponent_as_ical_string_r(calendar));
    return buffer ? QByteArray(buffer.get()) : QByteArray();
}

} // namespace CalendarStore
