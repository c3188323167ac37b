#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The desktop's applications for a MIME type (or an "x-scheme-handler/<scheme>" type), found
// as the XDG rules have it: the mimeapps.list files (desktop-specific ones first) in
// XDG_CONFIG_HOME, XDG_CONFIG_DIRS and the applications folders of XDG_DATA_HOME and
// XDG_DATA_DIRS, then the desktop entries that list the type in their MimeType. Entries that
// cannot run, and this application's own, never count.
class MimeApplications
{
public:
    enum class Defaults {
        // A default of the lists counts when its entry is installed and can run.
        Installed,
        // It must also be associated with the type: list it in its MimeType, or be added to it
        // by a list, and not be removed from it by one.
        Associated,
    };

    // An installed desktop entry: its desktop file id ("sub/app.desktop" is "sub-app.desktop")
    // and its path.
    struct Entry
    {
        QString id;
        QString path;
    };

    // The desktop entry that handles the type, or none when none that can run does.
    static std::optional<Entry> handler(
        const QString& mimeType, Defaults defaults = Defaults::Installed);
    // The path of that entry, or an empty text.
    static QString handlerEntryPath(
        const QString& mimeType, Defaults defaults = Defaults::Installed);

    // The program and arguments of an entry's Exec line, its field codes removed; empty when
    // the entry cannot run (hidden, not an application, no Exec, a TryExec or program that
    // cannot be found).
    static QStringList command(const QString& entryPath);

    // The keys of the entry's "Desktop Entry" group, escapes applied, localized keys left out.
    static QHash<QString, QString> desktopEntry(const QString& entryPath);
};
