/*
 * Turns mouse events, Escape and edit commands into either a rubber band selection or a floating
 * bitmap on the canvas. A press inside the selection outline lifts the bitmap unless one already
 * floats, and a move puts back the old place, drops the bitmap at the new one and records the
 * drop. Releasing the button ends the drag but leaves the bitmap floating, so it can be picked up
 * again. Where the bitmap is to be kept, Commit runs before Floating().End(); undo calls End alone
 * and then toggles the canvas. A lift or paste sets floatHead_ and floatStep_ before
 * RecordFloating uses them.
 */
#include "ui/map/selection_tool.h"

#include <algorithm>

#include <QCursor>
#include <QKeyEvent>
#include <QPainter>

#include "map/canvas.h"
#include "map/floating_selection.h"
#include "map/map_clipboard.h"
#include "map/map_image.h"
#include "ui/map/map_clipboard_commands.h"
#include "ui/map/map_document.h"
#include "ui/map/map_tools.h"
#include "ui/map/map_view.h"
#include "ui/map/map_window.h"
#include "ui/map/paint_record.h"
#include "ui/map/map_workspace.h"
#include "ui/map/tool_cursors.h"
#include "ui/shell/dialogs.h"

namespace orva::mapwin {

void SelectionTool::Handle(const ToolEvent& e) {
    MapView* v = e.view;
    MapWindow* w = v->Owner();
    map::Canvas& canvas = tools_.Canvas();
    const QPoint pt = e.image;
    const map::MapImage& image = w->Document().Image();
    // With the mode back at None, a release that follows the double click does nothing, so no band
    // replaces the whole-map selection.
    if (e.kind == ToolEvent::DoubleClick && e.button == Qt::LeftButton) {
        mode_ = Mode::None;
        w->SetSelection(image.Bounds());
        return;
    }
    if (e.kind == ToolEvent::Press && e.button == Qt::LeftButton) {
        Grab(v);
        const QRect sel = w->SelectionOutline();
        if (!sel.isEmpty() && sel.contains(pt)) {
            // A bitmap that already floats keeps its first lift as its source; a further drag only
            // changes its place.
            if (!map::MapClip_IsFloating(canvas)) {
                if (!map::MapClip_Lift(canvas, sel)) {
                    mode_ = Mode::None;
                    return;
                }
                // What is lifted is copied where it is dropped.
                floatStep_ = "Selection moved";
                floatHead_ = "lift" + PaintRecord_Box(sel & image.Bounds());
            }
            mode_ = Mode::Moving;
            grab_ = pt;
            floatStart_ = map::MapClip_GetRect(canvas);
        } else {
            mode_ = Mode::Band;
            start_ = current_ = pt;
        }
        return;
    }
    if (e.kind == ToolEvent::Move && mode_ == Mode::Band) {
        current_ = pt;
        tools_.UpdatePanes();
        v->update();
        return;
    }
    if (e.kind == ToolEvent::Move && mode_ == Mode::Moving) {
        const QRect old = map::MapClip_GetRect(canvas);
        // The place is worked out from the press, not from the last move, so no error adds up:
        // with floatStart_ at (10,10) and the grab at (12,12), a pointer at (15,11) gives (13,9).
        const QRect moved = floatStart_.translated(pt - grab_);
        if (moved == old) return;
        // Put back what lay under the bitmap, then drop it at its new place.
        canvas.RevertRect(old);
        map::MapClip_SetRect(canvas, moved);
        if (canvas.BeginDrawing()) {
            map::MapClip_Drop(canvas);
            canvas.EndDrawing();
            RecordFloating();
        }
        // The bitmap may hang over the map's edge; the selection is only the part inside the
        // image.
        w->SetSelection(moved & image.Bounds(), false);
        return;
    }
    if (e.kind == ToolEvent::Release && mode_ != Mode::None) {
        if (mode_ == Mode::Band) {
            current_ = pt;
            // The band's right and bottom edges lie beyond the pixels selected.
            const QRect r(
                QPoint(std::min(start_.x(), pt.x()), std::min(start_.y(), pt.y())),
                QPoint(std::max(start_.x(), pt.x()) - 1, std::max(start_.y(), pt.y()) - 1));
            // A new band ends an earlier floating bitmap, even when the band itself turns out
            // empty.
            if (map::MapClip_IsFloating(canvas)) {
                canvas.Commit();
                canvas.Floating().End();
            }
            // A band from (10,10) to (14,13) selects columns 10 to 13 and rows 10 to 12. A click
            // without a drag gives an empty rectangle.
            w->SetSelection(r & image.Bounds());
        }
        mode_ = Mode::None;
        Release(v);
    }
}

// Joins the tool setup, the unchanged head and the present top left corner, so a later drop
// differs only in its last point. floatHead_ is not cleared when a bitmap ends, so the floating
// test is what keeps an old head from being recorded.
void SelectionTool::RecordFloating() {
    map::Canvas& canvas = tools_.Canvas();
    if (floatHead_.empty() || !map::MapClip_IsFloating(canvas)) return;
    PaintRecord_Gesture(canvas, floatStep_,
                        PaintRecord_Setup(tools_) + floatHead_ +
                            PaintRecord_Points({map::MapClip_GetRect(canvas).topLeft()}) + "\n");
}

bool SelectionTool::Key(MapView* view, QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) return false;
    map::Canvas& canvas = tools_.Canvas();
    canvas.Commit();
    canvas.Floating().End();
    view->Owner()->SetSelection(QRect());
    return true;
}

