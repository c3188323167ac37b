#pragma once

#include "Views/Settings/SettingsView.h"

#include <QObject>
#include <QPointer>

class AppState;

class SoftwareUpdater;

// The one settings window of the process: open() makes it, or brings the open one to the
// front. It is a normal window of the desktop, with its title and its task-bar entry while it
// is open; closing it ends its content, which the next open() makes anew.
class SettingsWindow : public QObject
{
    Q_OBJECT

public:
    SettingsWindow(AppState& appState, SoftwareUpdater& softwareUpdater, QObject* parent = nullptr);
    ~SettingsWindow() override;

    // Null while the window is closed.
    SettingsView* view() const { return m_view; }
    bool isOpen() const { return !m_view.isNull(); }

public Q_SLOTS:
    void open();

Q_SIGNALS:
    void opened();

private:
    AppState& m_appState;
    SoftwareUpdater& m_softwareUpdater;
    QPointer<SettingsView> m_view;
};
