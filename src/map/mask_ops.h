#pragma once
// The mask commands: edits of the mask on the selection (Add to, Remove from, Invert, Clear),
// each one undoable canvas action, and the painting-mode commands, after which a floating
// selection is dropped again under the new modes.

#include <QRect>

#include "map/canvas.h"

namespace orva::map {

constexpr int kCmdMaskShow = 9283;
constexpr int kCmdMaskAdd = 9284;
constexpr int kCmdMaskRemove = 9285;
constexpr int kCmdMaskInvert = 9286;
constexpr int kCmdMaskClear = 9287;

// Add, Remove and Invert need a selection; Clear is always enabled.
bool MaskEdit_Enabled(int id, const QRect& selection);
// Commit, open a pass, one raster operation on the mask alone, close the pass. Clear covers the
// whole image. False without a target, for another id or a disabled edit.
bool MaskEdit_Apply(Canvas& canvas, int id, const QRect& selection);

// A painting-mode command (337-341, 9281, 9282) on the canvas's state; a floating selection is
// dropped again inside a drawing pass. False when the command is disabled or unknown.
bool PaintingCommand_Do(Canvas& canvas, int id);

}  // namespace orva::map
