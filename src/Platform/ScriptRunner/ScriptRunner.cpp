#include "Platform/ScriptRunner/ScriptRunner.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

ScriptRunner* s_override = nullptr;

const QString calendarMimeType = QStringLiteral("text/calendar");

// The applications that open on a given day when asked on their command line, by desktop
// entry id or program name, with the option that takes the day as YYYY-MM-DD.
struct DayOption
{
    QString entryId;
    QString program;
    QString option;
};

const QList<DayOption>& dayOptions()
{
    static const QList<DayOption> options {
        { QStringLiteral("org.gnome.Calendar.desktop"), QStringLiteral("gnome-calendar"),
            QStringLiteral("--date") },
    };
    return options;
}

// Reads one key of one group of a desktop entry or mimeapps.list file; general escapes (\s,
// \n, \t, \r, \\) are applied.
std::optional<QString> keyFileValue(const QString& path, const QString& group, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    const QString wantedGroup = QLatin1Char('[') + group + QLatin1Char(']');
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == wantedGroup;
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0 || line.left(equals).trimmed() != key)
            continue;
        const QString raw = line.mid(equals + 1).trimmed();
        QString value;
        value.reserve(raw.size());
        for (qsizetype i = 0; i < raw.size(); ++i) {
            const QChar c = raw.at(i);
            if (c != QLatin1Char('\\') || i + 1 == raw.size()) {
                value += c;
                continue;
            }
            const QChar next = raw.at(++i);
            if (next == QLatin1Char('s'))
                value += QLatin1Char(' ');
            else if (next == QLatin1Char('n'))
                value += QLatin1Char('\n');
            else if (next == QLatin1Char('t'))
                value += QLatin1Char('\t');
            else if (next == QLatin1Char('r'))
                value += QLatin1Char('\r');
            else if (next == QLatin1Char('\\'))
                value += QLatin1Char('\\');
            else
                value += QLatin1Char('\\') + next; // left for the Exec quoting rules
        }
        return value;
    }
    return std::nullopt;
}

QStringList pathList(const char* variable, const QString& fallback)
{
    QString value = qEnvironmentVariable(variable);
    if (value.isEmpty())
        value = fallback;
    QStringList paths;
    for (const QString& path : value.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        paths << path;
    return paths;
}

// The mimeapps.list files in the order the desktop reads them, desktop-specific ones first in
// each folder.
QStringList mimeAppsLists()
{
    const QString home = QDir::homePath();
    QStringList folders = pathList("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    folders += pathList("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    for (const QString& data : pathList("XDG_DATA_HOME", home + QStringLiteral("/.local/share")))
        folders << data + QStringLiteral("/applications");
    for (const QString& data :
        pathList("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")))
        folders << data + QStringLiteral("/applications");

    QStringList desktops;
    for (const QString& desktop :
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        desktops << desktop.toLower();

    QStringList files;
    for (const QString& folder : folders) {
        for (const QString& desktop : desktops)
            files << folder + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list");
        files << folder + QStringLiteral("/mimeapps.list");
    }
    return files;
}

bool isUsableEntry(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString hidden
        = keyFileValue(path, QStringLiteral("Desktop Entry"), QStringLiteral("Hidden"))
              .value_or(QString());
    return hidden != u"true"
        && keyFileValue(path, QStringLiteral("Desktop Entry"), QStringLiteral("Exec")).has_value();
}

} // namespace

ScriptRunner& ScriptRunner::shared()
{
    static DesktopScriptRunner desktop;
    return s_override ? *s_override : desktop;
}

void ScriptRunner::setShared(ScriptRunner* runner)
{
    s_override = runner;
}

QString ScriptRunner::activationScript()
{
    return QStringLiteral("tell application \"Calendar\" to activate");
}

QString ScriptRunner::dayScript(int day, int month, int year)
{
    const QStringList lines {
        QStringLiteral("set d to current date"),
        QStringLiteral("set day of d to ") + QString::number(day),
        QStringLiteral("set month of d to ") + QString::number(month),
        QStringLiteral("set year of d to ") + QString::number(year),
        QStringLiteral("tell application \"Calendar\""),
        QStringLiteral("    activate"),
        QStringLiteral("    switch view to day view"),
        QStringLiteral("    view calendar at d"),
        QStringLiteral("end tell"),
    };
    return lines.join(QLatin1Char('\n'));
}

std::optional<DesktopScriptRunner::Request> DesktopScriptRunner::parse(const QString& script)
{
    if (script == activationScript())
        return Request {};

    const QStringList lines = script.split(QLatin1Char('\n'));
    if (lines.size() != 9)
        return std::nullopt;
    const auto number = [](const QString& line, const QString& prefix) -> std::optional<int> {
        if (!line.startsWith(prefix))
            return std::nullopt;
        const QString digits = line.mid(prefix.size());
        if (digits.isEmpty() || digits.size() > 9 || digits.startsWith(QLatin1Char('0')))
            return std::nullopt;
        for (const QChar c : digits) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        }
        return digits.toInt();
    };
    const auto day = number(lines.at(1), QStringLiteral("set day of d to "));
    const auto month = number(lines.at(2), QStringLiteral("set month of d to "));
    const auto year = number(lines.at(3), QStringLiteral("set year of d to "));
    if (!day || !month || !year)
        return std::nullopt;
    if (dayScript(*day, *month, *year) != script)
        return std::nullopt;
    const QDate date(*year, *month, *day);
    if (!date.isValid())
        return Request {};
    return Request { date };
}

