/*
 * Shows a panel over a host widget on a dimmed layer that covers the host and keeps keyboard and
 * mouse input from what lies below. Presenting stamps the overlay with a rising number, remembers
 * the focus, moves it inside and fades the dimming in; dismissing hides it and hands the focus on.
 * The stamps order the overlays that share a host, so the focus goes to the topmost one left. The
 * host's resize events, seen through an event filter, keep the layer at its size.
 */
#include "Views/Components/Overlay.h"

#include "Views/Components/Animation.h"
#include "Views/Components/Look.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr char kOverlayOrder[] = "mireloOverlayOrder";
// Shared by all overlays and only ever counted up, so a later presentation has a higher stamp.
int s_order = 0;

// The rounded panel of a sheet, in the window colour with a thin border.
class OverlayPanel : public QFrame
{
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette& colors = palette();
        QColor fill = colors.color(QPalette::Window);
        if (Look::isDark(colors))
            fill = fill.lighter(125);
        QColor border = Look::color(ColorRole::Separator, colors);
        // Makes the border stronger than a divider: with opaque text in a light window, 0.12
        // becomes about 0.19. The cap keeps the alpha in range.
        border.setAlphaF(qMin(1.0f, border.alphaF() * 1.6f));
        painter.setPen(QPen(border, 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Metrics::PanelRadius,
            Metrics::PanelRadius);
    }
};

} // namespace

Overlay::Overlay(QWidget* host)
    : QWidget(host)
    , m_host(host)
    , m_panel(new OverlayPanel(this))
    , m_panelLayout(new QVBoxLayout(m_panel))
{
    m_panelLayout->setContentsMargins(0, 0, 0, 0);
    m_panelLayout->setSpacing(0);
    // Lets the layer itself hold the focus, which focusFirst needs when the panel has nothing to
    // focus.
    setFocusPolicy(Qt::ClickFocus);
    setAccessibleName(QString());
    hide();
    host->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Spacing::Medium, Spacing::Medium, Spacing::Medium, Spacing::Medium);
    layout->addWidget(m_panel, 0, Qt::AlignCenter);
}

Overlay::~Overlay() = default;

void Overlay::setContent(QWidget* content)
{
    if (m_content) {
        m_panelLayout->removeWidget(m_content);
        // Deletion is deferred, so the old content may be replaced from within one of its own
        // signal handlers.
        m_content->deleteLater();
    }
    m_content = content;
    if (content)
        m_panelLayout->addWidget(content);
}

void Overlay::setPanelWidth(int width)
{
    if (width > 0)
        m_panel->setFixedWidth(width);
    else
        m_panel->setMinimumWidth(0);
    // A sheet as wide as the window needs no side margin of its own.
    const int margin = width >= m_host->width() ? 0 : Spacing::Medium;
    layout()->setContentsMargins(margin, Spacing::Medium, margin, Spacing::Medium);
}

QList<Overlay*> Overlay::presentedOverlays(const QWidget* host)
{
    QList<Overlay*> result;
    if (!host)
        return result;
    // Overlays are direct children of their host, so those nested deeper belong to another host
    // and are left out.
    for (Overlay* overlay : host->findChildren<Overlay*>(Qt::FindDirectChildrenOnly)) {
        if (overlay->isPresented())
            result << overlay;
    }
    std::sort(result.begin(), result.end(), [](const Overlay* a, const Overlay* b) {
        return a->property(kOverlayOrder).toInt() < b->property(kOverlayOrder).toInt();
    });
    return result;
}

void Overlay::present()
{
    if (m_presented) {
        raise();
        return;
    }
    m_presented = true;
    setProperty(kOverlayOrder, ++s_order);
    // Must be read before focusFirst moves the focus, or dismiss would have nowhere to return to.
    m_focusBefore = QApplication::focusWidget();
    setGeometry(m_host->rect());
    show();
    raise();
    focusFirst();
    // Set before run, because with animations off run calls the step at once and the layer must
    // end at full dimming.
    m_dimming = 0;
    Animation::run(this, [this](qreal progress) {
        m_dimming = progress;
        update();
    });
    Q_EMIT presented();
    Q_EMIT presentationChanged(true);
}

