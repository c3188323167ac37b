/*
 * Answers desktop notification calls on a bus connection of its own and records them for a test to
 * inspect. Once start() has exported the object and claimed the service name, Qt turns incoming
 * D-Bus calls into calls of the capitalised slots, which fill the public lists and counters. The
 * two send methods go the other way and emit signals from the same connection and path.
 */
#include "FakeNotificationServer.h"

#include "Platform/Clock/Clock.h"

#include <QDBusMessage>

const QString FakeNotificationServer::service = QStringLiteral("org.freedesktop.Notifications");
const QString FakeNotificationServer::path = QStringLiteral("/org/freedesktop/Notifications");
const QString FakeNotificationServer::interface = QStringLiteral("org.freedesktop.Notifications");

FakeNotificationServer::FakeNotificationServer(const QString& connectionName)
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName))
{
}

FakeNotificationServer::~FakeNotificationServer()
{
    m_bus.unregisterService(service);
    m_bus.unregisterObject(path);
    // The name is copied while the handle still has it. The handle is then replaced, because Qt
    // closes a named connection only when no QDBusConnection refers to it.
    const QString name = m_bus.name();
    m_bus = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(name);
}

bool FakeNotificationServer::start()
{
    // The object goes up before the name, so a client that waits for the name finds something to
    // call.
    return m_bus.registerObject(path, this, QDBusConnection::ExportAllSlots)
        && m_bus.registerService(service);
}

void FakeNotificationServer::sendActionInvoked(uint id, const QString& key)
{
    QDBusMessage signal
        = QDBusMessage::createSignal(path, interface, QStringLiteral("ActionInvoked"));
    signal << id << key;
    m_bus.send(signal);
}

void FakeNotificationServer::sendNotificationClosed(uint id, uint reason)
{
    QDBusMessage signal
        = QDBusMessage::createSignal(path, interface, QStringLiteral("NotificationClosed"));
    signal << id << reason;
    m_bus.send(signal);
}

QStringList FakeNotificationServer::GetCapabilities()
{
    ++capabilityRequests;
    return capabilities;
}

uint FakeNotificationServer::Notify(const QString& appName, uint replacesId, const QString& appIcon,
    const QString& summary, const QString& body, const QStringList& actions,
    const QVariantMap& hints, int timeout)
{
    // A replacement keeps its id and uses up no new one: the first call gets 41, a call with
    // replacesId 41 gets 41 again, and the next new one gets 42. Both calls for 41 stay in shown.
    const uint id = replacesId != 0 ? replacesId : m_nextId++;
    shown << Notification { appName, replacesId, appIcon, summary, body, actions, hints, timeout,
        id, Clock::now() };
    return id;
}

void FakeNotificationServer::CloseNotification(uint id)
{
    closeRequests << id;
    sendNotificationClosed(id, 3);
}

QString FakeNotificationServer::GetServerInformation(
    QString& vendor, QString& version, QString& specVersion)
{
    vendor = QStringLiteral("Mirelo tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return name;
}
