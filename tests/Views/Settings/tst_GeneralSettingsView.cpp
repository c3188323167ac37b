/*
 * Builds the General settings tab on a harness's defaults and checks the binding both ways: stored
 * values must reach the controls, and clicks, keys and steps must reach the store. The
 * launch-at-login switch is tested against a desktop entry file in a temporary folder instead of a
 * setting, and the update button against an updater that has either no address or a local server.
 * Tests first store what they need, then build the view, then act on controls found by their
 * object names and read back the store, the entry file or the row labels. The view works with the
 * harness's state and the updater while it lives, so it has to go before either of them.
 */
#include "AppStateHarness.h"
#include "LoopbackHttpServer.h"
#include "TestDates.h"
#include "TestEnvironment.h"

#include "App/AppState.h"
#include "App/SettingsKeys.h"
#include "App/SoftwareUpdater.h"
#include "Extensions/CountdownFormat.h"
#include "Extensions/Localized.h"
#include "Platform/LoginItem/SMAppService.h"
#include "Platform/Updates/UpdateChecker.h"
#include "Views/Components/Form.h"
#include "Views/Components/PushButton.h"
#include "Views/Components/StyledLabel.h"
#include "Views/Components/Switch.h"
#include "Views/Settings/GeneralSettingsView.h"
#include "Views/Settings/Stepper.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Object names of the controls whose rows are tested for visibility. A row added to the view goes
// unchecked by rowsFollowTheirSettings until its name is added here.
const QStringList kRows = { u"launchAtLogin"_s, u"showDateInMenuBar"_s, u"showNextEvent"_s,
    u"showMeetingIcon"_s, u"countdownFormat"_s, u"maxTitleLength"_s, u"dateFormat"_s,
    u"meetingReminders"_s, u"meetingMinutes"_s, u"hourlyChime"_s, u"language"_s,
    u"languageRestartNote"_s, u"checkForUpdates"_s };

// Picks the setter by the variant's type, so that a table can put a value of the wrong type under
// a key: a bool is stored as a bool, while the text "no" for the same key goes through setString.
// Anything that is neither a bool nor an integer is stored as text.
void store(UserDefaults& defaults, const QString& key, const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        defaults.setBool(key, value.toBool());
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
        defaults.setInteger(key, value.toLongLong());
        break;
    default:
        defaults.setString(key, value.toString());
        break;
    }
}

// What is stored under key, read as the type of like.
QVariant stored(const UserDefaults& defaults, const QString& key, const QVariant& like)
{
    // An absent key gives an invalid variant, which equals no valid expectation. That keeps
    // "nothing was written" apart from "an empty string was written", a difference the emptied
    // date format row depends on.
    if (!defaults.hasValue(key))
        return QVariant();
    switch (like.metaType().id()) {
    case QMetaType::Bool:
        return defaults.boolValue(key);
    case QMetaType::Int:
    case QMetaType::LongLong:
        return defaults.integerValue(key);
    case QMetaType::QStringList:
        return defaults.stringListValue(key).value_or(QStringList());
    default:
        return defaults.stringValue(key).value_or(QString());
    }
}

} // namespace

