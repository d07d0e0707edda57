/*
 * Supplies the default gesture handling that the tool families inherit. Grab records the view and
 * takes the mouse; Release or EndGesture gives both up and asks the view to repaint, so that a
 * finished rubber band disappears.
 */
#include "ui/map/map_tool.h"

#include <algorithm>

#include <QCursor>
#include <QPainter>

#include "ui/map/map_view.h"

namespace orva::mapwin {

QRect SpanRect(QPoint p, QPoint q) {
    // QRect corners are inclusive: (5,2) and (3,8) give a rectangle 3 wide and 7 high, and equal
    // points give 1 by 1.
    return QRect(QPoint(std::min(p.x(), q.x()), std::min(p.y(), q.y())),
                 QPoint(std::max(p.x(), q.x()), std::max(p.y(), q.y())));
}

bool MapTool::Key(MapView*, QKeyEvent*) {
    return false;
}

void MapTool::EndGesture(bool) {
    dragging_ = false;
    if (view_) {
        view_->releaseMouse();
        view_->update();
    }
    view_ = nullptr;
}

// Makes no call on the view, since it is going away; a gesture in another view is left running.
void MapTool::ViewGone(MapView* view) {
    if (view_ != view) return;
    dragging_ = false;
    view_ = nullptr;
}

void MapTool::PaintFeedback(MapView*, QPainter&) {}

const QCursor& MapTool::Arrow() {
    static const QCursor arrow(Qt::ArrowCursor);
    return arrow;
}

const QCursor& MapTool::Cursor(const MapView*, QPoint) const {
    return Arrow();
}

bool MapTool::Dragging(const MapView* view) const {
    return view && view_ == view && dragging_;
}

void MapTool::XorPen(QPainter& painter) {
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, 0));
    painter.setBrush(Qt::NoBrush);
}

QPoint MapTool::At(const MapView* view, QPoint image) {
    return view->WidgetRect(QRect(image, QSize(1, 1))).center();
}

void MapTool::Grab(MapView* view) {
    view_ = view;
    view->grabMouse();
}

void MapTool::Release(MapView* view) {
    view->releaseMouse();
    view_ = nullptr;
    view->update();
}

}  // namespace orva::mapwin
