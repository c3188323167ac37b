#include "App/MireloApp.h"

#include "App/AppDelegate.h"
#include "App/AppState.h"
#include "App/SoftwareUpdater.h"
#include "BuildInfo.h"
#include "Extensions/Localized.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Log/Logging.h"
#include "Platform/Persistence/ModelContainer.h"
#include "Platform/StatusNotifier/StatusNotifierItem.h"
#include "Views/EventEditor/EventEditorPanel.h"
#include "Views/Main/MenuBarLabel.h"
#include "Views/Main/PopoverController.h"
#include "Views/Settings/SettingsWindow.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QTimer>

MireloApp::MireloApp(QObject* parent)
    : MireloApp(UserDefaults::standard(), QDBusConnection::sessionBus(), parent)
{
}

MireloApp::MireloApp(UserDefaults& defaults, QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    // The catalogue first: the label's first drawing already uses it.
    const QString language = Localized::installCatalogue(defaults);
    qCInfo(lcApp, "Mirelo %s (%s), interface language %s", BuildInfo::version,
        BuildInfo::buildNumber, qUtf8Printable(language));

    m_appState = std::make_unique<AppState>(defaults);
    // The state knows no window: it asks, and the editor panel answers.
    connect(m_appState.get(), &AppState::editorRequested, this,
        [this](const EKEventConstPtr& existingEvent) {
            EventEditorPanel::shared().open(*m_appState, existingEvent);
        });
    m_appDelegate = std::make_unique<AppDelegate>();
    m_statusItem
        = std::make_unique<StatusNotifierItem>(QString::fromLatin1(BuildInfo::appId), m_bus);
    m_menuBarLabel = std::make_unique<MenuBarLabel>(*m_appState);
    m_menuBarLabel->setItem(m_statusItem.get());
    connect(m_statusItem.get(), &StatusNotifierItem::activated, this, &MireloApp::itemActivated);

    // The popover is made when first shown. A click, a middle click (which Ayatana panels send
    // instead) and a second start of the program each open or close it.
    m_popover = std::make_unique<PopoverController>(*m_appState);
    connect(this, &MireloApp::itemActivated, m_popover.get(),
        [this](const QPoint& position) { m_popover->toggle(position); });
    connect(m_statusItem.get(), &StatusNotifierItem::secondaryActivated, m_popover.get(),
        [this](const QPoint& position) { m_popover->toggle(position); });
    connect(
        this, &MireloApp::activationRequested, m_popover.get(), [this] { m_popover->toggle(); });
    connect(m_popover.get(), &PopoverController::settingsRequested, this,
        &MireloApp::settingsRequested);
    connect(
        m_popover.get(), &PopoverController::quitRequested, this, [] { QCoreApplication::quit(); });

    // Panels that only open the item's menu (the Ayatana hosts) reach the popover through it;
    // the menu gives no position, so the popover opens at the pointer.
    m_statusItem->setMenu({
        { Localized::text("Open Mirelo"), [this] { m_popover->show(); } },
        StatusNotifierMenuEntry::separator(),
        { Localized::text("Settings"), [this] { Q_EMIT settingsRequested(); } },
        { Localized::text("Quit Mirelo"), [] { QCoreApplication::quit(); } },
    });

    m_softwareUpdater = std::make_unique<SoftwareUpdater>();
    m_settingsWindow = std::make_unique<SettingsWindow>(*m_appState, *m_softwareUpdater);
    connect(this, &MireloApp::settingsRequested, m_settingsWindow.get(), &SettingsWindow::open);

    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Settings are written as they change, so the session's end finds nothing to save.
        // The login item starts the application, not the session's restore.
        connect(
            application, &QGuiApplication::commitDataRequest, this, [](QSessionManager& manager) {
                manager.setRestartHint(QSessionManager::RestartNever);
            });
        connect(
            application, &QGuiApplication::saveStateRequest, this, [](QSessionManager& manager) {
                manager.setRestartHint(QSessionManager::RestartNever);
            });
        connect(
            application, &QCoreApplication::aboutToQuit, this, [] { qCInfo(lcApp, "Quitting"); });
    }

    QTimer::singleShot(0, this, &MireloApp::launch);
}

MireloApp::~MireloApp() = default;

void MireloApp::launch()
{
    if (m_finishedLaunching)
        return;
    m_statusItem->start();
    m_menuBarLabel->show();
    m_modelContainer = std::make_unique<ModelContainer>();
    m_appDelegate->applicationDidFinishLaunching();
    m_finishedLaunching = true;
    Q_EMIT finishedLaunching();
}
