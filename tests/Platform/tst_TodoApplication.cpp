/*
 * Checks which desktop entry is picked to handle text/calendar and how its Exec line becomes a
 * command. init() points the XDG folders at a new temporary tree and writes a shell script there
 * that records its arguments. The tests add entries and mimeapps.list files to that tree, then
 * read the choice through handlerEntryPath() or the command through command() and open().
 * cleanup() drops the environment guards and then the tree.
 */
#include "EnvironmentGuard.h"
#include "Platform/TodoApplication/TodoApplication.h"
#include "TaskRunner.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

} // namespace

class TodoApplicationTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_root;
    std::vector<std::unique_ptr<EnvironmentGuard>> m_environment;
    // After init() this holds the script's path in double quotes, ready to start an Exec line; the
    // path has a space and would otherwise split in two.
    QString m_program;

    QString configHome() const { return m_root->path() + u"/config"_s; }
    QString configDir() const { return m_root->path() + u"/etc-xdg"_s; }
    QString dataHome() const { return m_root->path() + u"/data"_s; }
    QString dataDir() const { return m_root->path() + u"/share"_s; }
    QString output() const { return m_root->path() + u"/started.txt"_s; }

    // An application entry in the system data folder that starts the recording program.
    void addEntry(const QString& id, const QByteArray& extra = {},
        const QByteArray& folder = "share", const QByteArray& exec = {})
    {
        const QByteArray command
            = exec.isEmpty() ? m_program.toUtf8() + " --from " + id.toUtf8() + " %U" : exec;
        writeTestFile(m_root->path() + u'/' + QString::fromUtf8(folder) + u"/applications/"_s + id,
            "[Desktop Entry]\nType=Application\nName=" + id.toUtf8() + "\nExec=" + command + "\n"
                + extra);
    }

    QString chosenId() const
    {
        const QString path = DesktopTodoApplication::handlerEntryPath();
        return path.isEmpty() ? QString() : QFileInfo(path).fileName();
    }