void Overlay::dismiss()
{
    if (!m_presented)
        return;
    // Cleared before presentedOverlays is asked below, which would otherwise return this overlay
    // too.
    m_presented = false;
    // Must be read before hide, since Qt moves the focus out of a widget that is being hidden. If
    // the focus was elsewhere, it is left there.
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    hide();
    if (hadFocus) {
        // Back to where the focus was, or to the sheet below.
        const QList<Overlay*> below = presentedOverlays(m_host);
        if (!below.isEmpty())
            below.last()->focusFirst();
        else if (m_focusBefore && m_focusBefore->isVisible())
            m_focusBefore->setFocus(Qt::OtherFocusReason);
    }
    // The signals come last, so a handler finds the overlay hidden and the focus already moved,
    // and may present another.
    Q_EMIT dismissed();
    Q_EMIT presentationChanged(false);
}

// Tries the chosen widget, then the first enabled one in the panel that takes the Tab key, and
// last the overlay itself, so that key presses reach keyPressEvent in each case.
void Overlay::focusFirst()
{
    if (m_initialFocus && isAncestorOf(m_initialFocus) && m_initialFocus->isEnabled()) {
        m_initialFocus->setFocus(Qt::PopupFocusReason);
        return;
    }
    for (QWidget* widget : m_panel->findChildren<QWidget*>()) {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(this)
            && widget->isEnabled()) {
            widget->setFocus(Qt::PopupFocusReason);
            return;
        }
    }
    setFocus(Qt::PopupFocusReason);
}

void Overlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor dim = Look::color(ColorRole::Dimming, this);
    // The role's colour has an alpha of its own, 90 of 255 in a light window, so halfway through
    // the fade the layer is at about 45.
    dim.setAlphaF(float(dim.alphaF() * m_dimming));
    painter.fillRect(rect(), dim);
}

void Overlay::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        if (event->modifiers() == Qt::NoModifier) {
            escapePressed();
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The Enter key of the number pad carries the keypad modifier, so that one is allowed;
        // with Shift or Ctrl the key is swallowed without an action.
        if (!(event->modifiers() & ~Qt::KeypadModifier)) {
            returnPressed();
            return;
        }
        break;
    default:
        break;
    }
    // Nothing below the sheet sees keys while it is up.
    event->accept();
}

void Overlay::escapePressed()
{
    if (m_escapeAction)
        m_escapeAction();
    else
        dismiss();
}

// A focused button inside the overlay wins over the return action, so Return on a focused Cancel
// presses Cancel.
void Overlay::returnPressed()
{
    if (auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        button && isAncestorOf(button)) {
        button->click();
        return;
    }
    if (m_returnAction)
        m_returnAction();
}

void Overlay::mousePressEvent(QMouseEvent* event)
{
    // A click on the dimmed layer does nothing, as on a sheet of a window.
    event->accept();
}

// Walks the window's focus chain and skips what lies outside the overlay, so Tab wraps around
// within it. The walk ends when it is back at the start, and the step limit bounds it when the
// focus began elsewhere. Returning true even when nothing was found keeps Qt from moving the focus
// out.
bool Overlay::focusNextPrevChild(bool next)
{
    QWidget* current = QApplication::focusWidget();
    QWidget* widget = current && isAncestorOf(current) ? current : this;
    for (int step = 0; step < 1000; ++step) {
        widget = next ? widget->nextInFocusChain() : widget->previousInFocusChain();
        if (!widget || widget == current)
            break;
        if (isAncestorOf(widget) && widget->isVisibleTo(this) && widget->isEnabled()
            && (widget->focusPolicy() & Qt::TabFocus)) {
            widget->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true;
}

bool Overlay::eventFilter(QObject* watched, QEvent* event)
{
    // No layout of the host manages the overlay, so it has to follow the size by itself.
    if (watched == m_host && event->type() == QEvent::Resize)
        setGeometry(m_host->rect());
    return QWidget::eventFilter(watched, event);
}
