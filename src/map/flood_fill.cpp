/*
 * Paints the connected area around a seed pixel by working through horizontal spans kept on an
 * explicit stack, so a large area costs heap memory and not call depth. The entry function checks
 * the format, narrows the window to the clip and picks a policy object, which tells whether a
 * pixel still belongs to the area and paints a span. The span loop rests on one rule: a painted
 * span must stop being Inside at once, by its changed value or by a visited bit. The resulting
 * rectangle also covers pixels that the pattern leaves unpainted.
 */
#include "map/flood_fill.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace orva::map {
namespace {

// A pending search: row y + dy is to be scanned for pixels touching columns xl..xr, where y is the
// row the search comes from and dy is 1 or -1.
struct Segment {
    int y, xl, xr, dy;
};

// Starts inverted, so the first Add sets all four sides; x1 still at -1 means that nothing was
// added.
struct Extent {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    void Add(int y, int l, int r) {
        x0 = std::min(x0, l);
        x1 = std::max(x1, r);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    QRect Rect() const { return x1 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1)); }
};

// The seed fill of the span stack: every span is scanned once, its neighbours above and below
// pushed as segments; leaks past a segment's ends are pushed in the opposite direction.
// Policy: bool Inside(x, y), void Paint(y, l, r) (inclusive), which makes the span not Inside.
template <class Policy>
QRect SeedFill(Policy& p, int x, int y, const QRect& win) {
    const int wx0 = win.left(), wx1 = win.right(), wy0 = win.top(), wy1 = win.bottom();
    Extent extent;
    if (!p.Inside(x, y)) return {};
    std::vector<Segment> stack;
    stack.reserve(1024);
    auto push = [&](int sy, int l, int r, int dy) {
        if (sy + dy >= wy0 && sy + dy <= wy1) stack.push_back({sy, l, r, dy});
    };
    push(y, x, x, 1);
    // Popped first, this segment scans the seed row itself (y + 1 - 1); the one pushed before it
    // then leads on to row y + 1.
    push(y + 1, x, x, -1);
    while (!stack.empty()) {
        Segment s = stack.back();
        stack.pop_back();
        const int dy = s.dy, x1 = s.xl, x2 = s.xr;
        const int sy = s.y + dy;
        int cx = x1;
        while (cx >= wx0 && p.Inside(cx, sy)) --cx;
        int l;
        // The pixel at x1 is not in the area, so no span starts here: enter the loop at its tail,
        // which looks further right, up to x2, for the next one.
        if (cx >= x1) goto skip;
        l = cx + 1;
        // The span reaches left past its parent, so the row it came from may hold unseen pixels
        // there. With a parent of 5..9 and l = 2, columns 2..4 are searched in direction -dy.
        if (l < x1) push(sy, l, x1 - 1, -dy);
        cx = x1 + 1;
        do {
            while (cx <= wx1 && p.Inside(cx, sy)) ++cx;
            p.Paint(sy, l, cx - 1);
            extent.Add(sy, l, cx - 1);
            push(sy, l, cx - 1, dy);
            // cx is one past the span: with x2 = 9 and cx = 13, columns 10..12 lie beyond the
            // parent and are searched backwards too.
            if (cx > x2 + 1) push(sy, x2 + 1, cx - 1, -dy);
        skip:
            for (++cx; cx <= x2 && !p.Inside(cx, sy); ++cx) {
            }
            l = cx;
        } while (cx <= x2);
    }
    return extent.Rect();
}

// Solid fill of an 8-bit plane with a new value: painted pixels leave the area by their value.
struct Fast8 {
    uchar* bits;
    qsizetype stride;
    uint8_t surface, value;
    bool Inside(int x, int y) const { return bits[y * stride + x] == surface; }
    void Paint(int y, int l, int r) { std::memset(bits + y * stride + l, value, size_t(r - l + 1)); }
};

// Everything else: a visited bit per pixel of the window keeps spans from being taken twice.
struct Visited {
    QRect win;
    int words;
    std::vector<uint64_t> bits;
    explicit Visited(const QRect& w)
        : win(w), words((w.width() + 63) / 64), bits(size_t(words) * size_t(w.height()), 0) {}
    bool Test(int x, int y) const {
        int cx = x - win.left();
        return (bits[size_t(y - win.top()) * size_t(words) + size_t(cx >> 6)] >> (cx & 63)) & 1;
    }
    void Mark(int y, int l, int r) {
        uint64_t* row = bits.data() + size_t(y - win.top()) * size_t(words);
        const int a = l - win.left(), b = r - win.left();  // inclusive
        const int wa = a >> 6, wb = b >> 6;
        // head covers bit a and up, tail covers bit b and down. For a = 3, b = 5 their overlap is
        // bits 3..5 of one word; for a = 60, b = 70 head takes bits 60..63 of word 0 and tail bits
        // 0..6 of word 1.
        const uint64_t head = ~uint64_t(0) << (a & 63);
        const uint64_t tail = ~uint64_t(0) >> (63 - (b & 63));
        if (wa == wb) {
            row[wa] |= head & tail;
            return;
        }
        row[wa] |= head;
        for (int i = wa + 1; i < wb; ++i) row[i] = ~uint64_t(0);
        row[wb] |= tail;
    }
};

