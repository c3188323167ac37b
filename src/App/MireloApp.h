#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPoint>

#include <memory>

class AppDelegate;
class AppState;
class MenuBarLabel;
class ModelContainer;
class PopoverController;
class SettingsWindow;
class SoftwareUpdater;
class StatusNotifierItem;
class UserDefaults;

// The running application: the one AppState, the top-bar item with its label, the model
// store, the software updater, the settings window and the application delegate. Nothing
// opens a window at start.
class MireloApp : public QObject
{
    Q_OBJECT

public:
    // Over the standard user defaults and the session bus.
    explicit MireloApp(QObject* parent = nullptr);
    MireloApp(UserDefaults& defaults, QDBusConnection bus, QObject* parent = nullptr);
    ~MireloApp() override;

    AppState& appState() const { return *m_appState; }
    AppDelegate& appDelegate() const { return *m_appDelegate; }
    MenuBarLabel& menuBarLabel() const { return *m_menuBarLabel; }
    StatusNotifierItem& statusItem() const { return *m_statusItem; }
    SoftwareUpdater& softwareUpdater() const { return *m_softwareUpdater; }
    // The one settings window; settingsRequested() opens it or brings it to the front.
    SettingsWindow& settingsWindow() const { return *m_settingsWindow; }
    PopoverController& popover() const { return *m_popover; }
    // Null until launched.
    ModelContainer* modelContainer() const { return m_modelContainer.get(); }
    bool hasFinishedLaunching() const { return m_finishedLaunching; }

    // Puts the item on the top bar, shows its label (which starts the loading), opens the
    // model store and tells the delegate that launching has finished. Runs once, from the
    // event loop's first turn; tests may call it directly.
    void launch();

Q_SIGNALS:
    // A click on the item, at its screen position.
    void itemActivated(const QPoint& position);
    // A later start of the application asked this one to come forward.
    void activationRequested();
    void finishedLaunching();
    // The toolbar's Settings button or the item's Settings entry: the settings window opens.
    void settingsRequested();

private:
    QDBusConnection m_bus;
    std::unique_ptr<AppState> m_appState;
    std::unique_ptr<AppDelegate> m_appDelegate;
    std::unique_ptr<StatusNotifierItem> m_statusItem;
    std::unique_ptr<MenuBarLabel> m_menuBarLabel;
    std::unique_ptr<PopoverController> m_popover;
    std::unique_ptr<ModelContainer> m_modelContainer;
    std::unique_ptr<SoftwareUpdater> m_softwareUpdater;
    std::unique_ptr<SettingsWindow> m_settingsWindow;
    bool m_finishedLaunching = false;
};
