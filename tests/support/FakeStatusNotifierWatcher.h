#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// A StatusNotifierWatcher on its own connection to the test's session bus: it records the
// items that register and reads their properties the way a panel does, without blocking the
// thread that serves the items.
class FakeStatusNotifierWatcher : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    explicit FakeStatusNotifierWatcher(QObject* parent = nullptr);
    ~FakeStatusNotifierWatcher() override;

    // Takes the watcher's name on the bus; stop() gives it up, as a panel that quits.
    bool start();
    void stop();
    bool isRunning() const { return m_running; }

    QStringList registeredItems() const { return m_items; }
    bool isHostRegistered() const { return m_hostRegistered; }
    // A watcher without a panel; announceHost() brings one.
    void setHostRegistered(bool registered) { m_hostRegistered = registered; }
    void announceHost();
    int protocolVersion() const { return 0; }
    int registrationCount() const { return m_registrations; }
    QDBusConnection connection() const { return m_connection; }

    // Calls on the items, answered while the event loop spins.
    QDBusMessage callItem(const QString& service, const QString& method,
        const QVariantList& arguments = {},
        const QString& interface = QStringLiteral("org.kde.StatusNotifierItem"),
        const QString& path = QStringLiteral("/StatusNotifierItem"));
    QVariantMap itemProperties(const QString& service);
    QVariant itemProperty(const QString& service, const QString& name);
    QString introspect(const QString& service);

    // Records every XAyatanaNewLabel signal of the items: (label, guide).
    QList<QStringList> labelSignals() const { return m_labelSignals; }
    QStringList itemSignals() const { return m_itemSignals; }
    void clearSignals();

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service);
    void RegisterStatusNotifierHost(const QString& service);

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

private Q_SLOTS:
    void onNewLabel(const QString& label, const QString& guide);
    void onItemSignal(const QDBusMessage& message);

private:
    QDBusConnection m_connection;
    bool m_running = false;
    bool m_hostRegistered = true;
    QStringList m_items;
    int m_registrations = 0;
    QList<QStringList> m_labelSignals;
    QStringList m_itemSignals;
};
