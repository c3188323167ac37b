#pragma once

#include "Platform/UserNotifications/UNUserNotificationCenter.h"

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QDateTime>
#include <QHash>
#include <QTimer>

class QDBusMessage;

// The user-notification centre over the desktop's notification server
// (org.freedesktop.Notifications on the session bus). Pending requests live here while the
// application runs; each is delivered at the start of its trigger's minute, and the server's
// answers about the notifications it shows for us become the delegate's responses.
class DesktopNotificationCenter : public UNUserNotificationCenter
{
    Q_OBJECT

public:
    // Over the session bus, or the connection given.
    explicit DesktopNotificationCenter(QObject* parent = nullptr);
    explicit DesktopNotificationCenter(const QDBusConnection& bus, QObject* parent = nullptr);
    ~DesktopNotificationCenter() override;

    void setNotificationCategories(const QList<UNNotificationCategory>& categories) override;
    QList<UNNotificationCategory> notificationCategories() const override { return m_categories; }

    // Granted when a notification server answers on the bus, refused when there is none, an
    // error when the bus cannot be reached or the server fails.
    void requestAuthorizationWithOptions(
        UNAuthorizationOptions options, AuthorizationHandler completionHandler) override;

    void getPendingNotificationRequests(PendingRequestsHandler completionHandler) override;
    void removePendingNotificationRequestsWithIdentifiers(const QStringList& identifiers) override;
    void addNotificationRequest(
        const UNNotificationRequest& request, AddHandler completionHandler = {}) override;

    // Delivers every pending request that is due by Clock::now() and arms the timer for the
    // next one. The timer calls it; so may anything that knows the clock has jumped.
    void deliverDueRequests();

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& actionKey, const QDBusMessage& message);
    void onNotificationClosed(uint id, uint reason, const QDBusMessage& message);

private:
    struct Pending
    {
        UNNotificationRequest request;
        // The trigger fires at its first matching minute from here on.
        QDateTime notBefore;
    };
    // A notification the server shows for us, under the id the server gave it.
    struct Shown
    {
        UNNotification notification;
        QString server; // the unique bus name of the server that gave the id
    };

    void post(std::function<void()> handler);
    std::optional<QDateTime> fireDate(const Pending& pending) const;
    void armTimer();
    void present(const UNNotification& notification);
    QCoro::Task<> show(UNNotification notification, UNNotificationPresentationOptions options);
    QCoro::Task<> authorize(AuthorizationHandler completionHandler);
    void subscribe();
    void respond(uint id, const QString& actionIdentifier);
    void close(uint id, const QString& server);

    QDBusConnection m_bus;
    QList<UNNotificationCategory> m_categories;
    QList<Pending> m_pending;
    QHash<uint, Shown> m_shown;
    QTimer m_timer;
    bool m_subscribed = false;
};
