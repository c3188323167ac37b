#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <memory>
#include <optional>

class AppState;
class MainPopoverView;

// The popover window: made when first shown, opened and closed by the top-bar item, placed
// under the item on desktops that let a client place its windows, and closed when it loses
// activation unless one of its own sheets, alerts or menus is up.
class PopoverController : public QObject
{
    Q_OBJECT

public:
    explicit PopoverController(AppState& appState, QObject* parent = nullptr);
    ~PopoverController() override;

    // Null until first shown.
    MainPopoverView* view() const { return m_view.get(); }
    bool isShown() const;

    // A click on the item at anchor (none: at the pointer) opens a closed popover and closes an
    // open one.
    void toggle(std::optional<QPoint> anchor = std::nullopt);
    void show(std::optional<QPoint> anchor = std::nullopt);
    void hide();

    // Whether windows can be placed by the client (not on Wayland, where the compositor does).
    static bool canPlaceWindows();

Q_SIGNALS:
    void settingsRequested();
    void quitRequested();
    void shown();
    void hidden();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ensureView();
    void place(std::optional<QPoint> anchor);
    void hideOnDeactivation();

    AppState& m_appState;
    std::unique_ptr<MainPopoverView> m_view;
    // When the popover last closed by losing activation: the click on the item that took the
    // activation away then closes it rather than opening it again.
    QElapsedTimer m_closedByDeactivation;
};