struct ClipMask {
    QRect win;
    std::vector<uint8_t> inside;  // one byte per window pixel, empty when the clip is the window
    bool Test(int x, int y) const {
        return inside.empty() ||
               inside[size_t(y - win.top()) * size_t(win.width()) + size_t(x - win.left())];
    }
};

template <int kDepth>
struct General {
    uchar* bits;
    qsizetype stride;
    int surface, value;
    FillPattern8 pattern;
    Visited visited;
    const ClipMask& clip;

    int Get(int x, int y) const {
        if constexpr (kDepth == 8) return bits[y * stride + x];
        else return (bits[y * stride + (x >> 3)] >> (7 - (x & 7))) & 1;
    }
    void Put(int x, int y) {
        if constexpr (kDepth == 8) {
            bits[y * stride + x] = uchar(value);
        } else {
            uchar& b = bits[y * stride + (x >> 3)];
            // Format_Mono keeps the leftmost pixel in the highest bit, the reverse of a pattern
            // row, where bit 0 is leftmost.
            uchar bit = uchar(0x80 >> (x & 7));
            b = value ? uchar(b | bit) : uchar(b & ~bit);
        }
    }
    bool Inside(int x, int y) const {
        return Get(x, y) == surface && !visited.Test(x, y) && clip.Test(x, y);
    }
    void Paint(int y, int l, int r) {
        // Mark the whole span before looking at the pattern: pixels the pattern skips keep the
        // surface value and would otherwise be taken again without end.
        visited.Mark(y, l, r);
        const uint8_t row = pattern[size_t(y & 7)];
        if (!row) return;
        if constexpr (kDepth == 8) {
            if (row == 0xFF) {
                std::memset(bits + y * stride + l, value, size_t(r - l + 1));
                return;
            }
        }
        for (int x = l; x <= r; ++x)
            if ((row >> (x & 7)) & 1) Put(x, y);
    }
};

}  // namespace

QRect FloodFillSurface(QImage& plane, int x, int y, int value, const FillPattern8& pattern,
                       const QRegion* clip) {
    const bool mono = plane.format() == QImage::Format_Mono;
    if (!mono && plane.format() != QImage::Format_Grayscale8) return {};
    QRect win = plane.rect();
    if (clip) win &= clip->boundingRect();
    if (!win.contains(x, y)) return {};
    ClipMask clipMask{win, {}};
    // A region of one rectangle equals its bounding rectangle, which win already respects; only
    // several rectangles need the byte mask.
    if (clip && clip->rectCount() > 1) {
        clipMask.inside.assign(size_t(win.width()) * size_t(win.height()), 0);
        for (const QRect& r : *clip) {
            QRect c = r & win;
            for (int ry = c.top(); ry <= c.bottom(); ++ry)
                std::memset(clipMask.inside.data() + size_t(ry - win.top()) * size_t(win.width()) +
                                size_t(c.left() - win.left()),
                            1, size_t(c.width()));
        }
        if (!clipMask.Test(x, y)) return {};
    }
    uchar* bits = plane.bits();
    const qsizetype stride = plane.bytesPerLine();
    if (mono) {
        General<1> p{bits, stride, 0, value ? 1 : 0, pattern, Visited(win), clipMask};
        p.surface = p.Get(x, y);
        return SeedFill(p, x, y, win);
    }
    const int surface = bits[y * stride + x];
    const bool solid = pattern == kSolidPattern8;
    // The fast policy tells painted pixels by value alone, so it needs a solid pattern, a new
    // value that differs from the surface, and no clip mask. Filling 7 with 7 must go through the
    // visited bits or it would not end.
    if (solid && surface != (value & 0xFF) && clipMask.inside.empty()) {
        Fast8 p{bits, stride, uint8_t(surface), uint8_t(value)};
        return SeedFill(p, x, y, win);
    }
    General<8> p{bits, stride, surface, value & 0xFF, pattern, Visited(win), clipMask};
    return SeedFill(p, x, y, win);
}

}  // namespace orva::map
