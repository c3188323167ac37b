/*
 * Builds the General form once and from then on only redraws it. A control writes its value to
 * AppState or to a stored setting, the store's change signal runs refresh(), and refresh() sets
 * the controls, labels and row visibility from the stored values. Launch at login stands outside
 * this loop, because its state belongs to the system's login item and not to the store;
 * setLaunchAtLogin() looks after that switch alone. build() must run before refresh(), which uses
 * the widgets it makes.
 */
#include "Views/Settings/GeneralSettingsView.h"

#include "App/AppState.h"
#include "App/SettingsKeys.h"
#include "App/SoftwareUpdater.h"
#include "BuildInfo.h"
#include "Extensions/CountdownFormat.h"
#include "Extensions/Localized.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/LocalizedError.h"
#include "Platform/Updates/UpdateChecker.h"
#include "Views/Components/Form.h"
#include "Views/Components/PushButton.h"
#include "Views/Components/StyledLabel.h"
#include "Views/Components/Switch.h"
#include "Views/Settings/Stepper.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

constexpr qint64 kTitleLengthMinimum = 10;
constexpr qint64 kTitleLengthMaximum = 50;
constexpr qint64 kMinutesMinimum = 1;
constexpr qint64 kMinutesMaximum = 30;

// The language choices in their order: the catalogue key and what is stored.
const QList<std::pair<const char*, QString>>& languageChoices()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid. The first half of a pair is looked up as text for the picker, the second becomes the
    // item's data: choosing "Italiano" stores "it".
    static const QList<std::pair<const char*, QString>> choices = {
        { "language.system", QStringLiteral("system") },
        { "English", QStringLiteral("en") },
        { "Italiano", QStringLiteral("it") },
    };
    return choices;
}

// The switch has no parent yet; each caller puts it into a form row. The object name lets it be
// found from outside.
Switch* newSwitch(const QString& name)
{
    auto* control = new Switch;
    control->setObjectName(name);
    return control;
}

} // namespace

// Uses the login item of the running application; the other constructor takes any login item from
// its caller.
GeneralSettingsView::GeneralSettingsView(
    AppState& appState, SoftwareUpdater& softwareUpdater, QWidget* parent)
    : GeneralSettingsView(appState, softwareUpdater, SMAppService::mainAppService(), parent)
{
}

