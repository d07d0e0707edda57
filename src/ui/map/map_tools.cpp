#include "ui/map/map_tools.h"

#include <algorithm>
#include <cstdio>

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPainter>

#include "projection/projection.h"
#include "map/canvas.h"
#include "map/fill_pattern.h"
#include "map/floating_selection.h"
#include "map/line_style.h"
#include "map/map_clipboard.h"
#include "map/map_image.h"
#include "ui/map/map_clipboard_commands.h"
#include "ui/map/map_document.h"
#include "ui/map/map_view.h"
#include "ui/map/map_window.h"
#include "ui/map/map_workspace.h"
#include "ui/map/tool_cursors.h"
#include "ui/shell/bars.h"
#include "ui/shell/dialogs.h"

namespace orva::mapwin {

using map::Canvas;
using map::FillPattern;
using map::LineStyle;

namespace {

constexpr int kCmdUndo = cmd::kEditUndo;
constexpr int kCmdCut = cmd::kEditCut;
constexpr int kCmdCopy = cmd::kEditCopy;
constexpr int kCmdPaste = cmd::kEditPaste;
constexpr int kCmdClear = cmd::kEditClear;

bool IsLineTool(int t) {
    return t == kToolPen || t == kToolLine || t == kToolConnected || t == kToolPolyline;
}
bool IsShape(int t) {
    return (t >= kToolRectangle && t <= kToolCircle) || t == kToolPolygon;
}
bool Patterned(int style) {
    return style >= LineStyle::kDot && style <= LineStyle::kDashDotDot;
}
int BrushWidth(int style) {
    return style >= LineStyle::kSolid1 && style <= LineStyle::kSolid5
               ? style - LineStyle::kSolid1 + 1
               : 0;
}

}  // namespace

MapTools::MapTools(MapWorkspace& workspace) : workspace_(workspace) {
    font_ = QFont();
    paneXY_ = "< Map X,Y >";
    paneLatLon_ = "< Map Lat,Lon >";
}

bool MapTools::IsTool(int id) {
    return id == kToolNone || (id >= kToolPen && id <= kToolPolygon) ||
           (id >= kToolSelect && id <= kToolGridRadius);
}

void MapTools::Changed() const {
    if (onChanged) onChanged();
    // The tool bar's lists and the palette pane show the slots.
    if (MapWindow* w = workspace_.ActiveWindow()) w->updateUi();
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

int MapTools::LineStyle() const {
    return workspace_.Styles().Line(LineStyle::kSlotPaintTool);
}
int MapTools::FillPattern() const {
    return workspace_.Styles().Fill(FillPattern::kSlotPaintTool);
}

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

int MapTools::ColourSlot(int slot) const {
    if (slot < kSlotLineColour || slot > kSlotTextColour) return 0;
    return slots_[slot - kSlotLineColour];
}

void MapTools::SetColourSlot(int slot, int index) {
    if (slot < kSlotLineColour || slot > kSlotTextColour || index < 0 || index > 255) return;
    slots_[slot - kSlotLineColour] = index;
    if (slot == kSlotTextColour && textView_) RedrawText();
    Changed();
}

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
    EndGesture(true);
    lastTextView_ = nullptr;
    current_ = tool;
    if (view_) view_->update();
    // Every view shows the new tool's cursor at once, not only after the next mouse move.
    for (QWidget* top : QApplication::topLevelWidgets())
        for (MapView* v : top->findChildren<MapView*>()) v->RefreshCursor();
    Changed();
}

void MapTools::EndGesture(bool commit) {
    Canvas& canvas = workspace_.Canvas();
    if (textView_) {
        if (commit)
            AcceptText();
        else
            CancelText();
    }
    if (current_ == kToolSelect && commit && map::MapClip_IsFloating(canvas)) {
        canvas.Commit();
        canvas.Floating().End();
    }
    dragging_ = false;
    draggingFigure_ = false;
    vertices_.clear();
    chain_ = false;
    selectMode_ = 0;
    if (view_) {
        view_->releaseMouse();
        view_->update();
    }
    view_ = nullptr;
}

void MapTools::TargetChanged() {
    EndGesture(true);
    haveLast_ = false;
}

void MapTools::ViewGone(MapView* view) {
    if (gridView_ == view) gridView_ = nullptr;
    if (view_ == view) {
        dragging_ = false;
        vertices_.clear();
        view_ = nullptr;
    }
    if (textView_ == view) textView_ = nullptr;
    if (lastTextView_ == view) lastTextView_ = nullptr;
}

bool MapTools::BeginPass(bool commit) {
    Canvas& canvas = workspace_.Canvas();
    if (commit) canvas.Commit();
    if (!canvas.BeginDrawing()) return false;
    map::PenDesc pen;
    if (LineStyle() != LineStyle::kNone && LineStyle::ToPen(LineStyle(), pen)) {
        pen.colour = ColourSlot(kSlotLineColour);
        canvas.SelectTools(Canvas::CreatePen(pen));
    } else {
        canvas.SelectStock(map::StockObject::NullPen);
    }
    map::BrushDesc brush;
    if (FillPattern() != FillPattern::kNone && FillPattern::ToBrush(FillPattern(), brush)) {
        brush.colour = ColourSlot(kSlotFillColour);
        canvas.SelectTools(Canvas::CreateBrush(brush));
    } else {
        canvas.SelectStock(map::StockObject::NullBrush);
    }
    return true;
}

void MapTools::EndPass() {
    Canvas& canvas = workspace_.Canvas();
    canvas.EndDrawing();
}

void MapTools::DrawLine(QPoint a, QPoint b) {
    Canvas& canvas = workspace_.Canvas();
    canvas.MoveTo(a.x(), a.y());
    canvas.LineTo(b.x(), b.y());
    if (LineStyle() == LineStyle::kSolid1) canvas.LineTo(b.x() + 1, b.y());
}

QRect MapTools::ShapeRect(QPoint p, QPoint q) const {
    const int dx = q.x() - p.x(), dy = q.y() - p.y();
    switch (current_) {
        case kToolSquare: {
            int side = std::max(std::abs(dx), std::abs(dy));
            int x2 = p.x() + (dx < 0 ? -side : side), y2 = p.y() + (dy < 0 ? -side : side);
            return QRect(QPoint(std::min(p.x(), x2), std::min(p.y(), y2)),
                         QPoint(std::max(p.x(), x2), std::max(p.y(), y2)));
        }
        case kToolEllipse:
            return QRect(QPoint(p.x() - std::abs(dx), p.y() - std::abs(dy)),
                         QPoint(p.x() + std::abs(dx), p.y() + std::abs(dy)));
        case kToolCircle: {
            int r = std::max(std::abs(dx), std::abs(dy));
            return QRect(QPoint(p.x() - r, p.y() - r), QPoint(p.x() + r, p.y() + r));
        }
        default:
            return QRect(QPoint(std::min(p.x(), q.x()), std::min(p.y(), q.y())),
                         QPoint(std::max(p.x(), q.x()), std::max(p.y(), q.y())));
    }
}

void MapTools::DrawShape(QPoint p, QPoint q) {
    // Right and bottom edges lie one pixel beyond the last covered pixel.
    QRect r = ShapeRect(p, q);
    Canvas& canvas = workspace_.Canvas();
    if (current_ == kToolEllipse || current_ == kToolCircle) {
        canvas.Ellipse(QRect(r.left(), r.top(), r.width() + 1, r.height() + 1));
    } else {
        canvas.Rectangle(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    }
}

void MapTools::BrushStroke(QPoint a, QPoint b) {
    const int w = BrushWidth(LineStyle());
    if (w == 0 || FillPattern() == FillPattern::kNone) return;
    Canvas& canvas = workspace_.Canvas();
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

void MapTools::DrawPolyFigure() {
    if (vertices_.size() < 2) return;
    if (!BeginPass()) return;
    Canvas& canvas = workspace_.Canvas();
    if (current_ == kToolPolygon)
        canvas.Polygon(vertices_.data(), int(vertices_.size()));
    else
        canvas.Polyline(vertices_.data(), int(vertices_.size()), true);
    EndPass();
}

bool MapTools::Dragging(const MapView* view) const {
    if (!view || view_ != view) return false;
    return dragging_ || draggingFigure_ || selectMode_ != 0 || gridButton_ != Qt::NoButton;
}

const QCursor& MapTools::CursorAt(const MapView* view, QPoint image) const {
    static const QCursor arrow(Qt::ArrowCursor), ibeam(Qt::IBeamCursor), moving(Qt::SizeAllCursor);
    switch (current_) {
        case kToolPen:
            return ToolCursor(kCursorPen);
        case kToolBrush:
            return ToolCursor(kCursorBrush);
        case kToolFill:
            return ToolCursor(kCursorFloodFill);
        case kToolSpy:
            return ToolCursor(kCursorSpy);
        case kToolZoom:
            return ToolCursor(kCursorZoom);
        case kToolSelect: {
            // The arrow over the selection (a drag there moves it), the select cursor elsewhere.
            QRect sel = view->Owner()->SelectionOutline();
            return !sel.isEmpty() && sel.contains(image) ? arrow : ToolCursor(kCursorSelect);
        }
        case kToolText:
            return textView_ == view && textDrawn_.contains(image) ? moving : ibeam;
        default:
            // The line and shape tools, Grid-Radius and no tool.
            return arrow;
    }
}

void MapTools::UpdateFeedback(MapView* view) {
    if (view) view->update();
}

void MapTools::Handle(const ToolEvent& e) {
    MapView* v = e.view;
    if (!v) return;
    MapWindow* w = v->Owner();
    Canvas& canvas = workspace_.Canvas();
    if (e.kind == ToolEvent::Press || e.kind == ToolEvent::DoubleClick) w->Document().MakeTarget();
    const QPoint pt = e.image;
    const bool left = e.button == Qt::LeftButton;
    if (dragging_ || chain_ || !vertices_.empty()) {
        if (view_ && view_ != v) return;  // a gesture belongs to its view
    }
    switch (current_) {
        case kToolNone:
            return;
        case kToolPen:
            if (e.kind == ToolEvent::Press && left) {
                view_ = v;
                dragging_ = true;
                v->grabMouse();
                start_ = currentPt_ = pt;
                if (BeginPass()) {
                    DrawLine(pt, pt);
                    EndPass();
                }
            } else if (e.kind == ToolEvent::Move && dragging_ && pt != currentPt_) {
                if (BeginPass(false)) {
                    DrawLine(currentPt_, pt);
                    EndPass();
                }
                currentPt_ = pt;
            } else if (e.kind == ToolEvent::Release && dragging_ && left) {
                if (pt != currentPt_ && BeginPass(false)) {
                    DrawLine(currentPt_, pt);
                    EndPass();
                }
                dragging_ = false;
                v->releaseMouse();
                view_ = nullptr;
            }
            // Each stroke is one change; the pen's segments join the change of its press.
            return;
        case kToolBrush:
            if (e.kind == ToolEvent::Press && left) {
                view_ = v;
                dragging_ = true;
                v->grabMouse();
                currentPt_ = pt;
                if (BeginPass()) {
                    BrushStroke(pt, pt);
                    EndPass();
                }
            } else if (e.kind == ToolEvent::Move && dragging_ && pt != currentPt_) {
                if (BeginPass(false)) {
                    BrushStroke(currentPt_, pt);
                    EndPass();
                }
                currentPt_ = pt;
            } else if (e.kind == ToolEvent::Release && dragging_) {
                dragging_ = false;
                v->releaseMouse();
                view_ = nullptr;
            }
            return;
        case kToolFill:
            if (e.kind == ToolEvent::Press && left) {
                QApplication::setOverrideCursor(Qt::WaitCursor);
                if (BeginPass()) {
                    canvas.FloodFill(pt.x(), pt.y());
                    EndPass();
                }
                QApplication::restoreOverrideCursor();
            }
            return;
        case kToolLine:
            if (e.kind == ToolEvent::Press && left) {
                view_ = v;
                dragging_ = true;
                v->grabMouse();
                draggingFigure_ = (e.modifiers & Qt::ControlModifier) && haveLast_;
                if (draggingFigure_) {
                    figureGrab_ = pt;
                    start_ = lastStart_;
                    currentPt_ = lastEnd_;
                } else {
                    start_ = ((e.modifiers & Qt::ShiftModifier) && haveLast_) ? lastEnd_ : pt;
                    currentPt_ = pt;
                }
                UpdateFeedback(v);
            } else if (e.kind == ToolEvent::Move && dragging_) {
                if (draggingFigure_) {
                    QPoint d = pt - figureGrab_;
                    start_ = lastStart_ + d;
                    currentPt_ = lastEnd_ + d;
                } else {
                    currentPt_ = pt;
                }
                UpdatePanes();
                UpdateFeedback(v);
            } else if (e.kind == ToolEvent::Release && dragging_) {
                if (!draggingFigure_) currentPt_ = pt;
                dragging_ = false;
                v->releaseMouse();
                if (BeginPass()) {
                    DrawLine(start_, currentPt_);
                    EndPass();
                }
                lastStart_ = start_;
                lastEnd_ = currentPt_;
                haveLast_ = true;
                view_ = nullptr;
                UpdateFeedback(v);
            }
            return;
        case kToolConnected:
            if (e.kind == ToolEvent::Press && left) {
                if (!chain_) {
                    chain_ = true;
                    view_ = v;
                    v->grabMouse();
                    start_ = currentPt_ = pt;
                    dragging_ = true;
                } else {
                    if (BeginPass()) {
                        DrawLine(start_, pt);
                        EndPass();
                    }
                    start_ = currentPt_ = pt;
                }
                UpdateFeedback(v);
            } else if (e.kind == ToolEvent::Move && chain_) {
                currentPt_ = pt;
                UpdateFeedback(v);
            } else if (e.kind == ToolEvent::DoubleClick && chain_) {
                chain_ = false;
                dragging_ = false;
                v->releaseMouse();
                view_ = nullptr;
                UpdateFeedback(v);
            }
            return;
        case kToolPolyline:
        case kToolPolygon:
            if (e.kind == ToolEvent::Press && left) {
                if ((e.modifiers & Qt::ControlModifier) && !vertices_.empty()) {
                    draggingFigure_ = true;
                    figureGrab_ = pt;
                    return;
                }
                if (vertices_.empty()) {
                    view_ = v;
                    v->grabMouse();
                }
                if (!vertices_.empty() && vertices_.back() == pt) return;
                if (int(vertices_.size()) >= kMaxVertices) {
                    Beep();
                    return;
                }
                vertices_.push_back(pt);
                currentPt_ = pt;
                UpdateFeedback(v);
            } else if (e.kind == ToolEvent::Move && !vertices_.empty()) {
                if (draggingFigure_ && (e.buttons & Qt::LeftButton)) {
                    QPoint d = pt - figureGrab_;
                    for (QPoint& p : vertices_) p += d;
                    figureGrab_ = pt;
                }
                currentPt_ = pt;
                UpdateFeedback(v);
            } else if (e.kind == ToolEvent::Release) {
                draggingFigure_ = false;
            } else if (e.kind == ToolEvent::DoubleClick && !vertices_.empty()) {
                if (vertices_.back() != pt && int(vertices_.size()) < kMaxVertices)
                    vertices_.push_back(pt);
                DrawPolyFigure();
                vertices_.clear();
                v->releaseMouse();
                view_ = nullptr;
                UpdateFeedback(v);
            }
            return;
        case kToolRectangle:
        case kToolSquare:
        case kToolEllipse:
        case kToolCircle:
            if (e.kind == ToolEvent::Press && left) {
                view_ = v;
                dragging_ = true;
                v->grabMouse();
                start_ = currentPt_ = pt;
            } else if (e.kind == ToolEvent::Move && dragging_) {
                currentPt_ = pt;
                UpdatePanes();
                UpdateFeedback(v);
            } else if (e.kind == ToolEvent::Release && dragging_) {
                currentPt_ = pt;
                dragging_ = false;
                v->releaseMouse();
                if (BeginPass()) {
                    DrawShape(start_, currentPt_);
                    EndPass();
                }
                view_ = nullptr;
                UpdateFeedback(v);
            }
            return;
        case kToolSelect:
            SelectEvent(e);
            return;
        case kToolZoom:
            if (e.kind == ToolEvent::Press && (left || e.button == Qt::RightButton))
                w->ZoomTool(v, pt, left);
            return;
        case kToolSpy:
            if ((e.kind == ToolEvent::Press && (left || e.button == Qt::RightButton)) ||
                (e.kind == ToolEvent::Move && (e.buttons & (Qt::LeftButton | Qt::RightButton)))) {
                const map::MapImage& image = w->Document().Image();
                if (!image.Bounds().contains(pt)) return;
                bool useLeft = e.kind == ToolEvent::Press ? left : bool(e.buttons & Qt::LeftButton);
                SetColourSlot(useLeft ? kSlotLineColour : kSlotFillColour,
                              image.Pixel(pt.x(), pt.y()));
            }
            return;
        case kToolText:
            if (e.kind == ToolEvent::Press && left) {
                if (textView_ && textDrawn_.contains(pt)) {
                    view_ = v;
                    dragging_ = true;
                    figureGrab_ = pt;
                    return;
                }
                if (textView_) AcceptText();
                int ascent = 0;
                if (auto m = canvas.GetTextMetrics())
                    ascent = m->ascent;
                else
                    ascent = QFontMetrics(font_).ascent();
                // The click marks the baseline.
                StartText(v, QPoint(pt.x(), pt.y() - ascent));
            } else if (e.kind == ToolEvent::DoubleClick && left && textView_ == v &&
                       textDrawn_.contains(pt)) {
                dragging_ = false;
                view_ = nullptr;
                ChooseTextFont(w);
            } else if (e.kind == ToolEvent::Move && dragging_ && textView_) {
                textPoint_ += pt - figureGrab_;
                figureGrab_ = pt;
                RedrawText();
            } else if (e.kind == ToolEvent::Release && dragging_) {
                dragging_ = false;
                view_ = nullptr;
            }
            return;
        case kToolGridRadius:
            GridEvent(e);
            return;
        default:
            return;
    }
}

void MapTools::GridChanged(MapView* view) {
    auto clamp = [](int v) { return int16_t(std::clamp(v, 1, contour::kMaxGridPixels)); };
    grid_.stepX = clamp(grid_.stepX);
    grid_.stepY = clamp(grid_.stepY);
    grid_.radius = uint16_t(clamp(grid_.radius));
    const double km = view->Owner()->Document().Image().GetKmPerPixel();
    grid_.stepXKm = grid_.stepX * km;
    grid_.stepYKm = grid_.stepY * km;
    grid_.radiusKm = grid_.radius * km;
    if (gridView_ && gridView_ != view) gridView_->update();
    gridView_ = view;
    view->update();
    Changed();
}

void MapTools::GridEvent(const ToolEvent& e) {
    MapView* v = e.view;
    const map::MapImage& image = v->Owner()->Document().Image();
    if (!image.GetProjection()) return;
    const QPoint pt = e.image;
    if (e.kind == ToolEvent::Press && (e.button == Qt::LeftButton || e.button == Qt::RightButton)) {
        gridButton_ = e.button;
        view_ = v;
        start_ = pt;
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
        grid_.stepX = int16_t(std::max(1, std::abs(pt.x() - start_.x())));
        grid_.stepY = int16_t(std::max(1, std::abs(pt.y() - start_.y())));
    } else if (gridButton_ == Qt::RightButton) {
        grid_.radius = uint16_t(
            std::max(std::abs(pt.x() - grid_.originX), std::abs(pt.y() - grid_.originY)) + 1);
    } else {
        // The cell moves to the grid position nearest below the cursor.
        auto snap = [](int origin, int step, int cursor) {
            const int o = ((origin % step) + step) % step;
            return o + step * ((step + cursor - o) / step - 1);
        };
        grid_.originX = int16_t(snap(grid_.originX, grid_.stepX, pt.x()));
        grid_.originY = int16_t(snap(grid_.originY, grid_.stepY, pt.y()));
    }
    GridChanged(v);
}

void MapTools::SelectEvent(const ToolEvent& e) {
    MapView* v = e.view;
    MapWindow* w = v->Owner();
    Canvas& canvas = workspace_.Canvas();
    const QPoint pt = e.image;
    const map::MapImage& image = w->Document().Image();
    if (e.kind == ToolEvent::DoubleClick && e.button == Qt::LeftButton) {
        selectMode_ = 0;
        w->SetSelection(image.Bounds());
        return;
    }
    if (e.kind == ToolEvent::Press && e.button == Qt::LeftButton) {
        view_ = v;
        v->grabMouse();
        QRect sel = w->SelectionOutline();
        if (!sel.isEmpty() && sel.contains(pt)) {
            if (!map::MapClip_IsFloating(canvas)) {
                if (!map::MapClip_Lift(canvas, sel)) {
                    selectMode_ = 0;
                    return;
                }
            }
            selectMode_ = 2;
            floatGrab_ = pt;
            floatStart_ = map::MapClip_GetRect(canvas);
        } else {
            selectMode_ = 1;
            start_ = currentPt_ = pt;
        }
        return;
    }
    if (e.kind == ToolEvent::Move && selectMode_ == 1) {
        currentPt_ = pt;
        UpdatePanes();
        UpdateFeedback(v);
        return;
    }
    if (e.kind == ToolEvent::Move && selectMode_ == 2) {
        QRect old = map::MapClip_GetRect(canvas);
        QRect moved = floatStart_.translated(pt - floatGrab_);
        if (moved == old) return;
        // Put back what lay under the bitmap, then drop it at its new place.
        canvas.RevertRect(old);
        map::MapClip_SetRect(canvas, moved);
        if (canvas.BeginDrawing()) {
            map::MapClip_Drop(canvas);
            canvas.EndDrawing();
        }
        w->SetSelection(moved & image.Bounds(), false);
        return;
    }
    if (e.kind == ToolEvent::Release && selectMode_ != 0) {
        v->releaseMouse();
        if (selectMode_ == 1) {
            currentPt_ = pt;
            QRect r =
                QRect(QPoint(std::min(start_.x(), pt.x()), std::min(start_.y(), pt.y())),
                      QPoint(std::max(start_.x(), pt.x()) - 1, std::max(start_.y(), pt.y()) - 1));
            if (map::MapClip_IsFloating(canvas)) {
                canvas.Commit();
                canvas.Floating().End();
            }
            w->SetSelection(r & image.Bounds());
        }
        selectMode_ = 0;
        view_ = nullptr;
        UpdateFeedback(v);
    }
}

bool MapTools::Key(MapView* view, QKeyEvent* event) {
    Canvas& canvas = workspace_.Canvas();
    if (event->key() == Qt::Key_Escape) {
        if (chain_ || !vertices_.empty() || dragging_) {
            EndGesture(false);
            return true;
        }
        if (current_ == kToolSelect) {
            canvas.Commit();
            canvas.Floating().End();
            view->Owner()->SetSelection(QRect());
            return true;
        }
        if (textView_) {
            CancelText();
            return true;
        }
        return false;
    }
    if (current_ == kToolText &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & Qt::ControlModifier)) {
        // Enter moves the text down one line; after a text was accepted (Enter in the edit
        // bar) the next line starts under it.
        if (textView_ == view) {
            textPoint_.ry() += LineHeight();
            RedrawText();
            return true;
        }
        if (!textView_ && lastTextView_ == view && view) {
            StartText(view, lastTextPoint_ + QPoint(0, LineHeight()));
            return true;
        }
        return false;
    }
    if (textView_ && (event->modifiers() & Qt::ControlModifier)) {
        QFontMetrics fm(font_);
        const bool fine = event->modifiers() & Qt::ShiftModifier;
        const int dx = fine ? 1 : std::max(1, fm.averageCharWidth()), dy = fine ? 1 : LineHeight();
        QPoint d;
        switch (event->key()) {
            case Qt::Key_Left:
                d = QPoint(-dx, 0);
                break;
            case Qt::Key_Right:
                d = QPoint(dx, 0);
                break;
            case Qt::Key_Up:
                d = QPoint(0, -dy);
                break;
            case Qt::Key_Down:
                d = QPoint(0, dy);
                break;
            default:
                return false;
        }
        textPoint_ += d;
        RedrawText();
        return true;
    }
    return false;
}

void MapTools::RedrawText() {
    if (!textView_) return;
    Canvas& canvas = workspace_.Canvas();
    if (!textDrawn_.isEmpty()) canvas.RevertRect(textDrawn_);
    textDrawn_ = QRect();
    if (text_.isEmpty()) return;
    if (!canvas.BeginDrawing()) return;
    canvas.SetFont(font_);
    canvas.SetTextColour(ColourSlot(kSlotTextColour));
    const QByteArray utf8 = text_.toUtf8();
    const std::string_view sv(utf8.constData(), size_t(utf8.size()));
    QSize extent = canvas.GetTextExtent(sv);
    QRect box(textPoint_, extent);
    canvas.DrawText(sv, QRect(textPoint_, QSize(32767, 32767)),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs);
    canvas.EndDrawing();
    textDrawn_ = box.adjusted(-1, -1, 2, 2);
    textView_->Owner()->SetSelection(textDrawn_ & textView_->Owner()->Document().Image().Bounds(),
                                     false);
}

void MapTools::StartText(MapView* view, QPoint point) {
    textView_ = view;
    lastTextView_ = nullptr;
    textPoint_ = point;
    const map::MapImage& image = view->Owner()->Document().Image();
    view->Owner()->Document().Image().SetTextPoint(std::clamp(point.x(), 0, image.Width() - 1),
                                                   std::clamp(point.y(), 0, image.Height() - 1));
    text_.clear();
    textDrawn_ = QRect();
    shell::SetEditBarText(QString());
    Changed();
}

int MapTools::LineHeight() const {
    return std::max(1, QFontMetrics(font_).lineSpacing());
}

void MapTools::ChooseTextFont(QWidget* owner) {
    if (auto font = shell::ChooseFontDialog(owner, font_)) SetTextFont(*font);
}

MapWindow* MapTools::TextWindow() const {
    return textView_ ? textView_->Owner() : nullptr;
}

void MapTools::SetText(const QString& text) {
    if (!textView_) return;
    if (textDrawn_.isEmpty()) workspace_.Canvas().Commit();
    text_ = text;
    RedrawText();
}

void MapTools::AcceptText() {
    if (!textView_) return;
    MapWindow* w = textView_->Owner();
    lastTextView_ = textView_;
    lastTextPoint_ = textPoint_;
    textView_ = nullptr;
    text_.clear();
    textDrawn_ = QRect();
    w->SetSelection(QRect(), false);
    Changed();
}

void MapTools::CancelText() {
    if (!textView_) return;
    if (!textDrawn_.isEmpty()) workspace_.Canvas().RevertRect(textDrawn_);
    AcceptText();
}

void MapTools::SetTextFont(const QFont& font) {
    font_ = font;
    if (textView_) RedrawText();
}

bool MapTools::EditCommandEnabled(int id, bool& enabled) const {
    if (current_ != kToolSelect) return false;
    Canvas& canvas = workspace_.Canvas();
    switch (id) {
        case kCmdCopy:
            enabled =
                !canvas.TargetImage() ? false : !canvas.TargetImage()->GetSelection().isEmpty();
            return true;
        case kCmdPaste:
            enabled = MapClipboardHasBitmap();
            return true;
        case kCmdUndo:
            if (!map::MapClip_IsFloating(canvas)) return false;
            enabled = true;
            return true;
        case kCmdCut:
        case kCmdClear:
            enabled = false;
            return true;
        default:
            return false;
    }
}

bool MapTools::EditCommand(int id) {
    if (current_ != kToolSelect || !view_) {
        if (current_ != kToolSelect) return false;
    }
    Canvas& canvas = workspace_.Canvas();
    map::MapImage* image = canvas.TargetImage();
    switch (id) {
        case kCmdCopy:
            if (image) CopySelectionToClipboard(*image, image->GetSelection());
            return true;
        case kCmdPaste: {
            MapWindow* w = workspace_.ActiveWindow();
            if (!w) return true;
            MapView* v = w->MainView();
            QRect placed;
            int message = 0;
            if (PasteClipboardFloating(canvas, v->Origin(), placed, &message))
                w->SetSelection(placed, false);
            else if (message != 0)
                shell::ShowMessage(w, message);
            return true;
        }
        case kCmdUndo:
            if (!map::MapClip_IsFloating(canvas)) return false;
            // Undo takes the pasted or moved bitmap out again, as it undoes any drawing; Redo
            // puts it back where it was last dropped.
            canvas.Floating().End();
            canvas.UndoRedo();
            if (MapWindow* w = workspace_.ActiveWindow()) w->SetSelection(QRect());
            return true;
        case kCmdCut:
        case kCmdClear:
            return true;
        default:
            return false;
    }
}

void MapTools::ViewScrolled(MapView* view) {
    (void)view;
}

void MapTools::PaintFeedback(MapView* view, QPainter& painter) {
    if (current_ == kToolGridRadius && view == gridView_) {
        painter.save();
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setPen(QPen(Qt::white, 0));
        painter.setBrush(Qt::NoBrush);
        const QPoint o(grid_.originX, grid_.originY);
        painter.drawRect(
            view->WidgetRect(QRect(o, QSize(grid_.stepX, grid_.stepY))).adjusted(0, 0, -1, -1));
        const int r = grid_.radius;
        painter.drawEllipse(view->WidgetRect(QRect(o - QPoint(r, r), QSize(2 * r, 2 * r))));
        painter.restore();
        return;
    }
    if (view != view_) return;
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, 0));
    painter.setBrush(Qt::NoBrush);
    auto at = [&](QPoint image) {
        QRect r = view->WidgetRect(QRect(image, QSize(1, 1)));
        return r.center();
    };
    if ((current_ == kToolLine || current_ == kToolConnected) && dragging_) {
        painter.drawLine(at(start_), at(currentPt_));
    } else if ((current_ == kToolPolyline || current_ == kToolPolygon) && !vertices_.empty()) {
        for (size_t i = 1; i < vertices_.size(); ++i)
            painter.drawLine(at(vertices_[i - 1]), at(vertices_[i]));
        painter.drawLine(at(vertices_.back()), at(currentPt_));
        if (current_ == kToolPolygon) painter.drawLine(at(currentPt_), at(vertices_.front()));
    } else if (current_ >= kToolRectangle && current_ <= kToolCircle && dragging_) {
        QRect r = view->WidgetRect(ShapeRect(start_, currentPt_));
        if (current_ == kToolEllipse || current_ == kToolCircle)
            painter.drawEllipse(r);
        else
            painter.drawRect(r);
    } else if (current_ == kToolSelect && selectMode_ == 1) {
        painter.drawRect(view->WidgetRect(ShapeRect(start_, currentPt_)).adjusted(0, 0, -1, -1));
    }
    painter.restore();
}

