/*
 * Turns 8-bit map pixels into 32-bit screen pixels and tells whether a palette has changed since
 * it was last prepared. Rendering splits the zoom into an enlargement and a reduction, clips the
 * rectangle to the map and the destination, builds one colour table and then writes row after row,
 * copying rows that repeat within an enlarged block. The mask is classified per row first, so that
 * rows with no masked pixel or nothing else avoid the bit tests. A palette whose stamp differs
 * from the current generation is stamped and then announced to the listeners.
 */
#include "map/display_palette.h"

#include <algorithm>
#include <cstring>

namespace orva::map {

namespace {

constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;

struct Zoom {
    int n;  // enlargement
    int m;  // reduction
};

// At least one of the two factors is 1: zoom 4 gives n 4, m 1; zoom -3 gives n 1, m 3; and 0, 1
// and -1 give 1 and 1. The formulas below can therefore apply both without a case split.
Zoom Decode(int zoom) { return {std::max(zoom, 1), zoom < -1 ? -zoom : 1}; }

// The leftmost pixel is the high bit of its byte, as in Format_Mono: column 10 is bit 5 of byte 1.
inline bool Bit(const uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// The mask bits of columns [c0, c1): 0 none set, 1 all set, 2 some.
int MaskSpan(const uint8_t* row, int c0, int c1) {
    // An empty span must answer 0 here, because all starts out true.
    if (c0 >= c1) return 0;
    bool any = false, all = true;
    int c = c0;
    for (; c < c1 && (c & 7); ++c) {
        if (Bit(row, c))
            any = true;
        else
            all = false;
    }
    // Whole bytes, eight at a time where possible.
    for (; c + 64 <= c1; c += 64) {
        // memcpy permits a row address that is not aligned for 64-bit reads. Byte order does not
        // matter, since the word is compared just with all zeros and all ones. For columns 3 to 89
        // the first loop takes 3-7, this one 8-71, the byte loop 72-87 and the last loop 88-89.
        uint64_t word;
        std::memcpy(&word, row + (c >> 3), 8);
        if (word) any = true;
        if (word != ~uint64_t(0)) all = false;
        if (any && !all) return 2;
    }
    for (; c + 8 <= c1; c += 8) {
        uint8_t b = row[c >> 3];
        if (b) any = true;
        if (b != 0xFF) all = false;
        if (any && !all) return 2;
    }
    for (; c < c1; ++c) {
        if (Bit(row, c))
            any = true;
        else
            all = false;
    }
    return !any ? 0 : all ? 1 : 2;
}

uint16_t gGeneration = 0;
DocPalette* gForeground = nullptr;

}  // namespace

bool DisplayPalette_Init() {
    gGeneration = 1;
    gForeground = nullptr;
    return true;
}

void DisplayPalette_Term() {
    gGeneration = 0;
    gForeground = nullptr;
}

// Before Init and after Term the stored number is 0, which would match the stamp of a changed
// palette and hide the change; 1 is answered instead.
uint16_t DisplayPalette_Generation() { return gGeneration ? gGeneration : 1; }

// Keeps the address without owning it, so the palette must stay alive until another is selected or
// Init or Term clears the pointer.
void DisplayPalette_Select(DocPalette& palette) { gForeground = &palette; }

const DocPalette* DisplayPalette_Foreground() { return gForeground; }

bool DisplayPalette_Prepare(DocPalette& palette) {
    uint16_t generation = DisplayPalette_Generation();
    if (palette.stamp == generation) return false;
    // Stamped before the broadcast, so a listener that calls Prepare on the same palette gets
    // false instead of starting the broadcast again.
    palette.stamp = generation;
    palette.redisplayPending = 1;
    PaletteChanged::Broadcast(palette, 0, kPaletteReload | kPaletteColours);
    return true;
}

std::array<QRgb, 256> DisplayPalette_ColourTable(const DocPalette& palette) {
    std::array<QRgb, 256> lut{};
    for (int i = 0; i < 256; ++i) {
        uint32_t c = palette.GetColour(i);
        // GetColour holds red in the low byte, while QRgb wants it in the third, so the channels
        // change places; qRgb also sets the alpha to 255.
        lut[size_t(i)] = qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
    }
    return lut;
}

int DisplayPalette_SourceAt(int device, int origin, int zoom) {
    Zoom z = Decode(zoom);
    // With zoom -3, origin 7 and device 2 the origin rounds down to 6 and the answer is 6 + 3 x 2
    // = 12. With zoom 4, origin 7 and device 9 it is 7 + 9 / 4 = 9.
    return origin / z.m * z.m + z.m * (device / z.n);
}

QSize DisplayPalette_RenderedSize(int width, int height, int sourceX, int sourceY, int zoom) {
    Zoom z = Decode(zoom);
    auto span = [&](int size, int origin) {
        int first = origin / z.m * z.m;
        // Rounds up, so a last step that is cut short by the edge still counts: size 10, origin 4
        // and zoom -3 start at column 3 and show columns 3, 6 and 9.
        int sourcePixels = (size - first + z.m - 1) / z.m;
        return std::max(0, sourcePixels) * z.n;
    };
    return QSize(span(width, sourceX), span(height, sourceY));
}

bool DisplayPalette_Render(QImage& dest, const DocPalette& palette, const QRect& destRect,
                           int sourceX, int sourceY, int zoom, const QImage& image,
                           const QImage* mask) {
    // Both formats hold one byte per pixel, which is used directly as the palette index; a colour
    // table in the image itself is ignored.
    if (image.format() != QImage::Format_Grayscale8 && image.format() != QImage::Format_Indexed8)
        return false;
    const int w = image.width(), h = image.height();
    if (mask && (mask->format() != QImage::Format_Mono || mask->width() != w ||
                 mask->height() != h))
        return false;
    if (dest.format() != QImage::Format_RGB32 && dest.format() != QImage::Format_ARGB32 &&
        dest.format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    const int left = destRect.x(), top = destRect.y();
    const int right = left + destRect.width(), bottom = top + destRect.height();
    if (left < 0 || top < 0 || left >= right || top >= bottom) return false;
    if (sourceX < 0 || sourceY < 0 || sourceX >= w || sourceY >= h) return false;

    const Zoom z = Decode(zoom);
    const int n = z.n, m = z.m;
    const int sx0 = sourceX / m * m, sy0 = sourceY / m * m;
    // The device area that shows the map at all, clipped to the destination and to dest.
    const int64_t mapRight = int64_t((w - sx0 + m - 1) / m) * n;
    // 64 bits, because a large map times the enlargement can exceed an int. The clipping below
    // brings the result back into int range.
    const int64_t mapBottom = int64_t((h - sy0 + m - 1) / m) * n;
    const int x1 = int(std::min<int64_t>({int64_t(right), mapRight, int64_t(dest.width())}));
    const int y1 = int(std::min<int64_t>({int64_t(bottom), mapBottom, int64_t(dest.height())}));
    if (left >= x1 || top >= y1) return true;  // nothing of the map in the rectangle

    const std::array<QRgb, 256> lut = DisplayPalette_ColourTable(palette);
    const bool grid = n >= kGridMinZoom;
    uchar* destBits = dest.bits();
    const qsizetype destStride = dest.bytesPerLine();
    const uchar* srcBits = image.constBits();
    const qsizetype srcStride = image.bytesPerLine();
    const uchar* maskBits = mask ? mask->constBits() : nullptr;
    const qsizetype maskStride = mask ? mask->bytesPerLine() : 0;
    const int count = x1 - left;
    // Source columns of the span: first and one past the last.
    const int c0 = sx0 + m * (left / n);
    // For left 5, x1 12, n 4, m 1 and origin 0 the span is source columns 1 and 2, so c0 is 1 and
    // c1 is 3.
    const int c1 = sx0 + m * ((x1 - 1) / n) + 1;

    // The last row converted from pixels, reused for the other device rows of its block. Grid rows
    // are never stored here, since they leave the loop early.
    QRgb* previous = nullptr;
    int previousBlockRow = -1;
    for (int y = top; y < y1; ++y) {
        QRgb* out = reinterpret_cast<QRgb*>(destBits + destStride * y) + left;
        const int blockRow = y / n;
        if (grid && y % n == n - 1) {
            // The grid row: black, with white at block corners.
            std::fill(out, out + count, kBlack);
            // Finds the first block end at or after left: with left 7 and n 5 it is 7 + (4 - 2) =
            // 9, the last column of the block 5-9.
            for (int x = left + (n - 1 - left % n); x < x1; x += n) out[x - left] = kWhite;
            continue;
        }
        if (previous && blockRow == previousBlockRow) {
            std::memcpy(out, previous, size_t(count) * sizeof(QRgb));
            continue;
        }
        const int row = sy0 + m * blockRow;
        const uint8_t* src = srcBits + srcStride * row;
        const uint8_t* mrow = maskBits ? maskBits + maskStride * row : nullptr;
        // Whole rows without mask bits (or with nothing but) skip the per-pixel test; with a
        // reduction the span covers more columns than are shown, which only errs towards 2.
        int maskState = mrow ? MaskSpan(mrow, c0, c1) : 0;
        // The overlay covers the whole row, but the grid columns are still drawn over it further
        // down.
        if (maskState == 1) {
            std::fill(out, out + count, kMaskOverlayColour);
        } else if (n == 1) {
            if (m == 1) {
                const uint8_t* s = src + c0;
                for (int i = 0; i < count; ++i) out[i] = lut[s[i]];
            } else {
                const uint8_t* s = src + c0;
                // The last index stays inside the source row because x1 was limited to the number
                // of steps that begin before the map's edge.
                for (int i = 0; i < count; ++i) out[i] = lut[s[size_t(i) * size_t(m)]];
            }
            // Masked pixels are overwritten in a second pass, which keeps the table lookup above
            // free of a test per pixel.
            if (maskState == 2)
                for (int i = 0; i < count; ++i)
                    if (Bit(mrow, c0 + m * i)) out[i] = kMaskOverlayColour;
        } else {
            int x = left;
            int col = c0;
            while (x < x1) {
                // The first run is shorter when left lies inside a block: left 7 with n 5 fills
                // 7-9, and the following runs begin on block boundaries.
                int end = std::min(x1, (x / n + 1) * n);
                QRgb v = (maskState == 2 && Bit(mrow, col)) ? kMaskOverlayColour : lut[src[col]];
                std::fill(out + (x - left), out + (end - left), v);
                x = end;
                col += m;
            }
        }
        // Must come before the row is remembered, so that the copies for the rest of the block
        // carry the black columns too.
        if (grid)
            for (int x = left + (n - 1 - left % n); x < x1; x += n) out[x - left] = kBlack;
        previous = out;
        previousBlockRow = blockRow;
    }
    return true;
}

}  // namespace orva::map