// Members are initialized in the order the class declares them, so m_loginItem has to be declared
// before m_launchAtLogin, which asks it for its status; the parameter has been moved from by then.
// Starting m_drawnLanguage at the current language keeps the first refresh() from taking it for a
// change.
GeneralSettingsView::GeneralSettingsView(
    AppState& appState, SoftwareUpdater& softwareUpdater, SMAppService loginItem, QWidget* parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_softwareUpdater(softwareUpdater)
    , m_loginItem(std::move(loginItem))
    , m_launchAtLogin(m_loginItem.status() == SMAppService::Status::Enabled)
    , m_showDateInMenuBar(SettingsKeys::showDateInMenuBar, true, appState.defaults())
    , m_showNextEvent(SettingsKeys::showNextEventInMenuBar, true, appState.defaults())
    , m_hourlyChime(SettingsKeys::hourlyChimeEnabled, false, appState.defaults())
    , m_dateFormat(SettingsKeys::menuBarDateFormat, SettingsKeys::defaultMenuBarDateFormat,
          appState.defaults())
    , m_drawnLanguage(appState.appLanguage())
{
    build();
    // The setting properties of AppState notify nobody; the store says what changed, whoever
    // wrote it, and the tab draws the stored values again.
    connect(
        &m_appState.defaults(), &UserDefaults::valueChanged, this, &GeneralSettingsView::refresh);
    connect(&m_softwareUpdater, &SoftwareUpdater::canCheckForUpdatesChanged, this,
        &GeneralSettingsView::refresh);
    refresh();
}

void GeneralSettingsView::build()
{
    auto* form = new FormView(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form);

    FormSection* menuBar = form->addSection(Localized::text("Menu Bar"));
    m_launchAtLoginSwitch = newSwitch(QStringLiteral("launchAtLogin"));
    // Set here and not in refresh(), since no change in the store concerns it.
    m_launchAtLoginSwitch->setChecked(m_launchAtLogin);
    menuBar->addRow(Localized::text("Launch at login"), m_launchAtLoginSwitch);
    connect(m_launchAtLoginSwitch, &Switch::clicked, this, &GeneralSettingsView::setLaunchAtLogin);

    m_showDateSwitch = newSwitch(QStringLiteral("showDateInMenuBar"));
    menuBar->addRow(Localized::text("Show date in menu bar"), m_showDateSwitch);
    connect(m_showDateSwitch, &Switch::clicked, this,
        [this](bool on) { m_showDateInMenuBar.setValue(on); });

    m_showNextEventSwitch = newSwitch(QStringLiteral("showNextEvent"));
    menuBar->addRow(Localized::text("Show next event in menu bar"), m_showNextEventSwitch);
    // Storing the value leads back to refresh(), which also shows or hides the three rows that
    // depend on this switch.
    connect(m_showNextEventSwitch, &Switch::clicked, this,
        [this](bool on) { m_showNextEvent.setValue(on); });

    m_showMeetingIconSwitch = newSwitch(QStringLiteral("showMeetingIcon"));
    m_showMeetingIconRow
        = menuBar->addRow(Localized::text("Show meeting icon"), m_showMeetingIconSwitch);
    connect(m_showMeetingIconSwitch, &Switch::clicked, this,
        [this](bool on) { m_appState.setShowMeetingIconInMenuBar(on); });

    m_countdownFormatPicker = new QComboBox;
    m_countdownFormatPicker->setObjectName(QStringLiteral("countdownFormat"));
    // Each item carries the format's raw value as data. Both directions go by that value, so the
    // order and the translated names can change freely.
    for (const CountdownFormat format : CountdownFormats::allCases())
        m_countdownFormatPicker->addItem(
            CountdownFormats::displayName(format), CountdownFormats::rawValue(format));
    m_countdownFormatRow
        = menuBar->addRow(Localized::text("Countdown format"), m_countdownFormatPicker);
    // activated comes only from a choice by the user, not from setCurrentIndex().
    connect(m_countdownFormatPicker, &QComboBox::activated, this, [this](int index) {
        const auto format
            = CountdownFormats::fromRawValue(m_countdownFormatPicker->itemData(index).toString());
        // A raw value that matches no format is dropped, and the stored format stays.
        if (format)
            m_appState.setCountdownFormat(*format);
    });

    m_titleLengthStepper = new Stepper;
    m_titleLengthStepper->setObjectName(QStringLiteral("maxTitleLength"));
    m_titleLengthStepper->setRange(kTitleLengthMinimum, kTitleLengthMaximum);
    // The label starts empty because it contains the number; refresh() fills it in. The minutes
    // row below works the same way.
    m_titleLengthRow = menuBar->addRow(QString(), m_titleLengthStepper);
    connect(m_titleLengthStepper, &Stepper::stepped, this,
        [this](qint64 length) { m_appState.setMenuBarMaxTitleLength(length); });

    m_dateFormatField = new QLineEdit;
    m_dateFormatField->setObjectName(QStringLiteral("dateFormat"));
    m_dateFormatField->setFixedWidth(150);
    FormRow* dateFormatRow = menuBar->addRow(Localized::text("Date format"), m_dateFormatField);
    dateFormatRow->setToolTip(Localized::text("Uses DateFormatter patterns: d MMM, EEE d, etc."));
    m_dateFormatField->setToolTip(dateFormatRow->toolTip());
    // Each keystroke is stored, so the pattern takes effect while it is being typed, with no step
    // to confirm it.
    connect(m_dateFormatField, &QLineEdit::textEdited, this,
        [this](const QString& pattern) { m_dateFormat.setValue(pattern); });

    FormSection* notifications = form->addSection(Localized::text("Notifications"));
    m_meetingRemindersSwitch = newSwitch(QStringLiteral("meetingReminders"));
    FormRow* remindersRow
        = notifications->addRow(Localized::text("Meeting reminders"), m_meetingRemindersSwitch);
    remindersRow->setToolTip(
        Localized::text("Show a notification before meetings with video links"));
    connect(m_meetingRemindersSwitch, &Switch::clicked, this,
        [this](bool on) { m_appState.setMeetingNotificationsEnabled(on); });

    m_minutesStepper = new Stepper;
    m_minutesStepper->setObjectName(QStringLiteral("meetingMinutes"));
    m_minutesStepper->setRange(kMinutesMinimum, kMinutesMaximum);
    m_minutesRow = notifications->addRow(QString(), m_minutesStepper);
    connect(m_minutesStepper, &Stepper::stepped, this,
        [this](qint64 minutes) { m_appState.setMeetingNotificationMinutes(minutes); });

    m_hourlyChimeSwitch = newSwitch(QStringLiteral("hourlyChime"));
    notifications->addRow(Localized::text("Hourly chime"), m_hourlyChimeSwitch);
    connect(m_hourlyChimeSwitch, &Switch::clicked, this,
        [this](bool on) { m_hourlyChime.setValue(on); });

    FormSection* language = form->addSection(Localized::text("Language"));
    m_languagePicker = new QComboBox;
    m_languagePicker->setObjectName(QStringLiteral("language"));
    for (const auto& [key, code] : languageChoices())
        m_languagePicker->addItem(Localized::text(key), code);
    language->addRow(Localized::text("Language"), m_languagePicker);
    // The new code reaches refresh() through the store, and the difference it finds there brings
    // up the restart note.
    connect(m_languagePicker, &QComboBox::activated, this, [this](int index) {
        m_appState.setAppLanguage(m_languagePicker->itemData(index).toString());
    });
    m_restartNote = new StyledLabel(Localized::text("Restart required to change language"),
        TextStyle::Caption, ColorRole::Secondary);
    m_restartNote->setObjectName(QStringLiteral("languageRestartNote"));
    // The row is always made and starts out hidden by the first refresh(), until the language
    // changes.
    m_restartNoteRow = language->addRow(m_restartNote);

    FormSection* updates = form->addSection(Localized::text("Updates"));
    m_checkForUpdatesButton = new PushButton(Localized::text("Check for Updates..."));
    m_checkForUpdatesButton->setObjectName(QStringLiteral("checkForUpdates"));
    if (QByteArray(BuildInfo::updateFeedURL).isEmpty())
        m_checkForUpdatesButton->setToolTip(Localized::text("update.packageManager"));
    // The button sits in a line of its own with a stretch behind it, which keeps it at its natural
    // width at the leading edge.
    auto* buttonLine = new QWidget;
    auto* buttonLayout = new QHBoxLayout(buttonLine);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->addWidget(m_checkForUpdatesButton);
    buttonLayout->addStretch(1);
    updates->addRow(buttonLine);
    connect(m_checkForUpdatesButton, &PushButton::clicked, this,
        [this] { m_softwareUpdater.updaterController().checkForUpdates(); });
}

void GeneralSettingsView::refresh()
{
    const bool showNextEvent = m_showNextEvent.toBool();
    const bool remindersOn = m_appState.meetingNotificationsEnabled();
    const qint64 titleLength = m_appState.menuBarMaxTitleLength();
    const qint64 minutes = m_appState.meetingNotificationMinutes();
    const QString language = m_appState.appLanguage();
    // Compares with the language drawn last, so a change by any writer counts. The flag is set and
    // not taken back here: going from "en" to "it" and back to "en" leaves the note showing for as
    // long as this view lives.
    if (language != m_drawnLanguage) {
        m_showLanguageRestart = true;
        m_drawnLanguage = language;
    }

    // Held until the method returns. The steppers, pickers and switches are set from the store
    // below, and a signal from one of them would write the value back and start another refresh. A
    // control newly set in this method belongs in this list; the login switch is absent because it
    // isn't set here.
    const QSignalBlocker blockers[] = {
        QSignalBlocker(m_showDateSwitch),
        QSignalBlocker(m_showNextEventSwitch),
        QSignalBlocker(m_showMeetingIconSwitch),
        QSignalBlocker(m_countdownFormatPicker),
        QSignalBlocker(m_titleLengthStepper),
        QSignalBlocker(m_dateFormatField),
        QSignalBlocker(m_meetingRemindersSwitch),
        QSignalBlocker(m_minutesStepper),
        QSignalBlocker(m_hourlyChimeSwitch),
        QSignalBlocker(m_languagePicker),
    };
    m_showDateSwitch->setChecked(m_showDateInMenuBar.toBool());
    m_showNextEventSwitch->setChecked(showNextEvent);
    m_showMeetingIconSwitch->setChecked(m_appState.showMeetingIconInMenuBar());
    // findData() gives -1 for a value that no item carries, which leaves the picker without a
    // choice rather than on a wrong one. The language picker below behaves the same.
    m_countdownFormatPicker->setCurrentIndex(m_countdownFormatPicker->findData(
        CountdownFormats::rawValue(m_appState.countdownFormat())));
    m_titleLengthStepper->setValue(titleLength);
    // The label prints the number that AppState returns, not the stepper's, and doubles as the
    // stepper's accessible name, which therefore has to be set again at each change.
    m_titleLengthRow->label()->setText(Localized::text("Max title length: %lld", { titleLength }));
    m_titleLengthStepper->setAccessibleName(m_titleLengthRow->label()->text());
    // While the user types, the stored pattern already equals the text. Setting it again would
    // throw the cursor to the end.
    if (m_dateFormatField->text() != m_dateFormat.toString())
        m_dateFormatField->setText(m_dateFormat.toString());
    m_meetingRemindersSwitch->setChecked(remindersOn);
    m_minutesStepper->setValue(minutes);
    m_minutesRow->label()->setText(Localized::text("%lld min before", { minutes }));
    m_minutesStepper->setAccessibleName(m_minutesRow->label()->text());
    m_hourlyChimeSwitch->setChecked(m_hourlyChime.toBool());
    m_languagePicker->setCurrentIndex(m_languagePicker->findData(language));

    // Only the rows are hidden. Their values stay stored and are there again when the switch above
    // them is turned back on.
    m_showMeetingIconRow->setVisible(showNextEvent);
    m_countdownFormatRow->setVisible(showNextEvent);
    m_titleLengthRow->setVisible(showNextEvent);
    m_minutesRow->setVisible(remindersOn);
    m_restartNoteRow->setVisible(m_showLanguageRestart);
    m_checkForUpdatesButton->setEnabled(m_softwareUpdater.canCheckForUpdates());
}

// Runs after the click has already turned the switch, so on success there is nothing to draw, only
// the new state to note. The system call comes first and throws on failure, so m_launchAtLogin
// never claims a registration that was refused.
void GeneralSettingsView::setLaunchAtLogin(bool launch)
{
    try {
        if (launch)
            m_loginItem.registerService();
        else
            m_loginItem.unregisterService();
        m_launchAtLogin = launch;
    } catch (const LocalizedError&) {
        // The switch goes back where it was, silently; setting it back asks nothing.
        m_launchAtLogin = !launch;
        // If registering fails after a click to on, launch is true, the state goes back to false
        // and the switch is turned off again. The blocker keeps that from being announced as a
        // change.
        const QSignalBlocker blocker(m_launchAtLoginSwitch);
        m_launchAtLoginSwitch->setChecked(m_launchAtLogin);
    }
}
