// Windows bitmaps: read at 1, 4, 8 and 24 bits, uncompressed or run-length coded (RLE8, RLE4),
// into the 8-bit map image with nearest-colour conversion; written as 8-bit, 256 colours,
// uncompressed. Names, mask and projection do not travel in a bitmap.

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "common/progress.h"
#include "map/map_file.h"
#include "map/map_file_bytes.h"
#include "map/packed_dib.h"

namespace orva::map {

using namespace detail;

namespace {

constexpr uint16_t kBmpType = 0x4D42;
constexpr size_t kFileHeaderBytes = 14;
constexpr uint32_t kWrittenBitsOffset = 14 + 40 + 1024;

struct BmpHead {
    uint32_t bitsOffset = 0;
    DibHeader info;
};

bool ReadHead(common::BufferedFile& file, BmpHead& head) {
    uint8_t b[kFileHeaderBytes + DibHeader::kBytes];
    if (file.Seek(0, 0) != 0 || !ReadExact(file, b, sizeof b)) return false;
    if (Get16(b) != kBmpType) return false;
    head.bitsOffset = Get32(b + 10);
    head.info = DibHeader::Parse(b + kFileHeaderBytes);
    return Dib_Validate(head.info);
}

// Lowest index of the nearest colour (squared distance) among table[0..count).
int Nearest(const std::array<uint32_t, 256>& table, int count, uint32_t rgb) {
    int best = 0;
    int bestD = INT32_MAX;
    int r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
    for (int i = 0; i < count; ++i) {
        int dr = int(table[size_t(i)] & 0xFF) - r, dg = int((table[size_t(i)] >> 8) & 0xFF) - g,
            db = int((table[size_t(i)] >> 16) & 0xFF) - b;
        int d = dr * dr + dg * dg + db * db;
        if (d < bestD) {
            bestD = d;
            best = i;
            if (d == 0) break;
        }
    }
    return best;
}

// Per component, the nearest level of the cube (lower on a tie); the cube is a product of its
// component levels, so the nearest entry is the nearest level of each component.
std::array<uint8_t, 256> CubeLevels(int levels, int step(int)) {
    std::array<uint8_t, 256> out{};
    for (int v = 0; v < 256; ++v) {
        int best = 0, bestD = 1 << 30;
        for (int i = 0; i < levels; ++i) {
            int d = std::abs(step(i) - v);
            if (d < bestD) {
                bestD = d;
                best = i;
            }
        }
        out[size_t(v)] = uint8_t(best);
    }
    return out;
}

int Level7(int i) { return i * 255 / 7; }
int Level3(int i) { return 85 * i; }

// Decodes a run-length stream into the top-down image; lut maps source values to indices.
// Runs past the right edge are clipped; the stream ends at its end-of-bitmap code, at its last
// byte, or when it leaves the top of the picture.
void DecodeRle(const std::vector<uint8_t>& d, bool four, const std::array<uint8_t, 256>& lut,
               QImage& image) {
    const int w = image.width(), h = image.height();
    int x = 0, y = 0;  // y counts stored rows from the bottom
    size_t pos = 0;
    const size_t n = d.size();
    // x stops at the right edge: whatever lies beyond it is dropped, and a long stream of
    // moves cannot overflow the position.
    auto put = [&](int v) {
        if (x < w) image.scanLine(h - 1 - y)[x++] = lut[size_t(v)];
    };
    while (pos + 1 < n && y < h) {
        int a = d[pos], b = d[pos + 1];
        pos += 2;
        if (a > 0) {
            if (x >= w) continue;
            for (int k = 0; k < a; ++k) put(four ? ((k & 1) ? (b & 0x0F) : (b >> 4)) : b);
        } else if (b == 0) {
            x = 0;
            ++y;
        } else if (b == 1) {
            break;
        } else if (b == 2) {
            if (pos + 1 >= n) break;
            x = std::min(w, x + d[pos]);
            y += d[pos + 1];
            pos += 2;
        } else {
            size_t bytes = four ? size_t(b + 1) / 2 : size_t(b);
            if (pos + bytes > n) break;
            for (int k = 0; k < b; ++k) {
                int v = four ? ((k & 1) ? (d[pos + size_t(k / 2)] & 0x0F) : (d[pos + size_t(k / 2)] >> 4))
                             : d[pos + size_t(k)];
                put(v);
            }
            pos += bytes + (bytes & 1);
        }
    }
}

}  // namespace

uint32_t DefaultCubeColour(int index) {
    int r = index & 7, g = (index >> 3) & 7, b = (index >> 6) & 3;
    return uint32_t(r * 255 / 7) | (uint32_t(g * 255 / 7) << 8) | (uint32_t(85 * b) << 16);
}

bool Bmp_Accepts(common::BufferedFile& file) {
    BmpHead head;
    return ReadHead(file, head);
}

bool Bmp_Declared(common::BufferedFile& file, int& width, int& height, uint64_t& scratch) {
    BmpHead head;
    if (!ReadHead(file, head)) return false;
    width = head.info.width;
    height = head.info.height;
    scratch = head.info.compression != 0 ? head.info.sizeImage
                                         : Dib_RowBytes(head.info.bitCount, width);
    return true;
}

std::unique_ptr<MapImage> Bmp_Read(common::BufferedFile& file, common::Progress* progress) {
    auto& prog = common::OrNull(progress);
    BmpHead head;
    if (!ReadHead(file, head)) return nullptr;
    const DibHeader& info = head.info;
    const int w = info.width, h = info.height;
    // Only bottom-up pictures of a map's size are maps.
    if (w < 1 || h < 1 || w > kMaxMapSide || h > kMaxMapSide) return nullptr;
    int64_t length = file.Size();
    if (length < 0) return nullptr;
    const int bpp = info.bitCount;
    uint64_t colours = bpp == 24 ? 0 : Dib_ColourCount(info);
    uint64_t tableEnd = kFileHeaderBytes + DibHeader::kBytes + colours * 4;
    if (tableEnd > uint64_t(length)) return nullptr;
    if (uint64_t(head.bitsOffset) + info.sizeImage > uint64_t(length)) return nullptr;
    if (info.compression == 0 &&
        info.sizeImage < uint64_t(Dib_RowBytes(bpp, w)) * uint64_t(h))
        return nullptr;

    // The file's table (a table of more than 256 entries is read whole; the rest is unused).
    std::vector<uint8_t> rawTable(size_t(colours) * 4);
    if (!rawTable.empty() && !ReadExact(file, rawTable.data(), int64_t(rawTable.size())))
        return nullptr;
    std::array<uint32_t, 256> table{};
    int count;
    if (bpp == 24) {
        for (int i = 0; i < 256; ++i) table[size_t(i)] = DefaultCubeColour(i);
        count = 256;
    } else {
        count = int(std::min<uint64_t>(colours, 256));
        for (int i = 0; i < count; ++i) {
            const uint8_t* e = rawTable.data() + 4 * i;
            table[size_t(i)] = uint32_t(e[2]) | (uint32_t(e[1]) << 8) | (uint32_t(e[0]) << 16);
        }
    }
    if (file.Seek(head.bitsOffset, 0) != int64_t(head.bitsOffset)) return nullptr;

    prog.restart(h);
    auto map = MapImage::Create(w, h);
    if (!map) return nullptr;
    QImage& image = map->Image();
    const uint32_t row = Dib_RowBytes(bpp, w);
    // Every 256 rows: a step, and a chance to cancel.
    auto going = [&](int y) { return ((h - y) & 0xFF) != 0 || prog.step(h - y); };

    // Source values of indexed pictures become the nearest colour of the image's table; a
    // value beyond the file's table keeps its index.
    std::array<uint8_t, 256> lut{};
    for (int v = 0; v < 256; ++v) lut[size_t(v)] = uint8_t(v < count ? Nearest(table, count, table[size_t(v)]) : v);

    if (info.compression != 0) {
        std::vector<uint8_t> data(info.sizeImage);
        if (!ReadExact(file, data.data(), int64_t(data.size()))) return nullptr;
        DecodeRle(data, info.compression == 2, lut, image);
    } else if (bpp == 8) {
        // Uncompressed 8-bit pixels are the image's indices as they stand.
        std::vector<uint8_t> src(row);
        for (int y = h - 1; y >= 0; --y) {
            if (!ReadExact(file, src.data(), row) || !going(y)) return nullptr;
            std::memcpy(image.scanLine(y), src.data(), size_t(w));
        }
    } else {
        std::array<uint8_t, 256> rl = CubeLevels(8, Level7), bl = CubeLevels(4, Level3);
        std::vector<uint8_t> src(row);
        for (int y = h - 1; y >= 0; --y) {
            if (!ReadExact(file, src.data(), row) || !going(y)) return nullptr;
            uint8_t* p = image.scanLine(y);
            switch (bpp) {
                case 1:
                    for (int x = 0; x < w; ++x) p[x] = lut[(src[size_t(x >> 3)] >> (7 - (x & 7))) & 1];
                    break;
                case 4:
                    for (int x = 0; x < w; ++x)
                        p[x] = lut[(x & 1) ? (src[size_t(x >> 1)] & 0x0F) : (src[size_t(x >> 1)] >> 4)];
                    break;
                default:  // 24: blue, green, red
                    for (int x = 0; x < w; ++x) {
                        const uint8_t* s = src.data() + 3 * x;
                        p[x] = uint8_t(rl[s[2]] + 8 * rl[s[1]] + 64 * bl[s[0]]);
                    }
            }
        }
    }

    DocPalette& palette = map->Palette();
    for (int i = 0; i < count; ++i) {
        uint32_t c = table[size_t(i)];
        palette.SetColour(i, int(c >> 16), int(c & 0xFFFF));
    }
    Histogram histogram{};
    CountColours(image, map->Bounds(), histogram, true);
    for (int i = 0; i < kPaletteSize; ++i)
        if (histogram[size_t(i)] > 0 && !palette.GetName(i)) palette.SetName(i, "");
    return map;
}

namespace detail {

bool Bmp_ReadParts(common::BufferedFile& file, MapFileParts& parts) {
    BmpHead head;
    if (!ReadHead(file, head)) return false;
    const DibHeader& info = head.info;
    const int w = info.width, h = info.height;
    if (info.bitCount != 8 || info.compression != 0) return false;
    if (w < 1 || h < 1 || w > kMaxMapSide || h > kMaxMapSide) return false;
    int64_t length = file.Size();
    if (length < 0) return false;
    uint64_t colours = Dib_ColourCount(info);
    uint64_t tableEnd = kFileHeaderBytes + DibHeader::kBytes + colours * 4;
    if (tableEnd > uint64_t(length)) return false;
    if (uint64_t(head.bitsOffset) + info.sizeImage > uint64_t(length)) return false;
    if (info.sizeImage < uint64_t(Dib_RowBytes(8, w)) * uint64_t(h)) return false;
    std::vector<uint8_t> rawTable(size_t(colours) * 4);
    if (!rawTable.empty() && !ReadExact(file, rawTable.data(), int64_t(rawTable.size())))
        return false;
    // Uncompressed 8-bit values are the indices as they stand; the colours go into the
    // palette as Bmp_Read puts them there. (The names it gives the colours used are empty,
    // which an O3M file stores as no name.)
    const int count = int(std::min<uint64_t>(colours, 256));
    for (int i = 0; i < count; ++i) {
        const uint8_t* e = rawTable.data() + 4 * i;
        parts.palette.SetColour(i, e[0], e[2] | (e[1] << 8));
    }
    parts.width = w;
    parts.height = h;
    parts.rowsAt = head.bitsOffset;
    return true;
}

bool Bmp_WriteParts(common::BufferedFile& file, int w, int h, const DocPalette& palette,
                    const StoredRows& rows) {
    if (file.Seek(0, 0) != 0) return false;
    const uint32_t row = Dib_RowBytes(8, w);
    const uint32_t sizeImage = row * uint32_t(h);
    std::vector<uint8_t> head;
    Put16(head, kBmpType);
    Put32(head, sizeImage + kWrittenBitsOffset);
    Put16(head, 0);
    Put16(head, 0);
    Put32(head, kWrittenBitsOffset);
    head.resize(kWrittenBitsOffset, 0);
    Dib_CreationHeader(8, w, h).Store(head.data() + kFileHeaderBytes);
    Dib_StoreColourTable(&palette, head.data() + kFileHeaderBytes + DibHeader::kBytes);
    if (!WriteExact(file, head.data(), int64_t(head.size()))) return false;
    return WriteRows(file, h, row, rows);
}

}  // namespace detail

bool Bmp_Write(const MapImage& image, common::BufferedFile& file) {
    if (image.IsInvalid()) return false;
    return Bmp_WriteParts(file, image.Width(), image.Height(), image.Palette(),
                          PlaneRows(image.Image()));
}

}  // namespace orva::map
