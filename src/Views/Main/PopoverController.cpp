#include "Views/Main/PopoverController.h"

#include "Views/Main/MainPopoverView.h"
#include "Views/Main/PopoverPlacement.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace {

// A click on the item within this time after the popover closed by losing activation was the
// click that closed it.
constexpr int kReopenGuardMs = 400;

} // namespace

PopoverController::PopoverController(AppState& appState, QObject* parent)
    : QObject(parent)
    , m_appState(appState)
{
}

PopoverController::~PopoverController() = default;

bool PopoverController::canPlaceWindows()
{
    return !QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
}

bool PopoverController::isShown() const
{
    return m_view && m_view->isVisible();
}

void PopoverController::ensureView()
{
    if (m_view)
        return;
    m_view = std::make_unique<MainPopoverView>(m_appState);
    // A window of its own without frame or task-bar entry, above the other windows.
    m_view->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_view->setWindowTitle(QStringLiteral("Mirelo"));
    m_view->installEventFilter(this);
    connect(m_view.get(), &MainPopoverView::settingsRequested, this,
        &PopoverController::settingsRequested);
    connect(m_view.get(), &MainPopoverView::quitRequested, this, &PopoverController::quitRequested);
    connect(m_view.get(), &MainPopoverView::closeRequested, this, &PopoverController::hide);
}

void PopoverController::toggle(std::optional<QPoint> anchor)
{
    if (isShown()) {
        hide();
        return;
    }
    if (m_closedByDeactivation.isValid() && m_closedByDeactivation.elapsed() < kReopenGuardMs) {
        m_closedByDeactivation.invalidate();
        return;
    }
    show(anchor);
}

void PopoverController::show(std::optional<QPoint> anchor)
{
    ensureView();
    m_closedByDeactivation.invalidate();
    if (!isShown()) {
        place(anchor);
        m_view->show();
        Q_EMIT shown();
    }
    m_view->raise();
    m_view->activateWindow();
}

void PopoverController::hide()
{
    if (!isShown())
        return;
    m_view->hide();
    Q_EMIT hidden();
}

void PopoverController::place(std::optional<QPoint> anchor)
{
    if (!canPlaceWindows())
        return;
    // Panels that give no position (0, 0) and the menu, which gives none, place it at the pointer.
    const QPoint point = anchor && !anchor->isNull() ? *anchor : QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    m_view->move(PopoverPlacement::place(
        point, m_view->size(), screen->geometry(), screen->availableGeometry()));
}

void PopoverController::hideOnDeactivation()
{
    if (!isShown() || m_view->isActiveWindow())
        return;
    // Its own sheets and alerts live inside it; its menus are popups of their own.
    if (m_view->hasPresentedOverlay() || QApplication::activePopupWidget())
        return;
    m_closedByDeactivation.start();
    hide();
}

bool PopoverController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view.get() && event->type() == QEvent::WindowDeactivate) {
        // Judged once the activation has settled: a menu of its own may be opening.
        QTimer::singleShot(0, this, &PopoverController::hideOnDeactivation);
    }
    return QObject::eventFilter(watched, event);
}
