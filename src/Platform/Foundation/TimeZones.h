#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The system's time zones: the tz database's identifiers and abbreviations.
namespace TimeZones {

// The identifiers of the system's zone list (a region and a place, "Europe/Rome"), in the
// system's order.
QStringList knownTimeZoneIdentifiers();

// The abbreviation that the zone gives at moment ("CET", "CEST", "-03"); empty when the
// identifier names no zone or the zone gives none.
QString abbreviation(const QString& identifier, const QDateTime& moment);

} // namespace TimeZones
