#include "App/AppState.h"

#include "App/Settings.h"
#include "App/SettingsKeys.h"
#include "Extensions/Calendar.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Services/EventStoreService.h"
#include "Services/NotificationService.h"
#include "Services/ReminderService.h"
#include "ViewModels/CalendarViewModel.h"
#include "ViewModels/EventsViewModel.h"
#include "ViewModels/RemindersViewModel.h"
#include "ViewModels/SearchViewModel.h"

AppState::AppState(QObject* parent)
    : AppState(UserDefaults::standard(), parent)
{
}

AppState::AppState(UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
{
}

AppState::~AppState() = default;

bool AppState::weekStartsOnMonday() const
{
    if (m_defaults.hasValue(SettingsKeys::weekStartsOnMonday))
        return m_defaults.boolValue(SettingsKeys::weekStartsOnMonday);
    return Calendar::current().firstWeekday() == 2;
}

bool AppState::showNextEventInMenuBar() const
{
    return Settings::flagDefaultingToTrue(m_defaults, SettingsKeys::showNextEventInMenuBar);
}

bool AppState::showMeetingIconInMenuBar() const
{
    return Settings::flagDefaultingToTrue(m_defaults, SettingsKeys::showMeetingIconInMenuBar);
}

void AppState::setShowMeetingIconInMenuBar(bool show)
{
    m_defaults.setBool(SettingsKeys::showMeetingIconInMenuBar, show);
}

CountdownFormat AppState::countdownFormat() const
{
    const QString raw = m_defaults.stringValue(SettingsKeys::countdownFormat).value_or(QStringLiteral("relative"));
    return CountdownFormats::fromRawValue(raw).value_or(CountdownFormat::Relative);
}

void AppState::setCountdownFormat(CountdownFormat format)
{
    m_defaults.setString(SettingsKeys::countdownFormat, CountdownFormats::rawValue(format));
}

qint64 AppState::menuBarMaxTitleLength() const
{
    return Settings::positiveInteger(m_defaults, SettingsKeys::menuBarMaxTitleLength,
                                     SettingsKeys::defaultMenuBarMaxTitleLength);
}

void AppState::setMenuBarMaxTitleLength(qint64 length)
{
    m_defaults.setInteger(SettingsKeys::menuBarMaxTitleLength, length);
}

bool AppState::meetingNotificationsEnabled() const
{
    return Settings::flagDefaultingToTrue(m_defaults, SettingsKeys::meetingNotificationsEnabled);
}

void AppState::setMeetingNotificationsEnabled(bool enabled)
{
    m_defaults.setBool(SettingsKeys::meetingNotificationsEnabled, enabled);
}

qint64 AppState::meetingNotificationMinutes() const
{
    return Settings::positiveInteger(m_defaults, SettingsKeys::meetingNotificationMinutes,
                                     SettingsKeys::defaultMeetingNotificationMinutes);
}

void AppState::setMeetingNotificationMinutes(qint64 minutes)
{
    m_defaults.setInteger(SettingsKeys::meetingNotificationMinutes, minutes);
}

QString AppState::appLanguage() const
{
    return m_defaults.stringValue(SettingsKeys::appLanguage).value_or(QStringLiteral("system"));
}

void AppState::setAppLanguage(const QString& language)
{
    m_defaults.setString(SettingsKeys::appLanguage, language);
    if (language != u"system")
        m_defaults.setStringList(SettingsKeys::appleLanguages, { language });
    else
        m_defaults.removeValue(SettingsKeys::appleLanguages);
}
