/*
 * Paints freehand strokes into the map: a left press makes a dot at the click, each later move
 * adds a segment from the last point reached, and the release ends the stroke. Every segment opens
 * a pass on the tools, paints with the pen or the brush, and closes the pass again. The points
 * gathered so far are then handed to the paint record as one gesture that grows with the stroke.
 */
#include "ui/map/stroke_tools.h"

#include "map/canvas.h"
#include "map/fill_pattern.h"
#include "map/line_style.h"
#include "map/paint_strokes.h"
#include "ui/map/map_tools.h"
#include "ui/map/paint_record.h"
#include "ui/map/map_view.h"
#include "ui/map/tool_cursors.h"

namespace orva::mapwin {

namespace {

// The solid styles count up from 1, so kSolid1 gives 1 and kSolid5 gives 5; any other style gives
// 0, and the segment is then left out of the record.
int BrushWidth(int style) {
    using map::LineStyle;
    return style >= LineStyle::kSolid1 && style <= LineStyle::kSolid5
               ? style - LineStyle::kSolid1 + 1
               : 0;
}

}  // namespace

const QCursor& StrokeTools::Cursor(const MapView*, QPoint) const {
    return ToolCursor(tools_.Current() == kToolPen ? kCursorPen : kCursorBrush);
}

void StrokeTools::Handle(const ToolEvent& e) {
    MapView* v = e.view;
    const QPoint pt = e.image;
    const bool left = e.button == Qt::LeftButton;
    const bool pen = tools_.Current() == kToolPen;
    // Each stroke is one change: the segments after the press join the change of the press.
    // The stroke so far is the gesture the map's script draws again.
    auto segment = [&](QPoint a, QPoint b, bool commit) {
        if (!tools_.BeginPass(commit)) return;
        if (pen)
            tools_.DrawSegment(a, b);
        else
            BrushStroke(a, b);
        tools_.EndPass();
        // Press at (5,5), then move to (8,5): points_ holds (5,5), (5,5), (8,5).
        points_.push_back(b);
        const int size = BrushWidth(tools_.LineStyle());
        if (!pen && size == 0) return;
        PaintRecord_Gesture(tools_.Canvas(), pen ? "Pen stroke" : "Brush stroke",
                            PaintRecord_Setup(tools_) +
                                (pen ? "stroke" : "brushstroke " + std::to_string(size)) +
                                PaintRecord_Points(points_) + "\n");
    };
    if (e.kind == ToolEvent::Press && left) {
        dragging_ = true;
        Grab(v);
        last_ = pt;
        points_ = {pt};
        segment(pt, pt, true);
    } else if (e.kind == ToolEvent::Move && dragging_ && pt != last_) {
        segment(last_, pt, false);
        last_ = pt;
    } else if (e.kind == ToolEvent::Release && dragging_ && (left || !pen)) {
        // The pen's last stretch ends at the release.
        if (pen && pt != last_) segment(last_, pt, false);
        // A pen stroke gets here only on the left button's release, a brush stroke on any
        // button's.
        dragging_ = false;
        v->releaseMouse();
        view_ = nullptr;
    }
}

void StrokeTools::BrushStroke(QPoint a, QPoint b) {
    if (tools_.FillPattern() == map::FillPattern::kNone) return;
    map::PaintStroke_BrushSegment(tools_.Canvas(), a, b, BrushWidth(tools_.LineStyle()));
}

}  // namespace orva::mapwin
