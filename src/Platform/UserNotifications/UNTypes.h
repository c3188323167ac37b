#pragma once

#include "Platform/UserNotifications/UNCalendarNotificationTrigger.h"

#include <QDateTime>
#include <QFlags>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// The values the user-notification centre exchanges: options, content, requests, categories
// with their actions, delivered notifications and the user's responses to them.

enum class UNAuthorizationOption {
    Badge = 1 << 0,
    Sound = 1 << 1,
    Alert = 1 << 2,
};
Q_DECLARE_FLAGS(UNAuthorizationOptions, UNAuthorizationOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(UNAuthorizationOptions)

// How a notification that arrives while the application runs is presented.
enum class UNNotificationPresentationOption {
    Badge = 1 << 0,
    Sound = 1 << 1,
    List = 1 << 3,
    Banner = 1 << 4,
};
Q_DECLARE_FLAGS(UNNotificationPresentationOptions, UNNotificationPresentationOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(UNNotificationPresentationOptions)

enum class UNNotificationActionOption {
    AuthenticationRequired = 1 << 0,
    Destructive = 1 << 1,
    Foreground = 1 << 2,
};
Q_DECLARE_FLAGS(UNNotificationActionOptions, UNNotificationActionOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(UNNotificationActionOptions)

// The action identifier of a response to a click on the notification itself.
inline const QString UNNotificationDefaultActionIdentifier
    = QStringLiteral("UNNotificationDefaultActionIdentifier");
// The action identifier of a response to the user's dismissing the notification.
inline const QString UNNotificationDismissActionIdentifier
    = QStringLiteral("UNNotificationDismissActionIdentifier");

struct UNNotificationSound
{
    static UNNotificationSound defaultSound() { return {}; }

    friend bool operator==(const UNNotificationSound&, const UNNotificationSound&) = default;
};

struct UNNotificationContent
{
    QString title;
    QString body;
    std::optional<UNNotificationSound> sound;
    // Values are texts, numbers or flags; what is put in comes back unchanged in the response.
    QVariantMap userInfo;
    QString categoryIdentifier;
};

struct UNNotificationRequest
{
    QString identifier;
    UNNotificationContent content;
    // Without a trigger the request is delivered at once.
    std::optional<UNCalendarNotificationTrigger> trigger;

    static UNNotificationRequest requestWithIdentifier(QString identifier,
        UNNotificationContent content, std::optional<UNCalendarNotificationTrigger> trigger)
    {
        return { std::move(identifier), std::move(content), std::move(trigger) };
    }
};

struct UNNotificationAction
{
    QString identifier;
    QString title;
    UNNotificationActionOptions options;

    friend bool operator==(const UNNotificationAction&, const UNNotificationAction&) = default;
};

struct UNNotificationCategory
{
    QString identifier;
    QList<UNNotificationAction> actions;
    QStringList intentIdentifiers;

    friend bool operator==(const UNNotificationCategory&, const UNNotificationCategory&) = default;
};

// A request that the centre has delivered.
struct UNNotification
{
    QDateTime date;
    UNNotificationRequest request;
};

struct UNNotificationResponse
{
    UNNotification notification;
    // An action of the notification's category, or the default or the dismiss identifier.
    QString actionIdentifier;
};
