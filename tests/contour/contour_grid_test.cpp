/*
 * Checks how scattered points are gridded into rows of weighted averages, mainly by working out
 * the same nodes in two ways. RunPipeline drives GridPipeline in order: pool, setup, points, end
 * of the first pass, then one Advance for each further row. BruteForce visits every point for
 * every node and serves as the reference. Both use the library's frame and PointWeight, so these
 * two are pinned separately by numbers worked out by hand. Results meet in a FullGrid, where a
 * node whose sides are 0 is undefined, and runs on several threads must equal the single-threaded
 * ones exactly.
 */
#include "contour/contour_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace orva::contour;

namespace {

GridSettings Grid(int sx, int sy, int r, int ox = 0, int oy = 0) {
    GridSettings g;
    g.stepX = int16_t(sx);
    g.stepY = int16_t(sy);
    g.radius = uint16_t(r);
    g.originX = int16_t(ox);
    g.originY = int16_t(oy);
    return g;
}

// rows[m][k] is the node at x0 + k * sx, y0 + m * sy. Nodes start out value-initialised, so one
// that is never written counts as undefined.
struct FullGrid {
    std::vector<std::vector<GridNode>> rows;
};

// Every row of the frame as the pipeline makes it; rows after the pipeline's end stay undefined.
FullGrid RunPipeline(const GridSettings& g, orva::geo::PixelRect d, int weighting, bool enclosure,
                     const std::vector<DataPoint>& points, size_t* peak = nullptr,
                     int threads = 1) {
    orva::common::WorkerPool pool(threads);
    GridPipeline p;
    p.SetPool(&pool);
    EXPECT_EQ(p.Setup(g, d, weighting, enclosure), GridPipeline::Status::kOk);
    for (const DataPoint& pt : points) {
        const auto& e = p.Frame().data;
        // The data rectangle is half-open: a point on its right or bottom edge is left out.
        // BruteForce applies the same test, otherwise the two grids would average different
        // points.
        if (pt.x >= e.left && pt.x < e.right && pt.y >= e.top && pt.y < e.bottom) {
            EXPECT_TRUE(p.AddFirstPassPoint(pt));
        }
    }
    EXPECT_EQ(p.FinishFirstPass(nullptr), GridPipeline::Status::kOk);
    FullGrid out;
    out.rows.assign(size_t(p.Frame().rows), std::vector<GridNode>(size_t(p.Frame().columns)));
    // The first two rows are ready once the first pass is finished. From then on each Advance
    // delivers one new row as row B, so row A needs copying only here.
    out.rows[0] = p.RowA().nodes;
    out.rows[1] = p.RowB().nodes;
    while (p.Advance()) {
        EXPECT_EQ(p.RowB().y, p.Frame().y0 + p.RowBIndex() * p.Frame().sy);
        out.rows[size_t(p.RowBIndex())] = p.RowB().nodes;
    }
    // Advance returning false ends the loop in any case; this check tells a normal end from a
    // failure.
    EXPECT_FALSE(p.failed());
    if (peak) *peak = p.PeakWindow();
    return out;
}

// Each node from every point, in the order the points come.
FullGrid BruteForce(const GridSettings& g, orva::geo::PixelRect d, int weighting, bool enclosure,
                    const std::vector<DataPoint>& points) {
    GridFrame f;
    EXPECT_TRUE(MakeGridFrame(g, d, f));
    FullGrid out;
    out.rows.assign(size_t(f.rows), std::vector<GridNode>(size_t(f.columns)));
    for (int m = 0; m < f.rows; ++m) {
        for (int k = 0; k < f.columns; ++k) {
            const int x = f.x0 + k * f.sx, y = f.y0 + m * f.sy;
            GridNode& n = out.rows[size_t(m)][size_t(k)];
            for (const DataPoint& p : points) {
                if (p.x < f.data.left || p.x >= f.data.right || p.y < f.data.top || p.y >= f.data.bottom)
                    continue;
                const int dx = x - p.x, dy = y - p.y;
                const double w = PointWeight(dx, dy, f.radius, weighting);
                if (w <= 0) continue;
                n.sum += p.value * w;
                n.weight += w;
                // dx and dy run from the point to the node, so bit 2 means a point to the left or
                // level, bit 1 to the right or level, and bits 8 and 4 the same for smaller and
                // larger y. A point at dx = 3, dy = 0 gives 2 + 8 + 4 = 14; one on the node gives
                // 15 at once. Without enclosure any point in reach sets all four.
                n.sides = enclosure ? uint16_t(n.sides | (dx >= 0 ? 2 : 0) | (dx <= 0 ? 1 : 0) |
                                               (dy >= 0 ? 8 : 0) | (dy <= 0 ? 4 : 0))
                                    : 15;
            }
            // Nonzero sides mean that at least one positive weight was added, so the division
            // cannot be by zero.
            if (n.sides) {
                n.sum /= n.weight;
                n.weight = 1;
            }
        }
    }
    return out;
}

// The integer distribution includes both ends, hence right - 1 and bottom - 1 for half-open
// bounds. The seed is passed in so that a failing run can be repeated.
std::vector<DataPoint> RandomPoints(int n, int left, int top, int right, int bottom, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> xs(left, right - 1), ys(top, bottom - 1);
    std::uniform_real_distribution<double> vs(-50, 150);
    std::vector<DataPoint> v;
    for (int i = 0; i < n; ++i) v.push_back({int16_t(xs(rng)), int16_t(ys(rng)), vs(rng)});
    return v;
}

}  // namespace

