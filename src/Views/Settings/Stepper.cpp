/*
 * Steps a whole number from clicks and keys through one path: stepUp() and stepDown() call step(),
 * which clamps, stores, updates the buttons and then emits stepped(). Setting the value or range
 * from code only refreshes the buttons. The stepper paints the frame, the divider and the focus
 * ring, and its two child buttons draw their signs on top.
 */
#include "Views/Settings/Stepper.h"

#include "Extensions/Localized.h"
#include "Views/Components/Look.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>

namespace {

constexpr int kSegmentWidth = 26;
constexpr int kHeight = 24;

// One half of the stepper: a minus or a plus drawn in the text colour.
class StepButton : public QAbstractButton
{
public:
    StepButton(bool isPlus, QWidget* parent)
        : QAbstractButton(parent)
        , m_isPlus(isPlus)
    {
        // The focus belongs to the whole stepper, which handles the keys.
        setFocusPolicy(Qt::NoFocus);
        // Holding a button repeats clicked, and so the step, until the bound disables the button.
        setAutoRepeat(true);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(kSegmentWidth, kHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isDown()) {
            QColor pressed = Look::color(ColorRole::Separator, this);
            // One pixel is left free at the edges so that the frame painted by the stepper beneath
            // stays visible.
            painter.fillRect(rect().adjusted(1, 1, -1, -1), pressed);
        }
        QColor color = Look::color(ColorRole::Primary, this);
        if (!isEnabled())
            color = Look::color(ColorRole::Tertiary, this);
        painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
        // The centre of the 26 by 24 button is (13, 12), so the bar runs from x 8.5 to 17.5.
        const QPointF center = QRectF(rect()).center();
        painter.drawLine(center - QPointF(4.5, 0), center + QPointF(4.5, 0));
        if (m_isPlus)
            painter.drawLine(center - QPointF(0, 4.5), center + QPointF(0, 4.5));
    }

private:
    bool m_isPlus;
};

} // namespace

Stepper::Stepper(QWidget* parent)
    : QWidget(parent)
    , m_decrement(new StepButton(false, this))
    , m_increment(new StepButton(true, this))
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_decrement->setAccessibleName(Localized::text("stepper.decrement"));
    m_increment->setAccessibleName(Localized::text("stepper.increment"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_decrement);
    layout->addWidget(m_increment);
    connect(m_decrement, &QAbstractButton::clicked, this, &Stepper::stepDown);
    connect(m_increment, &QAbstractButton::clicked, this, &Stepper::stepUp);
    updateButtons();
}

QSize Stepper::sizeHint() const
{
    return QSize(2 * kSegmentWidth, kHeight);
}

void Stepper::setRange(qint64 minimum, qint64 maximum)
{
    m_minimum = minimum;
    // std::clamp() in step() needs ordered bounds: a range of 5 to 3 becomes 5 to 5. The value is
    // left as it is, even outside the new range.
    m_maximum = std::max(minimum, maximum);
    updateButtons();
}

void Stepper::setValue(qint64 value)
{
    m_value = value;
    updateButtons();
}

void Stepper::stepUp()
{
    step(1);
}

void Stepper::stepDown()
{
    step(-1);
}

void Stepper::step(qint64 delta)
{
    // With bounds 0 and 100, a value of 150 goes to 100 on a step either way, since both 151 and
    // 149 are clamped.
    const qint64 next = std::clamp(m_value + delta, m_minimum, m_maximum);
    if (next == m_value)
        return;
    // Stored before the signal, so a slot that reads value() sees the new number.
    m_value = next;
    updateButtons();
    Q_EMIT stepped(next);
}

void Stepper::updateButtons()
{
    // A value above the maximum leaves only minus enabled, one below the minimum only plus.
    m_decrement->setEnabled(m_value > m_minimum);
    m_increment->setEnabled(m_value < m_maximum);
}

void Stepper::keyPressEvent(QKeyEvent* event)
{
    // A stepping key counts as handled even at a bound, where nothing changes; other keys go on to
    // the base class.
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Plus:
        stepUp();
        return;
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Minus:
        stepDown();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void Stepper::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void Stepper::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void Stepper::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();
    const bool dark = Look::isDark(colors);
    // Half a pixel in, the one-pixel pen covers whole pixels and stays sharp.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor border = Look::color(ColorRole::Separator, colors);
    border.setAlphaF(std::min(1.0f, border.alphaF() * 2.0f));
    painter.setPen(QPen(border, 1));
    painter.setBrush(
        dark ? colors.color(QPalette::Window).lighter(150) : colors.color(QPalette::Base));
    painter.drawRoundedRect(frame, Metrics::ButtonRadius, Metrics::ButtonRadius);
    // The divider stands where the two buttons meet, at x 26, from y 4 to 20.
    painter.drawLine(QPointF(kSegmentWidth, 4), QPointF(kSegmentWidth, height() - 4));
    if (hasFocus()) {
        QColor ring = Look::color(ColorRole::Accent, colors);
        ring.setAlphaF(0.6f);
        // A pen two pixels wide reaches one pixel to each side of its path, so the inset of one
        // keeps the ring inside the widget.
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(
            QRectF(rect()).adjusted(1, 1, -1, -1), Metrics::ButtonRadius, Metrics::ButtonRadius);
    }
}
