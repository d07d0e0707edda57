/*
 * Converts between top-down QImage planes and packed bitmap blocks whose rows run bottom-up. Sizes
 * come from Dib_RowBytes and Dib_Size, which answer 0 for what cannot be represented, and the
 * creating functions turn that into an empty block. Blocks from outside pass through header
 * parsing and bounds checks before their bits are touched. The row and table functions work on raw
 * pointers and rely on the caller for enough room.
 */
#include "map/packed_dib.h"

#include <algorithm>
#include <cstring>

#include "map/little_endian.h"
#include "map/map_image.h"

namespace orva::map {

using namespace detail;

namespace {

// 0 means no colour table, as for 24 bits; Dib_RowBytes is what refuses unknown depths.
uint32_t DefaultColours(int bpp) {
    switch (bpp) {
        case 1: return 2;
        case 4: return 16;
        case 8: return 256;
        default: return 0;
    }
}

// The header of a block, when the block holds at least one.
bool HeaderOf(const std::vector<uint8_t>& dib, DibHeader& h) {
    // Only the length is checked here; the fields may still hold anything.
    if (dib.size() < DibHeader::kBytes) return false;
    h = DibHeader::Parse(dib.data());
    return true;
}

}  // namespace

DibHeader DibHeader::Parse(const uint8_t* b) {
    DibHeader h;
    h.size = Get32(b);
    h.width = int32_t(Get32(b + 4));
    h.height = int32_t(Get32(b + 8));
    h.planes = Get16(b + 12);
    h.bitCount = Get16(b + 14);
    h.compression = Get32(b + 16);
    h.sizeImage = Get32(b + 20);
    h.xPelsPerMeter = int32_t(Get32(b + 24));
    h.yPelsPerMeter = int32_t(Get32(b + 28));
    h.clrUsed = Get32(b + 32);
    h.clrImportant = Get32(b + 36);
    return h;
}

void DibHeader::Store(uint8_t* b) const {
    Store32(b, size);
    Store32(b + 4, uint32_t(width));
    Store32(b + 8, uint32_t(height));
    Store16(b + 12, planes);
    Store16(b + 14, bitCount);
    Store32(b + 16, compression);
    Store32(b + 20, sizeImage);
    Store32(b + 24, uint32_t(xPelsPerMeter));
    Store32(b + 28, uint32_t(yPelsPerMeter));
    Store32(b + 32, clrUsed);
    Store32(b + 36, clrImportant);
}

// Rounds up to whole bytes, then to a multiple of 4: 33 pixels at 1 bit give 5, then 8; 5 pixels
// at 24 bits give 15, then 16. The width limit keeps even 24-bit rows within 32 bits.
uint32_t Dib_RowBytes(int bpp, int width) {
    if (width <= 0 || width > 0x7FFFFFF) return 0;
    uint64_t bytes;
    switch (bpp) {
        case 1: bytes = (uint64_t(width) + 7) / 8; break;
        case 4: bytes = (uint64_t(width) + 1) / 2; break;
        case 8: bytes = uint64_t(width); break;
        case 24: bytes = uint64_t(width) * 3; break;
        default: return 0;
    }
    return uint32_t((bytes + 3) & ~uint64_t(3));
}

uint32_t Dib_Size(int bpp, int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    uint64_t row = Dib_RowBytes(bpp, width);
    if (row == 0) return 0;
    // The 10 stands for the 40 header bytes in units of 4. An 8-bit 5 x 2 block takes 8 * 2 + 266
    // * 4 = 1080 bytes. The sum is 64-bit, so an oversized block gives 0 instead of a wrapped
    // size.
    uint64_t size = row * uint64_t(height) + (uint64_t(DefaultColours(bpp)) + 10) * 4;
    return size > 0xFFFFFFFFull ? 0 : uint32_t(size);
}

DibHeader Dib_CreationHeader(int bpp, int width, int height) {
    DibHeader h;
    h.width = width;
    h.height = height;
    h.bitCount = uint16_t(bpp);
    // This product is 32-bit. Dib_Create gets here only after Dib_Size has found that the whole
    // block fits.
    h.sizeImage = Dib_RowBytes(bpp, width) * uint32_t(std::max(height, 0));
    h.clrUsed = h.clrImportant = DefaultColours(bpp);
    return h;
}

std::vector<uint8_t> Dib_Create(int bpp, int width, int height) {
    uint32_t size = Dib_Size(bpp, width, height);
    if (size == 0) return {};
    std::vector<uint8_t> dib(size, 0);
    Dib_CreationHeader(bpp, width, height).Store(dib.data());
    return dib;
}

// Changes the header as well as checking it. It does not limit clrUsed, so callers about to use
// the table must compare the colour count with 256 themselves.
bool Dib_Validate(DibHeader& h) {
    if (h.size != 40 || h.width == 0 || h.height == 0 || h.planes != 1) return false;
    if (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 24) return false;
    // RLE8 goes only with 8 bits and RLE4 only with 4.
    if (!(h.compression == 0 || (h.compression == 1 && h.bitCount == 8) ||
          (h.compression == 2 && h.bitCount == 4)))
        return false;
    if (h.width < 0 || h.width > 0x7FFFFFF) return false;
    // Uncompressed bits have a computable size, so the stored one is replaced. A compressed block
    // keeps its own figure unless that is 0. A negative height marks top-down rows and is widened
    // before negation, as the lowest 32-bit value has no positive counterpart.
    if (h.sizeImage == 0 || h.compression == 0) {
        uint64_t height = h.height < 0 ? uint64_t(-int64_t(h.height)) : uint64_t(h.height);
        uint64_t bytes = uint64_t(Dib_RowBytes(h.bitCount, h.width)) * height;
        if (bytes > 0xFFFFFFFFull) return false;
        h.sizeImage = uint32_t(bytes);
    }
    if (h.clrUsed == 0) h.clrUsed = DefaultColours(h.bitCount);
    return true;
}

uint32_t Dib_ColourCount(const DibHeader& h) {
    return h.clrUsed ? h.clrUsed : DefaultColours(h.bitCount);
}

// An 8-bit block with the default table has its bits at 40 + 1024 = 1064, a 1-bit one at 48.
size_t Dib_BitsOffset(const DibHeader& h) {
    return DibHeader::kBytes + size_t(Dib_ColourCount(h)) * 4;
}

// On success the normalised header is written back into the block; on failure the block is
// unchanged.
bool Dib_Validate(std::vector<uint8_t>& dib) {
    DibHeader h;
    if (!HeaderOf(dib, h) || !Dib_Validate(h)) return false;
    if (Dib_ColourCount(h) > 256) return false;
    uint64_t need = uint64_t(Dib_BitsOffset(h)) + h.sizeImage;
    if (need > dib.size()) return false;
    h.Store(dib.data());
    return true;
}

// The length comes from the normalised header, but the bytes are copied as they stand, including a
// zero size or colour count. Bytes beyond the bits are left behind.
std::vector<uint8_t> Dib_Copy(const std::vector<uint8_t>& dib) {
    DibHeader h;
    if (!HeaderOf(dib, h) || !Dib_Validate(h) || Dib_ColourCount(h) > 256) return {};
    uint64_t size = uint64_t(Dib_BitsOffset(h)) + h.sizeImage;
    if (size > dib.size()) return {};
    return std::vector<uint8_t>(dib.begin(), dib.begin() + std::ptrdiff_t(size));
}

// Skips full validation and checks the final offset against the block instead. The flag in the
// result tells a pixel of value 0 from the plain 0 of a failure.
uint32_t Dib_GetPixel(const std::vector<uint8_t>& dib, int x, int y) {
    DibHeader h;
    if (!HeaderOf(dib, h) || h.compression != 0 || h.height <= 0 ||
        (h.bitCount != 1 && h.bitCount != 8))
        return 0;
    if (x < 0 || y < 0 || x >= h.width || y >= h.height) return 0;
    uint64_t row = Dib_RowBytes(h.bitCount, h.width);
    uint64_t offset = Dib_BitsOffset(h) + row * uint64_t(h.height - 1 - y);
    if (h.bitCount == 8) {
        offset += uint64_t(x);
        if (offset >= dib.size()) return 0;
        return kPaletteIndexColour | dib[offset];
    }
    offset += uint64_t(x >> 3);
    if (offset >= dib.size()) return 0;
    // The leftmost pixel is the top bit: x = 10 is in byte 1, shifted down by 7 - 2 = 5.
    return kPaletteIndexColour | ((dib[offset] >> (7 - (x & 7))) & 1);
}

// With add false the same pixels are subtracted, so an area can be taken out before an edit and
// counted again after it.
bool Dib_CountColours(const std::vector<uint8_t>& dib, const QRect& rect, Histogram& histogram,
                      bool add) {
    DibHeader h;
    if (!HeaderOf(dib, h) || h.bitCount != 8 || h.compression != 0 || h.height <= 0) return false;
    uint64_t row = Dib_RowBytes(8, h.width);
    size_t bits = Dib_BitsOffset(h);
    // Checking all rows once lets the loops below go without a check per pixel.
    if (Dib_ColourCount(h) > 256 || bits + row * uint64_t(h.height) > dib.size()) return false;
    // Clipping keeps the pointers within the rows. A rectangle wholly outside leaves nothing to
    // count and still returns true.
    QRect r = rect.intersected(QRect(0, 0, h.width, h.height));
    int32_t step = add ? 1 : -1;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const uint8_t* p = dib.data() + bits + row * uint64_t(h.height - 1 - y);
        for (int x = r.left(); x <= r.right(); ++x) histogram[p[x]] += step;
    }
    return true;
}

