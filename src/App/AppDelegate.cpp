/*
 * Connects the notification centre to the workspace: it becomes the centre's delegate at launch,
 * and when the user acts on a notification it turns the links in the user info into a request to
 * open the meeting. Both callbacks call the completion handler on every path, if there is one.
 */
#include "App/AppDelegate.h"

#include "Platform/UserNotifications/UNUserNotificationCenter.h"
#include "Platform/Workspace/Workspace.h"

#include <QUrl>

#include <optional>

namespace {

// A user-info value that is the text of an absolute link.
std::optional<QUrl> linkOf(const QVariant& value)
{
    // Checked before toString, which would also turn a number into text.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QUrl link(value.toString(), QUrl::StrictMode);
    if (!link.isValid() || link.isRelative())
        return std::nullopt;
    return link;
}

} // namespace

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent)
{
}

AppDelegate::~AppDelegate()
{
    // Steps down only while still the delegate, so one installed later is left in place. The
    // pointer is null if the centre went first.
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
    // Other actions just complete. A web link without a valid meeting link opens nothing.
    if (action == u"JOIN_MEETING" || action == UNNotificationDefaultActionIdentifier) {
        const std::optional<QUrl> link = linkOf(userInfo.value(QStringLiteral("meetingURL")));
        const std::optional<QUrl> web = linkOf(userInfo.value(QStringLiteral("webURL")));
        // The meeting link is the application's where there is one: the web link stands in for
        // it on a desktop without that application.
        if (link && web)
            Workspace::shared().openMeeting(link, *web);
        else if (link)
            Workspace::shared().openMeeting(std::nullopt, *link);
    }
    if (completionHandler)
        completionHandler();
}
