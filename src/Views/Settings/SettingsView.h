#pragma once

#include "Views/Settings/UpdateDialog.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class AboutSettingsView;
class AppState;
class AppearanceSettingsView;
class CalendarsSettingsView;
class GeneralSettingsView;
class QStackedWidget;
class QTabBar;
class ShortcutsSettingsView;
class SoftwareUpdater;
class StoredSetting;

class WorldClockSettingsView;

// The settings window's content: six tabs, each with its symbol, over the pages of General,
// Appearance, Calendars, Shortcuts, World Clock and About. It opens on General. A check for
// updates started from the General tab shows its dialog over this window.
class SettingsView : public QWidget
{
    Q_OBJECT

public:
    enum class Tab { General, Appearance, Calendars, Shortcuts, WorldClock, About };
    Q_ENUM(Tab)

    static constexpr int windowWidth = 450;
    static constexpr int windowHeight = 350;

    SettingsView(AppState& appState, SoftwareUpdater& softwareUpdater, QWidget* parent = nullptr);
    ~SettingsView() override;

    QTabBar* tabBar() const { return m_tabBar; }
    Tab currentTab() const;
    void setCurrentTab(Tab tab);
    QWidget* page(Tab tab) const;

    GeneralSettingsView* generalTab() const { return m_general; }
    AppearanceSettingsView* appearanceTab() const { return m_appearance; }
    CalendarsSettingsView* calendarsTab() const { return m_calendars; }
    ShortcutsSettingsView* shortcutsTab() const { return m_shortcuts; }
    WorldClockSettingsView* worldClockTab() const { return m_worldClock; }
    AboutSettingsView* aboutTab() const { return m_about; }

    // The dialog of the update check the user started; null when none is up.
    UpdateDialog* updateDialog() const { return m_updateDialog; }

private:
    void showUpdateDialog();

    AppState& m_appState;
    SoftwareUpdater& m_softwareUpdater;
    std::unique_ptr<StoredSetting> m_accentColorHex;
    std::unique_ptr<StoredSetting> m_useSystemAccent;
    std::unique_ptr<StoredSetting> m_eventFontSize;
    std::unique_ptr<StoredSetting> m_worldClockEntries;
    QTabBar* m_tabBar;
    QStackedWidget* m_pages;
    GeneralSettingsView* m_general;
    AppearanceSettingsView* m_appearance;
    CalendarsSettingsView* m_calendars;
    ShortcutsSettingsView* m_shortcuts;
    WorldClockSettingsView* m_worldClock;
    AboutSettingsView* m_about;
    QPointer<UpdateDialog> m_updateDialog;
};
