/*
 * Checks the texts looked up by key and the choice of their language. The installed catalogue is
 * shared by the whole program, so each case installs its language before it asks for a text. The
 * cases on the choice write the setting to a defaults file of their own, then check both the code
 * that is returned and a text read afterwards.
 */
#include "Extensions/Localized.h"
#include "Platform/Defaults/UserDefaults.h"
#include "TestEnvironment.h"

#include <QTemporaryDir>
#include <QTest>

class LocalizedTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void placeholders()
    {
        QVERIFY(Localized::installLanguage(QStringLiteral("it")));
        QCOMPARE(Localized::text("countdown.relative.hoursMinutes %lld %lld", { 2, 5 }),
                 QStringLiteral("tra 2 h 5 min"));
        // Keys without a translation show themselves, their placeholders filled in order.
        QCOMPARE(Localized::text("no.such.key %@ %lld", { QStringLiteral("Standup"), 3 }),
                 QStringLiteral("no.such.key Standup 3"));
    }

    void dataIsNeverReadAsPlaceholders()
    {
        QVERIFY(Localized::installLanguage(QStringLiteral("en")));
        // The first value itself looks like placeholders. Filling in the values one after the
        // other over the growing text could put the 7 into what the first one brought along.
        QCOMPARE(Localized::text("no.such.key %@ %lld", { QStringLiteral("50%2 %lld"), 7 }),
                 QStringLiteral("no.such.key 50%2 %lld 7"));
    }

    void languageChoice_data()
    {
        QTest::addColumn<QStringList>("appleLanguages");
        QTest::addColumn<QString>("expected");
        QTest::newRow("it") << QStringList { QStringLiteral("it") } << QStringLiteral("it");
        QTest::newRow("en") << QStringList { QStringLiteral("en") } << QStringLiteral("en");
        QTest::newRow("it-IT") << QStringList { QStringLiteral("it-IT") } << QStringLiteral("it");
        // Unsupported or absent: the system locale (C here) decides, which falls back to English.
        QTest::newRow("fr") << QStringList { QStringLiteral("fr") } << QStringLiteral("en");
        // An empty list stands for no setting at all: the test then leaves the key unwritten.
        QTest::newRow("absent") << QStringList() << QStringLiteral("en");
    }

    void languageChoice()
    {
        QFETCH(QStringList, appleLanguages);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        UserDefaults defaults(dir.path() + QStringLiteral("/defaults.json"));
        if (!appleLanguages.isEmpty())
            defaults.setStringList(QStringLiteral("AppleLanguages"), appleLanguages);
        QCOMPARE(Localized::installCatalogue(defaults), expected);
        QCOMPARE(Localized::text("countdown.now"),
                 expected == u"it" ? QStringLiteral("ora") : QStringLiteral("now"));
    }
};

MIRELO_TEST_MAIN(LocalizedTest)
#include "tst_Localized.moc"
