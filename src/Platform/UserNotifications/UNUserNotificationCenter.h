#pragma once

#include "Platform/LocalizedError.h"
#include "Platform/UserNotifications/UNTypes.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class UNUserNotificationCenterDelegate;

// The user-notification centre: registered categories, the user's authorisation, the pending
// requests and their delivery, and the delegate that hears the user's responses.
//
// State changes (adding, removing, categories) apply at the call. Completion handlers are
// called later, on the main thread: those of the pending list and of adds in the order of the
// calls that gave them, the authorisation's once the desktop has answered.
class UNUserNotificationCenter : public QObject
{
    Q_OBJECT

public:
    using AuthorizationHandler
        = std::function<void(bool granted, std::optional<LocalizedError> error)>;
    using PendingRequestsHandler = std::function<void(QList<UNNotificationRequest> requests)>;
    using AddHandler = std::function<void(std::optional<LocalizedError> error)>;

    explicit UNUserNotificationCenter(QObject* parent = nullptr);
    ~UNUserNotificationCenter() override;

    // The process's centre: the desktop's, unless a replacement is installed.
    static UNUserNotificationCenter* currentNotificationCenter();
    // Installs a replacement (tests); nullptr restores the desktop's. The caller keeps ownership.
    static void setCurrentNotificationCenter(UNUserNotificationCenter* center);

    // Not owned; the delegate clears itself before it goes.
    UNUserNotificationCenterDelegate* delegate() const { return m_delegate; }
    void setDelegate(UNUserNotificationCenterDelegate* delegate) { m_delegate = delegate; }

    // Replaces the registered set; categories are told apart by identifier.
    virtual void setNotificationCategories(const QList<UNNotificationCategory>& categories) = 0;
    virtual QList<UNNotificationCategory> notificationCategories() const = 0;

    virtual void requestAuthorizationWithOptions(
        UNAuthorizationOptions options, AuthorizationHandler completionHandler)
        = 0;
    // The granted flag; throws LocalizedError when the centre reports an error.
    QCoro::Task<bool> requestAuthorization(UNAuthorizationOptions options);

    // The requests pending when the handler runs.
    virtual void getPendingNotificationRequests(PendingRequestsHandler completionHandler) = 0;
    virtual void removePendingNotificationRequestsWithIdentifiers(const QStringList& identifiers)
        = 0;
    // A request whose identifier is pending replaces that request.
    virtual void addNotificationRequest(
        const UNNotificationRequest& request, AddHandler completionHandler = {})
        = 0;

private:
    UNUserNotificationCenterDelegate* m_delegate = nullptr;
};
