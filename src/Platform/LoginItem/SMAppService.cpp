/*
 * Turns the start at log-in on and off by writing, reading and deleting one autostart entry. The
 * object holds just the entry's path and the program's, so status() parses the file anew and sees
 * changes that other programs made. registerService() builds the whole text, with execValue()
 * quoting the program, and replaces the file in one step. Failures to write or remove reach the
 * caller as a LocalizedError that names the entry's path.
 */
#include "Platform/LoginItem/SMAppService.h"

#include "BuildInfo.h"
#include "Extensions/Localized.h"
#include "Platform/LocalizedError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <optional>

namespace {

// The desktop entry's reading of a boolean value.
std::optional<bool> booleanValue(const QString& value)
{
    if (value == u"true" || value == u"1")
        return true;
    if (value == u"false" || value == u"0")
        return false;
    // Other spellings, "True" included, count as neither, and an empty optional equals neither
    // true nor false in isStarted().
    return std::nullopt;
}

// Whether the session would start the entry, from the keys of its [Desktop Entry] group.
bool isStarted(const QByteArray& contents)
{
    bool inMainGroup = false;
    // An entry with neither key is started. Once a key has turned this off, no later line turns it
    // on again.
    bool started = true;
    for (const QByteArray& rawLine : contents.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // Keys under another header, such as an action's group, must not decide whether the
            // entry starts.
            inMainGroup = line == u"[Desktop Entry]";
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const std::optional<bool> value = booleanValue(line.mid(equals + 1).trimmed());
        if (key == u"Hidden" && value == true)
            started = false;
        else if (key == u"X-GNOME-Autostart-enabled" && value == false)
            started = false;
    }
    return started;
}

} // namespace

SMAppService SMAppService::mainAppService()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart");
    const QString entry
        = folder + u'/' + QString::fromLatin1(BuildInfo::appId) + QStringLiteral(".desktop");
    // The entry outlives this run: a program started from a build folder or an unpacked
    // archive may be gone at the next log-in, the installed one stays where it is.
    const QFileInfo installed(QString::fromUtf8(BuildInfo::installedProgram));
    const QString program = installed.isFile() && installed.isExecutable()
        ? installed.absoluteFilePath()
        : QCoreApplication::applicationFilePath();
    return SMAppService(entry, program);
}

SMAppService::SMAppService(QString entryPath, QString program)
    : m_entryPath(std::move(entryPath))
    , m_program(std::move(program))
{
}

SMAppService::Status SMAppService::status() const
{
    const QFileInfo info(m_entryPath);
    // exists() follows links, so a link whose target is gone counts as not registered.
    if (!info.exists())
        return Status::NotRegistered;
    QFile file(m_entryPath);
    // An entry that the session cannot read either starts nothing.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return Status::Disabled;
    return isStarted(file.readAll()) ? Status::Enabled : Status::Disabled;
}

// Quotes first, then escapes for the file format. The path /opt/my $app holds a space, so it
// becomes "/opt/my \$app" in quotes, and the doubling below makes that "/opt/my \\$app". In the
// other order the backslash added by the quoting would stay single and be lost when the value is
// read.
QString SMAppService::execValue(const QString& program)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    static const QString escapedInQuotes = QStringLiteral("\"`$\\");
    QString argument;
    if (std::any_of(program.begin(), program.end(), [](QChar c) { return reserved.contains(c); })) {
        argument = QStringLiteral("\"");
        for (const QChar c : program) {
            if (escapedInQuotes.contains(c))
                argument += u'\\';
            argument += c;
        }
        argument += u'"';
    } else {
        argument = program;
    }
    // The value is a string first (a backslash is written twice), and "%" starts a field code.
    argument.replace(u'\\', QStringLiteral("\\\\"));
    // A folder named 50% is written as 50%%, which a reader turns back into one percent sign.
    argument.replace(u'%', QStringLiteral("%%"));
    return argument;
}

void SMAppService::registerService() const
{
    const auto failure = [this] {
        return LocalizedError(Localized::text("loginItem.error.cannotWrite %@", { m_entryPath }));
    };
    // execValue() does not escape control characters, and a line feed in the path would end the
    // Exec line and start another key.
    const bool hasControlCharacter = std::any_of(m_program.begin(), m_program.end(),
        [](QChar c) { return c.category() == QChar::Other_Control; });
    // Checked before anything is written, so a refused program leaves an existing entry as it was.
    if (m_program.isEmpty() || !QFileInfo(m_program).isAbsolute() || hasControlCharacter)
        throw failure();
    if (!QDir().mkpath(QFileInfo(m_entryPath).absolutePath()))
        throw failure();

    QByteArray contents;
    contents += "[Desktop Entry]\n";
    contents += "Type=Application\n";
    contents += "Version=1.5\n";
    contents += "Name=" + QByteArray(BuildInfo::appName) + '\n';
    contents += "Icon=" + QByteArray(BuildInfo::appId) + '\n';
    contents += "Exec=" + execValue(m_program).toUtf8() + '\n';
    contents += "Terminal=false\n";
    contents += "StartupNotify=false\n";
    contents += "X-GNOME-Autostart-enabled=true\n";

    // The text goes to a temporary file that commit() renames over the entry. When opening or
    // writing fails, commit() is not reached and the old entry stays.
    QSaveFile file(m_entryPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size()
        || !file.commit())
        throw failure();
}

void SMAppService::unregisterService() const
{
    const QFileInfo info(m_entryPath);
    // A link with a missing target does not exist by exists(), yet it still occupies the path.
    // isSymLink() catches it, and remove() deletes the link itself.
    if (!info.exists() && !info.isSymLink())
        return;
    if (!QFile::remove(m_entryPath))
        throw LocalizedError(Localized::text("loginItem.error.cannotRemove %@", { m_entryPath }));
}
