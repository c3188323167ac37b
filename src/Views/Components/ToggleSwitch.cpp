/*
 * Shows a checkable button as a track and a knob placed by m_position. A change of state emits
 * toggled(), whose handler puts the knob at its end at once. A user's click goes through
 * nextCheckState(), which lets that happen, sets the knob back and then slides it over.
 * paintEvent() takes the track's colour and the knob's place from the same position, so they move
 * together.
 */
#include "Views/Components/ToggleSwitch.h"

#include "Views/Components/Animation.h"
#include "Views/Components/Look.h"

#include <QPainter>

namespace {

constexpr int kTrackWidth = 34;
constexpr int kTrackHeight = 20;
constexpr int kKnobMargin = 2;

} // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A change from code shows at once; one from the user slides (nextCheckState).
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        m_position = on ? 1 : 0;
        update();
    });
}

QSize ToggleSwitch::sizeHint() const
{
    return QSize(kTrackWidth + 4, kTrackHeight + 4);
}

bool ToggleSwitch::hitButton(const QPoint& position) const
{
    return rect().contains(position);
}

void ToggleSwitch::nextCheckState()
{
    // Read first, because setChecked() emits toggled() and the handler overwrites m_position.
    const qreal from = m_position;
    setChecked(!isChecked());
    const qreal to = m_position;
    // Starting from off, the handler has just written 1, so to is 1 and the knob goes back to 0.
    // No paint comes between, since update() only queues one.
    m_position = from;
    Animation::run(this, [this, from, to](qreal progress) {
        m_position = from + (to - from) * progress;
        update();
    });
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();
    const QRectF track(QPointF((width() - kTrackWidth) / 2.0, (height() - kTrackHeight) / 2.0),
        QSizeF(kTrackWidth, kTrackHeight));
    const qreal radius = kTrackHeight / 2.0;

    QColor off = Look::color(ColorRole::Separator, colors);
    off.setAlphaF(qMin(1.0f, off.alphaF() * 2.2f));
    const QColor on = Look::color(ColorRole::Accent, colors);
    QColor fill = off;
    // Blends all four channels: between alpha 0.4 and 1, position 0.5 gives 0.7.
    if (m_position > 0) {
        fill = QColor::fromRgbF(float(off.redF() + (on.redF() - off.redF()) * m_position),
            float(off.greenF() + (on.greenF() - off.greenF()) * m_position),
            float(off.blueF() + (on.blueF() - off.blueF()) * m_position),
            float(off.alphaF() + (on.alphaF() - off.alphaF()) * m_position));
    }
    // Done after the blend, so that it fades the track in either state.
    if (!isEnabled())
        fill.setAlphaF(fill.alphaF() * 0.4f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);

    const qreal knob = kTrackHeight - 2 * kKnobMargin;
    // The knob is 16 px wide, which leaves 34 - 4 - 16 = 14 px to travel.
    const qreal travel = kTrackWidth - 2 * kKnobMargin - knob;
    const QRectF knobRect(
        track.left() + kKnobMargin + travel * m_position, track.top() + kKnobMargin, knob, knob);
    // The shadow goes first; the knob then covers all but its lower edge.
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawEllipse(knobRect.translated(0, 0.6));
    painter.setBrush(isEnabled() ? QColor(Qt::white) : QColor(0xf0, 0xf0, 0xf0));
    painter.drawEllipse(knobRect);

    if (hasFocus()) {
        QColor ring = Look::color(ColorRole::Accent, colors);
        ring.setAlphaF(0.6f);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        // The radius grows with the outset, which keeps the ring parallel to the track's round
        // ends.
        painter.drawRoundedRect(track.adjusted(-1.5, -1.5, 1.5, 1.5), radius + 1.5, radius + 1.5);
    }
}
