#include "Platform/CalendarStore/ICalendarItem_p.h"

#include "Platform/CalendarStore/ICalendarSupport_p.h"

#include <QCryptographicHash>
#include <QHash>
#include <QMutex>
#include <QUuid>

#include <unicode/ucal.h>

#include <cstdlib>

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
        return QDateTime::fromSecsSinceEpoch(keyOf(*this), reader);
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

} // namespace

qint64 keyOf(const ItemTime& t)
{
    if (t.kind == TimeKind::Zoned)
        return QDateTime(t.date, t.time, t.zone).toSecsSinceEpoch();
    return utcSeconds(t.date, t.time);
}

qint64 epochOf(const ItemTime& t)
{
    if (isWallKind(t.kind))
        return QDateTime(t.date, t.time, readerZone()).toSecsSinceEpoch();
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
    const qint64 days = key >= 0 ? key / 86400 : -((-key + 86399) / 86400);
    t.date = QDate::fromJulianDay(days + kUnixEpochJulianDay);
    t.time = pattern.kind == TimeKind::Date
        ? QTime(0, 0)
        : QTime::fromMSecsSinceStartOfDay(int(key - days * 86400) * 1000);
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

} // namespace CalendarStore