TEST(ContourGrid, FrameCoversTheRectangleFromTheOrigin) {
    GridFrame f;
    // Columns run 0, 10, ... 100 and one more at 110, beyond x1, which makes 12; 12 by 12 nodes
    // enclose 11 * 11 = 121 cells. The data rectangle is the map widened by the radius of 5 on
    // each side.
    ASSERT_TRUE(MakeGridFrame(Grid(10, 10, 5), {0, 0, 100, 100}, f));
    EXPECT_EQ(f.x0, 0);
    EXPECT_EQ(f.x1, 100);
    EXPECT_EQ(f.columns, 12);
    EXPECT_EQ(f.rows, 12);
    EXPECT_EQ(f.Cells(), 121);
    EXPECT_EQ(f.data.left, -5);
    EXPECT_EQ(f.data.bottom, 105);
    // x1 is the first node at or past the right edge: 93 falls short of 100, so it is 103. From -7
    // that is 11 steps, plus the first node and the extra column: 13.
    ASSERT_TRUE(MakeGridFrame(Grid(10, 7, 3, 3, 25), {0, 2, 100, 50}, f));
    EXPECT_EQ(f.x0, -7);  // 3, lowered past the left edge
    EXPECT_EQ(f.x1, 103);
    EXPECT_EQ(f.columns, 13);
    EXPECT_EQ(f.y0, -3);  // oy = 25 mod 7 = 4: (2 - 4) div 7 = 0 gives 4, lowered
    EXPECT_EQ(f.y1, 53);
    EXPECT_FALSE(MakeGridFrame(Grid(0, 10, 5), {0, 0, 100, 100}, f));
    EXPECT_FALSE(MakeGridFrame(Grid(10, 10, 5), {0, 0, 0, 100}, f));
}

TEST(ContourGrid, WeightsAtTheirBoundaries) {
    for (int w = 0; w < 4; ++w) {
        EXPECT_EQ(PointWeight(0, 0, 10, w), 100.0) << w;  // on the node
        EXPECT_EQ(PointWeight(10, 0, 10, w), 0.0) << w;   // |dx| = R
        EXPECT_EQ(PointWeight(0, -10, 10, w), 0.0) << w;  // |dy| = R
        EXPECT_EQ(PointWeight(6, 8, 10, w), 0.0) << w;    // distance exactly R
        EXPECT_EQ(PointWeight(7, 8, 10, w), 0.0) << w;    // beyond R
        EXPECT_GT(PointWeight(6, 7, 10, w), 0.0) << w;    // just inside
    }
    EXPECT_EQ(PointWeight(3, 4, 10, kWeightEqual), 100.0);
    // With q as distance over R, the point (3, 4) has q = 5 / 10, so linear gives 100 * (1 - 0.5).
    // The Gaussian exponent is -q * q / 2 = -0.125 for the same q.
    EXPECT_DOUBLE_EQ(PointWeight(3, 4, 10, kWeightLinear), 50.0);
    EXPECT_DOUBLE_EQ(PointWeight(5, 0, 10, kWeightGaussian), 100.0 * std::exp(-0.125));
    EXPECT_EQ(PointWeight(1, 0, 200, kWeightShepard), 100.0);          // q < 0.01
    EXPECT_DOUBLE_EQ(PointWeight(0, 25, 100, kWeightShepard), 4.0);    // 1 / q
    EXPECT_DOUBLE_EQ(PointWeight(50, 0, 100, kWeightShepard), 1.6875);  // 6.75 (1 - q)^2
}

