#pragma once

#include <QPoint>
#include <QWidget>

#include <optional>

// The editor's floating window: a tool window of 340 by 480 that stays above the other
// windows, moved by dragging its background, and deleted once closed (a window is never
// reused). It holds one form, centred.
class EventEditorWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Width = 340;
    static constexpr int Height = 480;

    explicit EventEditorWindow(QWidget* parent = nullptr);

    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    // Centres the window on the screen under the pointer, where the desktop lets a client
    // place its windows (not on Wayland, where the compositor places them).
    void centreOnPointerScreen();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* m_content = nullptr;
    // Where a drag that the window system does not run itself took hold of the window.
    std::optional<QPoint> m_dragOffset;
};
