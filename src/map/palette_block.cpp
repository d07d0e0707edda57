/*
 * Turns palette entries into a clipboard block and back. Reading relies on the counting function
 * to check the entire block first, so the palette is built only from a complete one.
 */
#include "map/palette_block.h"

#include <string>

#include "common/code_page.h"
#include "map/little_endian.h"

namespace orva::map {

using namespace detail;

std::vector<uint8_t> PaletteBlock_Write(const DocPalette& palette, int count) {
    std::vector<uint8_t> out;
    if (count < 1 || count > kPaletteSize) return out;
    Put16(out, 16);
    Put16(out, uint16_t(count));
    for (int i = 0; i < count; ++i) {
        Put32(out, palette.GetColour(i));
    }
    for (int i = 0; i < count; ++i) {
        if (const std::string* name = palette.GetName(i)) {
            std::string bytes = common::Utf8ToCp1252(*name);
            // An embedded NUL would end the name early and shift the later ones, so it is left
            // out.
            for (char c : bytes)
                if (c != '\0') out.push_back(uint8_t(c));
        }
        out.push_back(0);
    }
    return out;
}

// Walks all names to prove each is terminated. Two colours put the names at 4 + 8 = 12, so the
// block needs at least 14 bytes. Bytes after the last name are ignored.
int PaletteBlock_Count(const uint8_t* data, size_t size) {
    if (!data || size < 4 || Get16(data) != 16) return 0;
    int count = Get16(data + 2);
    if (count < 1 || count > kPaletteSize) return 0;
    size_t pos = 4 + size_t(count) * 4;
    if (pos > size) return 0;
    for (int i = 0; i < count; ++i) {
        while (pos < size && data[pos] != 0) ++pos;
        if (pos >= size) return 0;  // a name runs past the block
        ++pos;
    }
    return count;
}

std::unique_ptr<DocPalette> PaletteBlock_Read(const uint8_t* data, size_t size) {
    int count = PaletteBlock_Count(data, size);
    if (count == 0) return nullptr;
    auto palette = DocPalette::Create();
    size_t pos = 4 + size_t(count) * 4;
    for (int i = 0; i < count; ++i) {
        const uint8_t* c = data + 4 + size_t(i) * 4;
        // The scan needs no bound, since PaletteBlock_Count has found a terminator for every name.
        size_t start = pos;
        while (data[pos] != 0) ++pos;
        std::string name = common::Cp1252ToUtf8(
            std::string_view(reinterpret_cast<const char*>(data + start), pos - start));
        ++pos;
        // Every carried colour stays defined, named or not: an unnamed one gets an empty name,
        // as colours taken from a bare bitmap do.
        palette->SetNameAndColour(i, name, c[2], c[0] | (c[1] << 8));
    }
    return palette;
}

}  // namespace orva::map
