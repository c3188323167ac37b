#pragma once

#include <QAbstractButton>

// An on/off switch of a form row: a rounded track, filled with the accent while on, and a
// knob that slides across. Space and a click flip it; its accessible name is the row's label.
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;
    bool hitButton(const QPoint& position) const override;

private:
    // 0 with the knob on the off side, 1 on the on side; follows the state, moving with it.
    qreal m_position = 0;
};
