/*
 * Isolates a test process from the user's session by redirecting its environment variables, and
 * optionally gives it a private D-Bus daemon. The variables must be set before the application
 * object and the libraries read them, so the environment object is built first and the bus started
 * before anything connects. Building the application object also installs the offline favicon
 * service. Time zone changes all go through one function, which the guard uses both to set and to
 * restore.
 */
#include "TestEnvironment.h"

#include "Services/FaviconService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUrl>
#include <QtGlobal>

#include <cstdlib>
#include <ctime>

namespace {

// No test reaches a favicon service on the network: the shared one asks a loopback port where
// nothing listens. Tests that want icons install a service of their own over a test server.
void installOfflineFaviconService()
{
    // The instance is created once and never deleted, so the shared pointer stays valid until the
    // process ends.
    static FaviconService* const offline
        = new FaviconService(QUrl(QStringLiteral("http://127.0.0.1:1")));
    FaviconService::setShared(offline);
}

} // namespace

// Qt calls this from the QCoreApplication constructor, so a service that a test installs later
// replaces this one.
Q_COREAPP_STARTUP_FUNCTION(installOfflineFaviconService)

TestEnvironment::TestEnvironment()
    : m_home(QDir::tempPath() + QStringLiteral("/mirelo-test-XXXXXX"))
{
    if (!m_home.isValid())
        qFatal("cannot create a temporary home");
    const QString home = m_home.path();
    for (const char* folder : { "config", "data", "cache", "runtime" })
        QDir(home).mkpath(QString::fromLatin1(folder));
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/cache")).toUtf8());
    // The XDG rules ask for a runtime folder that only its owner can access, hence mode 0700.
    QFile::setPermissions(
        home + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", (home + QStringLiteral("/runtime")).toUtf8());
    // Pointing the system-wide search path at the same folder keeps the machine's own
    // configuration out of the results.
    qputenv("XDG_CONFIG_DIRS", (home + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_DIRS", QByteArrayLiteral("/usr/share"));
    // An empty TZ counts as unset here.
    if (qEnvironmentVariableIsEmpty("TZ"))
        setTimeZone("Europe/Rome");
}

TestEnvironment::~TestEnvironment()
{
    if (m_bus) {
        m_bus->kill();
        m_bus->waitForFinished(2000);
    }
}

void TestEnvironment::startSessionBus()
{
    m_bus = std::make_unique<QProcess>();
    m_bus->setProcessChannelMode(QProcess::SeparateChannels);
    // Without forking, the daemon stays this direct child, so the destructor's kill reaches it.
    m_bus->start(QStringLiteral("dbus-daemon"),
        { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
            QStringLiteral("--print-address=1") });
    if (!m_bus->waitForStarted(5000))
        qFatal("cannot start dbus-daemon");
    QByteArray address;
    // The address may arrive in pieces, so reading goes on until its newline; the 5000 ms limit
    // applies to each wait, not to the whole loop.
    while (!address.contains('\n') && m_bus->waitForReadyRead(5000))
        address += m_bus->readAllStandardOutput();
    address = address.trimmed();
    if (address.isEmpty())
        qFatal("dbus-daemon printed no address");
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
}

void TestEnvironment::setTimeZone(const QByteArray& ianaName)
{
    qputenv("TZ", ianaName);
    // Makes the C library reread TZ.
    tzset();
}

TimeZoneGuard::TimeZoneGuard(const QByteArray& ianaName)
    : m_previous(qgetenv("TZ"))
{
    TestEnvironment::setTimeZone(ianaName);
}

TimeZoneGuard::~TimeZoneGuard()
{
    TestEnvironment::setTimeZone(m_previous);
}