private Q_SLOTS:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        m_environment.clear();
        m_environment.push_back(
            std::make_unique<EnvironmentGuard>("XDG_CONFIG_HOME", configHome()));
        m_environment.push_back(std::make_unique<EnvironmentGuard>("XDG_CONFIG_DIRS", configDir()));
        m_environment.push_back(std::make_unique<EnvironmentGuard>("XDG_DATA_HOME", dataHome()));
        m_environment.push_back(std::make_unique<EnvironmentGuard>("XDG_DATA_DIRS", dataDir()));
        // The desktop name, in lower case, is what brings gnome-mimeapps.list into the lookup.
        m_environment.push_back(
            std::make_unique<EnvironmentGuard>("XDG_CURRENT_DESKTOP", u"GNOME"_s));

        // Records its arguments, one a line.
        m_program = m_root->path() + u"/bin/record todo"_s;
        writeTestFile(m_program,
            "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" + output().toUtf8() + "\"\n");
        // Writing the script and making it executable both need the bare path, so the quotes are
        // added only afterwards.
        QFile::setPermissions(m_program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_program = u'"' + m_program + u'"';
    }

    void cleanup()
    {
        // The guards go first, while the folders their variables name still exist.
        m_environment.clear();
        m_root.reset();
    }

    void noHandlerOpensNothing()
    {
        addEntry(u"editor.desktop"_s, "MimeType=text/plain;\n");
        QVERIFY(DesktopTodoApplication::handlerEntryPath().isEmpty());
        DesktopTodoApplication application;
        QVERIFY(!application.open());
    }

    void mostPreferredListDecides()
    {
        addEntry(u"a.desktop"_s);
        addEntry(u"b.desktop"_s);
        addEntry(u"c.desktop"_s);
        // The lists are written from least to most preferred and the earlier ones stay in place,
        // so each comparison shows the new list overriding those before it. The entries declare no
        // MimeType; the lists alone tie them to text/calendar.
        writeTestFile(dataDir() + u"/applications/mimeapps.list"_s,
            "[Default Applications]\ntext/calendar=a.desktop\n");
        QCOMPARE(chosenId(), u"a.desktop"_s);
        writeTestFile(configDir() + u"/mimeapps.list"_s,
            "[Default Applications]\ntext/calendar=b.desktop;\n");
        QCOMPARE(chosenId(), u"b.desktop"_s);
        writeTestFile(configHome() + u"/mimeapps.list"_s,
            "[Default "
            "Applications]\ntext/plain=a.desktop\ntext/calendar=missing.desktop;c.desktop;\n");
        QCOMPARE(chosenId(), u"c.desktop"_s);
        // The desktop's own list comes before the general one of the same folder.
        writeTestFile(configHome() + u"/gnome-mimeapps.list"_s,
            "[Default Applications]\ntext/calendar=a.desktop\n");
        QCOMPARE(chosenId(), u"a.desktop"_s);
    }

    void entriesThatCannotRunAreSkipped()
    {
        // The first two entries keep the default Exec, so only their extra line rules them out.
        // The next three fail through the command itself: an absent path, an unknown program name
        // and an open quote. good.desktop is last in the list, so it is chosen only if the five
        // before it are rejected.
        addEntry(u"hidden.desktop"_s, "Hidden=true\n");
        addEntry(u"tryexec.desktop"_s, "TryExec=/nonexistent/program\n");
        addEntry(u"gone.desktop"_s, {}, "share", "/nonexistent/todo %U");
        addEntry(u"link.desktop"_s, {}, "share", "xdg-open-nothing-like-this %u");
        addEntry(u"broken.desktop"_s, {}, "share", "\"unterminated %U");
        addEntry(u"good.desktop"_s);
        writeTestFile(configHome() + u"/mimeapps.list"_s,
            "[Default Applications]\ntext/calendar=hidden.desktop;tryexec.desktop;gone.desktop;"
            "link.desktop;broken.desktop;good.desktop\n");
        QCOMPARE(chosenId(), u"good.desktop"_s);
    }

    void withoutDefaultTheAssociationsServe()
    {
        addEntry(u"declared.desktop"_s, "MimeType=text/x-vcard;text/calendar;\n");
        addEntry(u"added.desktop"_s);
        QCOMPARE(chosenId(), u"declared.desktop"_s);

        writeTestFile(configHome() + u"/mimeapps.list"_s,
            "[Added Associations]\ntext/calendar=added.desktop;\n");
        QCOMPARE(chosenId(), u"added.desktop"_s);

        // The empty result relies on this write replacing the former list; otherwise added.desktop
        // would still serve.
        writeTestFile(configHome() + u"/mimeapps.list"_s,
            "[Removed Associations]\ntext/calendar=declared.desktop;\n");
        QVERIFY(chosenId().isEmpty());
    }

    void ownEntryIsNeverTheHandler()
    {
        // This is the only entry and it declares text/calendar, so nothing but its id can keep it
        // from being chosen.
        addEntry(u"" MIRELO_APP_ID ".desktop"_s, "MimeType=text/calendar;\n");
        QVERIFY(chosenId().isEmpty());
    }

    void entriesInSubfoldersHaveDashedIds()
    {
        addEntry(u"vendor/todo.desktop"_s, {}, "data");
        writeTestFile(configHome() + u"/mimeapps.list"_s,
            "[Default Applications]\ntext/calendar=vendor-todo.desktop\n");
        QCOMPARE(chosenId(), u"todo.desktop"_s);
    }

    void execLine_data()
    {
        QTest::addColumn<QByteArray>("exec");
        QTest::addColumn<QStringList>("arguments");
        // Each exec value follows the quoted script path, hence the leading space. No file is
        // passed and the entry has no Icon key, so %U, %f and %i must leave no argument, not even
        // an empty one.
        QTest::newRow("file codes dropped")
            << QByteArray(" --new-window %U %f %i") << QStringList { u"--new-window"_s };
        // The entry file holds two backslashes before each inner quote. The string rules of
        // desktop entries reduce them to one, and the Exec quoting rules then turn backslash and
        // quote into a plain quote.
        QTest::newRow("quoted") << QByteArray(" \"two words\" \"a \\\\\"quote\\\\\"\"")
                                << QStringList { u"two words"_s, u"a \"quote\""_s };
        QTest::newRow("percent and name") << QByteArray(" 100%% --title=%c")
                                          << QStringList { u"100%"_s, u"--title=todo.desktop"_s };
    }

    void execLine()
    {
        QFETCH(QByteArray, exec);
        QFETCH(QStringList, arguments);
        addEntry(u"todo.desktop"_s, {}, "share", m_program.toUtf8() + exec);
        const QStringList command
            = DesktopTodoApplication::command(dataDir() + u"/applications/todo.desktop"_s);
        QVERIFY(!command.isEmpty());
        QCOMPARE(command.mid(1), arguments);
        QVERIFY(command.first().endsWith(u"/bin/record todo"_s));
    }

    void openStartsTheHandlerWithNoItem()
    {
        addEntry(u"todo.desktop"_s, "MimeType=text/calendar;\n");
        DesktopTodoApplication application;
        QVERIFY(application.open());
        QVERIFY(TaskRunner::waitUntil([this] {
            QFile file(output());
            return file.open(QIODevice::ReadOnly) && file.readAll().endsWith("\n");
        }));
        QFile file(output());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), "--from\ntodo.desktop\n");
    }
};

MIRELO_TEST_MAIN(TodoApplicationTest)
#include "tst_TodoApplication.moc"