TEST(ContourGrid, PointOnANodeOutweighsFartherPointsWithShepard) {
    // One point on node (20, 20) with value 0, one 5 pixels off with value 100.
    const std::vector<DataPoint> pts = {{20, 20, 0.0}, {25, 20, 100.0}};
    FullGrid g = RunPipeline(Grid(10, 10, 50), {0, 0, 50, 50}, kWeightShepard, false, pts);
    // The frame starts at 0 with steps of 10, so row 2, column 2 is the node at (20, 20).
    const GridNode& n = g.rows[2][2];
    ASSERT_NE(n.sides, 0);
    // 100 against 1 / 0.1 = 10.
    EXPECT_NEAR(n.sum, 100.0 * 10 / 110, 1e-12);
}

TEST(ContourGrid, APointFillsTheLastColumnAsItFillsTheLastRow) {
    // A 20 x 20 map has nodes 0 .. 21 both ways; a point at (19, 19) with R = 3 reaches 17 .. 21.
    const std::vector<DataPoint> pts = {{19, 19, 5.0}};
    for (int threads : {1, 3}) {
        FullGrid g = RunPipeline(Grid(1, 1, 3), {0, 0, 20, 20}, kWeightEqual, false, pts, nullptr,
                                 threads);
        ASSERT_EQ(g.rows.size(), 22u);
        ASSERT_EQ(g.rows[0].size(), 22u);
        std::vector<int> filledX, filledY;
        for (int k = 0; k < 22; ++k) {
            if (g.rows[19][size_t(k)].sides) filledX.push_back(k);
            if (g.rows[size_t(k)][19].sides) filledY.push_back(k);
        }
        EXPECT_EQ(filledX, (std::vector<int>{17, 18, 19, 20, 21})) << threads;
        EXPECT_EQ(filledY, filledX) << threads;
        // The corner node is 2 off both ways: 4 + 4 = 8 is below 3 * 3 = 9, so it is in reach.
        EXPECT_EQ(g.rows[21][21].sides, 15) << threads;
        EXPECT_EQ(g.rows[21][21].sum, 5.0) << threads;
    }
}

