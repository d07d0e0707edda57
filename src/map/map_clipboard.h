#pragma once
// The map clipboard as byte blocks: copying a rectangle gives a packed 8-bit DIB with a compact
// colour table plus the "ORVA Map Palette" block of the same colours; pasting merges the colours
// into the document palette and makes a floating selection of document indices, which is
// dropped into the image and may be moved and dropped again until the undo is committed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <QRect>

#include "map/canvas.h"
#include "map/map_image.h"

namespace orva::map {

// Message ids of the clipboard's failures.
constexpr int kMsgNoMemory = 1472;
constexpr int kMsgTooManyColours = 1473;
constexpr int kMsgCorruptBitmap = 1474;
// The map has too few free palette entries for the clipboard's new colours.
constexpr int kMsgPaletteFull = 1476;
// A palette block that cannot be read.
constexpr int kMsgCorruptPalette = 1477;
constexpr int kMsgBitmapTooLarge = 1475;

struct MapClipBlocks {
    std::vector<uint8_t> dib;      // packed DIB, 8 bits, rows bottom-up
    std::vector<uint8_t> palette;  // "ORVA Map Palette" block
};

enum class PasteError {
    None,
    NoTarget,        // no drawing target
    CorruptBitmap,   // 1474
    TooManyColours,  // 1473
    PaletteFull,     // the map lacks free entries for the new colours
};

// The string id of the error's message (0 when it has none).
int PasteError_MessageId(PasteError error);

// The selection rect (clipped to the map; nullopt when that is empty): the DIB lists the used
// colours in ascending order of their document index and its pixels are renumbered to that
// order; the palette block carries the same colours with their names.
std::optional<MapClipBlocks> MapClip_Copy(const MapImage& map, const QRect& rect);

// Commits the pending undo, then reads the DIB and the palette block (when given) and, on
// success, merges the colours into the target's palette, broadcasts PaletteChanged (0, 0x18)
// and makes the canvas's floating selection (no placement yet).
PasteError MapClip_Paste(Canvas& canvas, const uint8_t* dib, size_t dibSize,
                         const uint8_t* palette = nullptr, size_t paletteSize = 0);

// Commits the pending undo and makes the rectangle of the target image a floating bitmap.
bool MapClip_Lift(Canvas& canvas, const QRect& rect);

// Draws the floating bitmap into the image at its rectangle (clipped) when the image is painted
// on and marks the rectangle on the mask when the mask is; counts and changed area follow.
// Callers bracket it with BeginDrawing / EndDrawing.
void MapClip_Drop(Canvas& canvas);

void MapClip_SetRect(Canvas& canvas, const std::optional<QRect>& rect);
QRect MapClip_GetRect(Canvas& canvas);
bool MapClip_IsFloating(Canvas& canvas);

}  // namespace orva::map
