#include "Platform/Defaults/StoredSetting.h"
#include "Platform/Defaults/UserDefaults.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QDir>
#include <QRegularExpression>

#include <unistd.h>

class UserDefaultsTest : public QObject
{
    Q_OBJECT

private:
    // Writes raw JSON text as the defaults file and opens a store over it.
    std::unique_ptr<UserDefaults> storeWith(const QByteArray& json)
    {
        QFile file(path());
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write fixture");
        file.write(json);
        file.close();
        return std::make_unique<UserDefaults>(path());
    }
    QString path() const { return m_dir->path() + QStringLiteral("/mirelo/defaults.json"); }

    std::unique_ptr<QTemporaryDir> m_dir;

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QDir(m_dir->path()).mkpath(QStringLiteral("mirelo"));
    }

    void standardLivesInXdgConfig()
    {
        QCOMPARE(UserDefaults::standard().filePath(),
                 qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/mirelo/defaults.json"));
    }

    void readingRules_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<qint64>("integer");
        QTest::addColumn<bool>("hasText");
        QTest::addColumn<bool>("hasList");

        QTest::newRow("absent") << QByteArray("{}") << false << qint64(0) << false << false;
        QTest::newRow("true") << QByteArray(R"({"k": true})") << true << qint64(1) << false << false;
        QTest::newRow("false") << QByteArray(R"({"k": false})") << false << qint64(0) << false << false;
        QTest::newRow("number 0") << QByteArray(R"({"k": 0})") << false << qint64(0) << false << false;
        QTest::newRow("number -3") << QByteArray(R"({"k": -3})") << true << qint64(-3) << false << false;
        QTest::newRow("number 2.7") << QByteArray(R"({"k": 2.7})") << true << qint64(2) << false << false;
        QTest::newRow("text 1") << QByteArray(R"({"k": "1"})") << true << qint64(1) << true << false;
        QTest::newRow("text YES") << QByteArray(R"({"k": "YES"})") << true << qint64(0) << true << false;
        QTest::newRow("text True") << QByteArray(R"({"k": "True"})") << true << qint64(0) << true << false;
        QTest::newRow("text 2") << QByteArray(R"({"k": "2"})") << false << qint64(2) << true << false;
        QTest::newRow("text no") << QByteArray(R"({"k": "no"})") << false << qint64(0) << true << false;
        QTest::newRow("text 42abc") << QByteArray(R"({"k": " 42abc"})") << false << qint64(42) << true << false;
        QTest::newRow("text -7") << QByteArray(R"({"k": "-7"})") << false << qint64(-7) << true << false;
        QTest::newRow("texts") << QByteArray(R"({"k": ["a", "b"]})") << false << qint64(0) << false << true;
        QTest::newRow("mixed array") << QByteArray(R"({"k": ["a", 1]})") << false << qint64(0) << false << false;
        QTest::newRow("object") << QByteArray(R"({"k": {"x": 1}})") << false << qint64(0) << false << false;
        QTest::newRow("null") << QByteArray(R"({"k": null})") << false << qint64(0) << false << false;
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
        QVERIFY(!defaults->dataValue(key).has_value());
    }

    void typedValuesRoundTrip()
    {
        {
            UserDefaults defaults(path());
            defaults.setBool(QStringLiteral("flag"), true);
            defaults.setInteger(QStringLiteral("int"), 45);
            defaults.setDouble(QStringLiteral("double"), 13.5);
            defaults.setString(QStringLiteral("text"), QStringLiteral("d MMM"));
            defaults.setStringList(QStringLiteral("list"), { QStringLiteral("a"), QStringLiteral("b") });
            defaults.setData(QStringLiteral("data"), QByteArray("\x00\x01[]", 4));
        }
        UserDefaults reread(path());
        QCOMPARE(reread.boolValue(QStringLiteral("flag")), true);
        QCOMPARE(reread.integerValue(QStringLiteral("int")), 45);
        QCOMPARE(reread.doubleValue(QStringLiteral("double")), 13.5);
        QCOMPARE(reread.stringValue(QStringLiteral("text")), QStringLiteral("d MMM"));
        QCOMPARE(reread.stringListValue(QStringLiteral("list")), QStringList({ QStringLiteral("a"), QStringLiteral("b") }));
        QCOMPARE(reread.dataValue(QStringLiteral("data")), QByteArray("\x00\x01[]", 4));
        QVERIFY(!reread.stringValue(QStringLiteral("data")).has_value());
    }

    void removalAndHasValue()
    {
        UserDefaults defaults(path());
        QVERIFY(!defaults.hasValue(QStringLiteral("k")));
        defaults.setBool(QStringLiteral("k"), false);
        QVERIFY(defaults.hasValue(QStringLiteral("k")));
        defaults.removeValue(QStringLiteral("k"));
        QVERIFY(!defaults.hasValue(QStringLiteral("k")));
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
        QCOMPARE(spy.count(), 3);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("a"));
        QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("b"));
        QCOMPARE(spy.at(2).at(0).toString(), QStringLiteral("a"));
    }

    void corruptFileIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not json") << QByteArray("{\"MenuBarDateFormat\": \"d MMM\",");
        QTest::newRow("an array") << QByteArray("[1, 2, 3]");
        QTest::newRow("binary") << QByteArray("\xff\xfe\x00garbage", 10);
    }

    void corruptFileIsKeptAside()
    {
        QFETCH(QByteArray, content);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("is not a settings file")));
        const auto defaults = storeWith(content);
        QVERIFY(!defaults->hasValue(QStringLiteral("MenuBarDateFormat")));
        // Reading changes nothing on disk.
        QFile original(path());
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(original.readAll(), content);
        original.close();

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Kept the unreadable")));
        defaults->setBool(QStringLiteral("ShowWeekNumbers"), true);
        QFile aside(path() + QStringLiteral(".corrupt"));
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), content);
        QVERIFY(UserDefaults(path()).boolValue(QStringLiteral("ShowWeekNumbers")));
    }

    void failedWriteKeepsMemoryValue()
    {
        if (geteuid() == 0)
            QSKIP("permissions do not bind root");
        UserDefaults defaults(path());
        defaults.setInteger(QStringLiteral("a"), 1);
        QFile::setPermissions(m_dir->path() + QStringLiteral("/mirelo"), QFile::ReadOwner | QFile::ExeOwner);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept in memory only")));
        defaults.setInteger(QStringLiteral("a"), 2);
        QCOMPARE(defaults.integerValue(QStringLiteral("a")), 2);
        QFile::setPermissions(m_dir->path() + QStringLiteral("/mirelo"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(UserDefaults(path()).integerValue(QStringLiteral("a")), 1);
    }

    void unwritableFolderKeepsMemoryValue()
    {
        // Works for root as well: the folder cannot be made because a file stands in its way.
        QFile blocker(m_dir->path() + QStringLiteral("/blocked"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        UserDefaults defaults(m_dir->path() + QStringLiteral("/blocked/mirelo/defaults.json"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept in memory only")));
        defaults.setString(QStringLiteral("k"), QStringLiteral("v"));
        QCOMPARE(defaults.stringValue(QStringLiteral("k")), QStringLiteral("v"));
    }

    void storedSettingFollowsEveryWriter()
    {
        UserDefaults defaults(path());
        StoredSetting pattern(QStringLiteral("MenuBarDateFormat"), QStringLiteral("d MMM"), defaults);
        StoredSetting other(QStringLiteral("Other"), false, defaults);
        QSignalSpy spy(&pattern, &StoredSetting::valueChanged);
        QSignalSpy otherSpy(&other, &StoredSetting::valueChanged);
        QCOMPARE(pattern.toString(), QStringLiteral("d MMM"));

        defaults.setString(QStringLiteral("MenuBarDateFormat"), QStringLiteral("EEE d"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(pattern.toString(), QStringLiteral("EEE d"));

        StoredSetting secondView(QStringLiteral("MenuBarDateFormat"), QStringLiteral("d MMM"), defaults);
        secondView.setValue(QStringLiteral(""));
        QCOMPARE(spy.count(), 2);
        QCOMPARE(pattern.toString(), QString());
        QCOMPARE(otherSpy.count(), 0);

        // A value of another type reads as the default.
        defaults.setInteger(QStringLiteral("MenuBarDateFormat"), 3);
        QCOMPARE(pattern.toString(), QStringLiteral("d MMM"));
    }
};

MIRELO_TEST_MAIN(UserDefaultsTest)
#include "tst_UserDefaults.moc"
