#include "Platform/CalendarStore/ICalendarItem_p.h"

#include "Platform/CalendarStore/ICalendarSupport_p.h"

#include <QCryptographicHash>
#include <QHash>
#include <QMutex>
#include <QUuid>

#include <unicode/ucal.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace CalendarStore {

namespace {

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

} // namespace

QDateTime ItemTime::toDateTime() const
{
    const QTimeZone reader = readerZone();
    switch (kind) {
    case TimeKind::Utc:
        return instantInZone(keyOf(*this), reader);
    case TimeKind::Zoned:
        return QDateTime(date, time, zone).toTimeZone(reader);
    default:
        return QDateTime(date, time, reader);
    }
}

QTimeZone readerZone()
{
    // Each thread keeps the zone it made for the TZ it saw last: no lock, and no allocation
    // while TZ stays as it is. A test (or a user) that changes TZ is seen at the next call.
    struct Cached
    {
        QByteArray tz = QByteArrayLiteral("\x01");
        QTimeZone zone;
    };
    thread_local Cached cached;
    const char* env = std::getenv("TZ");
    const char* current = env ? env : "\x02";
    if (!cached.zone.isValid() || qstrcmp(cached.tz.constData(), current) != 0) {
        cached.tz = QByteArray(current);
        cached.zone = QTimeZone::systemTimeZone();
        if (!cached.zone.isValid())
            cached.zone = QTimeZone::utc();
    }
    return cached.zone;
}

bool isWallKind(TimeKind kind)
{
    return kind == TimeKind::Date || kind == TimeKind::Floating;
}

namespace {

constexpr qint64 kUnixEpochJulianDay = 2440588;

// Seconds of a wall time read as UTC, without a QDateTime.
qint64 utcSeconds(const QDate& date, const QTime& time)
{
    return (date.toJulianDay() - kUnixEpochJulianDay) * 86400
        + (time.isValid() ? time.msecsSinceStartOfDay() / 1000 : 0);
}

// The day and the time of day of seconds read as UTC, without a QDateTime.
std::pair<QDate, QTime> utcDayAndTime(qint64 seconds)
{
    const qint64 days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    return { QDate::fromJulianDay(days + kUnixEpochJulianDay),
        QTime::fromMSecsSinceStartOfDay(int(seconds - days * 86400) * 1000) };
}

} // namespace

namespace {

// The UTC offsets of a zone over the years most calendars hold, so that a wall time away from
// its transitions turns into an instant without a QDateTime, which searches the zone's data at
// every conversion (most of the time of expanding a series, and of reading a zoned event).
struct ZoneOffsets
{
    std::vector<qint64> at; // the transitions, in epoch seconds
    std::vector<int> after; // the offset from each one on
    int first = 0; // the offset before the first
    qint64 until = 0; // the table holds every transition before this
};

constexpr int kFirstTableYear = 1971;
constexpr int kLastTableYear = 2099;
// More than any offset a zone has had (local mean times reach about 16 hours), and a day.
constexpr qint64 kMostOffset = 16 * 3600;
constexpr qint64 kTransitionReach = kMostOffset + 86400;

// A zone without transitions as Qt knows them gets a table that holds nothing (until is the
// epoch): each of its times is left to QDateTime.
std::shared_ptr<const ZoneOffsets> makeOffsets(const QTimeZone& zone)
{
    auto offsets = std::make_shared<ZoneOffsets>();
    if (!zone.isValid() || !zone.hasTransitions())
        return offsets;
    const QTimeZone utc = QTimeZone::utc();
    const QDateTime from(QDate(kFirstTableYear - 1, 1, 1), QTime(0, 0), utc);
    const QDateTime to(QDate(kLastTableYear + 1, 12, 31), QTime(0, 0), utc);
    offsets->first = zone.offsetFromUtc(from);
    offsets->until = to.toSecsSinceEpoch();
    QDateTime at = from;
    int current = offsets->first;
    for (;;) {
        const QTimeZone::OffsetData next = zone.nextTransition(at);
        if (!next.atUtc.isValid() || next.atUtc <= at || next.atUtc >= to)
            break;
        at = next.atUtc;
        current = next.offsetFromUtc;
        offsets->at.push_back(at.toSecsSinceEpoch());
        offsets->after.push_back(current);
    }
    // Qt's chain of transitions may stop where the zone's file gives way to its rule for later
    // years (2037 for most): the offset is looked at every few weeks after the last one, and
    // the table ends there when it changes.
    constexpr qint64 kLook = qint64(29) * 86400;
    for (qint64 t = at.toSecsSinceEpoch() + kLook; t < offsets->until; t += kLook) {
        if (zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(t, utc)) != current) {
            offsets->until = at.toSecsSinceEpoch();
            break;
        }
    }
    return offsets;
}

