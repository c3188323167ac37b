/*
 * Finds the program that opens a type by reading the desktop's files afresh at each call, with no
 * cache. handler() indexes the installed entries by id, reads the mimeapps.list files in order of
 * preference, gathers the associations and then tries the defaults before the associations. A
 * candidate counts only if command() can build a command line from its entry. That path runs from
 * readKeyFile(), which undoes the file's escapes, through splitExec(), which undoes the quoting,
 * to expandFieldCodes(). These three have to run in this order, as each works on the result of the
 * one before.
 */
#include "Platform/MimeApplications/MimeApplications.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <optional>

namespace {

// One desktop entry or mimeapps.list file: its groups' keys, localized keys left out.
using Groups = QHash<QString, QHash<QString, QString>>;

// Undoes the escapes of a string value: "a\sb" gives "a b", and two backslashes give one. A
// backslash at the very end has nothing to escape and is kept.
QString unescapeValue(const QString& value)
{
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'\\' || i + 1 == value.size()) {
            result += c;
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's':
            result += u' ';
            break;
        case 'n':
            result += u'\n';
            break;
        case 't':
            result += u'\t';
            break;
        case 'r':
            result += u'\r';
            break;
        case '\\':
            result += u'\\';
            break;
        default:
            // Kept for the Exec line's own quoting rules.
            result += c;
            result += next;
        }
    }
    return result;
}

// Returns no groups for a file that is missing, unreadable or too large, so callers see the same
// result as for an empty file. Lines that are neither a header nor a key are passed over rather
// than failing the whole file.
Groups readKeyFile(const QString& path)
{
    Groups groups;
    QFile file(path);
    // Desktop entries are small; anything larger is not one.
    if (file.size() > 1024 * 1024 || !file.open(QIODevice::ReadOnly))
        return groups;
    QString group;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // A header seen a second time continues the same group, since the keys are looked up
            // by the group's name.
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Skips lines without "=", lines with nothing before it, and keys that come before the
        // first header.
        if (equals <= 0 || group.isEmpty())
            continue;
        const QString key = line.left(equals).trimmed();
        // A localized key such as Name[de] carries its locale in brackets.
        if (key.contains(u'['))
            continue;
        QHash<QString, QString>& keys = groups[group];
        // The first value of a repeated key wins. Escapes are undone after trimming, so a "\s" at
        // either end survives as a space.
        if (!keys.contains(key))
            keys.insert(key, unescapeValue(line.mid(equals + 1).trimmed()));
    }
    return groups;
}

// Splits a semicolon list and drops empty items, so "a.desktop;;b.desktop;" gives two ids and the
// usual closing semicolon adds none.
QStringList listValue(const QString& value)
{
    QStringList items;
    for (const QString& item : value.split(u';')) {
        const QString trimmed = item.trimmed();
        if (!trimmed.isEmpty())
            items << trimmed;
    }
    return items;
}

// A variable that is set but empty counts as unset and takes the fallback. Empty parts between
// colons are dropped, as they would otherwise become paths at the root once a folder name is
// appended.
QStringList pathList(const char* variable, const QString& fallback)
{
    QStringList paths;
    const QString value = qEnvironmentVariable(variable);
    for (const QString& path : (value.isEmpty() ? fallback : value).split(u':')) {
        if (!path.isEmpty())
            paths << path;
    }
    return paths;
}

QString homeFolder(const char* variable, const QString& underHome)
{
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? QDir::homePath() + underHome : value;
}

// The applications folders, most preferred first.
QStringList applicationFolders()
{
    // The user's own folder comes first, so an entry there hides a system entry of the same id in
    // installedEntries().
    QStringList folders { homeFolder("XDG_DATA_HOME", QStringLiteral("/.local/share"))
        + QStringLiteral("/applications") };
    for (const QString& dir :
        pathList("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")))
        folders << dir + QStringLiteral("/applications");
    return folders;
}

// The mimeapps.list files in the order the XDG rules prefer them.
QStringList mimeappsLists()
{
    // With XDG_CURRENT_DESKTOP set to "ubuntu:GNOME", each folder is asked for
    // ubuntu-mimeapps.list, gnome-mimeapps.list and mimeapps.list, in that order.
    QStringList desktops;
    for (const QString& name : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':')) {
        if (!name.isEmpty())
            desktops << name.toLower();
    }
    // Configuration folders come before the applications folders. The folder is the outer loop
    // below, so a general list in the user's folder still outranks a desktop-specific one in a
    // system folder.
    QStringList folders { homeFolder("XDG_CONFIG_HOME", QStringLiteral("/.config")) };
    folders += pathList("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    folders += applicationFolders();

    QStringList files;
    for (const QString& folder : std::as_const(folders)) {
        for (const QString& desktop : std::as_const(desktops))
            files << folder + u'/' + desktop + QStringLiteral("-mimeapps.list");
        files << folder + QStringLiteral("/mimeapps.list");
    }
    return files;
}

