/*
 * Checks contour drawing by letting the rasterisers paint into a small picture in memory, then
 * counting pixels or comparing rows written as digits. Levels are listed from high to low and
 * turned into table entries; a painted pixel holds its entry's position plus one, so entry 0 shows
 * as 1 and 0 means untouched. Corner values run top left, top right, bottom left, bottom right.
 * Band lookup, marker shapes and the building of the level table are checked by direct calls.
 */
#include "contour/contour_draw.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

using namespace orva::contour;

namespace {

// A small picture the rasterisers fill: 0 empty, else the selected entry + 1.
struct Picture {
    int w, h;
    std::vector<int> px;
    // Until Select is called, a fill writes -1 + 1 = 0, which counts as empty.
    int current = -1;
    Picture(int width, int height) : w(width), h(height), px(size_t(width * height), 0) {}
    void Select(int entry) { current = entry; }
    // A rectangle without width or height fails the test. Parts outside the picture are dropped,
    // so they do not show up in the pixel counts.
    void Fill(int x, int y, int fw, int fh) {
        ASSERT_GT(fw, 0);
        ASSERT_GT(fh, 0);
        for (int yy = y; yy < y + fh; ++yy)
            for (int xx = x; xx < x + fw; ++xx)
                if (xx >= 0 && xx < w && yy >= 0 && yy < h) px[size_t(yy * w + xx)] = current + 1;
    }
    int At(int x, int y) const { return px[size_t(y * w + x)]; }
    int Count(int v) const { return int(std::count(px.begin(), px.end(), v)); }
    // Writes one character per pixel, which is readable as a digit only up to the value 9, that is
    // for entries 0 to 8.
    std::string Row(int y) const {
        std::string s;
        for (int x = 0; x < w; ++x) s += char('0' + At(x, y));
        return s;
    }
};

// Keeps the given order and uses the list position for both numbers of an entry, so the positions
// in a test's list predict the pixel values.
std::vector<LevelTableEntry> Table(std::vector<LevelEntry> levels) {
    std::vector<LevelTableEntry> t;
    for (size_t k = 0; k < levels.size(); ++k) t.push_back({levels[k], int(k), int(k)});
    return t;
}
LevelEntry V(double v) { return {v, LEVEL_VALUE}; }
const LevelEntry kAbove{0, LEVEL_ABOVE};
const LevelEntry kBelow{0, LEVEL_BELOW};

}  // namespace

TEST(ContourLineCell, EqualCornersDrawNothingOnceTheCellIsTwoByTwo) {
    const auto table = Table({V(7), V(5), V(3)});
    // Cells one pixel wide or high are the exception: they are painted whole, so 1x4 gives 4
    // pixels and 5x1 gives 5.
    for (auto [w, h, pixels] : std::vector<std::tuple<int, int, int>>{{4, 4, 0}, {2, 2, 0}, {1, 4, 4}, {5, 1, 5}}) {
        Picture p(6, 6);
        RasteriseLineCell(table, 0, 0, w, h, {5, 5, 5, 5}, p);
        EXPECT_EQ(p.Count(2), pixels) << w << "x" << h;  // level 5 is entry 1
        EXPECT_EQ(p.Count(1) + p.Count(3), 0);
    }
}

TEST(ContourLineCell, LevelEqualToACornerIsDrawn) {
    // Only the top left corner is 10: the level meets the cell there.
    Picture p(8, 8);
    RasteriseLineCell(Table({V(10)}), 0, 0, 4, 4, {10, 0, 0, 0}, p);
    EXPECT_EQ(p.At(0, 0), 1);
    EXPECT_EQ(p.Count(1), 1);
    // A level outside lo..hi draws nothing.
    Picture q(8, 8);
    // The corners span 0 to 10, so 10.5 and -1 both miss and all 8 x 8 = 64 pixels stay empty.
    RasteriseLineCell(Table({V(10.5), V(-1)}), 0, 0, 4, 4, {10, 0, 0, 0}, q);
    EXPECT_EQ(q.Count(0), 64);
}

