/*
 * Claims one bus name per session and turns calls on the application interface into
 * activationRequested(). claim() exports the object and then asks for the name; on Secondary,
 * activateRunningInstance() can send Activate to whoever owns that name, at the path derived from
 * the same id. m_exported and m_owned record what the bus holds for this object, so that the
 * destructor gives back just that.
 */
#include "Platform/Application/SingleInstance.h"

#include "Platform/Log/Logging.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QVariantMap>

namespace {

const QString kApplicationInterface = QStringLiteral("org.freedesktop.Application");

} // namespace

// The freedesktop application interface, of which only activation means anything here.
class SingleInstanceAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    // Being a child of the instance is what lets ExportAdaptors find the adaptor, and it ties its
    // lifetime to the object m_instance points to.
    explicit SingleInstanceAdaptor(SingleInstance* instance)
        : QDBusAbstractAdaptor(instance)
        , m_instance(instance)
    {
    }

public Q_SLOTS:
    void Activate(const QVariantMap& platformData)
    {
        Q_UNUSED(platformData);
        Q_EMIT m_instance->activationRequested();
    }

    void Open(const QStringList& uris, const QVariantMap& platformData)
    {
        // The files are not passed on: a request to open some only brings the instance forward.
        Q_UNUSED(uris);
        Q_UNUSED(platformData);
        Q_EMIT m_instance->activationRequested();
    }

    void ActivateAction(
        const QString& actionName, const QVariantList& parameter, const QVariantMap& platformData)
    {
        Q_UNUSED(actionName);
        Q_UNUSED(parameter);
        Q_UNUSED(platformData);
        Q_EMIT m_instance->activationRequested();
    }

private:
    SingleInstance* m_instance;
};

SingleInstance::SingleInstance(QString appId, QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_appId(std::move(appId))
    , m_bus(std::move(bus))
{
}

SingleInstance::~SingleInstance()
{
    // The name goes first, so that a caller who still finds the name also finds the object behind
    // it.
    if (m_owned)
        m_bus.unregisterService(m_appId);
    if (m_exported)
        m_bus.unregisterObject(objectPath(m_appId));
}

QString SingleInstance::objectPath(const QString& appId)
{
    // A D-Bus path element takes letters, digits and underscores only, while a bus name may hold
    // hyphens: "app.my-tool" gives "/app/my_tool".
    return u'/' + QString(appId).replace(u'.', u'/').replace(u'-', u'_');
}

SingleInstance::Claim SingleInstance::claim()
{
    if (!m_bus.isConnected() || !m_bus.interface()) {
        qCWarning(lcApp, "No session bus: a second start cannot find this one");
        return Claim::NoBus;
    }
    // Exported before the name is taken, so that a start racing this one can already call it.
    if (!m_exported) {
        new SingleInstanceAdaptor(this);
        m_exported
            = m_bus.registerObject(objectPath(m_appId), this, QDBusConnection::ExportAdaptors);
    }
    // Without queueing, a taken name is refused at once instead of being granted later, when its
    // owner exits; without replacement, no later start can take it over.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply
        = m_bus.interface()->registerService(m_appId, QDBusConnectionInterface::DontQueueService,
            QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) {
        qCWarning(lcApp, "Cannot ask for the bus name %s: %s", qUtf8Printable(m_appId),
            qUtf8Printable(reply.error().message()));
        return Claim::NoBus;
    }
    if (reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_owned = true;
        return Claim::Primary;
    }
    // The object is withdrawn, as calls belong to the owner of the name; the cleared flag keeps
    // the destructor from unregistering it again.
    if (m_exported) {
        m_bus.unregisterObject(objectPath(m_appId));
        m_exported = false;
    }
    return Claim::Secondary;
}

bool SingleInstance::activateRunningInstance(int timeoutMs)
{
    // A call to another process: blocking is fine here, nothing else runs yet.
    QDBusMessage call = QDBusMessage::createMethodCall(
        m_appId, objectPath(m_appId), kApplicationInterface, QStringLiteral("Activate"));
    // Activate takes one map, so an empty one is sent to match its signature.
    call << QVariantMap();
    // A timeout comes back as an error message too, so silence and a refusal both end in false.
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        qCWarning(
            lcApp, "The running instance did not answer: %s", qUtf8Printable(reply.errorMessage()));
        return false;
    }
    return true;
}

#include "SingleInstance.moc"