// Qt Test calls init and cleanup around each test function, and around each row of a data-driven
// one, so the rows of a table do not see each other's settings or entry files.
class GeneralSettingsViewTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AppStateHarness> m_harness;
    std::unique_ptr<SoftwareUpdater> m_updater;
    // Stands in for the user's configuration folder, so that no test touches the real autostart
    // entries. It is not reset in cleanup: the next init replaces it, and the old directory is
    // deleted with the old object.
    std::unique_ptr<QTemporaryDir> m_autostart;

    UserDefaults& defaults() { return m_harness->defaults; }
    QString entryPath() const
    {
        // The autostart subfolder does not exist at first, since init makes just the temporary
        // directory. A test that writes the entry itself must create the folder before.
        return m_autostart->filePath(u"autostart/app.mirelo.Mirelo.desktop"_s);
    }
    // Makes a new object on each call. What is registered lives in the entry file, so this object
    // sees what the view did through its own one, and the tests compare against the disk and not
    // against the view's memory.
    SMAppService loginItem() const { return SMAppService(entryPath(), u"/usr/bin/mirelo"_s); }

    // Gives the caller a view that is sized but not shown. Values that the view should start with
    // must be stored before this call; what is stored after it tests the live updates instead. The
    // caller's pointer has to be gone before cleanup drops the updater and the state.
    std::unique_ptr<GeneralSettingsView> makeView()
    {
        auto view
            = std::make_unique<GeneralSettingsView>(*m_harness->state, *m_updater, loginItem());
        view->resize(450, 300);
        return view;
    }

    template <typename T> static T* control(QWidget* view, const QString& name)
    {
        // The lookup matches type and name together, so a control of another class than T counts
        // as missing too. With T as QWidget the name alone decides.
        T* found = view->findChild<T*>(name);
        // qFatal ends the whole test program, not just the current test. In return the callers can
        // use the pointer without a null check.
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }

    // Whether the row of the control is shown (the view itself need not be on screen).
    static bool isShown(QWidget* view, const QString& name)
    {
        return control<QWidget>(view, name)->isVisibleTo(view);
    }

    // Relies on the control being a direct child of its FormRow. With another widget in between,
    // the cast gives null and the result is an empty string, which then fails the comparison in
    // the calling test.
    static QString rowLabel(QWidget* view, const QString& name)
    {
        auto* row = qobject_cast<FormRow*>(control<QWidget>(view, name)->parentWidget());
        return row && row->label() ? row->label()->text() : QString();
    }