// A zone's table, made once for the process by the first thread that needs it.
struct ZoneTable
{
    std::atomic<bool> claimed = false;
    std::atomic<const ZoneOffsets*> offsets = nullptr;
    std::shared_ptr<const ZoneOffsets> made; // written once, before offsets
};

// The table of the zone; null while another thread makes it (about a millisecond for a zone
// without transitions, looked at over all the years), or past the zones a process keeps (the
// store's files name a few).
const ZoneOffsets* offsetsOf(const QTimeZone& zone)
{
    struct Known
    {
        QByteArray id;
        ZoneTable* table;
    };
    // Each thread looks its zones up without a lock; the tables are the process's.
    thread_local std::vector<Known> known;
    constexpr qsizetype kMostZones = 256;
    const QByteArray id = zone.id();
    ZoneTable* table = nullptr;
    for (const Known& k : known) {
        if (k.id == id) {
            table = k.table;
            break;
        }
    }
    if (!table) {
        static QMutex mutex;
        static QHash<QByteArray, std::shared_ptr<ZoneTable>> tables;
        QMutexLocker locker(&mutex);
        auto it = tables.find(id);
        if (it == tables.end()) {
            if (tables.size() >= kMostZones)
                return nullptr;
            it = tables.insert(id, std::make_shared<ZoneTable>());
        }
        table = it->get();
        if (known.size() < std::size_t(kMostZones))
            known.push_back(Known { id, table });
    }
    if (const ZoneOffsets* offsets = table->offsets.load(std::memory_order_acquire))
        return offsets;
    if (table->claimed.exchange(true))
        return nullptr; // QDateTime meanwhile
    table->made = makeOffsets(zone);
    table->offsets.store(table->made.get(), std::memory_order_release);
    return table->made.get();
}

// Epoch seconds of a wall time of the zone. A time within a day and the largest offset of a
// transition (a gap, a repeated hour, or close to one) is left to QDateTime, as is one outside
// the table's years: the offset the table gives is in force over all the instants the wall
// time can be.
qint64 zonedSeconds(const QDate& date, const QTime& time, const QTimeZone& zone)
{
    if (date.isValid() && time.isValid() && time.msec() == 0 && date.year() >= kFirstTableYear
        && date.year() <= kLastTableYear) {
        if (const ZoneOffsets* offsets = offsetsOf(zone)) {
            const qint64 wall = utcSeconds(date, time);
            if (wall + kTransitionReach >= offsets->until)
                return QDateTime(date, time, zone).toSecsSinceEpoch();
            const auto next = std::lower_bound(
                offsets->at.cbegin(), offsets->at.cend(), wall - kTransitionReach);
            if (next == offsets->at.cend() || *next > wall + kTransitionReach) {
                const int offset = next == offsets->at.cbegin()
                    ? offsets->first
                    : offsets->after[std::size_t(next - offsets->at.cbegin()) - 1];
                if (std::abs(offset) <= kMostOffset)
                    return wall - offset;
            }
        }
    }
    return QDateTime(date, time, zone).toSecsSinceEpoch();
}

