#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class AlertOverlay;
class AppState;
class BottomToolbar;
class CalendarGridView;
class MonthNavigationBar;
class Overlay;
class QShortcut;
class SearchView;

// The content of the popover: the month bar, the month grid, the agenda and the toolbar in a
// fixed 320 by 480 frame, and the sheets and alerts that AppState's presentation flags raise,
// shown as overlays inside it. Each showing starts the access request and load and the store
// watch; each change of the shown month starts one full refresh.
class MainPopoverView : public QWidget
{
    Q_OBJECT

public:
    explicit MainPopoverView(AppState& appState, QWidget* parent = nullptr);
    ~MainPopoverView() override;

    AppState& appState() const { return m_appState; }
    MonthNavigationBar* monthBar() const { return m_monthBar; }
    CalendarGridView* grid() const { return m_grid; }
    QWidget* agendaView() const { return m_agenda; }
    BottomToolbar* toolbar() const { return m_toolbar; }

    // The sheets and alerts, made when first presented; null before.
    Overlay* searchSheet() const;
    SearchView* searchView() const;
    AlertOverlay* deleteAlert() const;
    Overlay* spanSheet() const;
    AlertOverlay* errorAlert() const;
    // Whether a sheet or an alert is up: the popover then stays open when it loses activation.
    bool hasPresentedOverlay() const;

    // Whether the access request and load started by the last showing still runs.
    bool isLoading() const { return m_runningLoads > 0; }

Q_SIGNALS:
    void settingsRequested();
    void quitRequested();
    // Escape with nothing else to close.
    void closeRequested();
    // The access request and load of a showing ended.
    void loadFinished();
    // A sheet or an alert came up or went away.
    void overlaysChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void startStartupTasks();
    void installShortcuts();
    void updateShortcuts();

    void updateSearchSheet();
    void updateDeleteAlert();
    void updateSpanSheet();
    void updateErrorAlert();
    void watchOverlay(Overlay* overlay);

    AppState& m_appState;
    MonthNavigationBar* m_monthBar;
    CalendarGridView* m_grid;
    QWidget* m_agenda;
    BottomToolbar* m_toolbar;

    QPointer<Overlay> m_searchSheet;
    QPointer<SearchView> m_searchView;
    QPointer<AlertOverlay> m_deleteAlert;
    QPointer<Overlay> m_spanSheet;
    QPointer<AlertOverlay> m_errorAlert;

    QList<QShortcut*> m_popoverShortcuts;
    int m_runningLoads = 0;
};