void Dib_StoreColourTable(const DocPalette* palette, uint8_t* table) {
    for (int i = 0; i < 256; ++i) {
        // GetColour has red in the low byte while the table starts with blue: 0x030201 is stored
        // as 3, 2, 1, 0. Without a palette, index 5 becomes grey 5, 5, 5.
        uint32_t rgb = palette ? palette->GetColour(i) : uint32_t(i * 0x010101);
        table[4 * i] = uint8_t(rgb >> 16);
        table[4 * i + 1] = uint8_t(rgb >> 8);
        table[4 * i + 2] = uint8_t(rgb);
        table[4 * i + 3] = 0;
    }
}

// out needs count times the padded row length, and the plane must be at least one pixel wide,
// since the last used byte is addressed directly.
void Dib_StoreRows(const QImage& plane, int first, int count, uint8_t* out) {
    int w = plane.width(), h = plane.height();
    bool mono = plane.format() == QImage::Format_Mono;
    uint32_t row = Dib_RowBytes(mono ? 1 : 8, w);
    size_t used = mono ? size_t((w + 7) / 8) : size_t(w);
    // Keeps the picture's bits in the last mono byte: a width of 10 leaves 2 bits, mask 0xC0. At a
    // multiple of 8 the whole byte counts.
    uint8_t tailMask = mono && (w & 7) ? uint8_t(0xFF << (8 - (w & 7))) : 0xFF;
    for (int k = 0; k < count; ++k) {
        uint8_t* d = out + size_t(row) * size_t(k);
        std::memcpy(d, plane.constScanLine(h - 1 - (first + k)), used);
        // Bits and bytes beyond the width are not the picture: store them as 0.
        d[used - 1] &= tailMask;
        std::memset(d + used, 0, row - used);
    }
}

