#include "Views/Main/PopoverPlacement.h"

#include <QtGlobal>

namespace PopoverPlacement {

QPoint place(QPoint anchor, QSize size, QRect screenGeometry, QRect availableGeometry)
{
    const QRect area = availableGeometry.isValid() ? availableGeometry : screenGeometry;
    const bool panelAtBottom = anchor.y() > screenGeometry.center().y();

    int top = 0;
    if (panelAtBottom) {
        // A click on a panel outside the available area puts the window right above it.
        const int bottom = anchor.y() > area.bottom() ? area.bottom() + 1 : anchor.y() - Gap;
        top = bottom - size.height();
    } else {
        top = anchor.y() < area.top() ? area.top() : anchor.y() + Gap;
    }
    int left = anchor.x() - size.width() / 2;

    // Inside the available area; a window larger than it keeps its top-left corner in it.
    left = qMax(area.left(), qMin(left, area.right() + 1 - size.width()));
    top = qMax(area.top(), qMin(top, area.bottom() + 1 - size.height()));
    return QPoint(left, top);
}

} // namespace PopoverPlacement
