#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the popover goes on a desktop that lets a client place its windows: under the item at
// the click, or above it when the click is in the lower half of the screen (a bottom panel),
// always inside the screen's available area.
namespace PopoverPlacement {

// The gap between a click inside the available area and the window.
inline constexpr int Gap = 4;

// The window's top-left corner for a click at anchor on a screen with that geometry and
// available area (the screen less its panels).
QPoint place(QPoint anchor, QSize size, QRect screenGeometry, QRect availableGeometry);

} // namespace PopoverPlacement
