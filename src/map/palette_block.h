#pragma once
// The "ORVA Map Palette" clipboard block: 16-bit 16, 16-bit count (1..256), count 32-bit RGB
// values (red | green << 8 | blue << 16), then count NUL-terminated names in code page 1252
// (an unnamed colour is a single NUL).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "map/doc_palette.h"

namespace orva::map {

// The MIME type the block travels under on the clipboard.
inline constexpr const char* kPaletteBlockMime = "application/x-orva-map-palette";

// Entries 0..count-1 of the palette (count 1..256); empty on a bad count.
std::vector<uint8_t> PaletteBlock_Write(const DocPalette& palette, int count);
// A new palette whose entries 0..count-1 take the block's names and colours (counts 0);
// null for a bad or truncated block.
std::unique_ptr<DocPalette> PaletteBlock_Read(const uint8_t* data, size_t size);
// How many colours the block carries (0 when it is not sound).
int PaletteBlock_Count(const uint8_t* data, size_t size);

}  // namespace orva::map
