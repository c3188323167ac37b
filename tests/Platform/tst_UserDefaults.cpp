/*
 * Exercises a settings store kept as one JSON object in a file: how stored values read as other
 * types, which writes signal a change, and what becomes of a file that cannot be used. Tests work
 * in a fresh temporary folder, and many open a second store over the same path to see what really
 * reached the disk. An unusable file leaves the store empty at opening and is moved aside at the
 * first write. Warnings are announced to QTest before the call that logs them. The last test
 * covers a view of a single key, with a default, on top of the store.
 */
#include "Platform/Defaults/StoredSetting.h"
#include "Platform/Defaults/UserDefaults.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// While it lives, file operations of this thread run with the rights of an ordinary user:
// root's rights pass over file modes, so a test of an unreadable file needs this.
class OrdinaryFileUser
{
public:
    // Does nothing for a user other than root, whom file modes bind already.
    OrdinaryFileUser()
        : m_wasRoot(geteuid() == 0)
    {
        if (m_wasRoot) {
            // On Linux these ids belong to the calling thread, and leaving file-system user 0
            // drops the capabilities that pass over file modes. The effective user id stays 0,
            // which is what lets the destructor go back.
            setfsgid(65534);
            setfsuid(65534);
        }
    }
    ~OrdinaryFileUser()
    {
        if (m_wasRoot) {
            setfsuid(0);
            setfsgid(0);
        }
    }

private:
    // Taken once at construction, so the destructor undoes exactly what was changed.
    bool m_wasRoot;
};

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    // A missing file and an empty one look alike here. The callers compare with text that is not
    // empty, so a missing file still fails their test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The inode of path itself (a link is not followed), or 0.
ino_t inodeOf(const QString& path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

} // namespace

class UserDefaultsTest : public QObject
{
    Q_OBJECT

private:
    // Writes raw JSON text as the defaults file and opens a store over it.
    std::unique_ptr<UserDefaults> storeWith(const QByteArray& json)
    {
        // WriteOnly truncates, so calling this again in one test replaces the file an earlier
        // store saved. The folder has to exist, which init() sees to.
        QFile file(path());
        // QVERIFY cannot be used in a function that returns a value, so a broken fixture ends the
        // program.
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write fixture");
        file.write(json);
        // Flushes the text to the file before the store opens it.
        file.close();
        return std::make_unique<UserDefaults>(path());
    }
    QString path() const { return m_dir->path() + QStringLiteral("/mirelo/defaults.json"); }

