#pragma once

#include <QAbstractButton>

// An on/off switch: a rounded track, in the accent colour while on, with a knob. Space and a
// click toggle it. Its label is the row's text, which it also carries as its accessible name.
class Switch : public QAbstractButton
{
    Q_OBJECT

public:
    explicit Switch(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    // Where the knob stands, 0 off to 1 on; moves with the animation.
    qreal m_position = 0;
};
