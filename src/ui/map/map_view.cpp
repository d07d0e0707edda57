/*
 * Draws one view of the map and turns its mouse and key input into tool events and scroll
 * requests. Both painting and input go through mapping_, whose scale is set by SetPlace and whose
 * origin is moved by SetPlace and ScrollTo; both clamp the origin and snap it to the reduction. A
 * paint renders the map into an off-screen image, copies the exposed part to the widget, then lays
 * border, outlines and tool feedback on top. The mouse handlers share one path that adjusts the
 * position before the window and the current tool see it. Keys are offered to the tool first and
 * otherwise scroll.
 */
#include "ui/map/map_view.h"

#include <algorithm>

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "map/canvas.h"
#include "map/display_palette.h"
#include "ui/map/map_document.h"
#include "ui/map/map_tools.h"
#include "ui/map/map_window.h"

namespace orva::mapwin {

namespace {
// The views draw a one-pixel border round the image.
constexpr int kBorder = 1;
const QColor kBorderColour(96, 96, 96);
const QColor kBeyondMap(160, 160, 160);
}  // namespace

MapView::MapView(MapWindow* owner, int childId) : QWidget(owner), owner_(owner), childId_(childId) {
    setObjectName(QString::number(childId));
    // Qt erases nothing before a paint with these two attributes, so paintEvent has to cover every
    // exposed pixel itself, including the area beyond the map.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports moves only while a button is down, and the cursor position and
    // shape would not follow a free pointer.
    setMouseTracking(true);
}

void MapView::SetPlace(const ViewPlace& place) {
    mapping_.enlarge = std::max(1, place.enlarge);
    mapping_.reduce = std::max(1, place.reduce);
    // The visible size has to be set before MaxOrigin is called below, which reads it. The lower
    // bound of 1 keeps it from being empty.
    visible_ = place.visible.expandedTo(QSize(1, 1));
    setGeometry(place.window);
    QPoint o = mapping_.origin;
    QPoint m = MaxOrigin();
    o = QPoint(std::clamp(o.x(), 0, m.x()), std::clamp(o.y(), 0, m.y()));
    // A reduced view starts on a multiple of the reduction: at reduce 4 an origin of 103 becomes
    // 100. ScrollTo does the same, so steps between origins are whole screen pixels.
    if (mapping_.reduce >= 2)
        o = QPoint(o.x() / mapping_.reduce * mapping_.reduce,
                   o.y() / mapping_.reduce * mapping_.reduce);
    mapping_.origin = o;
    update();
}

// The largest origin that still fills the view: an image 1000 wide with 300 visible gives 700. An
// axis on which the whole image is visible gives 0 and cannot scroll.
QPoint MapView::MaxOrigin() const {
    const map::MapImage& image = owner_->Document().Image();
    return QPoint(std::max(0, image.Width() - visible_.width()),
                  std::max(0, image.Height() - visible_.height()));
}

QPoint MapView::ScrollTo(QPoint origin) {
    QPoint m = MaxOrigin();
    origin = QPoint(std::clamp(origin.x(), 0, m.x()), std::clamp(origin.y(), 0, m.y()));
    const int r = mapping_.reduce;
    if (r >= 2) origin = QPoint(origin.x() / r * r, origin.y() / r * r);
    const QPoint step = origin - mapping_.origin;
    // The clamped origin may equal the present one, as at the edge of the map; then nothing is
    // repainted and the tools are not told.
    if (step.isNull()) return step;
    // Image pixels to screen pixels: a step of 8 at reduce 4 moves the picture by 2, a step of 3
    // at enlarge 4 by 12.
    const QPoint screen(step.x() * mapping_.enlarge / r, step.y() * mapping_.enlarge / r);
    // Outlines do not move with the picture: take them off the old place.
    if (!detail_.isEmpty()) update(WidgetRect(detail_).adjusted(-1, -1, 2, 2));
    // WidgetRect maps through the current origin, so the old places must be marked before the
    // origin changes and the new ones after it. The same selection rectangle serves for both.
    QRect sel = owner_->SelectionOutline();
    if (!sel.isEmpty()) update(WidgetRect(sel).adjusted(-1, -1, 2, 2));
    mapping_.origin = origin;
    const QRect content = rect().adjusted(kBorder, kBorder, -kBorder, -kBorder);
    // Pixels can be reused only if the step is shorter than the content on both axes; Qt then
    // repaints just the uncovered strip. Passing content keeps the border from moving along. The
    // signs are reversed because an origin moving right shifts the picture left.
    if (std::abs(screen.x()) < content.width() && std::abs(screen.y()) < content.height())
        scroll(-screen.x(), -screen.y(), content);
    else
        update(content);
    if (!detail_.isEmpty()) update(WidgetRect(detail_).adjusted(-1, -1, 2, 2));
    if (!sel.isEmpty()) update(WidgetRect(sel).adjusted(-1, -1, 2, 2));
    // Told last, so that a tool asking for positions already gets them with the new origin.
    owner_->Tools().ViewScrolled(this);
    return step;
}

void MapView::SetDetailOutline(const QRect& rect) {
    if (rect == detail_) return;
    // Both the old and the new outline area are repainted, since the outline is mixed into the
    // picture and only a fresh picture removes it. The margins take in the outline's own line,
    // which lies partly outside the rectangle.
    if (!detail_.isEmpty()) update(WidgetRect(detail_).adjusted(-1, -1, 2, 2));
    detail_ = rect;
    if (!detail_.isEmpty()) update(WidgetRect(detail_).adjusted(-1, -1, 2, 2));
}

void MapView::RepaintImage(const QRect& imageRect) {
    if (imageRect.isEmpty()) {
        update();
        return;
    }
    QRect grown = imageRect;
    // One screen pixel shows up to reduce / enlarge image pixels.
    const int per = (mapping_.reduce + mapping_.enlarge - 1) / mapping_.enlarge;
    // At reduce 4, per is 4 and the rectangle grows by 3 to the right and down; at enlarge 4, per
    // is 1 and it stays as it is. The growth keeps screen pixels at the edge of the change from
    // being left stale.
    if (per > 1) grown.adjust(0, 0, per - 1, per - 1);
    update(WidgetRect(grown).adjusted(-1, -1, 1, 1) & rect());
}

// The mapping counts from inside the border, so the border is taken off here and added again in
// WidgetRect. The two must stay in step.
QPoint MapView::ImagePoint(QPoint widgetPos) const {
    return mapping_.ToImage(widgetPos - QPoint(kBorder, kBorder));
}

QRect MapView::WidgetRect(const QRect& imageRect) const {
    return mapping_.ToClient(imageRect).translated(kBorder, kBorder);
}

// The order matters: the picture comes first, then the border, then the outlines, which invert
// what is already there, and the tool feedback last.
void MapView::paintEvent(QPaintEvent* event) {
    QElapsedTimer timer;
    timer.start();
    QPainter painter(this);
    const QRect content = rect().adjusted(kBorder, kBorder, -kBorder, -kBorder);
    const QRect exposed = event->rect() & content;
    map::MapImage& image = owner_->Document().Image();
    if (!exposed.isEmpty()) {
        const int g = mapping_.Grid();
        // Device pixel d of the renderer is client pixel d - g of the view.
        const QRect device = exposed.translated(-kBorder + g, -kBorder + g);
        // With g = 0, widget pixel 1 is device pixel 0; with g = 1 it is device pixel 1, so the
        // frame needs g more pixels each way. The frame only grows, which spares a new allocation
        // whenever the view gets smaller.
        const QSize need(content.width() + g + 1, content.height() + g + 1);
        if (frame_.width() < need.width() || frame_.height() < need.height())
            frame_ = QImage(need.expandedTo(frame_.size()), QImage::Format_RGB32);
        {
            // The block ends this painter before the renderer writes into the same image.
            QPainter fill(&frame_);
            fill.fillRect(device, kBeyondMap);
        }
        map::DisplayPalette_Prepare(image.Palette());
        if (mapping_.Fractional()) {
            paintFractional(painter, content, exposed);
        } else {
            // The renderer takes one signed number: 4 enlarges four times, -4 reduces to a
            // quarter, 1 is full size.
            const int zoom = mapping_.reduce < 2 ? mapping_.enlarge : -mapping_.reduce;
            map::DisplayPalette_Render(frame_, image.Palette(), device, mapping_.origin.x(),
                                       mapping_.origin.y(), zoom, image.Image(),
                                       owner_->ShowMask() ? &image.Mask() : nullptr);
            painter.drawImage(exposed.topLeft(), frame_, device);
        }
    }
    painter.setPen(kBorderColour);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // The clip stays on for the outlines and the tool feedback, so neither can draw over the
    // border.
    painter.setClipRect(content);
    const bool grid = mapping_.Grid() != 0;
    // In this mode white inverts the picture and black leaves it alone. Drawing the same pixel
    // twice would cancel out, which is why the picture is always rendered anew beneath.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    if (!detail_.isEmpty()) {
        painter.setPen(Qt::white);
        QRect r = WidgetRect(detail_);
        if (grid) r.adjust(0, 0, 1, 1);
        painter.drawRect(r);
    }
    QRect sel = owner_->SelectionOutline();
    if (!sel.isEmpty()) {
        // Diagonal stripes, aligned to the screen, so a moved outline stays readable.
        static const uchar rows[8] = {0xF0, 0x78, 0x3C, 0x1E, 0x0F, 0x87, 0xC3, 0xE1};
        QImage stripe(8, 8, QImage::Format_Mono);
        for (int y = 0; y < 8; ++y) *stripe.scanLine(y) = rows[y];
        stripe.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        QBrush brush(QPixmap::fromImage(stripe));
        // Shifts the pattern to the 8-pixel raster of the screen: with the view's left edge at
        // screen x 13 the shift is -5, so a tile starts at screen x 8.
        brush.setTransform(QTransform::fromTranslate(-mapToGlobal(QPoint(0, 0)).x() % 8,
                                                     -mapToGlobal(QPoint(0, 0)).y() % 8));
        QRect r = WidgetRect(sel);
        if (grid) r.adjust(0, 0, 1, 1);
        QRegion frame =
            QRegion(r.adjusted(0, 0, 1, 1)).subtracted(QRegion(r.adjusted(1, 1, -1, 0)));
        // The rectangles of a region do not overlap, so no corner is inverted twice and lost.
        for (const QRect& part : frame) painter.fillRect(part, brush);
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    owner_->Tools().PaintFeedback(this, painter);
    lastPaintNs_ = timer.nsecsElapsed();
}

void MapView::paintFractional(QPainter& painter, const QRect& content, const QRect& exposed) {
    // Rendered reduced by the whole number at or below the ratio, then scaled the rest of the
    // way: each screen pixel shows the image pixel under its top-left corner, as the whole
    // number reductions do.
    map::MapImage& image = owner_->Document().Image();
    // For a map 1000 wide shown 300 wide, whole is 3: the renderer makes 334 pixels, rounded up so
    // the last partial column is kept, and drawImage scales them to 300. The whole map is rendered
    // on each paint, whatever part is exposed.
    const int whole = std::max(1, mapping_.reduce / mapping_.enlarge);
    const QSize reduced((image.Width() + whole - 1) / whole, (image.Height() + whole - 1) / whole);
    if (fitted_.size() != reduced) fitted_ = QImage(reduced, QImage::Format_RGB32);
    map::DisplayPalette_Render(fitted_, image.Palette(), QRect(QPoint(0, 0), reduced), 0, 0,
                               whole > 1 ? -whole : 1, image.Image(),
                               owner_->ShowMask() ? &image.Mask() : nullptr);
    const QRect shown = WidgetRect(QRect(QPoint(0, 0), image.Image().size()));
    painter.save();
    painter.setClipRect(exposed & content);
    painter.fillRect(exposed & content, kBeyondMap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(shown, fitted_);
    // Drops the clip to the exposed content, which would otherwise hide the border drawn next.
    painter.restore();
}

QPoint MapView::Confine(QPoint p) const {
    const QRect content = rect().adjusted(kBorder, kBorder, -kBorder, -kBorder);
    QRect area = WidgetRect(VisibleRect()) & content;
    // Without any map in the view the whole content serves instead, as clamping needs a range that
    // is not empty.
    if (area.isEmpty()) area = content;
    return QPoint(std::clamp(p.x(), area.left(), area.right()),
                  std::clamp(p.y(), area.top(), area.bottom()));
}

void MapView::PutPointer(QPoint widgetPos) {
    // Only the X server lets a program move the pointer; elsewhere the position is kept in
    // line without it.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) QCursor::setPos(mapToGlobal(widgetPos));
}

// Holds the point on a row or column while Shift is down. The first point becomes the anchor, and
// the first different one fixes the direction until Shift is released or a button is pressed. From
// anchor (50, 40), a move to (53, 42) picks the row and gives (53, 40); a later (54, 90) gives
// (54, 40). Equal distances pick the row.
QPoint MapView::Constrain(QPoint image, Qt::KeyboardModifiers modifiers) {
    if (!(modifiers & Qt::ShiftModifier) || owner_->Tools().Current() == kToolNone) {
        constrain_ = 0;
        return image;
    }
    if (constrain_ == 0) {
        constrain_ = 1;
        constrainAt_ = image;
        return image;
    }
    if (constrain_ == 1) {
        QPoint d = image - constrainAt_;
        if (d.isNull()) return image;
        constrain_ = std::abs(d.x()) >= std::abs(d.y()) ? 2 : 3;
    }
    if (constrain_ == 2) return QPoint(image.x(), constrainAt_.y());
    return QPoint(constrainAt_.x(), image.y());
}

void MapView::RefreshCursor() {
    const QCursor& shape =
        owner_->Tools().CursorAt(this, ImagePoint(mapFromGlobal(QCursor::pos())));
    // Cursors are compared by address, which works because the tools hand out lasting objects. It
    // spares a setCursor call on each move.
    if (&shape == shownCursor_) return;
    shownCursor_ = &shape;
    setCursor(shape);
}

void MapView::Mouse(QMouseEvent* event, MouseKind kind) {
    QPoint pos = event->position().toPoint();
    if ((kind == MouseKind::Move || kind == MouseKind::Release) &&
        owner_->Tools().Dragging(this)) {
        // The pointer stays in the view while a drag is under way.
        const QPoint inside = Confine(pos);
        if (inside != pos) {
            pos = inside;
            if (kind == MouseKind::Move) PutPointer(pos);
        }
    }
    const QPoint raw = ImagePoint(pos);
    // Each press starts its own Shift line: its point is the first one.
    if (kind == MouseKind::Press) constrain_ = 0;
    QPoint image = Constrain(raw, event->modifiers());
    // Only the held coordinate is put back; the free one keeps its exact widget position, so at
    // high enlargement the pointer does not jump to the corner of an image pixel.
    if (image != raw && kind == MouseKind::Move) {
        // Shift holds the pointer on its line: back onto the line's row or column.
        const QPoint line = WidgetRect(QRect(image, QSize(1, 1))).topLeft();
        PutPointer(QPoint(raw.x() != image.x() ? line.x() : pos.x(),
                          raw.y() != image.y() ? line.y() : pos.y()));
    }
    // The status gets the constrained point, the same one the tool receives below.
    owner_->MouseAt(this, image);
    MapTools& tools = owner_->Tools();
    const QCursor& shape = tools.CursorAt(this, image);
    if (&shape != shownCursor_) {
        shownCursor_ = &shape;
        setCursor(shape);
    }

    ToolEvent e;
    e.view = this;
    e.image = image;
    e.button = event->button();
    e.buttons = event->buttons();
    e.modifiers = event->modifiers();
    switch (kind) {
        case MouseKind::Press:
            e.kind = ToolEvent::Press;
            break;
        case MouseKind::Move:
            e.kind = ToolEvent::Move;
            break;
        case MouseKind::Release:
            e.kind = ToolEvent::Release;
            break;
        case MouseKind::Double:
            e.kind = ToolEvent::DoubleClick;
            break;
    }
    // Focus is taken before the tool acts, so keys typed during the gesture come to this view.
    if (kind == MouseKind::Press || kind == MouseKind::Double) setFocus(Qt::MouseFocusReason);
    tools.Handle(e);
}

void MapView::mousePressEvent(QMouseEvent* event) {
    Mouse(event, MouseKind::Press);
}
void MapView::mouseMoveEvent(QMouseEvent* event) {
    Mouse(event, MouseKind::Move);
}
void MapView::mouseReleaseEvent(QMouseEvent* event) {
    Mouse(event, MouseKind::Release);
}
// Qt sends this in place of the second press, so a tool sees press, release, double click,
// release.
void MapView::mouseDoubleClickEvent(QMouseEvent* event) {
    Mouse(event, MouseKind::Double);
}

void MapView::leaveEvent(QEvent*) {
    owner_->MouseLeft();
}

void MapView::focusInEvent(QFocusEvent* event) {
    owner_->ViewFocused(this);
    QWidget::focusInEvent(event);
}

void MapView::keyPressEvent(QKeyEvent* event) {
    // The tool has first claim on every key; scrolling starts only when it answers false.
    if (owner_->Tools().Key(this, event)) return;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    ScrollAction a;
    bool horizontal = false;
    switch (event->key()) {
        case Qt::Key_PageUp:
            a = ScrollAction::PageUp;
            break;
        case Qt::Key_PageDown:
            a = ScrollAction::PageDown;
            break;
        // Scroll actions name both axes alike, so PageUp with horizontal set pages left. With
        // Ctrl, Home and End go to the corner, which takes one call for each axis.
        case Qt::Key_Home:
            if (ctrl) {
                owner_->ScrollView(this, ScrollAction::Top, true);
                owner_->ScrollView(this, ScrollAction::Top, false);
                return;
            }
            a = ScrollAction::PageUp;
            horizontal = true;
            break;
        case Qt::Key_End:
            if (ctrl) {
                owner_->ScrollView(this, ScrollAction::Bottom, true);
                owner_->ScrollView(this, ScrollAction::Bottom, false);
                return;
            }
            a = ScrollAction::PageDown;
            horizontal = true;
            break;
        case Qt::Key_Up:
            a = ctrl ? ScrollAction::Top : ScrollAction::LineUp;
            break;
        case Qt::Key_Down:
            a = ctrl ? ScrollAction::Bottom : ScrollAction::LineDown;
            break;
        case Qt::Key_Left:
            a = ctrl ? ScrollAction::Top : ScrollAction::LineUp;
            horizontal = true;
            break;
        case Qt::Key_Right:
            a = ctrl ? ScrollAction::Bottom : ScrollAction::LineDown;
            horizontal = true;
            break;
        default:
            // The base class ignores the key, which lets Qt pass it on to the parent.
            QWidget::keyPressEvent(event);
            return;
    }
    owner_->ScrollView(this, a, horizontal);
}

}  // namespace orva::mapwin
