/*
 * Provides a fixed-size tool window that stays on top, holds one content widget and can be dragged
 * by its background. A drag is first offered to the window system; if that declines, the mouse
 * handlers move the window themselves, with m_dragOffset set from press to release. Closing
 * deletes the window and its content, so pointers kept to it must be guarded.
 */
#include "Views/EventEditor/EventEditorWindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

EventEditorWindow::EventEditorWindow(QWidget* parent)
    : QWidget(parent,
        Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
            | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("eventEditorWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(Width, Height);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void EventEditorWindow::setContent(QWidget* content)
{
    m_content = content;
    content->setParent(this);
    layout()->addWidget(content);
    layout()->setAlignment(content, Qt::AlignHCenter);
}

void EventEditorWindow::centreOnPointerScreen()
{
    // Wayland does not let a client place its own top-level windows.
    if (QGuiApplication::platformName().startsWith(QStringLiteral("wayland")))
        return;
    // No screen is found when the pointer lies outside them all.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame(QPoint(0, 0), size());
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void EventEditorWindow::mousePressEvent(QMouseEvent* event)
{
    // Presses that reach the window fell on its background: the controls take their own.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    // Measured from the frame's corner, which is what move() sets. A press at 500,300 with the
    // frame at 420,250 stores 80,50; moving to 510,300 then puts the frame at 430,250.
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void EventEditorWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragOffset || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    move(event->globalPosition().toPoint() - *m_dragOffset);
    event->accept();
}

void EventEditorWindow::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragOffset.reset();
    QWidget::mouseReleaseEvent(event);
}
