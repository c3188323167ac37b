#pragma once

#include <QDBusConnection>
#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// A desktop notification server (org.freedesktop.Notifications) of a test's own, on a session
// bus connection of its own. It remembers what it was asked to show and sends the signals a
// real server sends when the user answers.
class FakeNotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notification
    {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
        uint id = 0;
        QDateTime at; // Clock::now() when it came
    };

    static const QString service;
    static const QString path;
    static const QString interface;

    explicit FakeNotificationServer(
        const QString& connectionName = QStringLiteral("fake-notifications"));
    ~FakeNotificationServer() override;

    bool start();

    void sendActionInvoked(uint id, const QString& key);
    void sendNotificationClosed(uint id, uint reason);

    QStringList capabilities { QStringLiteral("actions"), QStringLiteral("body"),
        QStringLiteral("sound") };
    // The name GetServerInformation gives.
    QString name = QStringLiteral("fake");
    QList<Notification> shown;
    // The ids that CloseNotification was asked for, in order; each is answered with the
    // NotificationClosed signal that a real server sends (reason 3, closed by the call).
    QList<uint> closeRequests;
    int capabilityRequests = 0;

public Q_SLOTS:
    QStringList GetCapabilities();
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
        const QString& summary, const QString& body, const QStringList& actions,
        const QVariantMap& hints, int timeout);
    void CloseNotification(uint id);
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);

private:
    QDBusConnection m_bus;
    uint m_nextId = 41;
};
