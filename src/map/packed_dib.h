#pragma once
// Packed device-independent bitmaps: the byte layout of the map's planes in files and on the
// clipboard (40-byte header, colour table, bits with rows bottom-up, each row padded to 4 bytes).
// In memory the planes are QImages (map_image.h); these functions convert between the two.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <QImage>
#include <QRect>

#include "map/doc_palette.h"

namespace orva::map {

struct DibHeader {
    uint32_t size = 40;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 1;
    uint16_t bitCount = 8;
    uint32_t compression = 0;  // 0 none, 1 RLE8, 2 RLE4
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;

    static constexpr size_t kBytes = 40;
    // Reads 40 little-endian bytes.
    static DibHeader Parse(const uint8_t* bytes);
    void Store(uint8_t* bytes) const;
};

// Bytes of one stored row (rounded up to 4); 0 for an unknown depth or width <= 0.
uint32_t Dib_RowBytes(int bpp, int width);
// Byte size of a packed DIB: row bytes x height + (colours + 10) x 4; 0 when a side is 0 or the
// depth is not 1, 4, 8 or 24.
uint32_t Dib_Size(int bpp, int width, int height);
// The header a new packed DIB gets: biSizeImage row bytes x height, biClrUsed and
// biClrImportant the default count (256, 16, 2; 0 for 24 bits).
DibHeader Dib_CreationHeader(int bpp, int width, int height);
// A zero-filled packed DIB with the creation header (biClrUsed 256 or 2, as many table entries).
std::vector<uint8_t> Dib_Create(int bpp, int width, int height);
// A new block with the same bytes, as many as its header says (empty when the block is shorter
// than that or its header is unsound).
std::vector<uint8_t> Dib_Copy(const std::vector<uint8_t>& dib);
// Checks and normalises a header (biSizeImage, biClrUsed) as the readers need it.
bool Dib_Validate(DibHeader& header);
// Validates a whole block: the header, and the table and bits within the block's size.
bool Dib_Validate(std::vector<uint8_t>& dib);
// biClrUsed when set, else the default for the depth (2, 16, 256; 0 for 24 bits).
uint32_t Dib_ColourCount(const DibHeader& header);
// Offset of the bits in a packed block: header + colour table.
size_t Dib_BitsOffset(const DibHeader& header);
// For 1- and 8-bit DIBs 0x01000000 | value of pixel (x, y) (top-down coordinates); 0 outside
// or for other depths or a block that is not sound.
uint32_t Dib_GetPixel(const std::vector<uint8_t>& dib, int x, int y);
// Histogram over rect (top-down, right/bottom exclusive) of an 8-bit packed DIB.
bool Dib_CountColours(const std::vector<uint8_t>& dib, const QRect& rect, Histogram& histogram,
                      bool add);

// Serialisation of the in-memory planes. The image plane gets a grey-ramp colour table unless
// a palette is given (then the document colours); the mask plane {black, white}.
std::vector<uint8_t> Dib_FromImagePlane(const QImage& image, const DocPalette* palette = nullptr);
std::vector<uint8_t> Dib_FromMaskPlane(const QImage& mask);
// The 256-entry table of an 8-bit block (blue, green, red, 0): the document colours, or the
// grey ramp of the colour indices without a palette.
void Dib_StoreColourTable(const DocPalette* palette, uint8_t* table);
// Bits only (stored order, bottom-up) of a plane: exactly Dib_RowBytes x height bytes.
void Dib_StoreBits(const QImage& plane, uint8_t* bits);
// Stored rows first .. first + count - 1 of a plane (stored row 0 is the bottom row), one after
// the other, padded to 4 bytes with zeros; bits beyond the width are stored as 0.
void Dib_StoreRows(const QImage& plane, int first, int count, uint8_t* out);
// Back from bits of the stored order into a plane of the same size and depth.
void Dib_LoadBits(const uint8_t* bits, QImage& plane);
// An 8-bit or 1-bit packed DIB back into a plane (Grayscale8 or Mono); null image when unsound.
QImage Dib_ToPlane(const std::vector<uint8_t>& dib);

}  // namespace orva::map
