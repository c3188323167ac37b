/*
 * Follows a calendar script from its text to a started program. The script builders produce fixed
 * AppleScript texts, parse() recognizes exactly these and extracts the day, and command() combines
 * the default calendar's Exec line with a date argument where the program takes one. The later
 * tests run the whole chain against shell scripts installed as fake calendars, which record their
 * arguments in a file that the test waits for. Entries and the default list live in the test's own
 * data and configuration folders and are removed after each test.
 */
#include "Platform/ScriptRunner/ScriptRunner.h"
#include "TaskRunner.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class ScriptRunnerTest : public QObject
{
    Q_OBJECT

private:
    QString dataHome() const { return qEnvironmentVariable("XDG_DATA_HOME"); }
    QString configHome() const { return qEnvironmentVariable("XDG_CONFIG_HOME"); }

    // A desktop entry whose program writes the arguments it was given to args.txt beside it.
    QString installFakeCalendar(
        const QString& entryId, const QString& programName, const QByteArray& execTail)
    {
        // The recording file is named after the script's own path plus .args. The shell gets that
        // path as $0 because the Exec line below holds it in full.
        const QString program = m_programs.path() + u'/' + programName;
        writeTestFile(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n", true);
        writeTestFile(dataHome() + u"/applications/"_s + entryId,
            "[Desktop Entry]\nType=Application\nName=Calendar\nMimeType=text/calendar;\nExec="
                + program.toUtf8() + execTail + "\n");
        return program + u".args"_s;
    }

    void setDefault(const QString& entryIds)
    {
        // The entry under Added Associations is a decoy: a reader that ignored group headers would
        // pick ignored.desktop instead of the ids given here.
        writeTestFile(configHome() + u"/mimeapps.list"_s,
            "[Added Associations]\ntext/calendar=ignored.desktop;\n\n[Default "
            "Applications]\ntext/calendar="
                + entryIds.toUtf8() + "\n");
    }

    // Kept for the whole run, and cleanup() does not empty it. Each test that waits for a
    // recording therefore uses a program name of its own; with a shared name, an old recording
    // would end the wait too early.
    QTemporaryDir m_programs;

private Q_SLOTS:
    // The MIME association standard lets lists named after the current desktop come before the
    // plain mimeapps.list. Without this variable the result does not depend on the desktop the
    // tests run under.
    void initTestCase() { qunsetenv("XDG_CURRENT_DESKTOP"); }

    void cleanup()
    {
        // Must go after each test, or a leftover entry that declares text/calendar could be chosen
        // as the handler in the next one.
        QDir(dataHome() + u"/applications"_s).removeRecursively();
        QFile::remove(configHome() + u"/mimeapps.list"_s);
    }

    void scriptTexts()
    {
        QCOMPARE(ScriptRunner::activationScript(), u"tell application \"Calendar\" to activate"_s);
        // The arguments are day, month, year: 5, 3, 2025 is 5 March 2025, which parse() has to
        // give back as QDate(2025, 3, 5).
        QCOMPARE(ScriptRunner::dayScript(5, 3, 2025),
            u"set d to current date\nset day of d to 5\nset month of d to 3\nset year of d to "
            u"2025\n"
            "tell application \"Calendar\"\n    activate\n    switch view to day view\n"
            "    view calendar at d\nend tell"_s);
    }

    void parse_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("understood");
        QTest::addColumn<QDate>("day");
        // An understood script with an invalid date stands for a request that names no day.
        QTest::newRow("activation") << ScriptRunner::activationScript() << true << QDate();
        QTest::newRow("day") << ScriptRunner::dayScript(5, 3, 2025) << true << QDate(2025, 3, 5);
        QTest::newRow("last day of year")
            << ScriptRunner::dayScript(31, 12, 1999) << true << QDate(1999, 12, 31);
        // Recognition is exact: one more line feed at the end and the script is refused, though it
        // would mean the same.
        QTest::newRow("final line feed")
            << ScriptRunner::dayScript(5, 3, 2025) + u'\n' << false << QDate();
        // 05 is the same day as 5, but dayScript() does not write it that way, so it is not
        // accepted.
        QTest::newRow("leading zero")
            << ScriptRunner::dayScript(5, 3, 2025).replace(u"day of d to 5"_s, u"day of d to 05"_s)
            << false << QDate();
        QTest::newRow("other application")
            << ScriptRunner::dayScript(5, 3, 2025).replace(u"\"Calendar\""_s, u"\"Terminal\""_s)
            << false << QDate();
        QTest::newRow("extra command") << ScriptRunner::dayScript(5, 3, 2025)
                                              .replace(u"end tell"_s, u"do shell script \"x\""_s)
                                       << false << QDate();
        QTest::newRow("other activation")
            << u"tell application \"Finder\" to activate"_s << false << QDate();
        QTest::newRow("empty") << QString() << false << QDate();
    }

    void parse()
    {
        QFETCH(QString, script);
        QFETCH(bool, understood);
        QFETCH(QDate, day);
        const auto request = DesktopScriptRunner::parse(script);
        QCOMPARE(request.has_value(), understood);
        // A missing day is turned into the invalid date of the data rows. For a refused script
        // there is no request to look into.
        if (request)
            QCOMPARE(request->day.value_or(QDate()), day);
    }

    void execArguments_data()
    {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QStringList>("words");
        // Field codes such as %U stand for files or addresses; none are passed, so the word
        // disappears instead of becoming an empty argument.
        QTest::newRow("field code")
            << u"gnome-calendar %U"_s << QStringList { u"gnome-calendar"_s };
        QTest::newRow("quoted path") << u"\"/opt/My Cal/cal\" --flag %f"_s
                                     << QStringList { u"/opt/My Cal/cal"_s, u"--flag"_s };
        // Inside quotes a backslash before a quote or dollar sign is dropped and the character
        // kept; $HOME stays as text and is not expanded.
        QTest::newRow("escapes in quotes")
            << u"app \"a \\\"b\\\" \\$HOME\""_s << QStringList { u"app"_s, u"a \"b\" $HOME"_s };
        QTest::newRow("percent") << u"app 100%%"_s << QStringList { u"app"_s, u"100%"_s };
        QTest::newRow("no shell") << u"app ; rm -rf x"_s
                                  << QStringList { u"app"_s, u";"_s, u"rm"_s, u"-rf"_s, u"x"_s };
        QTest::newRow("empty") << QString() << QStringList();
    }

    void execArguments()
    {
        QFETCH(QString, exec);
        QFETCH(QStringList, words);
        QCOMPARE(DesktopScriptRunner::execArguments(exec), words);
    }

    void command_data()
    {
        QTest::addColumn<QString>("entryId");
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QStringList>("command");
        QTest::newRow("dated by entry")
            << u"org.gnome.Calendar.desktop"_s << u"/usr/bin/gnome-calendar"_s << QDate(2025, 3, 5)
            << QStringList { u"/usr/bin/gnome-calendar"_s, u"--date"_s, u"2025-03-05"_s };
        // The entry id says nothing about the program here, so the program name in the Exec line
        // must decide that a date can be passed.
        QTest::newRow("dated by program")
            << u"calendar.desktop"_s << u"gnome-calendar %U"_s << QDate(2025, 3, 5)
            << QStringList { u"gnome-calendar"_s, u"--date"_s, u"2025-03-05"_s };
        QTest::newRow("activation") << u"org.gnome.Calendar.desktop"_s << u"gnome-calendar"_s
                                    << QDate() << QStringList { u"gnome-calendar"_s };
        // The day is dropped, and the calendar just opens, rather than handing over an option the
        // program may not know.
        QTest::newRow("takes no date") << u"org.kde.korganizer.desktop"_s << u"korganizer %U"_s
                                       << QDate(2025, 3, 5) << QStringList { u"korganizer"_s };
    }

    void command()
    {
        QFETCH(QString, entryId);
        QFETCH(QString, exec);
        QFETCH(QDate, day);
        QFETCH(QStringList, command);
        // The invalid date of the activation row becomes an empty optional, meaning that no day
        // was asked for.
        QCOMPARE(DesktopScriptRunner::command(
                     entryId, exec, day.isValid() ? std::optional(day) : std::nullopt),
            command);
    }

    void defaultHandler()
    {
        installFakeCalendar(u"first.desktop"_s, u"first"_s, "");
        installFakeCalendar(u"second.desktop"_s, u"second"_s, "");
        // Without a default: the first entry that declares the type.
        QCOMPARE(DesktopScriptRunner::defaultCalendarEntry(), u"first.desktop"_s);
        // The first installed entry of the default list.
        setDefault(u"missing.desktop;second.desktop;first.desktop"_s);
        // missing.desktop is not installed and is passed over; second.desktop then wins although
        // first.desktop was the choice without a list.
        QCOMPARE(DesktopScriptRunner::defaultCalendarEntry(), u"second.desktop"_s);
        // Path-like ids are never looked up.
        QVERIFY(DesktopScriptRunner::locateEntry(u"../second.desktop"_s).isEmpty());
    }

    void runStartsTheHandlerOnTheDay()
    {
        // The name gnome-calendar makes this fake one that takes a date. Its own --flag has to
        // stay in front, while %U is dropped.
        const QString args
            = installFakeCalendar(u"cal.desktop"_s, u"gnome-calendar"_s, " --flag %U");
        setDefault(u"cal.desktop"_s);
        DesktopScriptRunner runner;
        runner.run(ScriptRunner::dayScript(5, 3, 2025));
        // The shell creates the file before printf fills it, so existence alone could let the test
        // read an empty recording.
        QVERIFY(TaskRunner::waitUntil(
            [&] { return QFile::exists(args) && QFileInfo(args).size() > 0; }));
        QFile file(args);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("--flag\n--date\n2025-03-05\n"));
    }

    void runStartsAnyHandlerWithoutADay()
    {
        const QString args = installFakeCalendar(u"cal.desktop"_s, u"other-calendar"_s, " %U");
        setDefault(u"cal.desktop"_s);
        DesktopScriptRunner runner;
        runner.run(ScriptRunner::dayScript(5, 3, 2025));
        QVERIFY(TaskRunner::waitUntil([&] { return QFile::exists(args); }));
        QFile file(args);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("\n")); // printf with no arguments
    }

    void otherScriptsStartNothing()
    {
        const QString args = installFakeCalendar(u"cal.desktop"_s, u"ignored-calendar"_s, "");
        setDefault(u"cal.desktop"_s);
        DesktopScriptRunner runner;
        runner.run(u"do shell script \"touch /tmp/x\""_s);
        // The added line feed makes an otherwise valid script unknown, as in the parse rows.
        runner.run(ScriptRunner::activationScript() + u"\n"_s);
        // A handler that the two had started would have written its file by the time one that
        // is started after them has: nothing may appear.
        const QString control = installFakeCalendar(u"control.desktop"_s, u"control"_s, "");
        // Makes the control program the default, so the valid script below starts it and not the
        // one that must stay idle.
        setDefault(u"control.desktop"_s);
        runner.run(ScriptRunner::activationScript());
        QVERIFY(TaskRunner::waitUntil([&] { return QFile::exists(control); }));
        QVERIFY(!QFile::exists(args));
    }
};

MIRELO_TEST_MAIN(ScriptRunnerTest)
#include "tst_ScriptRunner.moc"
