#include "Platform/Foundation/TimeZones.h"

#include <QTimeZone>

namespace TimeZones {

QStringList knownTimeZoneIdentifiers()
{
    // Qt lists the tz database's zone list and adds offsets of its own ("UTC+04:30"), which
    // are not the system's: only the region and place identifiers are kept.
    static const QStringList identifiers = [] {
        QStringList list;
        for (const QByteArray& identifier : QTimeZone::availableTimeZoneIds()) {
            if (identifier.contains('/'))
                list << QString::fromUtf8(identifier);
        }
        return list;
    }();
    return identifiers;
}

QString abbreviation(const QString& identifier, const QDateTime& moment)
{
    if (identifier.isEmpty())
        return {};
    const QTimeZone zone(identifier.toUtf8());
    return zone.isValid() ? zone.abbreviation(moment) : QString();
}

} // namespace TimeZones
