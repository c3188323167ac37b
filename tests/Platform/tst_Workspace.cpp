/*
 * Checks whether the desktop is seen to have an application for a link scheme, and which of a
 * meeting's links gets opened. The handler tests write desktop entries and association lists into
 * folders of their own, reached through the XDG variables, and question a real DesktopWorkspace.
 * The meeting tests construct a recording workspace, which then receives what is asked of the
 * shared one. They set which schemes it handles and whether opening succeeds, and read back the
 * links tried and the warnings logged.
 */
#include "EnvironmentGuard.h"
#include "LogCapture.h"
#include "RecordingWorkspace.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include "Platform/Log/Logging.h"
#include "Platform/Workspace/Workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Both links carry the same meeting number and pass code, in the query or the path, so that
// failedOpensAreLogged() can look for them in the log.
const QUrl kAppLink(u"zoommtg://zoom.us/join?pwd=s3cret&confno=5551234567"_s);
const QUrl kWebLink(u"https://zoom.us/j/5551234567?pwd=s3cret"_s);

} // namespace

class WorkspaceTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_root;
    // Filled by init() and emptied by cleanup(), so the guards live as long as one test or table
    // row.
    std::vector<std::unique_ptr<EnvironmentGuard>> m_environment;

    QString configHome() const { return m_root->path() + u"/config"_s; }
    QString dataHome() const { return m_root->path() + u"/data"_s; }
    QString dataDir() const { return m_root->path() + u"/share"_s; }

