/*
 * Builds world-clock entries from zone identifiers and converts lists of them to and from JSON.
 * Encoding joins hand-written objects whose texts are escaped by Qt; decoding checks each element
 * and gives back either the complete list or nothing.
 */
#include "Models/WorldClockEntry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A text as a JSON string, quotes included.
QByteArray jsonString(const QString& text)
{
    // Qt's document takes an array or object at its root, so the text is wrapped in an array and
    // the brackets are cut off: ["Rome"] leaves "Rome" with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

WorldClockEntry WorldClockEntry::forTimeZone(const QString& identifier)
{
    // An identifier without "/" is kept whole, so "UTC" shows as "UTC".
    QString name = identifier.section(u'/', -1);
    name.replace(u'_', u' ');
    return WorldClockEntry { identifier, name };
}

QByteArray WorldClockEntry::encodeList(const QList<WorldClockEntry>& entries)
{
    // Written by hand: a JSON object of Qt's keeps its members sorted by name, and the stored
    // form has "timezoneID" first.
    QByteArray json = "[";
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i > 0)
            json += ',';
        json += "{\"timezoneID\":" + jsonString(entries[i].timezoneID)
            + ",\"displayName\":" + jsonString(entries[i].displayName) + '}';
    }
    json += ']';
    return json;
}

std::optional<QList<WorldClockEntry>> WorldClockEntry::decodeList(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<WorldClockEntry> entries;
    for (const QJsonValue& element : document.array()) {
        const QJsonObject object = element.toObject();
        const QJsonValue identifier = object.value(u"timezoneID");
        const QJsonValue name = object.value(u"displayName");
        // A non-object element converts to an empty object; one bad element rejects the entire
        // list.
        if (!element.isObject() || !identifier.isString() || !name.isString())
            return std::nullopt;
        entries << WorldClockEntry { identifier.toString(), name.toString() };
    }
    return entries;
}
