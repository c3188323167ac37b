#pragma once

#include "Platform/UserNotifications/UNUserNotificationCenterDelegate.h"

#include <QObject>
#include <QPointer>

// The application delegate: once launching has finished it answers the user-notification
// centre, presenting meeting reminders and opening the meeting of the one the user acts on.
class AppDelegate : public QObject, public UNUserNotificationCenterDelegate
{
    Q_OBJECT

public:
    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    // Makes this the delegate of the current user-notification centre.
    void applicationDidFinishLaunching();

    // Banner and sound, nothing else.
    void userNotificationCenter(UNUserNotificationCenter* center,
        const UNNotification& notification,
        std::function<void(UNNotificationPresentationOptions)> completionHandler) override;
    // Opens the "meetingURL" of the notification on a click or the join action.
    void userNotificationCenter(UNUserNotificationCenter* center,
        const UNNotificationResponse& response, std::function<void()> completionHandler) override;

private:
    // The centre this delegate answers, so that it can step down when it goes.
    QPointer<UNUserNotificationCenter> m_center;
};