void Dib_StoreBits(const QImage& plane, uint8_t* bits) {
    Dib_StoreRows(plane, 0, plane.height(), bits);
}

// The caller must have checked that bits holds every padded row; only the bytes covering the width
// are copied.
void Dib_LoadBits(const uint8_t* bits, QImage& plane) {
    int w = plane.width(), h = plane.height();
    bool mono = plane.format() == QImage::Format_Mono;
    uint32_t row = Dib_RowBytes(mono ? 1 : 8, w);
    size_t used = mono ? size_t((w + 7) / 8) : size_t(w);
    for (int y = 0; y < h; ++y)
        std::memcpy(plane.scanLine(y), bits + size_t(row) * size_t(h - 1 - y), used);
}

// Expects an 8-bit plane, matching the 256-entry table that puts the bits at offset 1064. A plane
// without size gives an empty block.
std::vector<uint8_t> Dib_FromImagePlane(const QImage& image, const DocPalette* palette) {
    std::vector<uint8_t> dib = Dib_Create(8, image.width(), image.height());
    if (dib.empty()) return dib;
    Dib_StoreColourTable(palette, dib.data() + DibHeader::kBytes);
    Dib_StoreBits(image, dib.data() + DibHeader::kBytes + 1024);
    return dib;
}

std::vector<uint8_t> Dib_FromMaskPlane(const QImage& mask) {
    std::vector<uint8_t> dib = Dib_Create(1, mask.width(), mask.height());
    if (dib.empty()) return dib;
    uint8_t* table = dib.data() + DibHeader::kBytes;
    // Index 1 is white; index 0 remains black from the zero fill.
    table[4] = table[5] = table[6] = 255;
    Dib_StoreBits(mask, dib.data() + DibHeader::kBytes + 8);
    return dib;
}

// Compressed and top-down blocks are refused, as Dib_LoadBits copies plain rows in bottom-up
// order. The colour table is skipped over, so pixels keep their indices and the colours are lost.
QImage Dib_ToPlane(const std::vector<uint8_t>& dib) {
    DibHeader h;
    if (!HeaderOf(dib, h) || !Dib_Validate(h) || h.compression != 0 || h.height <= 0 ||
        (h.bitCount != 1 && h.bitCount != 8) || Dib_ColourCount(h) > 256)
        return {};
    if (h.width > kMaxMapSide || h.height > kMaxMapSide) return {};
    size_t bits = Dib_BitsOffset(h);
    // Validation has recomputed sizeImage from the sides, so this covers every row Dib_LoadBits
    // will read.
    if (uint64_t(bits) + h.sizeImage > dib.size()) return {};
    QImage plane = h.bitCount == 8 ? NewImagePlane(h.width, h.height)
                                   : NewMaskPlane(h.width, h.height);
    if (plane.isNull()) return {};
    Dib_LoadBits(dib.data() + bits, plane);
    return plane;
}

}  // namespace orva::map
