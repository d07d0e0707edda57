// Reads arbitrary bytes as an "ORVA Map Palette" block, writes back what is accepted, and pastes
// a small bitmap with it into a map.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "map/canvas.h"
#include "map/map_clipboard.h"
#include "map/map_image.h"
#include "map/palette_block.h"

using namespace orva::map;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int count = PaletteBlock_Count(data, size);
    auto palette = PaletteBlock_Read(data, size);
    if (bool(palette) != (count > 0)) __builtin_trap();
    if (!palette) return 0;
    auto again = PaletteBlock_Write(*palette, count);
    if (PaletteBlock_Count(again.data(), again.size()) != count) __builtin_trap();

    // A 3 x 2 bitmap using the first colours of the block.
    auto map = MapImage::Create(8, 8);
    if (!map) return 0;
    map->Palette().SetRgb(0, "Background", 255, 255, 255);
    map->RecountColours();
    auto src = MapImage::Create(3, 2);
    for (int i = 0; i < count && i < 6; ++i) src->Palette().SetRgb(i, "x", i, i, i);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) src->Image().scanLine(y)[x] = uchar((y * 3 + x) % count);
    auto blocks = MapClip_Copy(*src, src->Bounds());
    if (!blocks) return 0;
    MapDrawingTarget target(*map);
    Canvas canvas;
    if (!canvas.SetTarget(&target)) return 0;
    if (MapClip_Paste(canvas, blocks->dib.data(), blocks->dib.size(), data, size) == PasteError::None) {
        MapClip_SetRect(canvas, QRect(6, 6, 1, 1));
        if (canvas.BeginDrawing()) {
            MapClip_Drop(canvas);
            canvas.EndDrawing();
        }
        canvas.Commit();
        if (TotalCount(map->Palette()) != 64) __builtin_trap();
    }
    return 0;
}
