#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

// One release that a feed announces.
struct AppcastItem
{
    QString title;
    // The release's build number, compared with the running build's.
    QString version;
    // The version people read ("1.4.2"); may be empty.
    QString shortVersion;
    // The release notes as the feed gives them (HTML).
    QString releaseNotes;
    // The page to download the release from: the item's link, else its enclosure's address.
    // Only https addresses are kept; none when the item has no such address.
    std::optional<QUrl> downloadURL;

    QString displayVersion() const { return shortVersion.isEmpty() ? version : shortVersion; }
};

// The release feed in the appcast form: an RSS 2.0 channel whose items carry a "version" and a
// "shortVersionString" (elements of a namespace of the feed's own, or attributes of the item's
// enclosure), a description with the release notes, and a link or an enclosure.
namespace Appcast {

// The items of the feed that carry a version of numbers (see compareVersions) of at most 64
// characters, in the feed's order; none when the text is not such a feed. A short version
// longer than that is left out, and the item reads by its version.
std::optional<QList<AppcastItem>> parse(const QByteArray& feed);

// Whether a version is decimal numbers joined by ".".
bool isValidVersion(QStringView version);
// Compares two valid versions number by number, a missing number counting as 0 ("1.2" equals
// "1.2.0", "1.10" is after "1.9"): negative, 0 or positive.
int compareVersions(QStringView a, QStringView b);

// The item with the greatest version; the first of equals.
std::optional<AppcastItem> newestItem(const QList<AppcastItem>& items);

} // namespace Appcast
