#pragma once

#include <QObject>

#include <memory>

class UpdateChecker;

// The bridge to the program's update checker: it starts the checker when it is made, mirrors
// whether a check can start now into canCheckForUpdates, and hands out the checker so that the
// General settings tab can ask for a check.
class SoftwareUpdater : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)

public:
    // Over the release feed set at build time, compared with this build's number.
    explicit SoftwareUpdater(QObject* parent = nullptr);
    explicit SoftwareUpdater(std::unique_ptr<UpdateChecker> controller, QObject* parent = nullptr);
    ~SoftwareUpdater() override;

    UpdateChecker& updaterController() const { return *m_updaterController; }
    bool canCheckForUpdates() const { return m_canCheckForUpdates; }

Q_SIGNALS:
    void canCheckForUpdatesChanged();

private:
    void setCanCheckForUpdates(bool canCheck);

    std::unique_ptr<UpdateChecker> m_updaterController;
    bool m_canCheckForUpdates = false;
};