private Q_SLOTS:
    // Expected labels such as "12 min before" are written in English in the tables, so the
    // language has to be fixed before the first view is made, whatever the machine's locale is.
    void initTestCase() { QVERIFY(Localized::installLanguage(u"en"_s)); }

    void init()
    {
        m_harness = std::make_unique<AppStateHarness>(rome(2025, 3, 12, 9, 41));
        // An empty address means that there is nothing to check for updates: the button stays
        // disabled, as checkForUpdatesFollowsTheUpdater verifies, and the other tests cannot start
        // a request.
        m_updater
            = std::make_unique<SoftwareUpdater>(std::make_unique<UpdateChecker>(QUrl(), u"1"_s));
        m_autostart = std::make_unique<QTemporaryDir>();
    }

    void cleanup()
    {
        // The updater goes first, then the harness with its defaults and state. Views are local to
        // the tests, so they are already destroyed here.
        m_updater.reset();
        m_harness.reset();
    }

    // Lists only the hidden rows; rowsFollowTheirSettings expects all the others in kRows to be
    // shown.
    void rowsFollowTheirSettings_data()
    {
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QStringList>("hidden");
        QTest::newRow("fresh installation")
            << QVariantMap() << QStringList { u"languageRestartNote"_s };
        QTest::newRow("next event off")
            << QVariantMap { { SettingsKeys::showNextEventInMenuBar, false } }
            << QStringList { u"showMeetingIcon"_s, u"countdownFormat"_s, u"maxTitleLength"_s,
                   u"languageRestartNote"_s };
        // The switch key holds text here instead of a bool. "no" has to read as false and hide the
        // same three rows as the real bool above.
        QTest::newRow("next event off, as text")
            << QVariantMap { { SettingsKeys::showNextEventInMenuBar, u"no"_s } }
            << QStringList { u"showMeetingIcon"_s, u"countdownFormat"_s, u"maxTitleLength"_s,
                   u"languageRestartNote"_s };
        QTest::newRow("meeting reminders off")
            << QVariantMap { { SettingsKeys::meetingNotificationsEnabled, false } }
            << QStringList { u"meetingMinutes"_s, u"languageRestartNote"_s };
        // The restart note answers a change made in this view, not the stored value, so a language
        // chosen in an earlier session must not bring it up.
        QTest::newRow("a language chosen before")
            << QVariantMap { { SettingsKeys::appLanguage, u"it"_s } }
            << QStringList { u"languageRestartNote"_s };
    }

    void rowsFollowTheirSettings()
    {
        QFETCH(QVariantMap, settings);
        QFETCH(QStringList, hidden);
        for (auto it = settings.cbegin(); it != settings.cend(); ++it)
            store(defaults(), it.key(), it.value());
        auto view = makeView();
        // Compares in both directions, so a row that is shown by mistake fails just like one that
        // is missing. The row's name is the failure message, as the loop would otherwise not tell
        // which one it was.
        for (const QString& row : kRows)
            QVERIFY2(isShown(view.get(), row) == !hidden.contains(row), qPrintable(row));
    }

    // The values stored here differ from what the view shows when nothing is stored, except for
    // the language, so a control that ignored its key would be caught. Next event and meeting
    // reminders are left out on purpose of the setup and must still show as on.
    void controlsShowTheStoredValues()
    {
        defaults().setBool(SettingsKeys::showDateInMenuBar, false);
        defaults().setBool(SettingsKeys::showMeetingIconInMenuBar, false);
        defaults().setString(SettingsKeys::countdownFormat, u"absolute"_s);
        defaults().setInteger(SettingsKeys::menuBarMaxTitleLength, 33);
        defaults().setString(SettingsKeys::menuBarDateFormat, u"EEE d"_s);
        defaults().setInteger(SettingsKeys::meetingNotificationMinutes, 12);
        defaults().setBool(SettingsKeys::hourlyChimeEnabled, true);
        defaults().setString(SettingsKeys::appLanguage, u"en"_s);
        auto view = makeView();
        QVERIFY(!control<Switch>(view.get(), u"showDateInMenuBar"_s)->isChecked());
        QVERIFY(control<Switch>(view.get(), u"showNextEvent"_s)->isChecked());
        QVERIFY(!control<Switch>(view.get(), u"showMeetingIcon"_s)->isChecked());
        QCOMPARE(control<QComboBox>(view.get(), u"countdownFormat"_s)->currentText(),
            CountdownFormats::displayName(CountdownFormat::Absolute));
        QCOMPARE(rowLabel(view.get(), u"maxTitleLength"_s), u"Max title length: 33"_s);
        QCOMPARE(control<QLineEdit>(view.get(), u"dateFormat"_s)->text(), u"EEE d"_s);
        QVERIFY(control<Switch>(view.get(), u"meetingReminders"_s)->isChecked());
        QCOMPARE(rowLabel(view.get(), u"meetingMinutes"_s), u"12 min before"_s);
        QVERIFY(control<Switch>(view.get(), u"hourlyChime"_s)->isChecked());
        QCOMPARE(control<QComboBox>(view.get(), u"language"_s)->currentData().toString(), u"en"_s);
        // Its texts of the item follow the catalogue.
        QCOMPARE(rowLabel(view.get(), u"showNextEvent"_s),
            Localized::text("Show next event in menu bar"));
    }

    // The order matters beyond looks: writesEachChange presses Down once from the first item and
    // expects "compact" and "en", the second items of the two lists. With nothing stored, the
    // first item is the current one.
    void pickersOfferTheirChoicesInOrder()
    {
        auto view = makeView();
        auto* formats = control<QComboBox>(view.get(), u"countdownFormat"_s);
        QCOMPARE(formats->count(), 3);
        for (int i = 0; i < 3; ++i) {
            const CountdownFormat format = CountdownFormats::allCases().at(i);
            // The item data carries the raw value that is stored, the item text the name the user
            // reads. Keeping them apart lets the text be translated without changing the setting.
            QCOMPARE(formats->itemData(i).toString(), CountdownFormats::rawValue(format));
            QCOMPARE(formats->itemText(i), CountdownFormats::displayName(format));
        }
        QCOMPARE(formats->currentIndex(), 0);
        auto* languages = control<QComboBox>(view.get(), u"language"_s);
        QCOMPARE(languages->count(), 3);
        QCOMPARE(languages->itemData(0).toString(), u"system"_s);
        QCOMPARE(languages->itemData(1).toString(), u"en"_s);
        QCOMPARE(languages->itemData(2).toString(), u"it"_s);
        QCOMPARE(languages->itemText(0), Localized::text("language.system"));
        QCOMPARE(languages->currentIndex(), 0);
    }

    // Actions are small commands read by writesEachChange: "click" for a switch, "up" or "down"
    // for a stepper's buttons or a list's arrow keys, and "type:" followed by the text for a
    // field. Expected values start from an absent key, so the title length goes from 20 to 21 or
    // 19 and the minutes from 5 to 6 or 4.
    void writesEachChange_data()
    {
        QTest::addColumn<QString>("controlName");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("show date") << u"showDateInMenuBar"_s << u"click"_s
                                   << SettingsKeys::showDateInMenuBar << QVariant(false);
        QTest::newRow("show next event") << u"showNextEvent"_s << u"click"_s
                                         << SettingsKeys::showNextEventInMenuBar << QVariant(false);
        QTest::newRow("meeting icon") << u"showMeetingIcon"_s << u"click"_s
                                      << SettingsKeys::showMeetingIconInMenuBar << QVariant(false);
        QTest::newRow("countdown format")
            << u"countdownFormat"_s << u"down"_s << SettingsKeys::countdownFormat
            << QVariant(u"compact"_s);
        QTest::newRow("title length up")
            << u"maxTitleLength"_s << u"up"_s << SettingsKeys::menuBarMaxTitleLength
            << QVariant(qint64(21));
        QTest::newRow("title length down")
            << u"maxTitleLength"_s << u"down"_s << SettingsKeys::menuBarMaxTitleLength
            << QVariant(qint64(19));
        QTest::newRow("date format") << u"dateFormat"_s << u"type:EEE d"_s
                                     << SettingsKeys::menuBarDateFormat << QVariant(u"EEE d"_s);
        // No text follows the colon, so the field is just cleared. An empty string must be stored
        // then, not the key left absent.
        QTest::newRow("date format emptied")
            << u"dateFormat"_s << u"type:"_s << SettingsKeys::menuBarDateFormat
            << QVariant(QString());
        QTest::newRow("meeting reminders")
            << u"meetingReminders"_s << u"click"_s << SettingsKeys::meetingNotificationsEnabled
            << QVariant(false);
        QTest::newRow("minutes up")
            << u"meetingMinutes"_s << u"up"_s << SettingsKeys::meetingNotificationMinutes
            << QVariant(qint64(6));
        QTest::newRow("minutes down")
            << u"meetingMinutes"_s << u"down"_s << SettingsKeys::meetingNotificationMinutes
            << QVariant(qint64(4));
        QTest::newRow("hourly chime")
            << u"hourlyChime"_s << u"click"_s << SettingsKeys::hourlyChimeEnabled << QVariant(true);
        QTest::newRow("language") << u"language"_s << u"down"_s << SettingsKeys::appLanguage
                                  << QVariant(u"en"_s);
        // Repeats the action of the row above to check its second effect: choosing a language also
        // writes a list with that one language under another key.
        QTest::newRow("language, the platform's list")
            << u"language"_s << u"down"_s << SettingsKeys::appleLanguages
            << QVariant(QStringList { u"en"_s });
    }

    void writesEachChange()
    {
        QFETCH(QString, controlName);
        QFETCH(QString, action);
        QFETCH(QString, key);
        QFETCH(QVariant, expected);
        auto view = makeView();
        // A widget takes the focus only once it is visible, which the typing branch below needs.
        view->show();
        QWidget* widget = control<QWidget>(view.get(), controlName);
        // Proves that building and showing the view writes nothing by itself. Without this check,
        // a value found at the end could have come from the constructor and not from the action.
        QVERIFY(!defaults().hasValue(key));
        if (action == u"click") {
            // The cast is unchecked, so "click" may stand in the table only beside the name of a
            // Switch; likewise "type:" only beside a line edit.
            static_cast<Switch*>(widget)->click();
        } else if (action.startsWith(u"type:")) {
            auto* field = static_cast<QLineEdit*>(widget);
            field->setFocus();
            field->selectAll();
            // Backspace removes the selected text as an edit of its own, so the row with nothing
            // to type still changes the field. The keys that follow change it one character at a
            // time, and the test compares what is stored after the last one.
            QTest::keyClick(field, Qt::Key_Backspace);
            // Drops the five characters of "type:", so "type:EEE d" types "EEE d" and "type:"
            // types nothing.
            QTest::keyClicks(field, action.mid(5));
        } else if (auto* stepper = qobject_cast<Stepper*>(widget)) {
            (action == u"up" ? stepper->incrementButton() : stepper->decrementButton())->click();
        } else {
            // Reached by the lists alone, because a stepper with the same action word is taken by
            // the branch before. An arrow key moves a closed combo box by one item.
            QTest::keyClick(widget, action == u"down" ? Qt::Key_Down : Qt::Key_Up);
        }
        QCOMPARE(stored(defaults(), key, expected), expected);
    }

    // Covers the default, both ends and values outside the range. The label shows the stored
    // number as it is, apart from 0, which counts as not set; the range applies when a step is
    // made.
    void steppers_data()
    {
        QTest::addColumn<QString>("controlName");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("storedValue"); // invalid: absent
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("steps"); // up when positive
        QTest::addColumn<qint64>("after");
        QTest::addColumn<QString>("labelAfter");
        const QString length = u"maxTitleLength"_s;
        const QString lengthKey = SettingsKeys::menuBarMaxTitleLength;
        QTest::newRow("length absent shows 20")
            << length << lengthKey << QVariant() << u"Max title length: 20"_s << 1 << qint64(21)
            << u"Max title length: 21"_s;
        // From 48 the first two steps reach 49 and 50, and the other three must change nothing.
        QTest::newRow("length stops at 50")
            << length << lengthKey << QVariant(48) << u"Max title length: 48"_s << 5 << qint64(50)
            << u"Max title length: 50"_s;
        QTest::newRow("length stops at 10")
            << length << lengthKey << QVariant(12) << u"Max title length: 12"_s << -5 << qint64(10)
            << u"Max title length: 10"_s;
        // 0 stands for the default, so a step down starts from 20 and stores 19. It neither stores
        // -1 nor jumps to the minimum of 10.
        QTest::newRow("length 0 reads as 20")
            << length << lengthKey << QVariant(0) << u"Max title length: 20"_s << -1 << qint64(19)
            << u"Max title length: 19"_s;
        // One step up from 5 lands on the minimum, 10, and not on 6. In the next row, one step
        // down from 80 lands on 50 and not on 79.
        QTest::newRow("length below the range steps into it")
            << length << lengthKey << QVariant(5) << u"Max title length: 5"_s << 1 << qint64(10)
            << u"Max title length: 10"_s;
        QTest::newRow("length above the range steps into it")
            << length << lengthKey << QVariant(80) << u"Max title length: 80"_s << -1 << qint64(50)
            << u"Max title length: 50"_s;
        const QString minutes = u"meetingMinutes"_s;
        const QString minutesKey = SettingsKeys::meetingNotificationMinutes;
        QTest::newRow("minutes absent show 5")
            << minutes << minutesKey << QVariant() << u"5 min before"_s << 1 << qint64(6)
            << u"6 min before"_s;
        QTest::newRow("minutes stop at 1")
            << minutes << minutesKey << QVariant(2) << u"2 min before"_s << -3 << qint64(1)
            << u"1 min before"_s;
        QTest::newRow("minutes stop at 30")
            << minutes << minutesKey << QVariant(29) << u"29 min before"_s << 3 << qint64(30)
            << u"30 min before"_s;
        QTest::newRow("minutes 0 read as 5")
            << minutes << minutesKey << QVariant(0) << u"5 min before"_s << 1 << qint64(6)
            << u"6 min before"_s;
    }

    void steppers()
    {
        QFETCH(QString, controlName);
        QFETCH(QString, key);
        QFETCH(QVariant, storedValue);
        QFETCH(QString, label);
        QFETCH(int, steps);
        QFETCH(qint64, after);
        QFETCH(QString, labelAfter);
        // An invalid variant leaves the key absent. Converting it would store 0, which is a case
        // of its own in the table.
        if (storedValue.isValid())
            defaults().setInteger(key, storedValue.toLongLong());
        auto view = makeView();
        auto* stepper = control<Stepper>(view.get(), controlName);
        QCOMPARE(rowLabel(view.get(), controlName), label);
        QCOMPARE(stepper->accessibleName(), label);
        // Goes on stepping after a bound is reached, so the rows with 5 or 3 steps also show that
        // further steps at the bound have no effect.
        for (int i = 0; i < std::abs(steps); ++i)
            steps > 0 ? stepper->stepUp() : stepper->stepDown();
        QCOMPARE(defaults().integerValue(key), after);
        QCOMPARE(rowLabel(view.get(), controlName), labelAfter);
        // At a bound the button that would cross it is disabled: with 10 stored, 10 > 10 is false
        // and the minus button is off while plus stays on. At 21 both are on.
        QCOMPARE(stepper->decrementButton()->isEnabled(), after > stepper->minimum());
        QCOMPARE(stepper->incrementButton()->isEnabled(), after < stepper->maximum());
    }

    void stepperBounds()
    {
        auto view = makeView();
        auto* length = control<Stepper>(view.get(), u"maxTitleLength"_s);
        QCOMPARE(length->minimum(), 10);
        QCOMPARE(length->maximum(), 50);
        auto* minutes = control<Stepper>(view.get(), u"meetingMinutes"_s);
        QCOMPARE(minutes->minimum(), 1);
        QCOMPARE(minutes->maximum(), 30);
        // The keyboard steps too.
        minutes->setFocus();
        // The view was never shown; the key event goes straight to the stepper. Nothing is stored
        // yet, so it steps from the default 5 to 6.
        QTest::keyClick(minutes, Qt::Key_Up);
        QCOMPARE(defaults().integerValue(SettingsKeys::meetingNotificationMinutes), 6);
    }

    // Switching a group off hides its rows but must not reset what they hold, so that switching it
    // on again brings back the user's choices.
    void hiddenRowsKeepTheirValues()
    {
        defaults().setBool(SettingsKeys::showMeetingIconInMenuBar, false);
        defaults().setInteger(SettingsKeys::menuBarMaxTitleLength, 30);
        defaults().setInteger(SettingsKeys::meetingNotificationMinutes, 12);
        auto view = makeView();
        auto* nextEvent = control<Switch>(view.get(), u"showNextEvent"_s);
        nextEvent->click();
        QVERIFY(!isShown(view.get(), u"showMeetingIcon"_s));
        QVERIFY(!isShown(view.get(), u"maxTitleLength"_s));
        nextEvent->click();
        QVERIFY(isShown(view.get(), u"showMeetingIcon"_s));
        // The icon switch was off before its row was hidden. Finding it off again, in the control
        // and in the store, shows that neither hiding nor showing the row wrote a default.
        QVERIFY(!control<Switch>(view.get(), u"showMeetingIcon"_s)->isChecked());
        QCOMPARE(rowLabel(view.get(), u"maxTitleLength"_s), u"Max title length: 30"_s);
        QVERIFY(!defaults().boolValue(SettingsKeys::showMeetingIconInMenuBar));

        auto* reminders = control<Switch>(view.get(), u"meetingReminders"_s);
        reminders->click();
        QVERIFY(!isShown(view.get(), u"meetingMinutes"_s));
        QCOMPARE(defaults().integerValue(SettingsKeys::meetingNotificationMinutes), 12);
    }

    // Changes arrive in two ways, through the setters of AppState and straight through the
    // defaults. The view already exists in both cases and has to follow without being built again.
    void followsWritesOfOthers()
    {
        auto view = makeView();
        m_harness->state->setMenuBarMaxTitleLength(33);
        QCOMPARE(rowLabel(view.get(), u"maxTitleLength"_s), u"Max title length: 33"_s);
        m_harness->state->setShowMeetingIconInMenuBar(false);
        QVERIFY(!control<Switch>(view.get(), u"showMeetingIcon"_s)->isChecked());
        defaults().setString(SettingsKeys::menuBarDateFormat, u"d/M"_s);
        QCOMPARE(control<QLineEdit>(view.get(), u"dateFormat"_s)->text(), u"d/M"_s);
        defaults().setBool(SettingsKeys::showNextEventInMenuBar, false);
        QVERIFY(!isShown(view.get(), u"countdownFormat"_s));
    }

    void restartNoteStaysOnceShown()
    {
        auto view = makeView();
        QVERIFY(!view->showLanguageRestart());
        auto* language = control<QComboBox>(view.get(), u"language"_s);
        QTest::keyClick(language, Qt::Key_Down); // English
        QVERIFY(view->showLanguageRestart());
        QVERIFY(isShown(view.get(), u"languageRestartNote"_s));
        // Returning to the first item stores "system" instead of removing that key, but does
        // remove the language list written by the choice before. The note stays up even though the
        // choice is back where it began.
        QTest::keyClick(language, Qt::Key_Up); // the system's
        QCOMPARE(defaults().stringValue(SettingsKeys::appLanguage), u"system"_s);
        QVERIFY(!defaults().hasValue(SettingsKeys::appleLanguages));
        QVERIFY(isShown(view.get(), u"languageRestartNote"_s));
        QCOMPARE(control<StyledLabel>(view.get(), u"languageRestartNote"_s)->text(),
            Localized::text("Restart required to change language"));
    }

    // An entry file alone does not mean that the app starts at login: the Hidden key and the
    // desktop's own autostart key can each switch it off while the file stays in place.
    void launchAtLoginReadsTheEntry_data()
    {
        QTest::addColumn<QByteArray>("entry"); // empty: none
        QTest::addColumn<bool>("on");
        QTest::newRow("no entry") << QByteArray() << false;
        QTest::newRow("registered")
            << QByteArray("[Desktop Entry]\nType=Application\nExec=/usr/bin/mirelo\n") << true;
        QTest::newRow("hidden") << QByteArray(
            "[Desktop Entry]\nType=Application\nExec=/usr/bin/mirelo\nHidden=true\n")
                                << false;
        QTest::newRow("turned off in the desktop's settings") << QByteArray(
            "[Desktop Entry]\nExec=/usr/bin/mirelo\nX-GNOME-Autostart-enabled=false\n")
                                                              << false;
    }

    void launchAtLoginReadsTheEntry()
    {
        QFETCH(QByteArray, entry);
        QFETCH(bool, on);
        if (!entry.isEmpty()) {
            QDir().mkpath(QFileInfo(entryPath()).absolutePath());
            // The file object lives in this block, so it is closed and flushed before the view
            // below reads the entry.
            QFile file(entryPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(entry);
        }
        auto view = makeView();
        QCOMPARE(view->launchAtLogin(), on);
        QCOMPARE(control<Switch>(view.get(), u"launchAtLogin"_s)->isChecked(), on);
    }

    void launchAtLoginRegistersAndUnregisters()
    {
        auto view = makeView();
        auto* toggle = control<Switch>(view.get(), u"launchAtLogin"_s);
        toggle->click();
        QVERIFY(toggle->isChecked());
        QVERIFY(view->launchAtLogin());
        // Asks a separate object that reads the entry, so a switch that merely looked right would
        // not pass.
        QCOMPARE(loginItem().status(), SMAppService::Status::Enabled);
        toggle->click();
        QVERIFY(!toggle->isChecked());
        QCOMPARE(loginItem().status(), SMAppService::Status::NotRegistered);
        // A new tab reads the registration again.
        toggle->click();
        // The first view is still alive here. The second one can know of the registration only
        // through the entry file, as the two share no login item object.
        auto again = makeView();
        QVERIFY(control<Switch>(again.get(), u"launchAtLogin"_s)->isChecked());
    }

    void failedRegistrationPutsTheSwitchBack()
    {
        // A file where the autostart folder should be.
        QFile blocker(m_autostart->filePath(u"autostart"_s));
        // Opening for writing creates an empty file under the folder's name. The folder can then
        // not be made, and writing the entry must fail.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        auto view = makeView();
        auto* toggle = control<Switch>(view.get(), u"launchAtLogin"_s);
        QSignalSpy clicks(toggle, &Switch::clicked);
        toggle->click();
        QVERIFY(!toggle->isChecked());
        QVERIFY(!view->launchAtLogin());
        // Putting the switch back must not count as another click. A second signal could start the
        // opposite action by itself.
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(loginItem().status(), SMAppService::Status::NotRegistered);
        // Nothing is shown: the window has no other child window.
        QCOMPARE(view->findChildren<QDialog*>().size(), 0);
    }

    void failedUnregistrationPutsTheSwitchBack()
    {
        // Registered before the view is made, so the switch starts on and the click below asks for
        // the removal.
        loginItem().registerService();
        auto view = makeView();
        auto* toggle = control<Switch>(view.get(), u"launchAtLogin"_s);
        QVERIFY(toggle->isChecked());
        // The entry turns into something that cannot be removed.
        QVERIFY(QFile::remove(entryPath()));
        // Puts a folder with another folder in it where the entry was. Removing it as a file
        // fails, and so would removing it as a folder, since it is not empty. The switch has to
        // return to on.
        QVERIFY(QDir().mkpath(entryPath() + u"/inside"_s));
        toggle->click();
        QVERIFY(toggle->isChecked());
        QVERIFY(view->launchAtLogin());
    }

    void checkForUpdatesFollowsTheUpdater()
    {
        {
            // The inner block ends this view before m_updater is replaced below, because the view
            // is built on the updater that the assignment destroys.
            auto view = makeView();
            QVERIFY(!control<PushButton>(view.get(), u"checkForUpdates"_s)->isEnabled());
        }
        LoopbackHttpServer server;
        server.setResponse("/appcast.xml", LoopbackHttpServer::Response { 200, {}, {}, true });
        // The updater takes ownership further down; the raw pointer is kept to watch the check and
        // stays valid as long as m_updater is not replaced again.
        auto* checker = new UpdateChecker(server.url(u"/appcast.xml"_s), u"1"_s);
        checker->setTimeout(300);
        m_updater = std::make_unique<SoftwareUpdater>(std::unique_ptr<UpdateChecker>(checker));
        auto view = makeView();
        auto* button = control<PushButton>(view.get(), u"checkForUpdates"_s);
        QVERIFY(button->isEnabled());
        // Connected before the click, so that the end of the check cannot be missed. The button is
        // off from the click until the check finishes, and then comes back on.
        QSignalSpy finished(checker, &UpdateChecker::checkFinished);
        button->click();
        QVERIFY(checker->isChecking());
        QVERIFY(!button->isEnabled());
        QVERIFY(finished.wait(5000));
        QVERIFY(button->isEnabled());
        QCOMPARE(server.requestCount(), 1);
    }
};

// The class has Q_OBJECT and is defined in a .cpp file, so its generated meta-object code has to
// be included after it.
MIRELO_TEST_MAIN(GeneralSettingsViewTest)
#include "tst_GeneralSettingsView.moc"
