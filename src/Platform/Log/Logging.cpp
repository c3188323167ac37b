/*
 * Defines the logging categories, each with QtInfoMsg as its lowest enabled level, so information
 * and warnings appear by default. MIRELO_APP_ID has to be a string literal, since the compiler
 * joins it to the component's name.
 */
#include "Platform/Log/Logging.h"

Q_LOGGING_CATEGORY(lcAppState, MIRELO_APP_ID ".AppState", QtInfoMsg)
Q_LOGGING_CATEGORY(lcEventStore, MIRELO_APP_ID ".EventStore", QtInfoMsg)
Q_LOGGING_CATEGORY(lcReminders, MIRELO_APP_ID ".Reminders", QtInfoMsg)
Q_LOGGING_CATEGORY(lcNotifications, MIRELO_APP_ID ".Notifications", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDefaults, MIRELO_APP_ID ".UserDefaults", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCalendarStore, MIRELO_APP_ID ".CalendarStore", QtInfoMsg)
Q_LOGGING_CATEGORY(lcApp, MIRELO_APP_ID ".App", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStatusNotifier, MIRELO_APP_ID ".StatusNotifier", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUpdates, MIRELO_APP_ID ".Updates", QtInfoMsg)
Q_LOGGING_CATEGORY(lcWorkspace, MIRELO_APP_ID ".Workspace", QtInfoMsg)
