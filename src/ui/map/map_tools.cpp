/*
 * Passes the views' mouse, key, cursor and feedback requests to the family that serves the current
 * tool, and holds what the families share: colour slots, the paint tool's line style and fill
 * pattern (kept in the workspace's styles) and the status pane texts. A family draws between
 * BeginPass, which sets the canvas's pen and brush from those choices, and EndPass. Setters that
 * accept a new value finish with Changed, which refreshes the windows. Because the family is
 * looked up from the current tool at each call, a gesture has to be ended before the tool changes.
 */
#include "ui/map/map_tools.h"

#include <algorithm>
#include <array>

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPainter>

#include "projection/projection.h"
#include "map/canvas.h"
#include "map/fill_pattern.h"
#include "map/line_style.h"
#include "map/map_image.h"
#include "map/paint_strokes.h"
#include "ui/map/fill_tool.h"
#include "ui/map/map_document.h"
#include "ui/map/map_point_tools.h"
#include "ui/map/map_view.h"
#include "ui/map/map_window.h"
#include "ui/map/map_workspace.h"
#include "ui/map/selection_tool.h"
#include "ui/map/shape_tools.h"
#include "ui/map/stroke_tools.h"
#include "ui/map/text_tool.h"

namespace orva::mapwin {

using map::FillPattern;
using map::LineStyle;

namespace {

bool IsLineTool(int t) {
    return t == kToolPen || t == kToolLine || t == kToolConnected || t == kToolPolyline;
}
bool IsShape(int t) {
    return (t >= kToolRectangle && t <= kToolCircle) || t == kToolPolygon;
}
// Relies on the patterned styles having consecutive numbers from kDot to kDashDotDot.
bool Patterned(int style) {
    return style >= LineStyle::kDot && style <= LineStyle::kDashDotDot;
}
}  // namespace

MapTools::MapTools(MapWorkspace& workspace)
    : workspace_(workspace),
      select_(std::make_unique<SelectionTool>(*this)),
      strokes_(std::make_unique<StrokeTools>(*this)),
      shapes_(std::make_unique<ShapeTools>(*this)),
      fill_(std::make_unique<FillTool>(*this)),
      text_(std::make_unique<TextTool>(*this)),
      point_(std::make_unique<MapPointTools>(*this)) {
    // PaneEnabled recognises an empty pane by comparing with these exact texts, so they must stay
    // the same here, in UpdatePanes and there.
    paneXY_ = "< Map X,Y >";
    paneLatLon_ = "< Map Lat,Lon >";
}

MapTools::~MapTools() = default;

// Null for kToolNone and for unknown ids, so callers test the result before using it. A new tool
// needs a case here, or its events go nowhere.
MapTool* MapTools::Family(int tool) const {
    switch (tool) {
        case kToolSelect:
            return select_.get();
        case kToolPen:
        case kToolBrush:
            return strokes_.get();
        case kToolFill:
            return fill_.get();
        case kToolText:
            return text_.get();
        case kToolZoom:
        case kToolSpy:
        case kToolGridRadius:
            return point_.get();
        case kToolLine:
        case kToolConnected:
        case kToolPolyline:
        case kToolRectangle:
        case kToolSquare:
        case kToolEllipse:
        case kToolCircle:
        case kToolPolygon:
            return shapes_.get();
        default:
            return nullptr;
    }
}

std::array<MapTool*, 6> MapTools::Families() const {
    return {select_.get(), strokes_.get(), shapes_.get(), fill_.get(), text_.get(), point_.get()};
}

map::Canvas& MapTools::Canvas() const {
    return workspace_.Canvas();
}

bool MapTools::IsTool(int id) {
    return id == kToolNone || (id >= kToolPen && id <= kToolPolygon) ||
           (id >= kToolSelect && id <= kToolGridRadius);
}

void MapTools::Changed() const {
    if (onChanged) onChanged();
    // The tool bar's lists and the palette pane show the slots.
    if (MapWindow* w = workspace_.ActiveWindow()) w->updateUi();
    // The widgets showing the slots are found by object name, which is the command id in decimal;
    // one that is named otherwise would keep its old picture after a change.
    for (QWidget* top : QApplication::topLevelWidgets())
        for (int id : {cmd::kSlotLineStyle, cmd::kSlotFillPattern, cmd::kSlotLineColour,
                       cmd::kSlotFillColour, cmd::kSlotTextColour})
            if (QWidget* c = top->findChild<QWidget*>(QString::number(id))) c->update();
}

void MapTools::Beep() {
    ++beeps;
    if (onBeep)
        onBeep();
    else
        QApplication::beep();
}

// Before :: the compiler looks up only types and namespaces, so LineStyle::kSlotPaintTool means
// the style type although this method has the same name. FillPattern below works the same way.
int MapTools::LineStyle() const {
    return workspace_.Styles().Line(LineStyle::kSlotPaintTool);
}
int MapTools::FillPattern() const {
    return workspace_.Styles().Fill(FillPattern::kSlotPaintTool);
}

// The brush needs both a fill pattern and an unpatterned line. The closed shapes need at least one
// of outline and fill, so no line with a pattern is accepted, but no line with no fill is refused.
// The grid radius tool needs a projection on the target image.
bool MapTools::ToolEnabled(int tool) const {
    const int line = LineStyle(), fill = FillPattern();
    const bool noLine = line == LineStyle::kNone;
    switch (tool) {
        case kToolPen:
            return !noLine && !Patterned(line);
        case kToolBrush:
            return fill != FillPattern::kNone && !noLine && !Patterned(line);
        case kToolFill:
            return fill != FillPattern::kNone;
        case kToolLine:
        case kToolConnected:
        case kToolPolyline:
            return !noLine;
        case kToolRectangle:
        case kToolSquare:
        case kToolEllipse:
        case kToolCircle:
        case kToolPolygon:
            return !(noLine && fill == FillPattern::kNone);
        case kToolGridRadius: {
            map::MapImage* image = workspace_.Canvas().TargetImage();
            return image && image->GetProjection();
        }
        default:
            return IsTool(tool);
    }
}

// Takes line styles and fill patterns through one parameter, so the two sets of ids must not
// overlap. The answer depends on the current tool: a dotted line is refused for the pen but
// accepted for a rectangle.
bool MapTools::StyleEnabled(int style) const {
    const int t = current_;
    if (style == LineStyle::kNone)
        return !(t == kToolPen || t == kToolBrush || t == kToolLine || t == kToolConnected ||
                 t == kToolPolyline);
    if (Patterned(style)) return !(t == kToolPen || t == kToolBrush);
    if (style == FillPattern::kNone) return !(t == kToolBrush || t == kToolFill);
    return LineStyle::IsStyle(style) || FillPattern::IsPattern(style);
}

void MapTools::SetLineStyle(int style) {
    if (!LineStyle::IsStyle(style) || !StyleEnabled(style)) return;
    workspace_.Styles().SetLine(LineStyle::kSlotPaintTool, style);
    Changed();
}

void MapTools::SetFillPattern(int pattern) {
    if (!FillPattern::IsPattern(pattern) || !StyleEnabled(pattern)) return;
    workspace_.Styles().SetFill(FillPattern::kSlotPaintTool, pattern);
    Changed();
}

// An unknown slot gives 0, which is also a valid colour index, so the result can't be used to
// detect a wrong slot.
int MapTools::ColourSlot(int slot) const {
    if (slot < kSlotLineColour || slot > kSlotTextColour) return 0;
    return slots_[slot - kSlotLineColour];
}

void MapTools::SetColourSlot(int slot, int index) {
    if (slot < kSlotLineColour || slot > kSlotTextColour || index < 0 || index > 255) return;
    slots_[slot - kSlotLineColour] = index;
    if (slot == kSlotTextColour) text_->Redraw();
    Changed();
}

// Lists the slots that the current tool uses with the current styles, line before fill. A
// rectangle with no line and a pattern gives just the fill slot; the pen with no line gives an
// empty list.
std::vector<int> MapTools::ToolSlots() const {
    std::vector<int> s;
    const bool line = LineStyle() != LineStyle::kNone;
    const bool fill = FillPattern() != FillPattern::kNone;
    if (IsLineTool(current_) && line) s.push_back(kSlotLineColour);
    if ((current_ == kToolBrush || current_ == kToolFill) && fill) s.push_back(kSlotFillColour);
    if (current_ == kToolText) s.push_back(kSlotTextColour);
    if (IsShape(current_)) {
        if (line) s.push_back(kSlotLineColour);
        if (fill) s.push_back(kSlotFillColour);
    }
    return s;
}

void MapTools::SelectTool(int tool) {
    if (!IsTool(tool) || tool == current_) return;
    // Must come before current_ changes: EndGesture finds the family through current_, so
    // afterwards it would reach the new tool's family and leave the old gesture open, with its
    // view still holding the mouse.
    EndGesture(true);
    text_->ForgetLastText();
    current_ = tool;
    // Every view shows the new tool's cursor at once, not only after the next mouse move.
    for (QWidget* top : QApplication::topLevelWidgets())
        for (MapView* v : top->findChildren<MapView*>()) v->RefreshCursor();
    Changed();
}

void MapTools::EndGesture(bool commit) {
    if (MapTool* family = Family(current_)) family->EndGesture(commit);
}

// The current family's gesture is committed first, so that by the time the families hear of the
// new target none of its work is pending.
void MapTools::TargetChanged() {
    EndGesture(true);
    for (MapTool* family : Families()) family->TargetChanged();
}

// Goes to each family and not just the current one, as any of them may still keep a pointer to the
// view.
void MapTools::ViewGone(MapView* view) {
    for (MapTool* family : Families()) family->ViewGone(view);
}

// Opens a drawing pass, to be closed by EndPass. On false no pen or brush has been selected,
// though a requested commit has already been made.
bool MapTools::BeginPass(bool commit) {
    map::Canvas& canvas = workspace_.Canvas();
    if (commit) canvas.Commit();
    if (!canvas.BeginDrawing()) return false;
    map::PenDesc pen;
    // No line style, or one that ToPen can't turn into a pen, ends in the null pen, so outlines
    // are left out instead of being drawn with a pen from an earlier pass. The brush follows the
    // same rule.
    if (LineStyle() != LineStyle::kNone && LineStyle::ToPen(LineStyle(), pen)) {
        pen.colour = ColourSlot(kSlotLineColour);
        canvas.SelectTools(map::Canvas::CreatePen(pen));
    } else {
        canvas.SelectStock(map::StockObject::NullPen);
    }
    map::BrushDesc brush;
    if (FillPattern() != FillPattern::kNone && FillPattern::ToBrush(FillPattern(), brush)) {
        brush.colour = ColourSlot(kSlotFillColour);
        canvas.SelectTools(map::Canvas::CreateBrush(brush));
    } else {
        canvas.SelectStock(map::StockObject::NullBrush);
    }
    return true;
}

void MapTools::EndPass() {
    map::Canvas& canvas = workspace_.Canvas();
    canvas.EndDrawing();
}

void MapTools::DrawSegment(QPoint a, QPoint b) {
    map::PaintStroke_Segment(workspace_.Canvas(), a, b, LineStyle() == LineStyle::kSolid1);
}

bool MapTools::Dragging(const MapView* view) const {
    const MapTool* family = Family(current_);
    return family && family->Dragging(view);
}

const QCursor& MapTools::CursorAt(const MapView* view, QPoint image) const {
    // Static because the function returns a reference, which must stay valid after the call.
    static const QCursor arrow(Qt::ArrowCursor);
    const MapTool* family = Family(current_);
    return family ? family->Cursor(view, image) : arrow;
}

void MapTools::Handle(const ToolEvent& e) {
    MapView* v = e.view;
    if (!v) return;
    // Only presses and double clicks change the target document, and they do so before the family
    // sees the event, so its drawing starts on the right canvas. Moving the mouse over another
    // window leaves the target alone.
    if (e.kind == ToolEvent::Press || e.kind == ToolEvent::DoubleClick)
        v->Owner()->Document().MakeTarget();
    MapTool* family = Family(current_);
    if (!family) return;
    // A gesture belongs to its view.
    if (family->Holding() && family->GestureView() && family->GestureView() != v) return;
    family->Handle(e);
}

bool MapTools::Key(MapView* view, QKeyEvent* event) {
    MapTool* family = Family(current_);
    if (!family) return false;
    // Escape is taken here while a gesture holds its view, so the family's own Key sees it only
    // when nothing is held.
    if (event->key() == Qt::Key_Escape && family->Holding()) {
        EndGesture(false);
        return true;
    }
    return family->Key(view, event);
}

void MapTools::SetText(const QString& text) {
    text_->SetText(text);
}

void MapTools::AcceptText() {
    text_->AcceptText();
}

void MapTools::CancelText() {
    text_->CancelText();
}

QFont MapTools::TextFont() const {
    return text_->Font();
}

void MapTools::SetTextFont(const QFont& font) {
    text_->SetFont(font);
}

void MapTools::ChooseTextFont(QWidget* owner) {
    text_->ChooseFont(owner);
}

bool MapTools::SettingText() const {
    return text_->Setting();
}

MapWindow* MapTools::TextWindow() const {
    return text_->Window();
}

contour::GridSettings& MapTools::GridRadius() {
    return point_->Grid();
}

void MapTools::FloatingDropped() {
    select_->RecordFloating();
}

// With another tool current the && stops early: the result is false and enabled keeps the caller's
// value.
bool MapTools::EditCommandEnabled(int id, bool& enabled) const {
    return current_ == kToolSelect && select_->EditCommandEnabled(id, enabled);
}

bool MapTools::EditCommand(int id) {
    return current_ == kToolSelect && select_->EditCommand(id);
}

void MapTools::ViewScrolled(MapView*) {}

void MapTools::PaintFeedback(MapView* view, QPainter& painter) {
    if (MapTool* family = Family(current_)) family->PaintFeedback(view, painter);
}

void MapTools::MouseAt(const map::MapImage* image, QPoint point) {
    const MapTool* family = Family(current_);
    // Repeated reports of the same point are dropped to spare the refresh in Changed. During a
    // drag they are let through, because the text then depends on the span as well as on the
    // point.
    if (image == statusImage_ && point == statusPoint_ && !(family && family->InDrag())) return;
    statusImage_ = image;
    statusPoint_ = point;
    UpdatePanes();
}

void MapTools::MouseLeft() {
    statusImage_ = nullptr;
    statusPoint_ = QPoint(-1, -1);
    UpdatePanes();
}

void MapTools::UpdatePanes() {
    // While a line, shape or selection is dragged, the panes show its span.
    const MapTool* family = Family(current_);
    // Held as plain points: the optional pair itself leads GCC's optimiser to warn of
    // uninitialised reads that cannot happen.
    const auto dragged = family ? family->DragSpan() : std::nullopt;
    const bool spanning = dragged.has_value();
    const QPoint from = spanning ? dragged->first : QPoint(), to = spanning ? dragged->second : QPoint();
    // With no image under the mouse the placeholders win, even when a drag has a span.
    if (!statusImage_) {
        paneXY_ = "< Map X,Y >";
        paneLatLon_ = "< Map Lat,Lon >";
        Changed();
        return;
    }
    const QPoint p = statusPoint_;
    // A drag from 10,20 to 30,40 reads "10,20->30,40". The other pane still gives the position of
    // the mouse, with the length of the span added in kilometres when it can be computed.
    if (spanning)
        paneXY_ = QString::asprintf("%d,%d->%d,%d", from.x(), from.y(), to.x(), to.y());
    else
        paneXY_ = QString::asprintf("%d,%d", p.x(), p.y());
    const geo::MapProjection* proj = statusImage_->GetProjection();
    if (!proj) {
        paneLatLon_ = "No Projection";
    } else {
        geo::LatLon ll;
        if (!geo::ProjectionPixelToLatLon(*proj, p.x(), p.y(), ll)) {
            paneLatLon_ = "No Projection";
        } else {
            auto lat = common::LatLonFormatToFlags(latLonFormat_, true);
            auto lon = common::LatLonFormatToFlags(latLonFormat_, false);
            std::string a, b;
            // The axis flag is forced in both calls: the opposite one is cleared and the right one
            // set, whatever flags the chosen format brings.
            common::FormatLatLon(ll.lat, a, 32, lat.decimals,
                                 (lat.flags & ~common::kFmtLongitude) | common::kFmtLatitude);
            common::FormatLatLon(ll.lon, b, 32, lon.decimals,
                                 (lon.flags & ~common::kFmtLatitude) | common::kFmtLongitude);
            paneLatLon_ = QString::fromStdString(a + "," + b);
            if (spanning) {
                double km = 0;
                if (geo::ProjectionPixelDistanceKm(*proj, {from.x(), from.y()}, {to.x(), to.y()},
                                                   km)) {
                    std::string d;
                    common::FormatNumber(km, d, 20, 3, common::kFmtFixed);
                    paneLatLon_ += QString::fromStdString(" " + d + " km");
                }
            }
        }
    }
    Changed();
}

// Any id other than kStatusPaneXY gets the latitude and longitude text.
QString MapTools::PaneText(int pane) const {
    return pane == kStatusPaneXY ? paneXY_ : paneLatLon_;
}

bool MapTools::PaneEnabled(int pane) const {
    if (pane == kStatusPaneXY) return paneXY_ != "< Map X,Y >";
    return paneLatLon_ != "< Map Lat,Lon >" && paneLatLon_ != "No Projection";
}

}  // namespace orva::mapwin
