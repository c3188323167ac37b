/*
 * Builds the two AppleScript texts that the application sends and, on the desktop, reads them back
 * to start the default calendar application. run() turns a script into a Request through parse(),
 * asks MimeApplications for the handler of text/calendar, and lets command() make the program and
 * its arguments from that entry's Exec line. parse() compares its input with the texts from
 * activationScript() and dayScript(), so the wording lives in one place, but the line count and
 * the three number prefixes are repeated in parse() and must change with it.
 */
#include "Platform/ScriptRunner/ScriptRunner.h"

#include "Platform/MimeApplications/MimeApplications.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Not owned. While it is set, the runner must stay alive; reset it with setShared(nullptr) before
// destroying that runner, or shared() hands out a dangling reference.
ScriptRunner* s_override = nullptr;

const QString calendarMimeType = QStringLiteral("text/calendar");

// The applications that open on a given day when asked on their command line, by desktop
// entry id or program name, with the option that takes the day as YYYY-MM-DD.
struct DayOption
{
    QString entryId;
    QString program;
    // Becomes a word of its own on the command line, with the date as the next word, so it is
    // written without an equals sign.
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

// Numbers are written without padding: 5, 3, 2025 gives "set day of d to 5", "set month of d to 3"
// and "set year of d to 2025". Nothing is checked here; parse() decides whether the three make a
// real date.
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

// An empty optional means that the script is not one of the two forms, while a Request without a
// day means "only open the application". A well-formed day script with an impossible date, such as
// 31 February, falls into the second case, so the calendar still opens.
std::optional<DesktopScriptRunner::Request> DesktopScriptRunner::parse(const QString& script)
{
    if (script == activationScript())
        return Request {};

    const QStringList lines = script.split(QLatin1Char('\n'));
    // The day script has nine lines; checking this first keeps the at() calls below in range.
    if (lines.size() != 9)
        return std::nullopt;
    const auto number = [](const QString& line, const QString& prefix) -> std::optional<int> {
        if (!line.startsWith(prefix))
            return std::nullopt;
        const QString digits = line.mid(prefix.size());
        // Nine digits at most keep the value within an int (999999999 is below 2147483647).
        // QString::number() writes no leading zero, so such a text cannot have come from
        // dayScript(); this refuses 0 as well.
        if (digits.isEmpty() || digits.size() > 9 || digits.startsWith(QLatin1Char('0')))
            return std::nullopt;
        // Compared with the ASCII range because QChar::isDigit() also accepts the digits of other
        // scripts.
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
    // Rebuilding the script from the three numbers and comparing the whole text checks the other
    // six lines without listing them a second time.
    if (dayScript(*day, *month, *year) != script)
        return std::nullopt;
    const QDate date(*year, *month, *day);
    if (!date.isValid())
        return Request {};
    return Request { date };
}

std::optional<QString> DesktopScriptRunner::defaultCalendarEntry()
{
    const std::optional<MimeApplications::Entry> entry
        = MimeApplications::handler(calendarMimeType);
    if (!entry)
        return std::nullopt;
    return entry->id;
}

// The id has to be a plain file name: a slash or a leading dot is refused, so that an id like
// "../x.desktop" cannot lead out of the applications folders.
QString DesktopScriptRunner::locateEntry(const QString& entryId)
{
    if (entryId.isEmpty() || entryId.contains(QLatin1Char('/'))
        || entryId.startsWith(QLatin1Char('.')))
        return {};
    QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entryId);
    if (path.isEmpty()) {
        // vendor-name.desktop may live as vendor/name.desktop.
        const qsizetype dash = entryId.indexOf(QLatin1Char('-'));
        // Only the first dash is replaced: "kde-my-app.desktop" is looked up as
        // "kde/my-app.desktop". A dash at position 0 is left alone, as replacing it would give an
        // absolute path.
        if (dash > 0) {
            QString nested = entryId;
            nested[dash] = QLatin1Char('/');
            path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, nested);
        }
    }
    return path;
}

// Splits the line in one pass: `app --name "My Cal" %U` gives app, --name and My Cal. A quote does
// not end a word, so text directly before or after a quoted part belongs to the same word.
QStringList DesktopScriptRunner::execArguments(const QString& execLine)
{
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < execLine.size(); ++i) {
        const QChar c = execLine.at(i);
        if (quoted) {
            // Only inside quotes does a backslash take the next character literally; outside them
            // it is an ordinary character.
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
    // The last word has no blank after it to end it.
    if (inWord)
        words << word;
    // A field code standing alone, such as %U, leaves an empty word behind, which must not reach
    // the program as an argument.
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
        // The program is compared without its folder, so "/usr/bin/gnome-calendar" matches
        // "gnome-calendar" even under another entry id. With the day 5 March 2025 the words then
        // end in "--date" and "2025-03-05".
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

// Each step that finds nothing ends the run silently: an unknown script, no handler for the type,
// or an Exec line without words.
void DesktopScriptRunner::run(const QString& script)
{
    const auto request = parse(script);
    if (!request)
        return;
    const std::optional<MimeApplications::Entry> entry
        = MimeApplications::handler(calendarMimeType);
    if (!entry)
        return;
    const QString exec = MimeApplications::desktopEntry(entry->path).value(QStringLiteral("Exec"));
    const QStringList words = command(entry->id, exec, request->day);
    if (words.isEmpty())
        return;
    // Started directly, never through a shell; whether it starts is not reported.
    QProcess::startDetached(words.first(), words.mid(1));
}
