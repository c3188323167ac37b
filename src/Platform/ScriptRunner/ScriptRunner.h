#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

// Hands scripts meant for the calendar application to the desktop. The application runs every
// such script through the shared runner; tests install a recording one. Results and failures
// are not reported: the caller ignores them.
class ScriptRunner
{
public:
    virtual ~ScriptRunner() = default;

    virtual void run(const QString& script) = 0;

    static ScriptRunner& shared();
    // Replaces the shared runner (nullptr restores the desktop's); the caller keeps ownership.
    static void setShared(ScriptRunner* runner);

    // The two scripts the application sends: bring the calendar application forward, and show
    // one day in its day view.
    static QString activationScript();
    static QString dayScript(int day, int month, int year);
};

// Understands the two script forms and starts the desktop's default calendar application
// (the handler of text/calendar), on the script's day when that application takes a date on
// its command line. Anything else is ignored.
class DesktopScriptRunner : public ScriptRunner
{
public:
    void run(const QString& script) override;

    // What a script asks for: nothing (not one of the two forms), the application, or the
    // application on a day.
    struct Request
    {
        std::optional<QDate> day;
    };
    static std::optional<Request> parse(const QString& script);

    // The desktop entry id of the handler of text/calendar (MimeApplications).
    static std::optional<QString> defaultCalendarEntry();
    // The path of an installed desktop entry, or an empty text.
    static QString locateEntry(const QString& entryId);
    // The program and arguments to start for the entry's Exec line, with the day passed where
    // the application takes one; empty when the line cannot be used.
    static QStringList command(
        const QString& entryId, const QString& execLine, std::optional<QDate> day);
    // The Exec line's words, unquoted as desktop entries quote them, field codes removed.
    static QStringList execArguments(const QString& execLine);
};
