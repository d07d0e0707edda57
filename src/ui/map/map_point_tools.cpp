/*
 * Turns the mouse events of the map views into what Zoom, Spy and Grid-Radius do. Handle picks the
 * branch by the current tool; the state kept here serves Grid-Radius alone. GridEvent edits grid_
 * in image pixels and hands over to GridChanged, which limits the values, works out the kilometres
 * and repaints. PaintFeedback then draws the cell and the circle in gridView_, the view where the
 * grid was last changed. gridButton_ holds the pressed button until release and decides what a
 * move means.
 */
#include "ui/map/map_point_tools.h"

#include <algorithm>
#include <cstdlib>

#include <QPainter>

#include "map/map_image.h"
#include "ui/map/map_document.h"
#include "ui/map/map_tools.h"
#include "ui/map/map_view.h"
#include "ui/map/map_window.h"
#include "ui/map/tool_cursors.h"

namespace orva::mapwin {

void MapPointTools::Handle(const ToolEvent& e) {
    switch (tools_.Current()) {
        case kToolZoom:
            if (e.kind == ToolEvent::Press &&
                (e.button == Qt::LeftButton || e.button == Qt::RightButton))
                e.view->Owner()->ZoomTool(e.view, e.image, e.button == Qt::LeftButton);
            return;
        case kToolSpy:
            SpyEvent(e);
            return;
        case kToolGridRadius:
            GridEvent(e);
            return;
        default:
            return;
    }
}

void MapPointTools::SpyEvent(const ToolEvent& e) {
    const bool left = e.button == Qt::LeftButton;
    if ((e.kind == ToolEvent::Press && (left || e.button == Qt::RightButton)) ||
        (e.kind == ToolEvent::Move && (e.buttons & (Qt::LeftButton | Qt::RightButton)))) {
        const map::MapImage& image = e.view->Owner()->Document().Image();
        const QPoint pt = e.image;
        // A drag may leave the map, where there is no pixel to read; the slot then keeps the last
        // colour taken.
        if (!image.Bounds().contains(pt)) return;
        // A move has no button of its own, just the set held down, so a press reads e.button and a
        // move e.buttons. With both held the left one wins.
        const bool useLeft = e.kind == ToolEvent::Press ? left : bool(e.buttons & Qt::LeftButton);
        tools_.SetColourSlot(useLeft ? kSlotLineColour : kSlotFillColour,
                             image.Pixel(pt.x(), pt.y()));
    }
}

// The pixel values are limited first, so that the km values match what is kept: a step of 20 at
// 1.5 km per pixel gives 30 km.
void MapPointTools::GridChanged(MapView* view) {
    auto clamp = [](int v) { return int16_t(std::clamp(v, 1, contour::kMaxGridPixels)); };
    grid_.stepX = clamp(grid_.stepX);
    grid_.stepY = clamp(grid_.stepY);
    grid_.radius = uint16_t(clamp(grid_.radius));
    const double km = view->Owner()->Document().Image().GetKmPerPixel();
    grid_.stepXKm = grid_.stepX * km;
    grid_.stepYKm = grid_.stepY * km;
    grid_.radiusKm = grid_.radius * km;
    // The view that showed the grid until now must repaint too, or its old outline would stay
    // there.
    if (gridView_ && gridView_ != view) gridView_->update();
    gridView_ = view;
    view->update();
    tools_.Changed();
}

void MapPointTools::GridEvent(const ToolEvent& e) {
    MapView* v = e.view;
    if (!v->Owner()->Document().Image().GetProjection()) return;
    const QPoint pt = e.image;
    if (e.kind == ToolEvent::Press && (e.button == Qt::LeftButton || e.button == Qt::RightButton)) {
        gridButton_ = e.button;
        view_ = v;
        start_ = pt;
        // A right press leaves the corner alone, since the radius is measured from it; the radius
        // itself changes with the first move.
        if (gridButton_ == Qt::LeftButton) {
            grid_.originX = int16_t(pt.x());
            grid_.originY = int16_t(pt.y());
        }
        GridChanged(v);
        return;
    }
    if (e.kind == ToolEvent::Release && gridButton_ != Qt::NoButton) {
        gridButton_ = Qt::NoButton;
        view_ = nullptr;
        return;
    }
    if (e.kind != ToolEvent::Move) return;
    if (gridButton_ == Qt::LeftButton) {
        // The dragged rectangle is the cell.
        grid_.originX = int16_t(std::min(start_.x(), pt.x()));
        grid_.originY = int16_t(std::min(start_.y(), pt.y()));
        // A drag from (40, 30) to (25, 50) gives the corner (25, 30) and a cell of 15 x 20. At
        // least 1, because the snapping below divides by the step.
        grid_.stepX = int16_t(std::max(1, std::abs(pt.x() - start_.x())));
        grid_.stepY = int16_t(std::max(1, std::abs(pt.y() - start_.y())));
    } else if (gridButton_ == Qt::RightButton) {
        // The larger of the two distances counts, not the diagonal: corner (10, 10) and cursor
        // (14, 17) give 7 + 1 = 8.
        grid_.radius = uint16_t(
            std::max(std::abs(pt.x() - grid_.originX), std::abs(pt.y() - grid_.originY)) + 1);
    } else {
        // The cell moves to the grid position nearest below the cursor.
        auto snap = [](int origin, int step, int cursor) {
            // o is the first grid position from 0 on, also for a negative origin. Origin 25, step
            // 10, cursor 47: o = 5, (10 + 47 - 5) / 10 - 1 = 4, result 45. Adding the step before
            // dividing lets a cursor left of o, such as 3, land on -5 rather than being rounded up
            // to 5.
            const int o = ((origin % step) + step) % step;
            return o + step * ((step + cursor - o) / step - 1);
        };
        grid_.originX = int16_t(snap(grid_.originX, grid_.stepX, pt.x()));
        grid_.originY = int16_t(snap(grid_.originY, grid_.stepY, pt.y()));
    }
    GridChanged(v);
}

void MapPointTools::EndGesture(bool commit) {
    // Otherwise the next move would go on sizing the cell though the gesture is over.
    gridButton_ = Qt::NoButton;
    MapTool::EndGesture(commit);
}

void MapPointTools::ViewGone(MapView* view) {
    // GridChanged calls update() on the previous gridView_, so a view that is gone must not stay
    // in it.
    if (gridView_ == view) gridView_ = nullptr;
    MapTool::ViewGone(view);
}

bool MapPointTools::Dragging(const MapView* view) const {
    return view && view_ == view && gridButton_ != Qt::NoButton;
}

const QCursor& MapPointTools::Cursor(const MapView*, QPoint) const {
    switch (tools_.Current()) {
        case kToolSpy:
            return ToolCursor(kCursorSpy);
        case kToolZoom:
            return ToolCursor(kCursorZoom);
        default:
            return Arrow();
    }
}

void MapPointTools::PaintFeedback(MapView* view, QPainter& painter) {
    if (tools_.Current() != kToolGridRadius || view != gridView_) return;
    painter.save();
    XorPen(painter);
    const QPoint o(grid_.originX, grid_.originY);
    // The outline of drawRect reaches one pixel beyond the rectangle's width and height, so one is
    // taken off each.
    painter.drawRect(
        view->WidgetRect(QRect(o, QSize(grid_.stepX, grid_.stepY))).adjusted(0, 0, -1, -1));
    const int r = grid_.radius;
    painter.drawEllipse(view->WidgetRect(QRect(o - QPoint(r, r), QSize(2 * r, 2 * r))));
    painter.restore();
}

}  // namespace orva::mapwin
