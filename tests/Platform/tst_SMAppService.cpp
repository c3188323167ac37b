/*
 * Checks the login item, which is a desktop entry file in the autostart folder: registering writes
 * it, unregistering removes it, and the status is read from its contents. Apart from the test of
 * the main service, the tests work on an entry inside a temporary folder that init() renews before
 * each test function and data row. Failures are provoked by putting a file or folder in the way,
 * and must surface as LocalizedError. The last test covers the escaping of program paths in the
 * Exec line.
 */
#include "TestEnvironment.h"
#include "TestFiles.h"

#include "BuildInfo.h"
#include "Platform/LocalizedError.h"
#include "Platform/LoginItem/SMAppService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A file that is missing or cannot be opened reads as empty. A check that some text is absent
// would then pass too, so it needs another check, such as the status, to show that the entry
// exists.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class SMAppServiceTest : public QObject
{
    Q_OBJECT

private:
    // Null until init() runs. Replacing it there deletes the previous folder with its contents, so
    // no entry leaks from one test into the next.
    std::unique_ptr<QTemporaryDir> m_config;

    QString entryPath() const
    {
        return m_config->filePath(u"autostart/app.mirelo.Mirelo.desktop"_s);
    }
    // Builds a new object for each call, so a status checked after registering comes from the file
    // and not from something the registering object remembered.
    SMAppService service() const { return SMAppService(entryPath(), u"/usr/bin/mirelo"_s); }

private Q_SLOTS:
    void init() { m_config = std::make_unique<QTemporaryDir>(); }

    void mainServiceIsTheEntryInTheUsersAutostartFolder()
    {
        const SMAppService main = SMAppService::mainAppService();
        const QString config
            = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        // Ties the expected path to the environment variable, so a wrong configuration folder
        // shows up here and not as a puzzling mismatch below.
        QCOMPARE(config, qEnvironmentVariable("XDG_CONFIG_HOME"));
        QCOMPARE(main.entryPath(),
            config + u"/autostart/"_s + QString::fromLatin1(BuildInfo::appId) + u".desktop"_s);
        // Not installed here: the running program.
        QVERIFY(QFileInfo(main.program()).isAbsolute());
        QVERIFY(QFileInfo(main.program()).isExecutable());
    }

    void status_data()
    {
        QTest::addColumn<QByteArray>("contents"); // empty: no entry
        QTest::addColumn<SMAppService::Status>("status");
        const QByteArray head = "[Desktop Entry]\nType=Application\nExec=/usr/bin/mirelo\n";
        QTest::newRow("no entry") << QByteArray() << SMAppService::Status::NotRegistered;
        QTest::newRow("plain entry") << head << SMAppService::Status::Enabled;
        QTest::newRow("hidden") << head + "Hidden=true\n" << SMAppService::Status::Disabled;
        // Blanks around the equals sign and after the value do not count.
        QTest::newRow("hidden, spaces") << head + "Hidden = true \n"
                                        << SMAppService::Status::Disabled;
        QTest::newRow("not hidden") << head + "Hidden=false\n" << SMAppService::Status::Enabled;
        QTest::newRow("turned off in the desktop's settings") << head
                + "X-GNOME-Autostart-enabled=false\n" << SMAppService::Status::Disabled;
        QTest::newRow("turned on in the desktop's settings") << head
                + "X-GNOME-Autostart-enabled=true\n" << SMAppService::Status::Enabled;
        // The second header closes the main group, so this key belongs to the action and must not
        // disable the entry.
        QTest::newRow("hidden in another group") << head + "[Desktop Action quit]\nHidden=true\n"
                                                 << SMAppService::Status::Enabled;
    }

    void status()
    {
        QFETCH(QByteArray, contents);
        QFETCH(SMAppService::Status, status);
        if (!contents.isEmpty())
            writeTestFile(entryPath(), contents);
        QCOMPARE(service().status(), status);
    }

    void registerWritesAnEntryThatStartsTheProgram()
    {
        service().registerService();
        QCOMPARE(service().status(), SMAppService::Status::Enabled);
        const QByteArray entry = readFile(entryPath());
        QVERIFY(entry.startsWith("[Desktop Entry]\n"));
        QVERIFY(entry.contains("\nType=Application\n"));
        QVERIFY(entry.contains("\nExec=/usr/bin/mirelo\n"));
        QVERIFY(entry.contains("\nName=Mirelo\n"));
        // Nothing but the entry: the temporary file of the atomic write is gone.
        QCOMPARE(QDir(m_config->filePath(u"autostart"_s)).entryList(QDir::Files | QDir::Hidden),
            QStringList { u"app.mirelo.Mirelo.desktop"_s });
    }

    void registerReplacesAHiddenEntry()
    {
        writeTestFile(
            entryPath(), "[Desktop Entry]\nType=Application\nExec=/old/mirelo\nHidden=true\n");
        QCOMPARE(service().status(), SMAppService::Status::Disabled);
        service().registerService();
        QCOMPARE(service().status(), SMAppService::Status::Enabled);
        // The old file is replaced as a whole, not merely stripped of its Hidden key.
        QVERIFY(!readFile(entryPath()).contains("/old/mirelo"));
    }

    void unregisterRemovesTheEntry()
    {
        service().registerService();
        service().unregisterService();
        QCOMPARE(service().status(), SMAppService::Status::NotRegistered);
        QVERIFY(!QFileInfo::exists(entryPath()));
        // Again, with nothing there: nothing to do.
        service().unregisterService();
    }

    void registerFailsWhenTheFolderCannotBeMade()
    {
        // A file where the autostart folder should be; as the owner (or root) of the folder no
        // permission bit would stop the write.
        writeTestFile(m_config->filePath(u"autostart"_s), "not a folder");
        QVERIFY_THROWS_EXCEPTION(LocalizedError, service().registerService());
        QCOMPARE(service().status(), SMAppService::Status::NotRegistered);
    }

    void registerFailsWhenTheEntryCannotBeReplaced()
    {
        // A folder with something in it cannot be overwritten by a file or deleted like one, so
        // the failure does not depend on the permissions of whoever runs the test.
        QVERIFY(QDir().mkpath(entryPath() + u"/inside"_s));
        QVERIFY_THROWS_EXCEPTION(LocalizedError, service().registerService());
        QVERIFY(QFileInfo(entryPath()).isDir());
    }

    void unregisterFailsWhenTheEntryStays()
    {
        // The same obstacle as for registering: the entry path exists but cannot be deleted as a
        // file.
        QVERIFY(QDir().mkpath(entryPath() + u"/inside"_s));
        QVERIFY_THROWS_EXCEPTION(LocalizedError, service().unregisterService());
        QVERIFY(QFileInfo::exists(entryPath()));
    }

    void registerRefusesARelativeProgram()
    {
        QVERIFY_THROWS_EXCEPTION(
            LocalizedError, SMAppService(entryPath(), u"mirelo"_s).registerService());
        // The path is refused before anything is written, so no entry with an unusable Exec line
        // is left behind.
        QVERIFY(!QFileInfo::exists(entryPath()));
    }

    void execValueIsQuoted_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec"); // as written in the file
        QTest::newRow("plain path") << u"/usr/bin/mirelo"_s << u"/usr/bin/mirelo"_s;
        QTest::newRow("blank") << u"/opt/My Apps/mirelo"_s << u"\"/opt/My Apps/mirelo\""_s;
        // Two layers of escaping apply. Quoting turns a$b into a\$b, and the string rules of
        // desktop files then double the backslash, giving a\\$b in the file; the literal here
        // doubles each backslash once more.
        QTest::newRow("dollar") << u"/home/a$b/mirelo"_s << u"\"/home/a\\\\$b/mirelo\""_s;
        QTest::newRow("quote") << u"/home/a\"b/mirelo"_s << u"\"/home/a\\\\\"b/mirelo\""_s;
        // One backslash becomes two by quoting and four by the string rules, hence eight in the
        // literal.
        QTest::newRow("backslash") << u"/home/a\\b/mirelo"_s << u"\"/home/a\\\\\\\\b/mirelo\""_s;
        // An apostrophe calls for the surrounding quotes but gets no backslash itself.
        QTest::newRow("apostrophe") << u"/home/o'neil/mirelo"_s << u"\"/home/o'neil/mirelo\""_s;
        // A single percent sign would begin a field code, so it is doubled; that alone needs no
        // quotes.
        QTest::newRow("percent") << u"/opt/100%/mirelo"_s << u"/opt/100%%/mirelo"_s;
        QTest::newRow("non-ASCII") << u"/home/zoë/bin/mirelo"_s << u"/home/zoë/bin/mirelo"_s;
    }

    void execValueIsQuoted()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        QCOMPARE(SMAppService::execValue(program), exec);
        SMAppService(entryPath(), program).registerService();
        // The line feeds on both sides make the whole line match, so nothing may follow the value.
        QVERIFY(QString::fromUtf8(readFile(entryPath())).contains(u"\nExec="_s + exec + u'\n'));
    }
};

MIRELO_TEST_MAIN(SMAppServiceTest)
#include "tst_SMAppService.moc"