private Q_SLOTS:
    void init()
    {
        // Every folder of the lookup is the test's own, the system's applications included.
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        m_environment.clear();
        m_environment.push_back(
            std::make_unique<EnvironmentGuard>("XDG_CONFIG_HOME", configHome()));
        m_environment.push_back(
            std::make_unique<EnvironmentGuard>("XDG_CONFIG_DIRS", m_root->path() + u"/etc-xdg"_s));
        m_environment.push_back(std::make_unique<EnvironmentGuard>("XDG_DATA_HOME", dataHome()));
        m_environment.push_back(std::make_unique<EnvironmentGuard>("XDG_DATA_DIRS", dataDir()));
        // The desktop's name selects an extra list whose file name starts with it in lower case;
        // desktopListsAndUserFolders() writes mate-mimeapps.list for this.
        m_environment.push_back(
            std::make_unique<EnvironmentGuard>("XDG_CURRENT_DESKTOP", u"MATE"_s));
    }

    void cleanup()
    {
        // The guards go first, while the folders their variables name still exist.
        m_environment.clear();
        m_root.reset();
    }

    void schemeHandlerFromTheMimeappsLists_data()
    {
        QTest::addColumn<QByteArray>("list"); // config home's mimeapps.list, empty: none
        QTest::addColumn<QByteArray>("entry"); // extra keys of the installed zoom.desktop
        QTest::addColumn<bool>("handled");

        const QByteArray declares = "MimeType=x-scheme-handler/zoommtg;\n";
        const QByteArray chosen = "[Default Applications]\nx-scheme-handler/zoommtg=zoom.desktop\n";
        QTest::newRow("no list, entry without the type") << QByteArray() << QByteArray() << false;
        QTest::newRow("no list, entry declares the type") << QByteArray() << declares << true;
        QTest::newRow("default that declares the type") << chosen << declares << true;
        // Being named as the default is not enough: the installed entry must also declare the
        // type, or have it added by a list as in a later row.
        QTest::newRow("default that does not declare it") << chosen << QByteArray() << false;
        QTest::newRow("default of an entry that is not installed")
            << QByteArray("[Default Applications]\nx-scheme-handler/zoommtg=gone.desktop\n")
            << QByteArray() << false;
        // The entry declares nothing here; the added association stands in for its missing
        // MimeType line.
        QTest::newRow("a list adds the association")
            << QByteArray("[Added Associations]\nx-scheme-handler/zoommtg=zoom.desktop;\n")
            << QByteArray() << true;
        // The removal wins over the entry's own declaration.
        QTest::newRow("a list removes the association")
            << QByteArray("[Removed Associations]\nx-scheme-handler/zoommtg=zoom.desktop;\n")
            << declares << false;
        // A proper handler, but for msteams; the question is about zoommtg.
        QTest::newRow("another scheme's handler")
            << QByteArray("[Default Applications]\nx-scheme-handler/msteams=zoom.desktop\n")
            << QByteArray("MimeType=x-scheme-handler/msteams;\n") << false;
        // The entry is chosen and declares the type, but the program named by TryExec does not
        // exist, so it counts as not installed.
        QTest::newRow("entry whose program is missing")
            << chosen << declares + "TryExec=/nonexistent/zoom\n"
            << false;
        QTest::newRow("hidden entry") << chosen << declares + "Hidden=true\n" << false;
    }

    void schemeHandlerFromTheMimeappsLists()
    {
        QFETCH(QByteArray, list);
        QFETCH(QByteArray, entry);
        QFETCH(bool, handled);
        // The extra keys land in the Desktop Entry group because it is the last one in the text.
        // Exec names the shell, so a missing program is not what decides the other rows.
        writeTestFile(dataDir() + u"/applications/zoom.desktop"_s,
            "[Desktop Entry]\nType=Application\nName=Zoom\nExec=/bin/sh -c true %u\n" + entry);
        // An empty column means that no list exists at all, not that there is an empty one.
        if (!list.isEmpty())
            writeTestFile(configHome() + u"/mimeapps.list"_s, list);
        DesktopWorkspace workspace;
        QCOMPARE(workspace.hasHandler(u"zoommtg"_s), handled);
        // Schemes are case-insensitive; the types are written in lower case.
        QCOMPARE(workspace.hasHandler(u"ZoomMtg"_s), handled);
    }

    void desktopListsAndUserFolders()
    {
        // Created before the files are written, so the lookup has to read the folders when it is
        // asked and not at construction.
        DesktopWorkspace workspace;
        // An entry of the user's own applications folder, named by the desktop's own list.
        writeTestFile(dataHome() + u"/applications/vendor/msteams.desktop"_s,
            "[Desktop Entry]\nType=Application\nName=Teams\nExec=/bin/sh -c true %u\n"
            "MimeType=x-scheme-handler/msteams;\n");
        // An entry in a subfolder is known by its path with dashes: vendor/msteams.desktop becomes
        // vendor-msteams.desktop.
        writeTestFile(configHome() + u"/mate-mimeapps.list"_s,
            "[Default Applications]\nx-scheme-handler/msteams=vendor-msteams.desktop\n");
        QVERIFY(workspace.hasHandler(u"msteams"_s));
        QVERIFY(!workspace.hasHandler(u"zoommtg"_s));
        // An empty scheme must not match some entry by accident.
        QVERIFY(!workspace.hasHandler(QString()));
    }

    void meetingOpensItsApplicationLinkOnlyWithAHandler()
    {
        // Constructing it is enough for Workspace::shared() to lead here; the links asked for are
        // then found in its opened list.
        RecordingWorkspace workspace;
        LogCapture log(lcWorkspace().categoryName());
        // Most desktops have no application for the meeting's own scheme: the web link opens.
        QVERIFY(Workspace::shared().openMeeting(kAppLink, kWebLink));
        QCOMPARE(workspace.opened, QList<QUrl> { kWebLink });

        workspace.opened.clear();
        workspace.handledSchemes = { u"zoommtg"_s };
        QVERIFY(Workspace::shared().openMeeting(kAppLink, kWebLink));
        QCOMPARE(workspace.opened, QList<QUrl> { kAppLink });

        // A meeting without an application link opens its web link, handler or not.
        workspace.opened.clear();
        // The recording workspace still handles zoommtg at this point, so the missing link alone
        // decides.
        QVERIFY(Workspace::shared().openMeeting(std::nullopt, kWebLink));
        QCOMPARE(workspace.opened, QList<QUrl> { kWebLink });
        QVERIFY(log.entries().isEmpty());
    }

    void failedOpensAreLogged()
    {
        RecordingWorkspace workspace;
        workspace.handledSchemes = { u"zoommtg"_s };
        // Opens are still recorded but reported as failed.
        workspace.opens = false;
        LogCapture log(lcWorkspace().categoryName());
        // The application link fails, then the web link: both are tried, both are logged.
        QVERIFY(!Workspace::shared().openMeeting(kAppLink, kWebLink));
        // The extra parentheses keep the comma between the two links from splitting the macro's
        // arguments.
        QCOMPARE(workspace.opened, (QList<QUrl> { kAppLink, kWebLink }));
        const QList<LogCapture::Entry> entries = log.entries();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0).type, QtWarningMsg);
        // The message names the scheme and host alone; path and query are dropped.
        QCOMPARE(entries.at(0).message,
            u"Could not open the meeting link zoommtg://zoom.us, opening the web link"_s);
        QCOMPARE(entries.at(1).type, QtWarningMsg);
        QCOMPARE(entries.at(1).message, u"Could not open the meeting link https://zoom.us"_s);
        // The meeting's number and pass code stay out of the log.
        for (const QString& message : log.messages()) {
            QVERIFY(!message.contains(u"s3cret"_s));
            QVERIFY(!message.contains(u"5551234567"_s));
        }
    }
};

MIRELO_TEST_MAIN(WorkspaceTest)
#include "tst_Workspace.moc"
