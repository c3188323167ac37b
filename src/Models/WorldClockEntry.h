#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One clock of the world-clock list: a time zone and the name the list shows for it.
struct WorldClockEntry
{
    QString timezoneID; // the entry's identity
    QString displayName;

    bool operator==(const WorldClockEntry&) const = default;

    // The entry for a zone identifier: the last "/" part of it, with blanks for underscores
    // ("America/New_York" shows as "New York").
    static WorldClockEntry forTimeZone(const QString& identifier);

    // The stored form of a list: the UTF-8 text of a compact JSON array of objects with the
    // text members "timezoneID" and "displayName", in that order.
    static QByteArray encodeList(const QList<WorldClockEntry>& entries);
    // The list in data of that form (other members are ignored); none when the data is not
    // such an array, or one element lacks a member or has one that is not text.
    static std::optional<QList<WorldClockEntry>> decodeList(const QByteArray& data);
};
