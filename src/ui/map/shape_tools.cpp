/*
 * Draws lines, chains of lines, polylines, polygons and framed shapes from mouse events. Handle
 * picks the event method by the current tool; that method collects points in image coordinates
 * while PaintFeedback previews them. The canvas is drawn on only when a segment or figure is
 * complete, after BeginPass succeeds; if it fails, nothing is drawn or recorded. start_ and
 * current_ hold the line or frame being dragged, vertices_ the polyline or polygon. Each drawing
 * is paired with a PaintRecord_Gesture text built from the same geometry, so the two have to be
 * changed together.
 */
#include "ui/map/shape_tools.h"

#include <algorithm>
#include <cstdlib>

#include <QPainter>

#include "map/canvas.h"
#include "ui/map/map_tools.h"
#include "ui/map/paint_record.h"
#include "ui/map/map_view.h"

namespace orva::mapwin {

namespace {

// Relies on the frame tools having consecutive ids from kToolRectangle to kToolCircle; an id put
// between them would count as a frame.
bool IsFrame(int t) {
    return t >= kToolRectangle && t <= kToolCircle;
}
bool IsRound(int t) {
    return t == kToolEllipse || t == kToolCircle;
}

}  // namespace

// Any tool not named here is handled as a frame, while StepName falls back to "Polygon", so a new
// tool needs a case in both.
void ShapeTools::Handle(const ToolEvent& e) {
    switch (tools_.Current()) {
        case kToolLine:
            LineEvent(e);
            return;
        case kToolConnected:
            ConnectedEvent(e);
            return;
        case kToolPolyline:
        case kToolPolygon:
            PolyEvent(e);
            return;
        default:
            FrameEvent(e);
            return;
    }
}

const char* ShapeTools::StepName() const {
    switch (tools_.Current()) {
        case kToolLine: return "Line";
        case kToolConnected: return "Connected lines";
        case kToolPolyline: return "Polyline";
        case kToolRectangle: return "Rectangle";
        case kToolSquare: return "Square";
        case kToolEllipse: return "Ellipse";
        case kToolCircle: return "Circle";
        default: return "Polygon";
    }
}

// Shared by the line and connected line tools. Equal end points are not filtered out, so a click
// without a drag is passed on as a segment too.
void ShapeTools::DrawOneLine(QPoint a, QPoint b) {
    if (!tools_.BeginPass()) return;
    tools_.DrawSegment(a, b);
    tools_.EndPass();
    // A line is the first stretch of a stroke: the same pixels, the end point too when thin.
    PaintRecord_Gesture(tools_.Canvas(), StepName(),
                        PaintRecord_Setup(tools_) + "stroke" + PaintRecord_Points({a, b}) + "\n");
}

void ShapeTools::LineEvent(const ToolEvent& e) {
    MapView* v = e.view;
    const QPoint pt = e.image;
    if (e.kind == ToolEvent::Press && e.button == Qt::LeftButton) {
        dragging_ = true;
        Grab(v);
        // Ctrl drags a copy of the last line instead of starting a new one; without a last line it
        // is an ordinary press.
        draggingFigure_ = (e.modifiers & Qt::ControlModifier) && haveLast_;
        if (draggingFigure_) {
            figureGrab_ = pt;
            start_ = lastStart_;
            current_ = lastEnd_;
        } else {
            // Shift joins the new line to the end of the last one.
            start_ = ((e.modifiers & Qt::ShiftModifier) && haveLast_) ? lastEnd_ : pt;
            current_ = pt;
        }
        v->update();
    } else if (e.kind == ToolEvent::Move && dragging_) {
        if (draggingFigure_) {
            // The offset always applies to the remembered line: with a last line from (2,2) to
            // (6,4), a grab at (3,3) and the pointer at (5,3), the copy runs from (4,2) to (8,4).
            const QPoint d = pt - figureGrab_;
            start_ = lastStart_ + d;
            current_ = lastEnd_ + d;
        } else {
            current_ = pt;
        }
        tools_.UpdatePanes();
        v->update();
    } else if (e.kind == ToolEvent::Release && dragging_) {
        // A dragged copy keeps the ends set by the last move; putting current_ at the pointer
        // would bend it out of shape.
        if (!draggingFigure_) current_ = pt;
        dragging_ = false;
        DrawOneLine(start_, current_);
        lastStart_ = start_;
        lastEnd_ = current_;
        haveLast_ = true;
        Release(v);
    }
}

void ShapeTools::ConnectedEvent(const ToolEvent& e) {
    MapView* v = e.view;
    const QPoint pt = e.image;
    if (e.kind == ToolEvent::Press && e.button == Qt::LeftButton) {
        // The first press only sets the starting point. Each later press draws a segment and
        // starts the next one where it ended.
        if (!chain_) {
            chain_ = true;
            Grab(v);
            start_ = current_ = pt;
            dragging_ = true;
        } else {
            DrawOneLine(start_, pt);
            start_ = current_ = pt;
        }
        v->update();
    } else if (e.kind == ToolEvent::Move && chain_) {
        current_ = pt;
        v->update();
    } else if (e.kind == ToolEvent::DoubleClick && chain_) {
        // Nothing is drawn here: the last segment is the one the last press drew.
        chain_ = false;
        dragging_ = false;
        Release(v);
    }
}

void ShapeTools::PolyEvent(const ToolEvent& e) {
    MapView* v = e.view;
    const QPoint pt = e.image;
    if (e.kind == ToolEvent::Press && e.button == Qt::LeftButton) {
        // Ctrl with vertices present moves the whole unfinished figure and adds no point.
        if ((e.modifiers & Qt::ControlModifier) && !vertices_.empty()) {
            draggingFigure_ = true;
            figureGrab_ = pt;
            return;
        }
        if (vertices_.empty()) Grab(v);
        // A repeated press on the same spot adds no vertex, so the figure gets no zero length
        // side.
        if (!vertices_.empty() && vertices_.back() == pt) return;
        if (int(vertices_.size()) >= kMaxVertices) {
            tools_.Beep();
            return;
        }
        vertices_.push_back(pt);
        current_ = pt;
        v->update();
    } else if (e.kind == ToolEvent::Move && !vertices_.empty()) {
        if (draggingFigure_ && (e.buttons & Qt::LeftButton)) {
            // Here the vertices themselves are shifted, so the grab point must follow: a grab at
            // (5,5) moved to (7,5) and then (8,6) adds (2,0) and (1,1), together (3,1).
            const QPoint d = pt - figureGrab_;
            for (QPoint& p : vertices_) p += d;
            figureGrab_ = pt;
        }
        current_ = pt;
        v->update();
    } else if (e.kind == ToolEvent::Release) {
        // Only the drag of the whole figure ends; the vertices stay until the double click.
        draggingFigure_ = false;
    } else if (e.kind == ToolEvent::DoubleClick && !vertices_.empty()) {
        // The closing point is added if it is new and there is room; at the limit it is dropped
        // without a beep. Drawing must come before the vertices are cleared.
        if (vertices_.back() != pt && int(vertices_.size()) < kMaxVertices) vertices_.push_back(pt);
        DrawPolyFigure();
        vertices_.clear();
        Release(v);
    }
}

void ShapeTools::FrameEvent(const ToolEvent& e) {
    MapView* v = e.view;
    const QPoint pt = e.image;
    if (e.kind == ToolEvent::Press && e.button == Qt::LeftButton) {
        dragging_ = true;
        Grab(v);
        start_ = current_ = pt;
    } else if (e.kind == ToolEvent::Move && dragging_) {
        current_ = pt;
        tools_.UpdatePanes();
        v->update();
    } else if (e.kind == ToolEvent::Release && dragging_) {
        current_ = pt;
        dragging_ = false;
        if (tools_.BeginPass()) {
            DrawShape(start_, current_);
            tools_.EndPass();
        }
        Release(v);
    }
}

// Square: the longer side counts and the pointer gives the direction, so (10,10) to (13,18)
// reaches (18,18). Ellipse and circle: p is the centre, so (10,10) and (13,8) give an ellipse over
// columns 7 to 13 and rows 8 to 12, and a circle of radius 3 over 7 to 13 both ways.
QRect ShapeTools::ShapeRect(QPoint p, QPoint q) const {
    const int dx = q.x() - p.x(), dy = q.y() - p.y();
    switch (tools_.Current()) {
        case kToolSquare: {
            const int side = std::max(std::abs(dx), std::abs(dy));
            const int x2 = p.x() + (dx < 0 ? -side : side), y2 = p.y() + (dy < 0 ? -side : side);
            return QRect(QPoint(std::min(p.x(), x2), std::min(p.y(), y2)),
                         QPoint(std::max(p.x(), x2), std::max(p.y(), y2)));
        }
        case kToolEllipse:
            return QRect(QPoint(p.x() - std::abs(dx), p.y() - std::abs(dy)),
                         QPoint(p.x() + std::abs(dx), p.y() + std::abs(dy)));
        case kToolCircle: {
            const int r = std::max(std::abs(dx), std::abs(dy));
            return QRect(QPoint(p.x() - r, p.y() - r), QPoint(p.x() + r, p.y() + r));
        }
        default:
            return SpanRect(p, q);
    }
}

void ShapeTools::DrawShape(QPoint p, QPoint q) {
    // Right and bottom edges lie one pixel beyond the last covered pixel.
    const QRect r = ShapeRect(p, q);
    map::Canvas& canvas = tools_.Canvas();
    const bool round = IsRound(tools_.Current());
    // QRect counts its last column as inside, so a circle over columns 7 to 13 is 7 wide and its
    // box becomes 8 wide. The rectangle gets the same extra pixel in its call below.
    const QRect box = round ? QRect(r.left(), r.top(), r.width() + 1, r.height() + 1) : r;
    if (round)
        canvas.Ellipse(box);
    else
        canvas.Rectangle(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    PaintRecord_Gesture(canvas, StepName(),
                        PaintRecord_Setup(tools_) + (round ? "ellipse" : "rect") +
                            PaintRecord_Box(box) + "\n");
}

void ShapeTools::DrawPolyFigure() {
    // A single vertex draws and records nothing.
    if (vertices_.size() < 2) return;
    if (!tools_.BeginPass()) return;
    map::Canvas& canvas = tools_.Canvas();
    const bool polygon = tools_.Current() == kToolPolygon;
    if (polygon)
        canvas.Polygon(vertices_.data(), int(vertices_.size()));
    else
        canvas.Polyline(vertices_.data(), int(vertices_.size()), true);
    tools_.EndPass();
    PaintRecord_Gesture(canvas, StepName(),
                        PaintRecord_Setup(tools_) + (polygon ? "polygon" : "path") +
                            PaintRecord_Points(vertices_) + "\n");
}

// Points collected so far are discarded whatever commit says; an unfinished figure is not drawn.
void ShapeTools::EndGesture(bool commit) {
    draggingFigure_ = false;
    vertices_.clear();
    chain_ = false;
    MapTool::EndGesture(commit);
}

// Only the view that holds the gesture takes the vertices with it; another view going away leaves
// the figure alone.
void ShapeTools::ViewGone(MapView* view) {
    if (view_ == view) vertices_.clear();
    MapTool::ViewGone(view);
}

// Collecting vertices does not count as dragging, only moving the figure with Ctrl does. A chain
// of connected lines counts from its first press to the double click.
bool ShapeTools::Dragging(const MapView* view) const {
    return view && view_ == view && (dragging_ || draggingFigure_);
}

// Polylines and polygons have no span, even while the whole figure is being moved.
std::optional<std::pair<QPoint, QPoint>> ShapeTools::DragSpan() const {
    const int t = tools_.Current();
    if (dragging_ && (t == kToolLine || t == kToolConnected || IsFrame(t)))
        return std::pair{start_, current_};
    return std::nullopt;
}

void ShapeTools::PaintFeedback(MapView* view, QPainter& painter) {
    if (view != view_) return;
    const int t = tools_.Current();
    painter.save();
    XorPen(painter);
    if ((t == kToolLine || t == kToolConnected) && dragging_) {
        painter.drawLine(At(view, start_), At(view, current_));
    } else if ((t == kToolPolyline || t == kToolPolygon) && !vertices_.empty()) {
        for (size_t i = 1; i < vertices_.size(); ++i)
            painter.drawLine(At(view, vertices_[i - 1]), At(view, vertices_[i]));
        painter.drawLine(At(view, vertices_.back()), At(view, current_));
        // The preview closes the polygon through the pointer, as if the next vertex were already
        // placed there.
        if (t == kToolPolygon) painter.drawLine(At(view, current_), At(view, vertices_.front()));
    } else if (IsFrame(t) && dragging_) {
        // Goes through ShapeRect as the final drawing does, so squares and centred shapes preview
        // with the same geometry.
        const QRect r = view->WidgetRect(ShapeRect(start_, current_));
        if (IsRound(t))
            painter.drawEllipse(r);
        else
            painter.drawRect(r);
    }
    painter.restore();
}

}  // namespace orva::mapwin
