#include "ui/map/stroke_tools.h"

#include <vector>

#include "map/canvas.h"
#include "map/fill_pattern.h"
#include "map/line_style.h"
#include "ui/map/map_tools.h"
#include "ui/map/map_view.h"
#include "ui/map/tool_cursors.h"

namespace orva::mapwin {

namespace {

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
    auto segment = [&](QPoint a, QPoint b, bool commit) {
        if (!tools_.BeginPass(commit)) return;
        if (pen)
            tools_.DrawSegment(a, b);
        else
            BrushStroke(a, b);
        tools_.EndPass();
    };
    if (e.kind == ToolEvent::Press && left) {
        dragging_ = true;
        Grab(v);
        last_ = pt;
        segment(pt, pt, true);
    } else if (e.kind == ToolEvent::Move && dragging_ && pt != last_) {
        segment(last_, pt, false);
        last_ = pt;
    } else if (e.kind == ToolEvent::Release && dragging_ && (left || !pen)) {
        // The pen's last stretch ends at the release.
        if (pen && pt != last_) segment(last_, pt, false);
        dragging_ = false;
        v->releaseMouse();
        view_ = nullptr;
    }
}

void StrokeTools::BrushStroke(QPoint a, QPoint b) {
    const int w = BrushWidth(tools_.LineStyle());
    if (w == 0 || tools_.FillPattern() == map::FillPattern::kNone) return;
    map::Canvas& canvas = tools_.Canvas();
    canvas.SelectStock(map::StockObject::NullPen);
    const int h = w / 2;
    const QPoint p = a - QPoint(h, h), q = b - QPoint(h, h);
    const int dx = q.x() - p.x(), dy = q.y() - p.y();
    // The polygon swept by a w x w square from p to q: six corners on a diagonal, four else.
    std::vector<QPoint> pts;
    auto sq = [&](QPoint o, int cx, int cy) { return QPoint(o.x() + cx * w, o.y() + cy * w); };
    if (dx == 0 || dy == 0) {
        QRect r = QRect(p, QSize(w, w)).united(QRect(q, QSize(w, w)));
        pts = {r.topLeft(), QPoint(r.right() + 1, r.top()), QPoint(r.right() + 1, r.bottom() + 1),
               QPoint(r.left(), r.bottom() + 1)};
    } else if ((dx > 0) == (dy > 0)) {
        QPoint s = dx > 0 ? p : q, e = dx > 0 ? q : p;
        pts = {sq(s, 0, 0), sq(s, 1, 0), sq(e, 1, 0), sq(e, 1, 1), sq(e, 0, 1), sq(s, 0, 1)};
    } else {
        QPoint s = dx > 0 ? p : q, e = dx > 0 ? q : p;  // s lower left, e upper right
        pts = {sq(s, 0, 0), sq(e, 0, 0), sq(e, 1, 0), sq(e, 1, 1), sq(s, 1, 1), sq(s, 0, 1)};
    }
    canvas.Polygon(pts.data(), int(pts.size()));
}

}  // namespace orva::mapwin
