#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QFrame;
class QVBoxLayout;

// A sheet inside a window: a dimmed layer over all of the host widget with a centred panel that
// holds the content. Nothing below it takes clicks, keys or focus while it is up; Tab stays in
// the panel. Escape runs the escape action (by default it dismisses the sheet), Return the
// return action (by default it presses the focused button of the panel). Being a child of the
// window and not a window of its own, it never takes activation from the window.
class Overlay : public QWidget
{
    Q_OBJECT

public:
    // Covers host and follows its size.
    explicit Overlay(QWidget* host);
    ~Overlay() override;

    // The panel's content; the overlay owns it.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    QFrame* panel() const { return m_panel; }
    // A fixed panel width; the height follows the content. 0: the content decides both.
    void setPanelWidth(int width);
    // The widget that takes the focus when the sheet comes up (else the first one that takes it).
    void setInitialFocus(QWidget* widget) { m_initialFocus = widget; }

    void setEscapeAction(std::function<void()> action) { m_escapeAction = std::move(action); }
    void setReturnAction(std::function<void()> action) { m_returnAction = std::move(action); }

    bool isPresented() const { return m_presented; }
    // Shows the sheet over everything else the host shows, other sheets included.
    void present();
    // Hides it; emits dismissed() when it was up.
    void dismiss();

    // The sheets up over host, the lowest first.
    static QList<Overlay*> presentedOverlays(const QWidget* host);
    static bool hasPresentedOverlay(const QWidget* host)
    {
        return !presentedOverlays(host).isEmpty();
    }

Q_SIGNALS:
    void presented();
    void dismissed();
    // Either of the two: an overlay came up or went away.
    void presentationChanged(bool isPresented);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Escape and Return as the subclass wants them; the defaults are the actions above.
    virtual void escapePressed();
    virtual void returnPressed();

private:
    void focusFirst();

    QWidget* m_host;
    QFrame* m_panel;
    QVBoxLayout* m_panelLayout;
    QWidget* m_content = nullptr;
    QPointer<QWidget> m_initialFocus;
    QPointer<QWidget> m_focusBefore;
    std::function<void()> m_escapeAction;
    std::function<void()> m_returnAction;
    bool m_presented = false;
    qreal m_dimming = 0;
};
