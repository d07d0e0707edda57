#pragma once
// Drawing contours: the level table of a plot, the band a value falls in, the two cell
// rasterisers and the marker shapes. The rasterisers fill rectangles through a sink, so the
// same code draws on the canvas and in tests:
//     struct Sink { void Select(int entry); void Fill(int x, int y, int w, int h); };

#include <array>
#include <cmath>
#include <vector>

#include "contour/contour_setup.h"

namespace orva::contour {

// One entry of the level table: the level, its colour's position in the colour list and its
// map palette index (-1 when it has none).
struct LevelTableEntry {
    LevelEntry level;
    int colour = -1;
    int paletteIndex = -1;
};

enum class LevelTableStatus { kOk, kEmpty, kInconsistent };

// The levels of the setup's list up to the last that is not "unused", checked against the
// style: in Lines every entry is a value; in Filled and Markers an "above" entry must be the
// first and needs Fill Extension Above, a "below" entry the last and needs Fill Extension
// Below. Entry k takes colour k when it needs one (all entries in Lines, all but the last
// otherwise).
LevelTableStatus BuildLevelTable(const ContourSetup& setup, std::vector<LevelTableEntry>& table);

// The band of a value: entry k's band runs from entry k+1's value (exclusive) to entry k's
// (inclusive), "above" counting as +infinity and "below" as -infinity. -1 for none. The search
// walks from the band of the previous value (hint, updated), so runs of similar values are
// quick.
int FindBand(const std::vector<LevelTableEntry>& table, double value, int& hint);

// --- Cell rasterisers ---

struct CellCorners {
    double tl, tr, bl, br;
};

// Line cell: for each level in lo..hi (from the lowest), a column pass and a row pass of the
// bilinear surface mark where it crosses the level.
template <class Sink>
void RasteriseLineCell(const std::vector<LevelTableEntry>& table, int left, int top, int w, int h,
                       const CellCorners& c, Sink& sink) {
    const double lo = std::fmin(std::fmin(c.tl, c.tr), std::fmin(c.bl, c.br));
    const double hi = std::fmax(std::fmax(c.tl, c.tr), std::fmax(c.bl, c.br));
    if (lo == hi && w >= 2 && h >= 2) return;
    for (int k = int(table.size()) - 1; k >= 0; --k) {
        const double t = table[size_t(k)].level.value;
        if (t < lo) continue;
        if (t > hi) break;
        sink.Select(k);
        for (int i = 0; i < w; ++i) {
            const double f = double(i) / w;
            const double u = c.tl + (c.tr - c.tl) * f, v = c.bl + (c.br - c.bl) * f;
            if (!((t >= u && t <= v) || (t >= v && t <= u))) continue;
            if (u != v) sink.Fill(left + i, top + int(std::trunc((t - u) / (v - u) * h)), 1, 1);
            else sink.Fill(left + i, top, 1, h);
        }
        for (int j = 0; j < h; ++j) {
            const double f = double(j) / h;
            const double u = c.tl + (c.bl - c.tl) * f, v = c.tr + (c.br - c.tr) * f;
            if (!((t >= u && t <= v) || (t >= v && t <= u))) continue;
            if (u != v) sink.Fill(left + int(std::trunc(w * (t - u) / (v - u))), top + j, 1, 1);
            else sink.Fill(left, top + j, w, 1);
        }
    }
}

// Filled cell: each band from the lowest up, row by row, filled between its crossings of the
// band's bottom and top.
template <class Sink>
void RasteriseFilledCell(const std::vector<LevelTableEntry>& table, int left, int top, int w,
                         int h, const CellCorners& c, Sink& sink) {
    if (table.size() < 2) return;
    const double lo = std::fmin(std::fmin(c.tl, c.tr), std::fmin(c.bl, c.br));
    const double hi = std::fmax(std::fmax(c.tl, c.tr), std::fmax(c.bl, c.br));
    for (int k = int(table.size()) - 1; k >= 1; --k) {
        const LevelEntry& upper = table[size_t(k - 1)].level;
        const LevelEntry& lower = table[size_t(k)].level;
        const double T = upper.kind == LEVEL_ABOVE ? hi : upper.value;
        if (T < lo) continue;
        const double Bt = lower.kind == LEVEL_BELOW ? lo : lower.value;
        if (Bt > hi) break;
        sink.Select(k - 1);
        if (Bt <= lo && T >= hi) {
            sink.Fill(left, top, w, h);
            break;
        }
        for (int i = 0; i < h; ++i) {
            const double f = double(i) / h;
            const double L = c.tl + (c.bl - c.tl) * f, M = c.tr + (c.br - c.tr) * f;
            int start, end;
            if (M > L) {
                if (T < L || Bt >= M) continue;
                start = Bt > L ? int(std::trunc(w * (Bt - L) / (M - L))) : 0;
                end = T >= M ? w : int(std::trunc(w * (T - L) / (M - L)));
            } else if (M == L) {
                if (T < L || Bt > L) continue;
                start = 0;
                end = w;
            } else {
                if (T < M || Bt >= L) continue;
                start = T >= L ? 0 : int(std::trunc(w * (T - L) / (M - L)));
                end = Bt > M ? int(std::trunc(w * (Bt - L) / (M - L))) : w;
            }
            if (end < start) continue;
            sink.Fill(left + start, top + i, end == start ? 1 : end - start, 1);
        }
    }
}

// --- Markers ---

struct MarkerRect {
    int dx, dy, w, h;
};
// The rectangles of shape 0..13 (relative to the point); an empty list for other numbers.
const std::vector<MarkerRect>& MarkerShape(int shape);

template <class Sink>
void DrawMarker(int shape, int x, int y, Sink& sink) {
    for (const MarkerRect& r : MarkerShape(shape)) sink.Fill(x + r.dx, y + r.dy, r.w, r.h);
}

}  // namespace orva::contour
