/*
 * Plays the registry that tray items announce themselves to, and acts as a client of those items
 * as well. Items register through the exported slot while the watcher runs, and their change
 * signals are recorded through match rules set up in the constructor. The property and
 * introspection readers all go through callItem(), which spins the event loop until the reply is
 * in. A test can stop and start the watcher to imitate a panel that goes away and returns.
 */
#include "FakeStatusNotifierWatcher.h"

#include "TaskRunner.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>

namespace {

// connectToBus() hands back the existing connection when a name is already in use, so the counter
// gives each watcher a name, and thus a connection, of its own.
int s_connections = 0;

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");

} // namespace

FakeStatusNotifierWatcher::FakeStatusNotifierWatcher(QObject* parent)
    : QObject(parent)
    , m_connection(QDBusConnection::connectToBus(
          QDBusConnection::SessionBus, QStringLiteral("fake-watcher-%1").arg(++s_connections)))
{
    // The empty service and path match any sender and object. Signals are therefore recorded
    // whether or not the item has registered, and also while the watcher is stopped.
    m_connection.connect(QString(), QString(), kItemInterface, QStringLiteral("XAyatanaNewLabel"),
        this, SLOT(onNewLabel(QString, QString)));
    // A slot that takes the whole QDBusMessage fits signals with different arguments, so one slot
    // serves all five names.
    for (const char* name : { "NewIcon", "NewOverlayIcon", "NewToolTip", "NewTitle", "NewStatus" })
        m_connection.connect(QString(), QString(), kItemInterface, QString::fromLatin1(name), this,
            SLOT(onItemSignal(QDBusMessage)));
}

FakeStatusNotifierWatcher::~FakeStatusNotifierWatcher()
{
    // stop() still needs the live connection, so it runs before the handle is dropped.
    stop();
    const QString name = m_connection.name();
    m_connection = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(name);
}

bool FakeStatusNotifierWatcher::start()
{
    if (m_running)
        return true;
    if (!m_connection.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties
                | QDBusConnection::ExportAllSignals))
        return false;
    if (!m_connection.registerService(kWatcherService)) {
        // Without this, the path would stay taken and a later start() would fail at
        // registerObject().
        m_connection.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        return false;
    }
    m_running = true;
    return true;
}

void FakeStatusNotifierWatcher::stop()
{
    if (!m_running)
        return;
    m_connection.unregisterService(kWatcherService);
    m_connection.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    // Items have to register again after a restart. The registration count is kept, so a test can
    // see that they did.
    m_items.clear();
    m_running = false;
}

void FakeStatusNotifierWatcher::RegisterStatusNotifierItem(const QString& service)
{
    // An item may pass only an object path. The caller's unique bus name is then put in front:
    // "/Item" sent by ":1.7" becomes ":1.7/Item". message() describes the call only while D-Bus is
    // delivering it.
    const QString item = service.startsWith(u'/') ? message().service() + service : service;
    if (!m_items.contains(item))
        m_items << item;
    // A repeat counts and is announced again, though the list holds the item once: two calls for
    // one item give one entry and a count of 2.
    ++m_registrations;
    Q_EMIT StatusNotifierItemRegistered(item);
}

void FakeStatusNotifierWatcher::announceHost()
{
    m_hostRegistered = true;
    Q_EMIT StatusNotifierHostRegistered();
}

void FakeStatusNotifierWatcher::RegisterStatusNotifierHost(const QString& service)
{
    Q_UNUSED(service);
}

QDBusMessage FakeStatusNotifierWatcher::callItem(const QString& service, const QString& method,
    const QVariantList& arguments, const QString& interface, const QString& path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    // The item may live in this same thread, where a blocking call would keep it from answering.
    // After 5000 ms without an answer the reply becomes an error message, which itemProperties()
    // and itemProperty() tell by its type.
    QDBusPendingCallWatcher watcher(m_connection.asyncCall(call, 5000));
    TaskRunner::waitUntil([&] { return watcher.isFinished(); }, 6000);
    return watcher.reply();
}

QVariantMap FakeStatusNotifierWatcher::itemProperties(const QString& service)
{
    const QDBusMessage reply = callItem(service, QStringLiteral("GetAll"), { kItemInterface },
        QStringLiteral("org.freedesktop.DBus.Properties"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return qdbus_cast<QVariantMap>(reply.arguments().constFirst());
}

QVariant FakeStatusNotifierWatcher::itemProperty(const QString& service, const QString& name)
{
    const QDBusMessage reply = callItem(service, QStringLiteral("Get"), { kItemInterface, name },
        QStringLiteral("org.freedesktop.DBus.Properties"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Get wraps its result in a D-Bus variant, so the value has to be unwrapped once more.
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

QString FakeStatusNotifierWatcher::introspect(const QString& service)
{
    const QDBusMessage reply = callItem(service, QStringLiteral("Introspect"), {},
        QStringLiteral("org.freedesktop.DBus.Introspectable"));
    return reply.arguments().value(0).toString();
}

void FakeStatusNotifierWatcher::clearSignals()
{
    m_labelSignals.clear();
    m_itemSignals.clear();
}

void FakeStatusNotifierWatcher::onNewLabel(const QString& label, const QString& guide)
{
    m_labelSignals << QStringList { label, guide };
}

void FakeStatusNotifierWatcher::onItemSignal(const QDBusMessage& message)
{
    m_itemSignals << message.member();
}
