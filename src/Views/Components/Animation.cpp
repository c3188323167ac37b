/*
 * Runs the interface's short animations on Qt's variant animations, or skips them when the shared
 * s_enabled flag is off. Both run and animateProperty read that flag first and, when it is off,
 * apply the end state before returning null, so a caller can't count on getting an animation.
 * crossFade builds on run: it grabs the widget's present look into a child laid over it, and the
 * progress then drives that child's opacity and shift.
 */
#include "Views/Components/Animation.h"

#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QVariantAnimation>
#include <QWidget>

namespace {

bool s_enabled = true;

// The old picture of a widget, drawn over the new content while it fades.
class FadingPicture : public QWidget
{
public:
    // The picture is a child of the widget, so it is clipped to it and deleted with it. show is
    // needed because a child added to a visible parent stays hidden, and raise puts it above its
    // siblings.
    FadingPicture(QWidget* widget, QPixmap picture, int direction)
        : QWidget(widget)
        , m_picture(std::move(picture))
        , m_direction(direction)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(widget->rect());
        show();
        raise();
    }

    void setProgress(qreal progress)
    {
        m_progress = progress;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setOpacity(1.0 - m_progress);
        // With direction -1, a width of 320 and progress 0.5, the shift is -24 pixels at half
        // opacity.
        const qreal shift = m_direction * m_progress * width() * 0.15;
        painter.drawPixmap(QPointF(shift, 0), m_picture);
    }

private:
    QPixmap m_picture;
    int m_direction = 0;
    qreal m_progress = 0;
};

} // namespace

namespace Animation {

QEasingCurve curve()
{
    return QEasingCurve(QEasingCurve::InOutQuad);
}

bool isEnabled()
{
    return s_enabled;
}

void setEnabled(bool enabled)
{
    s_enabled = enabled;
}

QVariantAnimation* run(
    QObject* owner, std::function<void(qreal)> step, std::function<void()> finished)
{
    if (!s_enabled) {
        step(1.0);
        if (finished)
            finished();
        return nullptr;
    }
    auto* animation = new QVariantAnimation(owner);
    animation->setDuration(DurationMs);
    animation->setEasingCurve(curve());
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    QObject::connect(animation, &QVariantAnimation::valueChanged, animation,
        [step](const QVariant& value) { step(value.toReal()); });
    QObject::connect(animation, &QVariantAnimation::finished, animation, [finished] {
        if (finished)
            finished();
    });
    // The returned pointer dangles once the animation has stopped and been deleted, so a caller
    // that keeps it needs a QPointer.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

QVariantAnimation* animateProperty(QObject* target, const QByteArray& property, const QVariant& to)
{
    if (!s_enabled) {
        target->setProperty(property.constData(), to);
        return nullptr;
    }
    auto* animation = new QPropertyAnimation(target, property, target);
    animation->setDuration(DurationMs);
    animation->setEasingCurve(curve());
    // No start value is set, so Qt reads the property when the animation starts.
    animation->setEndValue(to);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

void crossFade(QWidget* widget, int direction)
{
    if (!s_enabled || !widget || !widget->isVisible() || widget->size().isEmpty())
        return;
    // The grab is evaluated before the new picture becomes a child, so the picture never contains
    // itself. The picture also owns the animation, so deleting the widget ends both.
    auto* picture = new FadingPicture(widget, widget->grab(), direction);
    QPointer<FadingPicture> guard(picture);
    run(
        picture,
        [guard](qreal progress) {
            if (guard)
                guard->setProgress(progress);
        },
        [guard] {
            if (guard)
                guard->deleteLater();
        });
}

} // namespace Animation