// Every installed desktop entry by its desktop file id ("sub/app.desktop" is "sub-app.desktop"),
// the most preferred folder first, in a stable order.
QList<std::pair<QString, QString>> installedEntries()
{
    QList<std::pair<QString, QString>> entries;
    QSet<QString> seen;
    for (const QString& folder : applicationFolders()) {
        QStringList found;
        QDirIterator it(folder, { QStringLiteral("*.desktop") }, QDir::Files,
            QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (it.hasNext())
            found << it.next();
        // Directory iteration has no fixed order. Sorting keeps the result the same from run to
        // run, also where two paths in one folder lead to the same id.
        found.sort();
        for (const QString& path : std::as_const(found)) {
            QString id = QDir(folder).relativeFilePath(path);
            id.replace(u'/', u'-');
            // The id is taken by the first entry found even if that one cannot run, so a hidden
            // entry in the user's folder also masks the system's copy.
            if (seen.contains(id))
                continue;
            seen.insert(id);
            entries.append({ id, path });
        }
    }
    return entries;
}

bool isExecutable(const QString& program)
{
    // A name with a slash must be an absolute path to an executable file. A bare name is searched
    // for in PATH.
    if (program.contains(u'/')) {
        const QFileInfo info(program);
        return info.isAbsolute() && info.isFile() && info.isExecutable();
    }
    return !QStandardPaths::findExecutable(program).isEmpty();
}

// The Exec line's arguments by its quoting rules, or none when the quoting is broken.
std::optional<QStringList> splitExec(const QString& exec)
{
    QStringList arguments;
    QString current;
    bool inQuotes = false;
    // Tells an empty quoted argument, which counts, from a run of blanks, which does not.
    bool hasArgument = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (inQuotes) {
            // Inside quotes a backslash escapes only these four characters and is otherwise kept.
            // The line "/opt/my \$app" %u, with its quotes, gives the two arguments /opt/my $app
            // and %u.
            if (c == u'\\' && i + 1 < exec.size()
                && QStringView(u"\"`$\\").contains(exec.at(i + 1))) {
                current += exec.at(++i);
            } else if (c == u'"') {
                inQuotes = false;
            } else {
                current += c;
            }
        } else if (c == u'"') {
            // A quote does not end the current argument, so quoted and plain text that touch form
            // one argument.
            inQuotes = true;
            hasArgument = true;
        } else if (c == u' ' || c == u'\t') {
            if (hasArgument)
                arguments << current;
            current.clear();
            hasArgument = false;
        } else {
            current += c;
            hasArgument = true;
        }
    }
    if (inQuotes)
        return std::nullopt;
    if (hasArgument)
        arguments << current;
    return arguments;
}

// Field codes: the file and link codes expand to nothing, since no item is named; %c and %k
// to the entry's name and path; %i (an icon option) is left out.
QStringList expandFieldCodes(
    const QStringList& arguments, const QString& name, const QString& entryPath)
{
    static const QSet<QChar> dropped { u'f', u'F', u'u', u'U', u'd', u'D', u'n', u'N', u'v', u'm',
        u'i' };
    QStringList result;
    for (const QString& argument : arguments) {
        // An argument that is just a dropped code disappears entirely, as the program would
        // otherwise receive an empty argument.
        if (argument.size() == 2 && argument.startsWith(u'%') && dropped.contains(argument.at(1)))
            continue;
        QString expanded;
        // Codes inside a longer argument are replaced in place: "100%%" gives "100%", and
        // "--url=%u" gives "--url=". A percent sign at the very end stays, and codes without a
        // branch below add nothing.
        for (qsizetype i = 0; i < argument.size(); ++i) {
            const QChar c = argument.at(i);
            if (c != u'%' || i + 1 == argument.size()) {
                expanded += c;
                continue;
            }
            const QChar code = argument.at(++i);
            if (code == u'%')
                expanded += u'%';
            else if (code == u'c')
                expanded += name;
            else if (code == u'k')
                expanded += entryPath;
        }
        result << expanded;
    }
    return result;
}

bool isOwnEntry(const QString& id)
{
    return id == QStringLiteral(MIRELO_APP_ID ".desktop");
}

} // namespace

