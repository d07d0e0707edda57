#pragma once
// The program-wide painting modes shared by all maps, and the rules of the commands that
// switch them (Paint to Map, Paint Masking, Paint to Mask clear/set/off, and the Mask menu's
// Paint to Mask and Use Mask).

namespace orva::map {

struct PaintingState {
    bool paintToImage = true;  // primitives draw on the image
    int maskMode = 0;          // 0 off, +1 set mask bits, -1 clear mask bits
    bool useMask = false;      // masked pixels are protected from painting
};

// Command ids of the painting modes.
constexpr int kCmdPaintToMap = 337;
constexpr int kCmdPaintMasking = 338;
constexpr int kCmdPaintMaskClear = 339;
constexpr int kCmdPaintMaskSet = 340;
constexpr int kCmdPaintMaskOff = 341;
constexpr int kCmdMaskPaintToMask = 9281;
constexpr int kCmdMaskUseMask = 9282;

struct PaintingCommandState {
    bool enabled = false;
    bool checked = false;
};

// Whether id is one of the seven commands above.
bool IsPaintingCommand(int id);
// The menu or bar state of the command; every one is disabled without a drawing target.
PaintingCommandState PaintingCommand_State(const PaintingState& state, int id, bool haveTarget);
// Applies the command's rule; false (nothing changed) for another id or a disabled command.
bool PaintingCommand_Apply(PaintingState& state, int id, bool haveTarget);

}  // namespace orva::map
