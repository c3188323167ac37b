/*
 * Checks how AppState's settings are read from and written to UserDefaults. The tests start from
 * an empty store in a new folder and work from both ends. Some put a raw value under its key in
 * m_defaults and read it through m_state; others call a setter on m_state and look at what was
 * stored. This keeps apart what the store holds and what a getter makes of it, such as a default
 * in place of an unusable number.
 */
#include "App/AppState.h"
#include "Platform/Defaults/UserDefaults.h"
#include "TestEnvironment.h"

#include <QTemporaryDir>
#include <QTest>

class AppStateSettingsTest : public QObject
{
    Q_OBJECT

private:
    // The state is built on the defaults, and the defaults on a path in the folder. Members are
    // destroyed in reverse order, so when the test object ends the state goes first and the folder
    // last.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<AppState> m_state;

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so a value stored by one row
    // can't reach the next.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<UserDefaults>(m_dir->path() + QStringLiteral("/defaults.json"));
        m_state = std::make_unique<AppState>(*m_defaults);
    }

    void freshInstallation()
    {
        QVERIFY(m_state->showNextEventInMenuBar());
        QVERIFY(m_state->showMeetingIconInMenuBar());
        QCOMPARE(m_state->menuBarMaxTitleLength(), 20);
        QCOMPARE(m_state->countdownFormat(), CountdownFormat::Relative);
        QVERIFY(m_state->meetingNotificationsEnabled());
        QCOMPARE(m_state->meetingNotificationMinutes(), 5);
        QCOMPARE(m_state->appLanguage(), QStringLiteral("system"));
        QVERIFY(!m_state->weekStartsOnMonday()); // en_US starts on Sunday
    }

    void integers_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<qint64>("expected");
        // Zero and negative lengths read as 20, the same as an absent key. Text is parsed first:
        // "30" gives 30, while "long" gives no number and falls back to 20.
        QTest::newRow("title 0") << QStringLiteral("MenuBarMaxTitleLength") << QVariant(0) << qint64(20);
        QTest::newRow("title -3") << QStringLiteral("MenuBarMaxTitleLength") << QVariant(-3) << qint64(20);
        QTest::newRow("title 5") << QStringLiteral("MenuBarMaxTitleLength") << QVariant(5) << qint64(5);
        QTest::newRow("title 80") << QStringLiteral("MenuBarMaxTitleLength") << QVariant(80) << qint64(80);
        QTest::newRow("title text 30") << QStringLiteral("MenuBarMaxTitleLength") << QVariant(QStringLiteral("30")) << qint64(30);
        QTest::newRow("title text junk") << QStringLiteral("MenuBarMaxTitleLength") << QVariant(QStringLiteral("long")) << qint64(20);
        QTest::newRow("minutes 0") << QStringLiteral("MeetingNotificationMinutes") << QVariant(0) << qint64(5);
        QTest::newRow("minutes 45") << QStringLiteral("MeetingNotificationMinutes") << QVariant(45) << qint64(45);
    }

    void integers()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(qint64, expected);
        // The variant's type picks the setter, so "30" goes into the store as text. Converting it
        // to a number here would bypass the parsing that the row is meant to exercise.
        if (stored.metaType().id() == QMetaType::QString)
            m_defaults->setString(key, stored.toString());
        else
            m_defaults->setInteger(key, stored.toLongLong());
        const qint64 value = key == u"MenuBarMaxTitleLength" ? m_state->menuBarMaxTitleLength()
                                                              : m_state->meetingNotificationMinutes();
        QCOMPARE(value, expected);
    }

    // The setters store what they are given, and the getters decide what is usable: -4 stays in
    // the store as -4 but reads as 20. At the upper end, 90 minutes comes back unchanged.
    void integerWritesAreUnbounded()
    {
        m_state->setMenuBarMaxTitleLength(-4);
        QCOMPARE(m_defaults->integerValue(QStringLiteral("MenuBarMaxTitleLength")), -4);
        QCOMPARE(m_state->menuBarMaxTitleLength(), 20);
        m_state->setMeetingNotificationMinutes(90);
        QCOMPARE(m_state->meetingNotificationMinutes(), 90);
    }

    void countdownFormatMatchesExactly_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("compact") << QStringLiteral("compact") << int(CountdownFormat::Compact);
        QTest::newRow("absolute") << QStringLiteral("absolute") << int(CountdownFormat::Absolute);
        // A capital letter or a leading blank makes the text unknown, and unknown text reads as
        // Relative, the format of a fresh installation.
        QTest::newRow("Compact") << QStringLiteral("Compact") << int(CountdownFormat::Relative);
        QTest::newRow("blank") << QStringLiteral(" compact") << int(CountdownFormat::Relative);
    }

    void countdownFormatMatchesExactly()
    {
        QFETCH(QString, stored);
        QFETCH(int, expected);
        m_defaults->setString(QStringLiteral("CountdownFormat"), stored);
        QCOMPARE(int(m_state->countdownFormat()), expected);
    }

    void countdownFormatWritesTheRawText()
    {
        m_state->setCountdownFormat(CountdownFormat::Absolute);
        QCOMPARE(m_defaults->stringValue(QStringLiteral("CountdownFormat")), QStringLiteral("absolute"));
    }

    void flagsDefaultingToTrue()
    {
        // These flags read as true when absent, so a false below must come from a stored value:
        // the text "no" and the number 0 both count as false, not as missing.
        m_defaults->setString(QStringLiteral("ShowMeetingIconInMenuBar"), QStringLiteral("no"));
        QVERIFY(!m_state->showMeetingIconInMenuBar());
        m_state->setShowMeetingIconInMenuBar(true);
        QVERIFY(m_state->showMeetingIconInMenuBar());
        m_defaults->setInteger(QStringLiteral("ShowNextEventInMenuBar"), 0);
        QVERIFY(!m_state->showNextEventInMenuBar());
        m_state->setMeetingNotificationsEnabled(false);
        QCOMPARE(m_defaults->boolValue(QStringLiteral("MeetingNotificationsEnabled")), false);
        QVERIFY(!m_state->meetingNotificationsEnabled());
    }

    void appLanguage()
    {
        m_state->setAppLanguage(QStringLiteral("en"));
        QCOMPARE(m_defaults->stringValue(QStringLiteral("AppLanguage")), QStringLiteral("en"));
        // Setting a language writes two keys, the choice itself and a list with that one entry.
        // Going back to "system" has to remove the list, or the old language would stay in the
        // store.
        QCOMPARE(m_defaults->stringListValue(QStringLiteral("AppleLanguages")), QStringList { QStringLiteral("en") });
        m_state->setAppLanguage(QStringLiteral("system"));
        QCOMPARE(m_state->appLanguage(), QStringLiteral("system"));
        QVERIFY(!m_defaults->hasValue(QStringLiteral("AppleLanguages")));
    }

    void weekStartsOnMonday_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("expected");
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QLocale italy(QLocale::Italian, QLocale::Italy);
        // An invalid variant stands for an absent key. The stored rows hold the opposite of what
        // their locale gives, so they pass only if the stored value wins.
        QTest::newRow("US absent") << us << QVariant() << false;
        QTest::newRow("US stored true") << us << QVariant(true) << true;
        QTest::newRow("Italy absent") << italy << QVariant() << true;
        QTest::newRow("Italy stored false") << italy << QVariant(false) << false;
    }

    void weekStartsOnMonday()
    {
        QFETCH(QLocale, locale);
        QFETCH(QVariant, stored);
        QFETCH(bool, expected);
        // The state was built in init(), before this locale was set, so the getter has to work out
        // the first day when it is called. The guard lives until after that call.
        LocaleGuard guard(locale);
        // An invalid variant converts to false. Without this check "Italy absent" would store
        // false and no longer give the expected true.
        if (stored.isValid())
            m_defaults->setBool(QStringLiteral("WeekStartsOnMonday"), stored.toBool());
        QCOMPARE(m_state->weekStartsOnMonday(), expected);
    }
};

MIRELO_TEST_MAIN(AppStateSettingsTest)
#include "tst_AppStateSettings.moc"