std::optional<QString> DesktopScriptRunner::defaultCalendarEntry()
{
    for (const QString& list : mimeAppsLists()) {
        const auto value
            = keyFileValue(list, QStringLiteral("Default Applications"), calendarMimeType);
        if (!value)
            continue;
        for (const QString& entry : value->split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            if (isUsableEntry(locateEntry(entry.trimmed())))
                return entry.trimmed();
        }
    }

    // No default chosen: the first installed application that says it opens calendars.
    QStringList candidates;
    for (const QString& folder :
        QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        QDirIterator it(
            folder, { QStringLiteral("*.desktop") }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString types
                = keyFileValue(path, QStringLiteral("Desktop Entry"), QStringLiteral("MimeType"))
                      .value_or(QString());
            if (!types.split(QLatin1Char(';'), Qt::SkipEmptyParts).contains(calendarMimeType)
                || !isUsableEntry(path))
                continue;
            const QString id
                = QDir(folder).relativeFilePath(path).replace(QLatin1Char('/'), QLatin1Char('-'));
            if (!candidates.contains(id))
                candidates << id;
        }
    }
    candidates.sort();
    if (candidates.isEmpty())
        return std::nullopt;
    return candidates.first();
}

QString DesktopScriptRunner::locateEntry(const QString& entryId)
{
    if (entryId.isEmpty() || entryId.contains(QLatin1Char('/'))
        || entryId.startsWith(QLatin1Char('.')))
        return {};
    QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entryId);
    if (path.isEmpty()) {
        // vendor-name.desktop may live as vendor/name.desktop.
        const qsizetype dash = entryId.indexOf(QLatin1Char('-'));
        if (dash > 0) {
            QString nested = entryId;
            nested[dash] = QLatin1Char('/');
            path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, nested);
        }
    }
    return path;
}

QStringList DesktopScriptRunner::execArguments(const QString& execLine)
{
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < execLine.size(); ++i) {
        const QChar c = execLine.at(i);
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < execLine.size()) {
                word += execLine.at(++i);
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                word += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
            inWord = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else if (c == QLatin1Char('%') && i + 1 < execLine.size()) {
            const QChar code = execLine.at(++i);
            inWord = true;
            if (code == QLatin1Char('%'))
                word += QLatin1Char('%');
            // Every other field code (files, links, icon, name, location) stands for nothing
            // here: the application is started without a file.
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    words.removeAll(QString());
    return words;
}

QStringList DesktopScriptRunner::command(
    const QString& entryId, const QString& execLine, std::optional<QDate> day)
{
    QStringList words = execArguments(execLine);
    if (words.isEmpty())
        return {};
    if (day && day->isValid()) {
        const QString program = QFileInfo(words.first()).fileName();
        for (const DayOption& option : dayOptions()) {
            if (entryId == option.entryId || program == option.program) {
                words << option.option << day->toString(Qt::ISODate);
                break;
            }
        }
    }
    return words;
}

void DesktopScriptRunner::run(const QString& script)
{
    const auto request = parse(script);
    if (!request)
        return;
    const auto entry = defaultCalendarEntry();
    if (!entry)
        return;
    const QString path = locateEntry(*entry);
    const auto exec = keyFileValue(path, QStringLiteral("Desktop Entry"), QStringLiteral("Exec"));
    if (!exec)
        return;
    const QStringList words = command(*entry, *exec, request->day);
    if (words.isEmpty())
        return;
    // Started directly, never through a shell; whether it starts is not reported.
    QProcess::startDetached(words.first(), words.mid(1));
}