void MapTools::MouseAt(const map::MapImage* image, QPoint point) {
    if (image == statusImage_ && point == statusPoint_ && !dragging_) return;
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
    const bool drag = dragging_ && selectMode_ != 2 &&
                      (current_ == kToolLine || current_ == kToolConnected ||
                       (current_ >= kToolRectangle && current_ <= kToolCircle) ||
                       (current_ == kToolSelect && selectMode_ == 1));
    const bool selDrag = current_ == kToolSelect && selectMode_ == 1;
    if (!statusImage_) {
        paneXY_ = "< Map X,Y >";
        paneLatLon_ = "< Map Lat,Lon >";
        Changed();
        return;
    }
    const QPoint p = statusPoint_;
    if (drag || selDrag)
        paneXY_ = QString::asprintf("%d,%d->%d,%d", start_.x(), start_.y(), currentPt_.x(),
                                    currentPt_.y());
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
            common::FormatLatLon(ll.lat, a, 32, lat.decimals,
                                 (lat.flags & ~common::kFmtLongitude) | common::kFmtLatitude);
            common::FormatLatLon(ll.lon, b, 32, lon.decimals,
                                 (lon.flags & ~common::kFmtLatitude) | common::kFmtLongitude);
            paneLatLon_ = QString::fromStdString(a + "," + b);
            if (drag || selDrag) {
                double km = 0;
                if (geo::ProjectionPixelDistanceKm(*proj, {start_.x(), start_.y()},
                                                   {currentPt_.x(), currentPt_.y()}, km)) {
                    std::string d;
                    common::FormatNumber(km, d, 20, 3, common::kFmtFixed);
                    paneLatLon_ += QString::fromStdString(" " + d + " km");
                }
            }
        }
    }
    Changed();
}

QString MapTools::PaneText(int pane) const {
    return pane == kStatusPaneXY ? paneXY_ : paneLatLon_;
}

bool MapTools::PaneEnabled(int pane) const {
    if (pane == kStatusPaneXY) return paneXY_ != "< Map X,Y >";
    return paneLatLon_ != "< Map Lat,Lon >" && paneLatLon_ != "No Projection";
}

}  // namespace orva::mapwin