TEST(ContourLineCell, ColumnAndRowPassesLeaveNoGap) {
    // Values rise left to right: level 5 runs down the middle column.
    Picture p(10, 10);
    RasteriseLineCell(Table({V(5)}), 0, 0, 10, 10, {0, 10, 0, 10}, p);
    // The value rises by 10 over 10 pixels, one per pixel, so level 5 falls on column 5 in each
    // row.
    for (int y = 0; y < 10; ++y) EXPECT_EQ(p.Row(y), "0000010000") << y;
    // Slanted lines, steep and flat: the line pixels form one 8-connected piece.
    for (CellCorners c : {CellCorners{0, 3, 5, 8}, CellCorners{0, 9, 1, 10}, CellCorners{0, 1, 9, 10}}) {
        Picture d(16, 16);
        RasteriseLineCell(Table({V(4)}), 0, 0, 16, 16, c, d);
        std::vector<int> seen(d.px.size(), 0);
        int pieces = 0;
        // Each painted pixel not yet seen starts a new piece, and the stack then marks whatever
        // touches it, diagonals included.
        for (int start = 0; start < 256; ++start) {
            if (!d.px[size_t(start)] || seen[size_t(start)]) continue;
            ++pieces;
            std::vector<int> stack{start};
            // Marked when pushed, not when popped, so that no pixel enters the stack twice.
            seen[size_t(start)] = 1;
            while (!stack.empty()) {
                const int i = stack.back();
                stack.pop_back();
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int x = i % 16 + dx, y = i / 16 + dy;
                        // Without this check, x = 16 would turn into the first pixel of the next
                        // row and join pieces that do not touch.
                        if (x < 0 || x >= 16 || y < 0 || y >= 16) continue;
                        const int j = y * 16 + x;
                        if (d.px[size_t(j)] && !seen[size_t(j)]) {
                            seen[size_t(j)] = 1;
                            stack.push_back(j);
                        }
                    }
            }
        }
        EXPECT_EQ(pieces, 1) << c.tr << " " << c.bl;
        // A single dot would also count as one piece, so the line must have some length.
        EXPECT_GT(d.Count(1), 8);
    }
}

TEST(ContourFilledCell, BandBottomEqualToTheCellMaximumIsNotFilled) {
    // Rows rise from 0 to 10 left to right; the band (10, 20] has Bt = M = 10 in every row.
    Picture p(8, 4);
    RasteriseFilledCell(Table({V(20), V(10), V(5)}), 0, 0, 8, 4, {0, 10, 0, 10}, p);
    EXPECT_EQ(p.Count(1), 0);
    // The value 5 is reached halfway across 8 pixels, so the band from 5 to 10, entry 1, takes the
    // right four; nothing below 5 is painted.
    for (int y = 0; y < 4; ++y) EXPECT_EQ(p.Row(y), "00002222") << y;
    // Falling rows (M < L): the same rule mirrored.
    Picture q(8, 4);
    RasteriseFilledCell(Table({V(20), V(10), V(5)}), 0, 0, 8, 4, {10, 0, 10, 0}, q);
    for (int y = 0; y < 4; ++y) EXPECT_EQ(q.Row(y), "22220000") << y;
}

