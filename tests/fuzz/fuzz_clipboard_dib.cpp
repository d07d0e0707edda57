// Pastes arbitrary bytes as a clipboard bitmap into a small map, and drops what is accepted.

#include <cstddef>
#include <cstdint>

#include "map/canvas.h"
#include "map/floating_selection.h"
#include "map/map_clipboard.h"
#include "map/map_image.h"

using namespace orva::map;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto map = MapImage::Create(16, 12);
    if (!map) return 0;
    for (int i = 0; i < 250; i += 7) map->Palette().SetRgb(i, "c", i, 255 - i, 3);
    map->RecountColours();
    MapDrawingTarget target(*map);
    Canvas canvas;
    if (!canvas.SetTarget(&target)) return 0;
    if (MapClip_Paste(canvas, data, size) == PasteError::None) {
        // The negative x puts the selection's corner left of the map, so the drop meets positions
        // outside it.
        MapClip_SetRect(canvas, QRect(-3, 2, 1, 1));
        if (canvas.BeginDrawing()) {
            MapClip_Drop(canvas);
            canvas.EndDrawing();
        }
        canvas.Commit();
        // A drop may recolour cells but not add or lose them, so the counts must still total 192;
        // the trap makes a mismatch a crash the fuzzer records.
        if (TotalCount(map->Palette()) != 16 * 12) __builtin_trap();
    }
    return 0;
}
