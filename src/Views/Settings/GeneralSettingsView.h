#pragma once

#include "Platform/Defaults/StoredSetting.h"
#include "Platform/LoginItem/SMAppService.h"

#include <QString>
#include <QWidget>

class AppState;
class FormRow;
class PushButton;
class QComboBox;
class QLineEdit;
class SoftwareUpdater;
class Stepper;
class StyledLabel;
class Switch;

// The General tab: the top-bar item's options, launch at login, meeting reminders, the hourly
// chime, the interface language and the update check. Every control shows what is stored and
// writes each change at once; the rows that depend on others follow at once too.
class GeneralSettingsView : public QWidget
{
    Q_OBJECT

public:
    // Over the program's own login item.
    GeneralSettingsView(
        AppState& appState, SoftwareUpdater& softwareUpdater, QWidget* parent = nullptr);
    GeneralSettingsView(AppState& appState, SoftwareUpdater& softwareUpdater,
        SMAppService loginItem, QWidget* parent = nullptr);

    // The switch's mirror of the login item, read once when the tab is made.
    bool launchAtLogin() const { return m_launchAtLogin; }
    bool showLanguageRestart() const { return m_showLanguageRestart; }

private:
    void build();
    // Shows what is stored now, and the rows that this allows.
    void refresh();
    void setLaunchAtLogin(bool launch);

    AppState& m_appState;
    SoftwareUpdater& m_softwareUpdater;
    SMAppService m_loginItem;
    bool m_launchAtLogin = false;
    StoredSetting m_showDateInMenuBar;
    StoredSetting m_showNextEvent;
    StoredSetting m_hourlyChime;
    StoredSetting m_dateFormat;
    bool m_showLanguageRestart = false;
    QString m_drawnLanguage;

    Switch* m_launchAtLoginSwitch = nullptr;
    Switch* m_showDateSwitch = nullptr;
    Switch* m_showNextEventSwitch = nullptr;
    Switch* m_showMeetingIconSwitch = nullptr;
    QComboBox* m_countdownFormatPicker = nullptr;
    Stepper* m_titleLengthStepper = nullptr;
    QLineEdit* m_dateFormatField = nullptr;
    Switch* m_meetingRemindersSwitch = nullptr;
    Stepper* m_minutesStepper = nullptr;
    Switch* m_hourlyChimeSwitch = nullptr;
    QComboBox* m_languagePicker = nullptr;
    StyledLabel* m_restartNote = nullptr;
    PushButton* m_checkForUpdatesButton = nullptr;
    FormRow* m_showMeetingIconRow = nullptr;
    FormRow* m_countdownFormatRow = nullptr;
    FormRow* m_titleLengthRow = nullptr;
    FormRow* m_minutesRow = nullptr;
    FormRow* m_restartNoteRow = nullptr;
};