// Each check returns an empty list, which handler() takes to mean that the entry cannot run. A
// missing file ends at the first check, since it has no Type.
QStringList MimeApplications::command(const QString& entryPath)
{
    const QHash<QString, QString> entry
        = readKeyFile(entryPath).value(QStringLiteral("Desktop Entry"));
    if (entry.value(QStringLiteral("Type")) != u"Application"
        || entry.value(QStringLiteral("Hidden")) == u"true")
        return {};
    const QString tryExec = entry.value(QStringLiteral("TryExec"));
    if (!tryExec.isEmpty() && !isExecutable(tryExec))
        return {};
    const std::optional<QStringList> split = splitExec(entry.value(QStringLiteral("Exec")));
    if (!split || split->isEmpty())
        return {};
    // Expansion follows splitting, so a Name with spaces put in for %c remains one argument.
    QStringList arguments
        = expandFieldCodes(*split, entry.value(QStringLiteral("Name")), entryPath);
    // The list can be empty here even though the split was not, for instance when the Exec line is
    // just %u. The test must come before first().
    if (arguments.isEmpty() || !isExecutable(arguments.first()))
        return {};
    return arguments;
}

QString MimeApplications::handlerEntryPath(const QString& mimeType, Defaults defaults)
{
    const std::optional<Entry> entry = handler(mimeType, defaults);
    return entry ? entry->path : QString();
}

std::optional<MimeApplications::Entry> MimeApplications::handler(
    const QString& mimeType, Defaults defaults)
{
    const QList<std::pair<QString, QString>> installed = installedEntries();
    QHash<QString, QString> pathOf;
    // Ids are unique in this list, so no insertion replaces a more preferred path.
    for (const auto& [id, path] : installed)
        pathOf.insert(id, path);
    // Gives the path of an entry that may be returned, or an empty text when the id is not
    // installed, is this application's own or has no runnable command.
    const auto usable = [&pathOf](const QString& id) -> QString {
        const QString path = pathOf.value(id);
        if (path.isEmpty() || isOwnEntry(id) || command(path).isEmpty())
            return {};
        return path;
    };

    QList<Groups> lists;
    for (const QString& file : mimeappsLists()) {
        if (QFileInfo::exists(file))
            lists << readKeyFile(file);
    }

    // The associations: those the lists add, then those the entries declare, less the ones
    // the lists remove (a list's removal holds against the less preferred lists' additions).
    QSet<QString> removed;
    QStringList associated;
    for (const Groups& list : std::as_const(lists)) {
        // A list's removals are read before its additions, so within one list the removal wins.
        // Across lists the order decides: an id removed by the first list is not added by the
        // second, while one added by the first stays although the second removes it.
        for (const QString& id :
            listValue(list.value(QStringLiteral("Removed Associations")).value(mimeType)))
            removed.insert(id);
        for (const QString& id :
            listValue(list.value(QStringLiteral("Added Associations")).value(mimeType))) {
            if (!removed.contains(id))
                associated << id;
        }
    }
    for (const auto& [id, path] : installed) {
        const QString types = readKeyFile(path)
                                  .value(QStringLiteral("Desktop Entry"))
                                  .value(QStringLiteral("MimeType"));
        // Runs after all lists are read, so a removal in any of them cancels the entry's own
        // claim. An id may appear twice, which does no harm because the first usable one is taken.
        if (listValue(types).contains(mimeType) && !removed.contains(id))
            associated << id;
    }

    // The most preferred list's default that is installed (and associated, where asked).
    for (const Groups& list : std::as_const(lists)) {
        // The value may name several ids, tried in order. If none is usable, the next list's
        // default is tried before any mere association.
        const QString value = list.value(QStringLiteral("Default Applications")).value(mimeType);
        for (const QString& id : listValue(value)) {
            // With Defaults::Installed this test is skipped, so a default counts even if a list
            // removes its association.
            if (defaults == Defaults::Associated && !associated.contains(id))
                continue;
            const QString path = usable(id);
            if (!path.isEmpty())
                return Entry { id, path };
        }
    }

    // Else the first association that can run.
    for (const QString& id : std::as_const(associated)) {
        // Added ids come from the lists and need not be installed, so they too pass through
        // usable().
        const QString path = usable(id);
        if (!path.isEmpty())
            return Entry { id, path };
    }
    return std::nullopt;
}

// An entry that cannot be read gives an empty hash. Nothing here checks that the entry can run,
// unlike command().
QHash<QString, QString> MimeApplications::desktopEntry(const QString& entryPath)
{
    return readKeyFile(entryPath).value(QStringLiteral("Desktop Entry"));
}
