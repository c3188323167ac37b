#pragma once

#include <QAbstractButton>
#include <QPointer>

class QPainter;
class QVariantAnimation;

// An on/off switch: a rounded track, in the accent colour while on, with a knob. Space and a
// click toggle it. Its label is the row's text, which it also carries as its accessible name.
class Switch : public QAbstractButton
{
    Q_OBJECT

public:
    explicit Switch(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Where the knob stands now, 0 off to 1 on.
    qreal knobPosition() const { return m_position; }

    // The track's size, and a switch drawn into track with its knob at position (0 off, 1 on),
    // for views that draw switches in their rows.
    static QSize trackSize();
    static void paintSwitch(QPainter& painter, const QRectF& track, qreal position,
        const QPalette& palette, bool enabled, bool focused);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    // Where the knob stands, 0 off to 1 on; moves with the animation.
    qreal m_position = 0;
    QPointer<QVariantAnimation> m_animation;
};
