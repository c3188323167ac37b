/*
 * Reads releases out of an RSS feed and picks the one with the greatest version. parse() goes
 * through the XML once: readItem() gathers the raw fields of each item, and the items are judged
 * after the channel has ended, because the channel's link, the last fallback for a download
 * address, may follow them. newestItem() relies on compareVersions(), which expects versions that
 * pass isValidVersion(); parse() lets no others through.
 */
#include "Platform/Updates/Appcast.h"

#include <QXmlStreamReader>

namespace {

// Longer versions are no versions a release would carry; they would fill the dialog that
// names them.
constexpr qsizetype kMaximumVersionLength = 64;

// https with a host; nothing else from a feed is ever opened.
std::optional<QUrl> secureURL(const QString& text)
{
    // Feeds often wrap the address in white space, hence the trimming. Strict mode refuses
    // malformed text instead of repairing it, and QUrl lowers the scheme's case, so "HTTPS" passes
    // as well.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QStringView withoutLeadingZeros(QStringView number)
{
    qsizetype start = 0;
    // Stops before the last digit, so "007" becomes "7" and "000" becomes "0", not an empty text.
    while (start + 1 < number.size() && number.at(start) == u'0')
        ++start;
    return number.mid(start);
}

// Numbers of any length, compared as digit strings so that nothing overflows.
int compareNumbers(QStringView a, QStringView b)
{
    a = withoutLeadingZeros(a);
    b = withoutLeadingZeros(b);
    // Without leading zeros the longer number is the greater: "10" beats "9" by length. At equal
    // length, text order and numeric order agree.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

// Both addresses stay raw text until the channel's link is known and one of the three can be
// chosen.
struct ItemFields
{
    AppcastItem item;
    QString link;
    QString enclosureURL;
};

// Expects the reader at the item's start tag and returns at its end tag. Each branch must consume
// its whole element, by reading its text or skipping it, or the loop would go on into that
// element's children.
void readItem(QXmlStreamReader& xml, ItemFields& fields)
{
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        const bool inOwnNamespace = !xml.namespaceUri().isEmpty();
        if (xml.namespaceUri().isEmpty() && name == u"title") {
            fields.item.title = xml.readElementText().trimmed();
        } else if (xml.namespaceUri().isEmpty() && name == u"link") {
            fields.link = xml.readElementText();
        } else if (xml.namespaceUri().isEmpty() && name == u"description") {
            // Notes may contain unescaped markup; without IncludeChildElements the first nested
            // tag would raise an error and the whole feed would be refused.
            fields.item.releaseNotes
                = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (inOwnNamespace && name == u"version") {
            fields.item.version = xml.readElementText().trimmed();
        } else if (inOwnNamespace && name == u"shortVersionString") {
            fields.item.shortVersion = xml.readElementText().trimmed();
        } else if (xml.namespaceUri().isEmpty() && name == u"enclosure") {
            // Attributes fill a version only while it is empty, whereas the elements above assign
            // it outright. An element therefore wins whether it comes before or after the
            // enclosure.
            for (const QXmlStreamAttribute& attribute : xml.attributes()) {
                const bool namespaced = !attribute.namespaceUri().isEmpty();
                if (!namespaced && attribute.name() == u"url")
                    fields.enclosureURL = attribute.value().toString();
                else if (namespaced && attribute.name() == u"version"
                    && fields.item.version.isEmpty())
                    fields.item.version = attribute.value().toString().trimmed();
                else if (namespaced && attribute.name() == u"shortVersionString"
                    && fields.item.shortVersion.isEmpty())
                    fields.item.shortVersion = attribute.value().toString().trimmed();
            }
            xml.skipCurrentElement();
        } else {
            xml.skipCurrentElement();
        }
    }
}

} // namespace

namespace Appcast {

bool isValidVersion(QStringView version)
{
    if (version.isEmpty())
        return false;
    for (const QStringView part : version.split(u'.')) {
        // Splitting "1..2", ".1" or "1." leaves an empty part, which makes the version invalid.
        if (part.isEmpty())
            return false;
        // Compares with ASCII digits because QChar::isDigit() would also accept those of other
        // scripts.
        for (const QChar c : part) {
            if (c < u'0' || c > u'9')
                return false;
        }
    }
    return true;
}

int compareVersions(QStringView a, QStringView b)
{
    const QList<QStringView> left = a.split(u'.');
    const QList<QStringView> right = b.split(u'.');
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        // For "1.2" and "1.2.1" the third round compares "0" with "1", so the first version is the
        // older.
        const QStringView x = i < left.size() ? left.at(i) : QStringView(u"0");
        const QStringView y = i < right.size() ? right.at(i) : QStringView(u"0");
        if (const int order = compareNumbers(x, y); order != 0)
            return order;
    }
    return 0;
}

std::optional<QList<AppcastItem>> parse(const QByteArray& feed)
{
    QXmlStreamReader xml(feed);
    if (!xml.readNextStartElement() || xml.name() != u"rss" || !xml.namespaceUri().isEmpty())
        return std::nullopt;
    QList<AppcastItem> items;
    bool sawChannel = false;
    QString channelLink;
    while (xml.readNextStartElement()) {
        // Only the first channel counts; anything else at this level is skipped.
        if (xml.name() != u"channel" || sawChannel) {
            xml.skipCurrentElement();
            continue;
        }
        sawChannel = true;
        QList<ItemFields> channelItems;
        while (xml.readNextStartElement()) {
            if (xml.namespaceUri().isEmpty() && xml.name() == u"item") {
                ItemFields fields;
                readItem(xml, fields);
                channelItems << std::move(fields);
            } else if (xml.namespaceUri().isEmpty() && xml.name() == u"link") {
                channelLink = xml.readElementText();
            } else {
                xml.skipCurrentElement();
            }
        }
        for (ItemFields& fields : channelItems) {
            // An unusable version drops just this item, and the rest of the feed still counts.
            if (!isValidVersion(fields.item.version)
                || fields.item.version.size() > kMaximumVersionLength)
                continue;
            if (fields.item.shortVersion.size() > kMaximumVersionLength)
                fields.item.shortVersion.clear();
            // An address that fails the check gives way to the next: with a plain http link and an
            // https enclosure, the enclosure is taken. When all three fail, the item is kept
            // without an address.
            fields.item.downloadURL = secureURL(fields.link);
            if (!fields.item.downloadURL)
                fields.item.downloadURL = secureURL(fields.enclosureURL);
            if (!fields.item.downloadURL)
                fields.item.downloadURL = secureURL(channelLink);
            items << std::move(fields.item);
        }
    }
    // Malformed XML merely ends the loops above, so the error is checked here; a feed cut off
    // midway yields nothing rather than its first items. A sound channel without usable items
    // yields an empty list instead.
    if (xml.hasError() || !sawChannel)
        return std::nullopt;
    return items;
}

std::optional<AppcastItem> newestItem(const QList<AppcastItem>& items)
{
    const AppcastItem* newest = nullptr;
    for (const AppcastItem& item : items) {
        // Points into the caller's list, so only the winner is copied, on return.
        if (!newest || compareVersions(item.version, newest->version) > 0)
            newest = &item;
    }
    return newest ? std::optional<AppcastItem>(*newest) : std::nullopt;
}

} // namespace Appcast