// The offset of the zone at an instant, from its table; none outside the table.
std::optional<int> tableOffset(qint64 seconds, const QTimeZone& zone)
{
    const ZoneOffsets* offsets = offsetsOf(zone);
    if (!offsets || seconds >= offsets->until
        || seconds < utcSeconds(QDate(kFirstTableYear, 1, 1), QTime(0, 0)))
        return std::nullopt;
    const auto next = std::upper_bound(offsets->at.cbegin(), offsets->at.cend(), seconds);
    return next == offsets->at.cbegin()
        ? offsets->first
        : offsets->after[std::size_t(next - offsets->at.cbegin()) - 1];
}

} // namespace

QDateTime instantInZone(qint64 seconds, const QTimeZone& zone)
{
    // Made from its wall time, which the table gives; checked, since a wall time of a repeated
    // hour may stand for the other instant.
    if (const std::optional<int> offset = tableOffset(seconds, zone)) {
        const auto [day, time] = utcDayAndTime(seconds + *offset);
        const QDateTime made(day, time, zone);
        if (made.toSecsSinceEpoch() == seconds)
            return made;
    }
    return QDateTime::fromSecsSinceEpoch(seconds, zone);
}

qint64 keyOf(const ItemTime& t)
{
    if (t.kind == TimeKind::Zoned)
        return zonedSeconds(t.date, t.time, t.zone);
    return utcSeconds(t.date, t.time);
}

qint64 epochOf(const ItemTime& t)
{
    if (isWallKind(t.kind))
        return zonedSeconds(t.date, t.time, readerZone());
    return keyOf(t);
}

ItemTime timeOfKey(qint64 key, const ItemTime& pattern)
{
    ItemTime t = pattern;
    if (pattern.kind == TimeKind::Zoned) {
        const QDateTime at = QDateTime::fromSecsSinceEpoch(key, pattern.zone);
        t.date = at.date();
        t.time = at.time();
        return t;
    }
    const auto [day, time] = utcDayAndTime(key);
    t.date = day;
    t.time = pattern.kind == TimeKind::Date ? QTime(0, 0) : time;
    return t;
}

void ParsedEvent::computeKeys()
{
    cachedStartKey = keyOf(start);
    if (recurrenceId)
        recurrenceId->key = keyOf(*recurrenceId);
}

ItemIdentifier ItemIdentifier::of(const QString& calendarIdentifier, const QString& uid)
{
    const QByteArray digest = QCryptographicHash::hash(
        utf8(calendarIdentifier + u'\n' + uid), QCryptographicHash::Sha1);
    ItemIdentifier id;
    std::copy_n(digest.constData(), id.m_bytes.size(), id.m_bytes.begin());
    return id;
}

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

} // namespace

QString ItemIdentifier::toString() const
{
    if (isNull())
        return QString();
    QString text(qsizetype(m_bytes.size() * 2), Qt::Uninitialized);
    QChar* out = text.data();
    for (quint8 b : m_bytes) {
        *out++ = QLatin1Char(kHexDigits[b >> 4]);
        *out++ = QLatin1Char(kHexDigits[b & 0xf]);
    }
    return text;
}

bool ItemIdentifier::is(QStringView text) const
{
    if (isNull())
        return text.isEmpty();
    if (text.size() != qsizetype(m_bytes.size() * 2))
        return false;
    for (std::size_t i = 0; i < m_bytes.size(); ++i) {
        if (text[qsizetype(2 * i)] != QLatin1Char(kHexDigits[m_bytes[i] >> 4])
            || text[qsizetype(2 * i + 1)] != QLatin1Char(kHexDigits[m_bytes[i] & 0xf]))
            return false;
    }
    return true;
}

QString itemIdentifier(const QString& calendarIdentifier, const QString& uid)
{
    return ItemIdentifier::of(calendarIdentifier, uid).toString();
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

} // namespace CalendarStore
