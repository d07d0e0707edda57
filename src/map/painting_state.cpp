/*
 * Decides which painting commands are available and how each changes the shared modes. Applying a
 * command first asks the state function whether it is enabled, so menus and execution follow one
 * rule. From the default state, the commands keep the image painted whenever mask painting is off.
 */
#include "map/painting_state.h"

namespace orva::map {

bool IsPaintingCommand(int id) {
    return (id >= kCmdPaintToMap && id <= kCmdPaintMaskOff) || id == kCmdMaskPaintToMask ||
           id == kCmdMaskUseMask;
}

PaintingCommandState PaintingCommand_State(const PaintingState& s, int id, bool haveTarget) {
    PaintingCommandState r;
    switch (id) {
        case kCmdPaintToMap:
            // With mask painting off the image is the only plane drawn on, so it cannot be
            // switched off.
            r.enabled = s.maskMode != 0;
            r.checked = s.paintToImage;
            break;
        case kCmdPaintMasking:
        case kCmdMaskUseMask:
            r.enabled = true;
            r.checked = s.useMask;
            break;
        case kCmdPaintMaskClear:
            r.enabled = true;
            r.checked = s.maskMode == -1;
            break;
        case kCmdPaintMaskSet:
        case kCmdMaskPaintToMask:
            r.enabled = true;
            r.checked = s.maskMode == 1;
            break;
        case kCmdPaintMaskOff:
            // Unavailable while only the mask is painted.
            r.enabled = s.paintToImage;
            r.checked = s.maskMode == 0;
            break;
        default:
            return r;
    }
    if (!haveTarget) r.enabled = false;
    return r;
}

bool PaintingCommand_Apply(PaintingState& s, int id, bool haveTarget) {
    if (!IsPaintingCommand(id) || !PaintingCommand_State(s, id, haveTarget).enabled) return false;
    switch (id) {
        case kCmdPaintToMap:
            // Only ever off while the mask is painted, so some plane is always drawn on.
            s.paintToImage = s.maskMode == 0 ? true : !s.paintToImage;
            break;
        case kCmdPaintMasking:
        case kCmdMaskUseMask: {
            bool wasOn = s.useMask;
            s.useMask = !s.useMask;
            // Switching protection off always brings image painting back. Switching it on while
            // the mask is painted leaves the mask alone: maskMode 1 and useMask false become
            // useMask true, paintToImage false.
            s.paintToImage = wasOn || s.maskMode == 0;
            break;
        }
        case kCmdPaintMaskClear:
            s.maskMode = -1;
            // With protection on, only the mask is painted; otherwise both planes are.
            s.paintToImage = !s.useMask;
            break;
        case kCmdPaintMaskSet:
            s.maskMode = 1;
            s.paintToImage = !s.useMask;
            break;
        case kCmdPaintMaskOff:
            s.maskMode = 0;
            s.paintToImage = true;
            break;
        case kCmdMaskPaintToMask:
            // Unlike kCmdPaintMaskSet, a second use switches mask painting off again.
            if (s.maskMode == 1) {
                s.maskMode = 0;
                s.paintToImage = true;
            } else {
                s.maskMode = 1;
                s.paintToImage = !s.useMask;
            }
            break;
    }
    return true;
}

}  // namespace orva::map
