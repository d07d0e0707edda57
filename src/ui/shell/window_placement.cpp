/*
 * Sizes and positions document windows inside a QMdiArea from the live widgets, keeping no state
 * of its own.
 */
#include "ui/shell/window_placement.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>

namespace orva::shell {

QSize DocumentWindowRoom(const QWidget* window, QSize fallback) {
    for (const QWidget* p = window ? window->parentWidget() : nullptr; p; p = p->parentWidget())
        if (const auto* area = qobject_cast<const QMdiArea*>(p)) return area->size() * 9 / 10;
    return fallback;
}

void CascadeNewWindow(const QMdiArea& area, const QMdiSubWindow* previous, QMdiSubWindow& window) {
    const int step = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    QPoint at(0, 0);
    if (previous && previous != &window && previous->isVisible() && !previous->isMinimized())
        at = previous->pos() + QPoint(step, step);
    const QSize room = area.viewport()->size();
    // In an 800 pixel wide viewport, a 600 wide window placed at 214 would end at 814, so it goes
    // back to the corner.
    if (at.x() + window.width() > room.width() || at.y() + window.height() > room.height()) at = QPoint(0, 0);
    window.move(at);
}

}  // namespace orva::shell
