#pragma once

#include <QByteArray>
#include <QEasingCurve>
#include <QVariant>

#include <functional>

class QObject;
class QVariantAnimation;
class QWidget;

// The interface's one kind of motion: 200 ms with the ease-in-out curve.
namespace Animation {

inline constexpr int DurationMs = 200;
QEasingCurve curve();

// Off in the picture program and in tests, where every animation jumps to its end at once.
bool isEnabled();
void setEnabled(bool enabled);

// Runs step with the progress from 0 to 1 on the curve, then finished; owned by owner and
// deleted when it ends. Returns null when animations are off (step(1) and finished ran).
QVariantAnimation* run(
    QObject* owner, std::function<void(qreal progress)> step, std::function<void()> finished = {});

// Animates a property of target from its current value to the given one.
QVariantAnimation* animateProperty(QObject* target, const QByteArray& property, const QVariant& to);

// Covers widget with a picture of what it shows now, which then slides by direction (-1 to the
// left, 1 to the right, 0 in place) and fades out over the new content. Call it just before
// the widget changes what it shows.
void crossFade(QWidget* widget, int direction = 0);

} // namespace Animation
