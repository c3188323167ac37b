#include "App/AppDelegate.h"

#include "Platform/UserNotifications/UNUserNotificationCenter.h"
#include "Platform/Workspace/Workspace.h"

#include <QUrl>

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent)
{
}

AppDelegate::~AppDelegate()
{
    if (m_center && m_center->delegate() == this)
        m_center->setDelegate(nullptr);
}

void AppDelegate::applicationDidFinishLaunching()
{
    m_center = UNUserNotificationCenter::currentNotificationCenter();
    m_center->setDelegate(this);
}

void AppDelegate::userNotificationCenter(UNUserNotificationCenter*, const UNNotification&,
    std::function<void(UNNotificationPresentationOptions)> completionHandler)
{
    if (completionHandler)
        completionHandler(
            UNNotificationPresentationOption::Banner | UNNotificationPresentationOption::Sound);
}

void AppDelegate::userNotificationCenter(UNUserNotificationCenter*,
    const UNNotificationResponse& response, std::function<void()> completionHandler)
{
    const QVariantMap& userInfo = response.notification.request.content.userInfo;
    const QString& action = response.actionIdentifier;
    if (action == u"JOIN_MEETING" || action == UNNotificationDefaultActionIdentifier) {
        const QVariant value = userInfo.value(QStringLiteral("meetingURL"));
        if (value.typeId() == QMetaType::QString) {
            const QUrl link(value.toString(), QUrl::StrictMode);
            if (link.isValid() && !link.isRelative())
                Workspace::shared().openURL(link);
        }
    }
    if (completionHandler)
        completionHandler();
}
