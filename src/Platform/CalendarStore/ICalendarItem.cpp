#include "Platform/CalendarStore/ICalendarItem_p.h"

#include "Platform/CalendarStore/ICalendarSupport_p.h"

#include <QCryptographicHash>
#include <QHash>
#include <QMutex>
#include <QUuid>

#include <unicode/ucal.h>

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

} // namespace CalendarStore