// Without commit a floating bitmap goes on floating; only the drag ends.
void SelectionTool::EndGesture(bool commit) {
    map::Canvas& canvas = tools_.Canvas();
    if (commit && map::MapClip_IsFloating(canvas)) {
        canvas.Commit();
        canvas.Floating().End();
    }
    mode_ = Mode::None;
    MapTool::EndGesture(commit);
}

bool SelectionTool::Dragging(const MapView* view) const {
    return view && view_ == view && mode_ != Mode::None;
}

// Only a band has a span. The points are as pressed and pointed at, so the second may lie left of
// or above the first.
std::optional<std::pair<QPoint, QPoint>> SelectionTool::DragSpan() const {
    if (mode_ == Mode::Band) return std::pair{start_, current_};
    return std::nullopt;
}

const QCursor& SelectionTool::Cursor(const MapView* view, QPoint image) const {
    // The arrow over the selection (a drag there moves it), the select cursor elsewhere.
    const QRect sel = view->Owner()->SelectionOutline();
    // Same test as for a press in Handle; the two must agree or the cursor promises the wrong
    // action.
    return !sel.isEmpty() && sel.contains(image) ? Arrow() : ToolCursor(kCursorSelect);
}

void SelectionTool::PaintFeedback(MapView* view, QPainter& painter) {
    if (view != view_ || mode_ != Mode::Band) return;
    painter.save();
    XorPen(painter);
    // QPainter::drawRect with a thin pen covers one pixel more than the rectangle's width and
    // height, hence the -1.
    painter.drawRect(view->WidgetRect(SpanRect(start_, current_)).adjusted(0, 0, -1, -1));
    painter.restore();
}

// The result tells whether the tool answers for the command; enabled is set only when it is true.
bool SelectionTool::EditCommandEnabled(int id, bool& enabled) const {
    map::Canvas& canvas = tools_.Canvas();
    switch (id) {
        case cmd::kEditCopy:
            enabled = canvas.TargetImage() && !canvas.TargetImage()->GetSelection().isEmpty();
            return true;
        case cmd::kEditPaste:
            enabled = MapClipboardHasBitmap();
            return true;
        case cmd::kEditUndo:
            // Undo belongs to the tool only while a bitmap floats; otherwise false leaves it to
            // the caller.
            if (!map::MapClip_IsFloating(canvas)) return false;
            enabled = true;
            return true;
        // Cut and Clear are claimed but disabled, and EditCommand swallows them in the same way.
        case cmd::kEditCut:
        case cmd::kEditClear:
            enabled = false;
            return true;
        default:
            return false;
    }
}

bool SelectionTool::EditCommand(int id) {
    map::Canvas& canvas = tools_.Canvas();
    map::MapImage* image = canvas.TargetImage();
    switch (id) {
        case cmd::kEditCopy:
            if (image) CopySelectionToClipboard(*image, image->GetSelection());
            return true;
        case cmd::kEditPaste: {
            MapWindow* w = tools_.Workspace().ActiveWindow();
            if (!w) return true;
            QRect placed;
            int message = 0;
            QByteArray dib, palette;
            // A failed paste leaves the head and step as they were, and shows a message only if an
            // id was set.
            if (PasteClipboardFloating(canvas, w->MainView()->Origin(), placed, &message, &dib,
                                       &palette)) {
                // The pasted blocks go into the operations themselves.
                floatStep_ = "Edit > Paste";
                // A missing palette is written as "-", so the field before the place is never
                // empty.
                floatHead_ = "pastedata " + dib.toBase64().toStdString() + " " +
                             (palette.isEmpty() ? std::string("-") : palette.toBase64().toStdString());
                RecordFloating();
                w->SetSelection(placed, false);
            } else if (message != 0)
                shell::ShowMessage(w, message);
            return true;
        }
        case cmd::kEditUndo:
            if (!map::MapClip_IsFloating(canvas)) return false;
            // Undo takes the pasted or moved bitmap out again, as it undoes any drawing; Redo
            // puts it back where it was last dropped.
            canvas.Floating().End();
            // A map document has its palette synchronised before the toggle and is told of it
            // afterwards; any other canvas target is just toggled.
            if (auto* document = dynamic_cast<MapDocument*>(canvas.Target())) {
                document->SyncPalette();
                canvas.UndoRedo();
                document->UndoToggled();
            } else {
                canvas.UndoRedo();
            }
            if (MapWindow* w = tools_.Workspace().ActiveWindow()) w->SetSelection(QRect());
            return true;
        case cmd::kEditCut:
        case cmd::kEditClear:
            return true;
        default:
            return false;
    }
}

}  // namespace orva::mapwin