TEST(ContourFilledCell, AboveAndBelowCloseTheOpenEnds) {
    const CellCorners c{0, 30, 0, 30};
    Picture open(6, 2);
    RasteriseFilledCell(Table({V(20), V(10)}), 0, 0, 6, 2, c, open);
    // 30 over 6 pixels is 5 per pixel: 10 is reached at column 2 and 20 at column 4.
    EXPECT_EQ(open.Row(0), "001100");  // only 10..20 is a band
    Picture closed(6, 2);
    RasteriseFilledCell(Table({kAbove, V(20), V(10), kBelow}), 0, 0, 6, 2, c, closed);
    // A band is painted with the entry at its upper end, so the part below 10 belongs to level 10,
    // entry 2, and shows as 3.
    EXPECT_EQ(closed.Row(0), "332211");
    // A cell inside one band is filled whole, in one rectangle.
    Picture whole(6, 2);
    RasteriseFilledCell(Table({kAbove, V(50), V(-50), kBelow}), 0, 0, 6, 2, c, whole);
    EXPECT_EQ(whole.Count(2), 12);
    // Flat rows (M = L): the whole row or nothing.
    Picture flat(4, 3);
    RasteriseFilledCell(Table({V(20), V(10), V(0)}), 0, 0, 4, 3, {15, 15, 5, 5}, flat);
    // 15 lies between 20 and 10, entry 0; the bottom row's 5 lies between 10 and 0, entry 1.
    EXPECT_EQ(flat.Row(0), "1111");
    EXPECT_EQ(flat.Row(2), "2222");
}

TEST(ContourBands, LookupFollowsTheIntervalsWhateverTheHint) {
    const auto open = Table({V(10), V(5)});
    const auto closed = Table({kAbove, V(10), V(5), kBelow});
    struct Case {
        double value;
        // A band includes its top and excludes its bottom: 10 belongs to the band from 5 to 10,
        // while 5 belongs to the one below, which exists only in the closed table. -1 means no
        // band.
        int open, closed;
    } cases[] = {{11, -1, 0}, {10, 0, 1}, {7, 0, 1}, {5, -1, 2}, {-100, -1, 2}, {1e300, -1, 0}};
    std::mt19937 rng(3);
    for (int round = 0; round < 20; ++round)
        for (const Case& c : cases) {
            // Hints run from -1 to 3, so some point outside the table; they must not change the
            // answer.
            int h1 = int(rng() % 5) - 1, h2 = int(rng() % 5) - 1;
            EXPECT_EQ(FindBand(open, c.value, h1), c.open) << c.value;
            EXPECT_EQ(FindBand(closed, c.value, h2), c.closed) << c.value;
        }
    int hint = 0;
    EXPECT_EQ(FindBand(Table({V(1)}), 0.5, hint), -1);
    // NaN compares false with everything, so it gets no band even where both ends are closed.
    EXPECT_EQ(FindBand(closed, std::nan(""), hint), -1);
}

TEST(ContourMarkers, FourteenShapesWithinTwoPixels) {
    const int pixels[kMarkerShapeCount] = {1, 5, 5, 4, 8, 9, 9, 9, 12, 16, 8, 21, 25, 13};
    std::set<std::vector<int>> distinct;
    for (int s = 0; s < kMarkerShapeCount; ++s) {
        Picture p(5, 5);
        p.Select(0);
        DrawMarker(s, 2, 2, p);
        EXPECT_EQ(p.Count(1), pixels[s]) << s;
        // Stores the whole picture, because counts alone cannot tell shapes apart: 5, 6 and 7 each
        // have nine pixels.
        distinct.insert(p.px);
    }
    EXPECT_EQ(distinct.size(), size_t(kMarkerShapeCount));
    EXPECT_TRUE(MarkerShape(14).empty());
    EXPECT_TRUE(MarkerShape(-1).empty());
}

TEST(ContourLevelTable, ChecksTheListAgainstTheStyle) {
    ContourSetup s;
    std::vector<LevelTableEntry> t;
    EXPECT_EQ(BuildLevelTable(s, t), LevelTableStatus::kEmpty);
    s.InsertLevel(10);
    s.InsertLevel(5);
    ASSERT_EQ(BuildLevelTable(s, t), LevelTableStatus::kOk);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[1].colour, 1);
    s.SetStyle(kStyleFilled);
    s.SetFillAbove(true);
    ASSERT_EQ(BuildLevelTable(s, t), LevelTableStatus::kOk);
    ASSERT_EQ(t.size(), 3u);  // +, 10, 5: the unused entry after them is left out
    EXPECT_EQ(t[0].level.kind, LEVEL_ABOVE);
    EXPECT_EQ(t[2].colour, -1);  // the lowest boundary has no colour
}