TEST(ContourGrid, RowPipelineGivesTheBruteForceNodes) {
    struct Case {
        GridSettings grid;
        orva::geo::PixelRect d;
        int weighting;
        bool enclosure;
        int points;
    };
    const Case cases[] = {
        {Grid(10, 10, 15), {0, 0, 200, 150}, kWeightEqual, false, 300},
        {Grid(7, 5, 9, 3, 2), {10, 20, 180, 170}, kWeightLinear, false, 500},
        {Grid(4, 9, 30), {0, 0, 120, 200}, kWeightGaussian, true, 80},
        {Grid(12, 12, 5), {0, 0, 240, 240}, kWeightShepard, true, 400},  // R < half a step
        {Grid(3, 3, 300), {0, 0, 90, 60}, kWeightLinear, false, 40},    // untabled radius
        {Grid(1, 1, 3), {0, 0, 60, 60}, kWeightEqual, false, 200},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        GridFrame f;
        ASSERT_TRUE(MakeGridFrame(c.grid, c.d, f));
        // Points over E and a margin beyond it (those are left out by both).
        auto pts = RandomPoints(c.points, f.data.left - 5, f.data.top - 5, f.data.right + 5,
                                f.data.bottom + 5, seed++);
        // Duplicates and points exactly on nodes and at distance R.
        pts.push_back(pts[0]);
        // This point sits on the node of row 1, column 1, and the next one exactly R to the right
        // of the node of row 2, column 1, which must get nothing from it.
        pts.push_back({int16_t(f.x0 + f.sx), int16_t(f.y0 + f.sy), 42.0});
        pts.push_back({int16_t(f.x0 + f.sx + f.radius), int16_t(f.y0 + 2 * f.sy), 7.0});
        const FullGrid want = BruteForce(c.grid, c.d, c.weighting, c.enclosure, pts);
        const FullGrid got = RunPipeline(c.grid, c.d, c.weighting, c.enclosure, pts);
        // Rows made in batches on several threads are the very same.
        const FullGrid threaded = RunPipeline(c.grid, c.d, c.weighting, c.enclosure, pts, nullptr, 3);
        int defined = 0;
        for (size_t m = 0; m < want.rows.size(); ++m)
            for (size_t k = 0; k < want.rows[m].size(); ++k) {
                const GridNode& a = want.rows[m][k];
                const GridNode& b = got.rows[m][k];
                ASSERT_EQ(a.sides, b.sides) << "row " << m << " column " << k;
                const GridNode& t = threaded.rows[m][k];
                ASSERT_EQ(t.sides, b.sides) << "row " << m << " column " << k;
                // Exact equality of doubles is meant: sharing rows among threads must not change a
                // result even in its last bit.
                ASSERT_EQ(t.sum, b.sum) << "row " << m << " column " << k;
                if (!a.sides) continue;
                ++defined;
                // The pipeline may add the points in another order than BruteForce, so rounding
                // can differ. The tolerance grows with the value and keeps a floor of 1e-9 near
                // zero.
                ASSERT_NEAR(a.sum, b.sum, 1e-9 * (1 + std::fabs(a.sum))) << "row " << m << " column " << k;
            }
        EXPECT_GT(defined, 0);
        // The last column (x1 + sx) is filled like the last row, by the points of E in reach.
        int lastColumn = 0;
        for (const auto& row : got.rows) lastColumn += row.back().sides != 0;
        // With a small radius the last column can be out of reach of all points. In the case with
        // step 12 and R = 5 it lies at 252, while the data ends before 245.
        if (f.radius > f.sx) {
            // The seed was already raised when the points were made, so seed - 1 is the number of
            // this case, counted from 1.
            EXPECT_GT(lastColumn, 0) << "case " << seed - 1;
        }
    }
}

TEST(ContourGrid, NodesOutOfReachStayUndefinedAndTheWindowStaysSmall) {
    // Points only in a band near the top: the pipeline ends early, later rows are undefined.
    auto pts = RandomPoints(2000, 0, 0, 400, 30, 9);
    // This second band makes the pipeline carry on across an empty gap. The first band reaches no
    // further than y = 37 and this one starts to reach at 292, so rows 10 to 54, at y = 50 to 270,
    // must be undefined, while row 70 at y = 350 is filled.
    auto far = RandomPoints(2000, 0, 300, 400, 400, 10);
    pts.insert(pts.end(), far.begin(), far.end());
    size_t peak = 0;
    FullGrid g = RunPipeline(Grid(5, 5, 8), {0, 0, 400, 400}, kWeightEqual, false, pts, &peak);
    for (size_t m = 10; m < 55; ++m)
        for (const GridNode& n : g.rows[m]) ASSERT_EQ(n.sides, 0) << m;
    EXPECT_NE(g.rows[70][10].sides, 0);
    const FullGrid t = RunPipeline(Grid(5, 5, 8), {0, 0, 400, 400}, kWeightEqual, false, pts, nullptr, 4);
    for (size_t m = 0; m < g.rows.size(); ++m)
        for (size_t k = 0; k < g.rows[m].size(); ++k) {
            ASSERT_EQ(t.rows[m][k].sides, g.rows[m][k].sides) << m << "," << k;
            ASSERT_EQ(t.rows[m][k].sum, g.rows[m][k].sum) << m << "," << k;
        }
    // Only the points within reach of a row wait in memory: about 16 of 400 rows' worth.
    auto even = RandomPoints(8000, 0, 0, 400, 400, 11);
    // Only the peak matters here. A window of 16 pixels out of 400 holds about 8000 * 16 / 400 =
    // 320 points; the limit of 533 leaves room for uneven scatter and still fails if all points
    // are kept.
    RunPipeline(Grid(5, 5, 8), {0, 0, 400, 400}, kWeightEqual, false, even, &peak);
    EXPECT_LT(peak, 8000u / 15);
}
