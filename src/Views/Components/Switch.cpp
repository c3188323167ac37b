/*
 * Shows a checkable button as a track with a sliding knob. QAbstractButton holds the on/off state,
 * while m_position holds what is painted. checkStateSet() makes the two agree at once;
 * nextCheckState() lets the position follow the state in an animation. paintSwitch() uses no
 * member, so other views can share the drawing.
 */
#include "Views/Components/Switch.h"

#include "Views/Components/Animation.h"
#include "Views/Components/Look.h"

#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>

namespace {

constexpr int kWidth = 34;
constexpr int kHeight = 20;
constexpr qreal kKnobInset = 2;

} // namespace

Switch::Switch(QWidget* parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Switch::sizeHint() const
{
    // Room for the focus ring around the track.
    return QSize(kWidth + 4, kHeight + 4);
}

bool Switch::hitButton(const QPoint& position) const
{
    return rect().contains(position);
}

void Switch::checkStateSet()
{
    // Set from the program: the knob stands at once where the value says, and a move the
    // user's click began stops short of where it was going.
    if (m_animation)
        m_animation->stop();
    m_position = isChecked() ? 1 : 0;
    update();
}

void Switch::nextCheckState()
{
    // During a click QAbstractButton does not call checkStateSet(), so after this line m_position
    // still tells where the knob stood.
    QAbstractButton::nextCheckState();
    const qreal from = m_position;
    const qreal to = isChecked() ? 1 : 0;
    // Two running animations would both write m_position. A knob caught at 0.4 turns back from
    // there: halfway to 0 it stands at 0.2.
    if (m_animation)
        m_animation->stop();
    QPointer<Switch> self(this);
    m_animation = Animation::run(this, [self, from, to](qreal progress) {
        if (!self)
            return;
        self->m_position = from + (to - from) * progress;
        self->update();
    });
}

QSize Switch::trackSize()
{
    // Leaves out the focus ring, which paintSwitch() draws outside the given track.
    return QSize(kWidth, kHeight);
}

void Switch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF track((width() - kWidth) / 2.0, (height() - kHeight) / 2.0, kWidth, kHeight);
    paintSwitch(painter, track, m_position, palette(), isEnabled(), hasFocus());
}

void Switch::paintSwitch(QPainter& painter, const QRectF& track, qreal position,
    const QPalette& colors, bool enabled, bool focused)
{
    // The painter can be another view's, so its pen, brush and hints are put back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Look::isDark(colors);
    const qreal radius = track.height() / 2.0;

    QColor off = Look::color(ColorRole::Separator, colors);
    off.setAlphaF(std::min(1.0f, off.alphaF() * (dark ? 1.8f : 1.6f)));
    const QColor on = Look::color(ColorRole::Accent, colors);
    QColor fill = on;
    // The accent lies over the off colour with the position as its alpha, so the track changes
    // colour as the knob moves; position has to stay within 0 to 1.
    fill.setAlphaF(float(position));
    painter.setPen(Qt::NoPen);
    painter.setBrush(off);
    painter.drawRoundedRect(track, radius, radius);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);

    // In a track of 34 by 20 the knob is 16 wide and travels 14, so its left edge goes from 2 to
    // 16.
    const qreal knob = track.height() - 2 * kKnobInset;
    const qreal x = track.left() + kKnobInset + position * (track.width() - knob - 2 * kKnobInset);
    const QRectF knobRect(x, track.top() + kKnobInset, knob, knob);
    painter.setBrush(QColor(0, 0, 0, dark ? 70 : 40));
    painter.drawEllipse(knobRect.translated(0, 0.5).adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.setBrush(dark ? QColor(0xf0, 0xf0, 0xf0) : Qt::white);
    painter.drawEllipse(knobRect);

    // A half-opaque veil of the window colour dims track and knob together, before the ring is
    // drawn.
    if (!enabled) {
        painter.setBrush(colors.color(QPalette::Window));
        painter.setOpacity(0.5);
        painter.drawRoundedRect(track, radius, radius);
        painter.setOpacity(1);
    }
    if (focused) {
        QColor ring = on;
        ring.setAlphaF(0.6f);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(-1.5, -1.5, 1.5, 1.5), radius + 1.5, radius + 1.5);
    }
    painter.restore();
}
