/*
 * Owns the update checker and republishes its readiness as a property that signals only real
 * changes.
 */
#include "App/SoftwareUpdater.h"

#include "BuildInfo.h"
#include "Platform/Updates/UpdateChecker.h"

SoftwareUpdater::SoftwareUpdater(QObject* parent)
    : SoftwareUpdater(
        std::make_unique<UpdateChecker>(QUrl(QString::fromUtf8(BuildInfo::updateFeedURL)),
            QString::fromLatin1(BuildInfo::buildNumber)),
        parent)
{
}

SoftwareUpdater::SoftwareUpdater(std::unique_ptr<UpdateChecker> controller, QObject* parent)
    : QObject(parent)
    , m_updaterController(std::move(controller))
{
    // The checker is dereferenced at once, so the controller passed in must not be null.
    m_updaterController->startUpdater();
    connect(m_updaterController.get(), &UpdateChecker::canCheckForUpdatesChanged, this,
        [this] { setCanCheckForUpdates(m_updaterController->canCheckForUpdates()); });
    // Reads the state once by hand, since a change during startUpdater() came before the
    // connection.
    setCanCheckForUpdates(m_updaterController->canCheckForUpdates());
}

SoftwareUpdater::~SoftwareUpdater() = default;

void SoftwareUpdater::setCanCheckForUpdates(bool canCheck)
{
    // Repeated notices with the same value stop here.
    if (m_canCheckForUpdates == canCheck)
        return;
    m_canCheckForUpdates = canCheck;
    Q_EMIT canCheckForUpdatesChanged();
}
