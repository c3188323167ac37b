#pragma once

#include "Platform/UserNotifications/UNTypes.h"

#include <functional>

class UNUserNotificationCenter;

// Receives what the user-notification centre asks of the application: how to present a
// notification that arrives while the application runs, and the user's response to one.
// Both are called on the main thread; each must call its completion handler once.
class UNUserNotificationCenterDelegate
{
public:
    virtual ~UNUserNotificationCenterDelegate() = default;

    // willPresent
    virtual void userNotificationCenter(UNUserNotificationCenter* center,
        const UNNotification& notification,
        std::function<void(UNNotificationPresentationOptions)> completionHandler)
        = 0;
    // didReceive
    virtual void userNotificationCenter(UNUserNotificationCenter* center,
        const UNNotificationResponse& response, std::function<void()> completionHandler)
        = 0;
};
