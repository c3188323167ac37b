#pragma once

#include <QWidget>

class QAbstractButton;

// A pair of buttons, minus and plus, that step a whole number by one between two bounds; the
// number itself is shown by the row's label. With the focus, the arrow keys and + and - step
// it too. A value outside the bounds steps into them.
class Stepper : public QWidget
{
    Q_OBJECT

public:
    explicit Stepper(QWidget* parent = nullptr);

    void setRange(qint64 minimum, qint64 maximum);
    qint64 minimum() const { return m_minimum; }
    qint64 maximum() const { return m_maximum; }

    qint64 value() const { return m_value; }
    // Shows value; emits nothing.
    void setValue(qint64 value);

    QAbstractButton* decrementButton() const { return m_decrement; }
    QAbstractButton* incrementButton() const { return m_increment; }

    // What the buttons and keys do: one step, kept within the bounds.
    void stepUp();
    void stepDown();

    QSize sizeHint() const override;

Q_SIGNALS:
    // A step of the user's to value.
    void stepped(qint64 value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void step(qint64 delta);
    void updateButtons();

    QAbstractButton* m_decrement;
    QAbstractButton* m_increment;
    qint64 m_minimum = 0;
    qint64 m_maximum = 100;
    qint64 m_value = 0;
};
