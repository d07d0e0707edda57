/*
 * Draws a graduated strip beside a map view, with a red marker at the mouse's image coordinate.
 * Configure binds a view and a unit; from then on Scrolled and SetMarker schedule repaints, and
 * paintEvent works out the positions afresh from the view's current mapping. The stored origin and
 * marker let calls that change nothing along the ruler's axis return early.
 */
#include "ui/map/map_ruler.h"

#include <cmath>

#include <QPaintEvent>
#include <QPainter>

#include "ui/map/map_view.h"
#include "ui/map/map_view_layout.h"

namespace orva::mapwin {

// At 96 dpi a unit of the centimetre ruler is a millimetre, 96 / 25.4 = 3.78 pixels; a unit of the
// inch ruler is a sixteenth, 6 pixels; a unit of the pixel ruler is 5 pixels, so its major ticks
// are 50 apart.
RulerScale RulerScaleFor(int units, double dpi) {
    switch (units) {
        case kRulersCentimetres:
            return {dpi / 25.4, 10, 5};
        case kRulersInches:
            return {dpi / 16.0, 16, 4};
        case kRulersPixels:
            return {5.0, 10, 2};
        default:
            return {};
    }
}

// Major is tested first because a major step can be a minor one too: with steps 16 and 4, unit 16
// gives 4, unit 4 gives 2 and unit 5 gives 1.
int RulerTickEighths(const RulerScale& scale, int i) {
    if (scale.major > 0 && i % scale.major == 0) return 4;
    if (scale.minor > 0 && i % scale.minor == 0) return 2;
    return 1;
}

MapRuler::MapRuler(QWidget* parent, bool horizontal) : QWidget(parent), horizontal_(horizontal) {
    // Qt no longer clears the background, so paintEvent has to fill the exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MapRuler::Configure(MapView* view, int units) {
    view_ = view;
    units_ = units;
    marker_ = -1;
    origin_ = view ? (horizontal_ ? view->Origin().x() : view->Origin().y()) : 0;
    update();
}

int MapRuler::ViewOffset() const {
    if (!view_) return 0;
    // The ruler starts where the view's picture starts.
    QPoint p = view_->mapTo(parentWidget(), QPoint(1, 1)) - pos();
    return horizontal_ ? p.x() : p.y();
}

int MapRuler::PixelOf(int image) const {
    if (!view_) return -1;
    const ViewMapping& m = view_->Mapping();
    QPoint c = m.ToClient(horizontal_ ? QPoint(image, m.origin.y()) : QPoint(m.origin.x(), image));
    // Half an enlarged pixel moves the mark to its centre: enlarge 8, reduce 1 adds 4, while
    // enlarge 1, reduce 2 adds 0.
    return (horizontal_ ? c.x() : c.y()) + m.enlarge / (2 * m.reduce) + ViewOffset() + m.Grid();
}

void MapRuler::SetMarker(QPoint image) {
    int v = horizontal_ ? image.x() : image.y();
    if (v == marker_ || !view_) return;
    int old = marker_;
    marker_ = v;
    auto strip = [&](int at) {
        int p = PixelOf(at);
        return horizontal_ ? QRect(p - 1, 0, 3, height()) : QRect(0, p - 1, width(), 3);
    };
    if (old >= 0) update(strip(old));
    update(strip(marker_));
}

void MapRuler::Scrolled() {
    if (!view_) return;
    int o = horizontal_ ? view_->Origin().x() : view_->Origin().y();
    if (o == origin_) return;
    origin_ = o;
    update();
}

void MapRuler::paintEvent(QPaintEvent* event) {
    ++paints;
    QPainter p(this);
    p.fillRect(event->rect(), palette().color(QPalette::Window));
    const int thick = horizontal_ ? height() : width();
    p.setPen(palette().color(QPalette::Mid));
    if (horizontal_)
        p.drawLine(0, height() - 1, width(), height() - 1);
    else
        p.drawLine(width() - 1, 0, width() - 1, height());
    if (!view_) return;
    const RulerScale scale = RulerScaleFor(units_, logicalDpiX());
    if (scale.pixelsPerUnit <= 0) return;
    // Zero is the picture's image edge, wherever it is scrolled to.
    const ViewMapping& m = view_->Mapping();
    const int zero = (horizontal_ ? m.ToClient(QPoint(0, 0)).x() : m.ToClient(QPoint(0, 0)).y()) +
                     ViewOffset() + m.Grid();
    const QRect r = event->rect();
    const int from = horizontal_ ? r.left() : r.top(), to = horizontal_ ? r.right() : r.bottom();
    const int first = int(std::floor((from - zero) / scale.pixelsPerUnit));
    const int last = int(std::ceil((to - zero) / scale.pixelsPerUnit));
    p.setPen(palette().color(QPalette::WindowText));
    for (int i = std::max(0, first); i <= last; ++i) {
        // Rounding the product keeps errors from adding up: at 3.78 pixels per unit, unit 100
        // lands at 378, where steps of a rounded 4 would reach 400.
        const int at = zero + int(std::lround(i * scale.pixelsPerUnit));
        const int len = thick * RulerTickEighths(scale, i) / 8;
        // From the outer edge inward.
        if (horizontal_)
            p.drawLine(at, 0, at, len - 1);
        else
            p.drawLine(0, at, len - 1, at);
    }
    if (marker_ >= 0) {
        const int at = PixelOf(marker_);
        p.setPen(QPen(Qt::red, 1));
        const int len = std::max(3, thick / 4);
        if (horizontal_)
            p.drawLine(at, 0, at, len);
        else
            p.drawLine(0, at, len, at);
    }
}

}  // namespace orva::mapwin