    // Assigning a new folder deletes the one of the test before, with what is in it.
    std::unique_ptr<QTemporaryDir> m_dir;

private Q_SLOTS:
    // Runs before each test function and each row of a table, so no row sees the file of another.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QDir(m_dir->path()).mkpath(QStringLiteral("mirelo"));
    }

    void standardLivesInXdgConfig()
    {
        // Compares with the variable instead of a fixed path, so it holds for whatever folder the
        // test run was given.
        QCOMPARE(UserDefaults::standard().filePath(),
            qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/mirelo/defaults.json"));
    }

    void readingRules_data()
    {
        // Each row stores one JSON value under "k" and lists how it reads as a flag and as an
        // integer, and whether it counts as text or as a list of texts.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<qint64>("integer");
        QTest::addColumn<bool>("hasText");
        QTest::addColumn<bool>("hasList");

        QTest::newRow("absent") << QByteArray("{}") << false << qint64(0) << false << false;
        // Flags and numbers convert both ways: true reads as 1, and any number but 0 reads as a
        // set flag, -3 included.
        QTest::newRow("true") << QByteArray(R"({"k": true})") << true << qint64(1) << false
                              << false;
        QTest::newRow("false") << QByteArray(R"({"k": false})") << false << qint64(0) << false
                               << false;
        QTest::newRow("number 0") << QByteArray(R"({"k": 0})") << false << qint64(0) << false
                                  << false;
        QTest::newRow("number -3")
            << QByteArray(R"({"k": -3})") << true << qint64(-3) << false << false;
        // The fraction is cut off, not rounded: 2.7 reads as 2.
        QTest::newRow("number 2.7")
            << QByteArray(R"({"k": 2.7})") << true << qint64(2) << false << false;
        QTest::newRow("text 1") << QByteArray(R"({"k": "1"})") << true << qint64(1) << true
                                << false;
        // A word can be a set flag and still have no number in it, so this reads as true and as 0.
        QTest::newRow("text YES") << QByteArray(R"({"k": "YES"})") << true << qint64(0) << true
                                  << false;
        QTest::newRow("text True")
            << QByteArray(R"({"k": "True"})") << true << qint64(0) << true << false;
        // Text follows other rules than numbers: the number 2 would be a set flag, the text "2" is
        // not, though its integer is 2.
        QTest::newRow("text 2") << QByteArray(R"({"k": "2"})") << false << qint64(2) << true
                                << false;
        QTest::newRow("text no") << QByteArray(R"({"k": "no"})") << false << qint64(0) << true
                                 << false;
        // Leading space is skipped and digits are read up to the first other character, so "
        // 42abc" gives 42.
        QTest::newRow("text 42abc")
            << QByteArray(R"({"k": " 42abc"})") << false << qint64(42) << true << false;
        QTest::newRow("text -7") << QByteArray(R"({"k": "-7"})") << false << qint64(-7) << true
                                 << false;
        QTest::newRow("texts") << QByteArray(R"({"k": ["a", "b"]})") << false << qint64(0) << false
                               << true;
        // One element that is not text disqualifies the whole array; the list is not cut down to
        // its texts.
        QTest::newRow("mixed array")
            << QByteArray(R"({"k": ["a", 1]})") << false << qint64(0) << false << false;
        QTest::newRow("object") << QByteArray(R"({"k": {"x": 1}})") << false << qint64(0) << false
                                << false;
        // A null reads like an absent key in these getters.
        QTest::newRow("null") << QByteArray(R"({"k": null})") << false << qint64(0) << false
                              << false;
    }

    void readingRules()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, flag);
        QFETCH(qint64, integer);
        QFETCH(bool, hasText);
        QFETCH(bool, hasList);
        const auto defaults = storeWith(json);
        const QString key = QStringLiteral("k");
        QCOMPARE(defaults->boolValue(key), flag);
        QCOMPARE(defaults->integerValue(key), integer);
        QCOMPARE(defaults->stringValue(key).has_value(), hasText);
        QCOMPARE(defaults->stringListValue(key).has_value(), hasList);
        // Holds for every row, the texts included: plain text must not pass for stored bytes.
        QVERIFY(!defaults->dataValue(key).has_value());
    }

    void typedValuesRoundTrip()
    {
        {
            // The inner scope destroys this store before the next one opens, so the values
            // compared below have come through the file.
            UserDefaults defaults(path());
            defaults.setBool(QStringLiteral("flag"), true);
            defaults.setInteger(QStringLiteral("int"), 45);
            defaults.setDouble(QStringLiteral("double"), 13.5);
            defaults.setString(QStringLiteral("text"), QStringLiteral("d MMM"));
            defaults.setStringList(
                QStringLiteral("list"), { QStringLiteral("a"), QStringLiteral("b") });
            // The length is given because the bytes begin with a zero, where a plain C string
            // would end and leave the array empty.
            defaults.setData(QStringLiteral("data"), QByteArray("\x00\x01[]", 4));
        }
        UserDefaults reread(path());
        QCOMPARE(reread.boolValue(QStringLiteral("flag")), true);
        QCOMPARE(reread.integerValue(QStringLiteral("int")), 45);
        QCOMPARE(reread.doubleValue(QStringLiteral("double")), 13.5);
        QCOMPARE(reread.stringValue(QStringLiteral("text")), QStringLiteral("d MMM"));
        QCOMPARE(reread.stringListValue(QStringLiteral("list")),
            QStringList({ QStringLiteral("a"), QStringLiteral("b") }));
        QCOMPARE(reread.dataValue(QStringLiteral("data")), QByteArray("\x00\x01[]", 4));
        // The other half of the rule in readingRules(): stored bytes must not read as text either.
        QVERIFY(!reread.stringValue(QStringLiteral("data")).has_value());
    }

    void removalAndHasValue()
    {
        UserDefaults defaults(path());
        QVERIFY(!defaults.hasValue(QStringLiteral("k")));
        // Stores false on purpose: boolValue() would give the same answer for an absent key, and
        // hasValue() has to tell the two apart.
        defaults.setBool(QStringLiteral("k"), false);
        QVERIFY(defaults.hasValue(QStringLiteral("k")));
        defaults.removeValue(QStringLiteral("k"));
        QVERIFY(!defaults.hasValue(QStringLiteral("k")));
        // A second store opened while the first still lives, so the removal must have been written
        // at once and not on destruction.
        QVERIFY(!UserDefaults(path()).hasValue(QStringLiteral("k")));
    }

    void signalsOnlyRealChanges()
    {
        UserDefaults defaults(path());
        QSignalSpy spy(&defaults, &UserDefaults::valueChanged);
        defaults.setInteger(QStringLiteral("a"), 1);
        defaults.setInteger(QStringLiteral("a"), 1);
        defaults.setString(QStringLiteral("b"), QStringLiteral("x"));
        defaults.removeValue(QStringLiteral("missing"));
        defaults.removeValue(QStringLiteral("a"));
        // Five calls but three signals: the first write of "a", the write of "b" and the removal
        // of "a". Writing 1 over 1 and removing a missing key change nothing.
        QCOMPARE(spy.count(), 3);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("a"));
        QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("b"));
        QCOMPARE(spy.at(2).at(0).toString(), QStringLiteral("a"));
    }

    void corruptFileIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Cut off after the first pair. The key is readable to the eye, but the test expects no
        // value to be rescued from it.
        QTest::newRow("not json") << QByteArray("{\"MenuBarDateFormat\": \"d MMM\",");
        // Valid JSON, but the settings must be an object at the top level.
        QTest::newRow("an array") << QByteArray("[1, 2, 3]");
        // Three raw bytes and seven letters; without the length of 10 the text would end at the
        // zero byte.
        QTest::newRow("binary") << QByteArray("\xff\xfe\x00garbage", 10);
    }

    void corruptFileIsKeptAside()
    {
        QFETCH(QByteArray, content);
        // Besides keeping the warning out of the output, this makes the test fail if the warning
        // does not come.
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("is not a settings file")));
        const auto defaults = storeWith(content);
        QVERIFY(!defaults->hasValue(QStringLiteral("MenuBarDateFormat")));
        // Reading changes nothing on disk.
        QFile original(path());
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(original.readAll(), content);
        original.close();

        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("Kept the unreadable")));
        // The first write is what moves the bad file aside; until then it stays in place, as the
        // comparison above shows.
        defaults->setBool(QStringLiteral("ShowWeekNumbers"), true);
        QFile aside(path() + QStringLiteral(".corrupt"));
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), content);
        QVERIFY(UserDefaults(path()).boolValue(QStringLiteral("ShowWeekNumbers")));
    }

    // A file that cannot be opened is kept as well: the next write must not replace it.
    void unopenableFileIsKeptAside()
    {
        // Valid settings, so a store that managed to read the file would have the key and fail the
        // check below.
        const QByteArray content = "{\"MenuBarDateFormat\": \"EEE d\"}";
        {
            QFile file(path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        // Takes away all rights, the owner's included.
        QVERIFY(QFile::setPermissions(path(), {}));
        // The ordinary user may still work in the folders.
        const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
            | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        // Opening, renaming and creating files in a folder depend on the folder's own mode, and
        // the ordinary user is not its owner when the test runs as root.
        QVERIFY(QFile::setPermissions(m_dir->path(), open));
        QVERIFY(QFile::setPermissions(m_dir->path() + QStringLiteral("/mirelo"), open));
        {
            // Confined to this block, so that the rights are back before the results are examined.
            // QSKIP returns from the function, and the destructor runs then too.
            OrdinaryFileUser user;
            if (QFile(path()).open(QIODevice::ReadOnly))
                QSKIP("cannot take the rights of an ordinary user");
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Cannot read")));
            UserDefaults defaults(path());
            QVERIFY(!defaults.hasValue(QStringLiteral("MenuBarDateFormat")));
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression(QStringLiteral("Kept the unreadable")));
            defaults.setBool(QStringLiteral("ShowWeekNumbers"), true);
        }
        const QString aside = path() + QStringLiteral(".corrupt");
        // The file was moved with its mode unchanged, so it must be made readable before its
        // content can be compared.
        QVERIFY(QFile::setPermissions(aside, QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(contentsOf(aside), content);
        QVERIFY(UserDefaults(path()).boolValue(QStringLiteral("ShowWeekNumbers")));
    }

    // Each bad file is kept under a name of its own; none replaces one kept before.
    void everyCorruptFileIsKept()
    {
        // Three ways to be unusable: a cut-off object, a valid array and a stray brace. The first
        // ends under .corrupt, the second under .corrupt.1 and the third under .corrupt.2.
        const QList<QByteArray> contents = { "{first", "[\"second\"]", "third}" };
        for (const QByteArray& content : contents) {
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression(QStringLiteral("is not a settings file")));
            // Overwrites the good file that the previous round saved, so each round starts from
            // one bad file.
            const auto defaults = storeWith(content);
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression(QStringLiteral("Kept the unreadable")));
            defaults->setInteger(QStringLiteral("a"), 1);
        }
        QCOMPARE(contentsOf(path() + QStringLiteral(".corrupt")), contents.at(0));
        QCOMPARE(contentsOf(path() + QStringLiteral(".corrupt.1")), contents.at(1));
        QCOMPARE(contentsOf(path() + QStringLiteral(".corrupt.2")), contents.at(2));
        QCOMPARE(UserDefaults(path()).integerValue(QStringLiteral("a")), 1);
    }

    // Only a regular file of a sane size is read, and nothing in the file's place can stall
    // the start: a device is not read, a FIFO not waited on.
    void onlyRegularFilesAreRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a link to /dev/zero") << QStringLiteral("zero");
        QTest::newRow("a FIFO") << QStringLiteral("fifo");
        QTest::newRow("a folder") << QStringLiteral("folder");
        QTest::newRow("a file over 1 MB") << QStringLiteral("large");
        QTest::newRow("a link to itself") << QStringLiteral("loop");
    }

    void onlyRegularFilesAreRead()
    {
        QFETCH(QString, kind);
        const QByteArray native = QFile::encodeName(path());
        if (kind == u"zero") {
            // The device never reaches an end, so a store that read until the end of the file
            // would not return.
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path()));
        } else if (kind == u"fifo") {
            // Nobody writes to this FIFO, so a plain blocking open for reading would wait without
            // end.
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        } else if (kind == u"folder") {
            QVERIFY(QDir().mkpath(path()));
        } else if (kind == u"large") {
            // Valid JSON of 1048601 bytes, 25 more than 1024 * 1024, so its size alone is the
            // reason to refuse it.
            const QByteArray json
                = "{\"MenuBarDateFormat\": \"" + QByteArray(1024 * 1024, 'x') + "\"}";
            QFile file(path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(json);
        } else {
            // Resolving the link leads back to the link, so opening it fails although something
            // stands at the path.
            QVERIFY(QFile::link(path(), path()));
        }
        // A rename keeps the inode and a copy gets a new one, so the same number under the new
        // name later proves that the thing itself was moved.
        const ino_t original = inodeOf(path());

        // Opened on a thread of its own, so that a store that blocks fails the test instead
        // of stalling it.
        std::unique_ptr<UserDefaults> defaults;
        std::atomic<bool> opened = false;
        QThread* const testThread = QThread::currentThread();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Cannot read")));
        std::thread opener([&] {
            auto store = std::make_unique<UserDefaults>(path());
            // A QObject can be pushed to another thread only from the one it lives in, so this
            // must happen here, before the opener ends.
            store->moveToThread(testThread);
            defaults = std::move(store);
            // Set last: the test thread touches the pointer only after it has seen this flag, so
            // the two never use it at the same time.
            opened = true;
        });
        // A guard, because a failed check returns early and destroying a std::thread that was not
        // joined ends the program. It is declared after the thread and therefore runs before the
        // thread's destructor.
        const auto join = qScopeGuard([&] {
            if (!opened) {
                // A writer that comes and goes lets a blocked open of the FIFO return.
                const int writer = ::open(native.constData(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0)
                    ::close(writer);
            }
            opener.join();
        });
        QTRY_VERIFY_WITH_TIMEOUT(opened, 5000);
        QVERIFY(!defaults->hasValue(QStringLiteral("MenuBarDateFormat")));

        // What stood there is set aside as it is, and the settings get a file of their own.
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("Kept the unreadable")));
        defaults->setBool(QStringLiteral("ShowWeekNumbers"), true);
        QCOMPARE(inodeOf(path() + QStringLiteral(".corrupt")), original);
        // isFile() follows links, so the second check is needed to rule out a link that leads to a
        // regular file.
        QVERIFY(QFileInfo(path()).isFile() && !QFileInfo(path()).isSymLink());
        QVERIFY(UserDefaults(path()).boolValue(QStringLiteral("ShowWeekNumbers")));
    }

    void failedWriteKeepsMemoryValue()
    {
        if (geteuid() == 0)
            QSKIP("permissions do not bind root");
        UserDefaults defaults(path());
        defaults.setInteger(QStringLiteral("a"), 1);
        // The file itself stays writable; only the folder is closed. The failure expected here
        // therefore depends on the store saving through a new file in that folder.
        QFile::setPermissions(
            m_dir->path() + QStringLiteral("/mirelo"), QFile::ReadOwner | QFile::ExeOwner);
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("kept in memory only")));
        defaults.setInteger(QStringLiteral("a"), 2);
        QCOMPARE(defaults.integerValue(QStringLiteral("a")), 2);
        // Gives the rights back so that the temporary folder can be emptied and removed.
        QFile::setPermissions(m_dir->path() + QStringLiteral("/mirelo"),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The disk still has the 1 from before: the failed write neither changed nor damaged the
        // old file.
        QCOMPARE(UserDefaults(path()).integerValue(QStringLiteral("a")), 1);
    }

    void unwritableFolderKeepsMemoryValue()
    {
        // Works for root as well: the folder cannot be made because a file stands in its way.
        QFile blocker(m_dir->path() + QStringLiteral("/blocked"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        UserDefaults defaults(m_dir->path() + QStringLiteral("/blocked/mirelo/defaults.json"));
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("kept in memory only")));
        defaults.setString(QStringLiteral("k"), QStringLiteral("v"));
        // The value is served from memory by the same store, although no file could be written.
        QCOMPARE(defaults.stringValue(QStringLiteral("k")), QStringLiteral("v"));
    }

    void storedSettingFollowsEveryWriter()
    {
        UserDefaults defaults(path());
        // The default also fixes the type: this setting reads as text, the next one as a flag.
        StoredSetting pattern(
            QStringLiteral("MenuBarDateFormat"), QStringLiteral("d MMM"), defaults);
        StoredSetting other(QStringLiteral("Other"), false, defaults);
        QSignalSpy spy(&pattern, &StoredSetting::valueChanged);
        QSignalSpy otherSpy(&other, &StoredSetting::valueChanged);
        QCOMPARE(pattern.toString(), QStringLiteral("d MMM"));

        defaults.setString(QStringLiteral("MenuBarDateFormat"), QStringLiteral("EEE d"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(pattern.toString(), QStringLiteral("EEE d"));

        // Has the same key as pattern, which must notice a write made through this view as well as
        // one made on the store.
        StoredSetting secondView(
            QStringLiteral("MenuBarDateFormat"), QStringLiteral("d MMM"), defaults);
        secondView.setValue(QStringLiteral(""));
        QCOMPARE(spy.count(), 2);
        // An empty text is a stored value and not an absence, so it must not bring back the
        // default.
        QCOMPARE(pattern.toString(), QString());
        QCOMPARE(otherSpy.count(), 0);

        // A value of another type reads as the default.
        defaults.setInteger(QStringLiteral("MenuBarDateFormat"), 3);
        // The store does not turn a number into text, as the number rows of readingRules_data()
        // show, so the setting falls back to its default.
        QCOMPARE(pattern.toString(), QStringLiteral("d MMM"));
    }
};

MIRELO_TEST_MAIN(UserDefaultsTest)
#include "tst_UserDefaults.moc"
