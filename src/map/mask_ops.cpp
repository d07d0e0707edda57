/*
 * Runs the mask commands as bracketed drawing on the canvas and applies painting commands to its
 * state. A floating bitmap is dropped again after a painting command, so it lands under the new
 * settings.
 */
#include "map/mask_ops.h"

#include "map/map_clipboard.h"

namespace orva::map {

bool MaskEdit_Enabled(int id, const QRect& selection) {
    switch (id) {
        case kCmdMaskAdd:
        case kCmdMaskRemove:
        case kCmdMaskInvert: return !selection.isEmpty();
        case kCmdMaskClear: return true;
        default: return false;
    }
}

bool MaskEdit_Apply(Canvas& canvas, int id, const QRect& selection) {
    MapImage* map = canvas.TargetImage();
    if (!map || !MaskEdit_Enabled(id, selection)) return false;
    // The earlier pending undo is closed first, keeping it apart from this edit.
    canvas.Commit();
    if (!canvas.BeginDrawing()) return false;
    switch (id) {
        case kCmdMaskAdd: canvas.MaskPatBlt(selection, MaskRop::Set); break;
        case kCmdMaskRemove: canvas.MaskPatBlt(selection, MaskRop::Clear); break;
        case kCmdMaskInvert: canvas.MaskPatBlt(selection, MaskRop::Invert); break;
        // Only clear reaches this case, since other ids were refused above; it covers the whole
        // map and ignores the selection.
        default: canvas.MaskPatBlt(map->Bounds(), MaskRop::Clear); break;
    }
    canvas.EndDrawing();
    return true;
}

bool PaintingCommand_Do(Canvas& canvas, int id) {
    if (!PaintingCommand_Apply(canvas.State(), id, canvas.Target() != nullptr)) return false;
    if (MapClip_IsFloating(canvas) && canvas.BeginDrawing()) {
        MapClip_Drop(canvas);
        canvas.EndDrawing();
    }
    return true;
}

}  // namespace orva::map
