/*
 * Holds the texts under which settings are stored, with a few default values beside them. Writers
 * and readers meet only through these texts, so changing one leaves values stored under the old
 * text unread. The constants are inline, so every source file that includes them shares one
 * object.
 */
#pragma once

#include <QString>

// Every user-defaults key that the application reads or writes.
namespace SettingsKeys {
inline const QString selectedCalendars = QStringLiteral("SelectedCalendars");
inline const QString selectedReminderLists = QStringLiteral("SelectedReminderLists");
inline const QString weekStartsOnMonday = QStringLiteral("WeekStartsOnMonday");
inline const QString showWeekNumbers = QStringLiteral("ShowWeekNumbers");
inline const QString showNextEventInMenuBar = QStringLiteral("ShowNextEventInMenuBar");
inline const QString showMeetingIconInMenuBar = QStringLiteral("ShowMeetingIconInMenuBar");
inline const QString countdownFormat = QStringLiteral("CountdownFormat");
inline const QString menuBarMaxTitleLength = QStringLiteral("MenuBarMaxTitleLength");
inline const QString menuBarDateFormat = QStringLiteral("MenuBarDateFormat");
inline const QString meetingNotificationsEnabled = QStringLiteral("MeetingNotificationsEnabled");
inline const QString meetingNotificationMinutes = QStringLiteral("MeetingNotificationMinutes");
inline const QString appLanguage = QStringLiteral("AppLanguage");
// Differs from the key above by two letters, yet the two name separate stored values.
inline const QString appleLanguages = QStringLiteral("AppleLanguages");
inline const QString showDateInMenuBar = QStringLiteral("ShowDateInMenuBar");
inline const QString hourlyChimeEnabled = QStringLiteral("HourlyChimeEnabled");
inline const QString accentColorHex = QStringLiteral("AccentColorHex");
inline const QString useSystemAccent = QStringLiteral("UseSystemAccent");
inline const QString eventFontSize = QStringLiteral("EventFontSize");
inline const QString worldClockEntries = QStringLiteral("WorldClockEntries");

// From here on these are default values, not keys. With this pattern, 7 March is written "7 Mar"
// in English.
inline const QString defaultMenuBarDateFormat = QStringLiteral("d MMM");
// Both numbers are at least 1, so Settings::positiveInteger() returns them unchanged, whether
// stored or passed as the fallback.
inline constexpr int defaultMenuBarMaxTitleLength = 20;
inline constexpr int defaultMeetingNotificationMinutes = 5;
} // namespace SettingsKeys
