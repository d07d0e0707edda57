#include "map/paint_strokes.h"

#include <vector>

namespace orva::map {

void PaintStroke_Segment(Canvas& canvas, QPoint a, QPoint b, bool endPixel) {
    canvas.MoveTo(a.x(), a.y());
    canvas.LineTo(b.x(), b.y());
    if (endPixel) canvas.LineTo(b.x() + 1, b.y());
}

void PaintStroke_BrushSegment(Canvas& canvas, QPoint a, QPoint b, int size) {
    const int w = size;
    if (w < 1) return;
    canvas.SelectStock(StockObject::NullPen);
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

}  // namespace orva::map
