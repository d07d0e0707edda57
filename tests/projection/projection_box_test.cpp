// Boxes: the box of a pixel rectangle for every row of the corner tables, checked against a
// dense walk of the rectangle's edges; the pole on the image's edge; box intersections.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "projection/projection.h"

namespace orva::geo {
namespace {

// Takes plain ints so the case tables can use bare literals; the width and height narrow to
// int16_t here, so sizes must stay within that range. The order after the size is central
// meridian, top latitude, bottom latitude. The last two arguments are given for the Lambert maps
// and default to 0 elsewhere.
ProjectionParams Params(int16_t geometry, int w, int h, double cm, double top, double bottom,
                        double tr = 0.0, double tr2 = 0.0) {
    return MakeProjectionParams(geometry, static_cast<int16_t>(w), static_cast<int16_t>(h), cm, top,
                                bottom, tr, tr2);
}

// Compares angles around the circle, because the same meridian may come out as -180 or 180. fmod
// leaves a value between -360 and 360, and one turn folds it into -180 to 180: for 179 and -179
// the difference 358 becomes -2, so the result is 2.
double AngleDiff(double a, double b) {
    double d = std::fmod(a - b, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d < -180.0) d += 360.0;
    return std::fabs(d);
}

// The true extent of the rectangle between the top-left corners of its first and last pixels,
// found by walking its edges densely (the pole is not inside it).
LatLonBox WalkedBox(const MapProjection& p, PixelRect r) {
    // The right and bottom of a PixelRect are exclusive, so the last column is right - 1 and the
    // last row bottom - 1. Corner a is bottom-left and b top-right.
    WorldPoint a = ProjectionPixelToWorld(p, r.left, r.bottom - 1);
    WorldPoint b = ProjectionPixelToWorld(p, r.right - 1, r.top);
    // The centre serves as the reference meridian for the longitudes met on the edges.
    LatLon centre;
    EXPECT_TRUE(ProjectionWorldToLatLon(p, {(a.x + b.x) / 2, (a.y + b.y) / 2}, centre));
    double south = 90, north = -90, lo = 180, hi = -180;
    const int n = 2000;
    // Both ends are included, so the four corners are sampled exactly. An extreme latitude may
    // fall between samples: for kBottomMid on the north polar map, the pole's column 100 lies
    // 20/39 of the way from column 80 to 119, between samples 1025 and 1026. That is why callers
    // allow 1e-4 on latitudes but 1e-7 on longitudes.
    for (int i = 0; i <= n; ++i) {
        double t = static_cast<double>(i) / n;
        WorldPoint edge[4] = {{a.x + t * (b.x - a.x), a.y},
                              {a.x + t * (b.x - a.x), b.y},
                              {a.x, a.y + t * (b.y - a.y)},
                              {b.x, a.y + t * (b.y - a.y)}};
        for (const auto& w : edge) {
            LatLon ll;
            EXPECT_TRUE(ProjectionWorldToLatLon(p, w, ll));
            south = std::min(south, ll.lat);
            north = std::max(north, ll.lat);
            // Minimum and maximum are taken on offsets from the centre, not on raw longitudes.
            // Around the date line, 179 and -179 would otherwise look 358 degrees apart instead of
            // 2.
            double off = LongitudeOffset(centre.lon, ll.lon);
            lo = std::min(lo, off);
            hi = std::max(hi, off);
        }
    }
    // The order is south, west, north, east. Normalizing brings the sums back into the usual
    // range, so a box across the date line gets a west greater than its east.
    return {south, NormalizeLongitude(centre.lon + lo), north, NormalizeLongitude(centre.lon + hi)};
}

// One row of the corner tables. The name also becomes the test's suffix, so it has to be unique
// and use just letters, digits and underscores.
struct RowCase {
    const char* name;
    ProjectionParams params;
    PixelRect rect;
    // Expected result of box.west > box.east, which is how a box across the date line is
    // recognised.
    bool crossesDateLine;
};

// The table rows run under the prefix Rows/, while the plain TEST of the same name further down
// does not use this fixture.
class CornerTableTest : public ::testing::TestWithParam<RowCase> {};

// Runs the table-driven result against the brute-force walk, so a row needs no expected
// coordinates. It suits rectangles without the pole in them, since WalkedBox looks at edges alone.
TEST_P(CornerTableTest, BoxIsTheRectanglesExtent) {
    const auto& c = GetParam();
    auto p = ProjectionCreate(c.params);
    ASSERT_TRUE(p);
    LatLonBox box;
    ASSERT_TRUE(ProjectionRectToBox(*p, c.rect, box));
    LatLonBox walked = WalkedBox(*p, c.rect);
    EXPECT_NEAR(box.south, walked.south, 1e-4) << c.name;
    EXPECT_NEAR(box.north, walked.north, 1e-4) << c.name;
    EXPECT_LT(AngleDiff(box.west, walked.west), 1e-7) << c.name << " " << box.west;
    EXPECT_LT(AngleDiff(box.east, walked.east), 1e-7) << c.name << " " << box.east;
    // AngleDiff ignores whole turns and cannot tell -180 from 180, so the order of west and east
    // is checked separately on the raw values.
    EXPECT_EQ(box.west > box.east, c.crossesDateLine) << c.name;
}

// 200 by 200 polar maps with the pole at the image's centre (plane 1000, 1000); each rectangle
// lies 40 pixels wide on one side of it or straddles it.
constexpr PixelRect kBottomLeft{10, 150, 50, 190}, kBottomMid{80, 150, 120, 190},
    kBottomRight{150, 150, 190, 190}, kMidLeft{10, 80, 50, 120}, kMidRight{150, 80, 190, 120},
    kTopLeft{10, 10, 50, 50}, kTopMid{80, 10, 120, 50}, kTopRight{150, 10, 190, 50};

// Equal top and bottom latitudes put the pole halfway down the image, at pixel 100, 100.
const ProjectionParams kNorthPolar = Params(PROJ_POLAR, 200, 200, 0, 20, 20);
// The central meridian of 30 turns the map, so the date line falls in another rectangle than it
// would with 0. The row sp_above_within_crossing uses 0 instead.
const ProjectionParams kSouthPolar = Params(PROJ_POLAR, 200, 200, 30, -20, -20);
// Lambert maps: the central meridian at x 1000.
const ProjectionParams kNorthLambert = Params(PROJ_LAMBERT, 200, 120, -40, 75, 20, 60, 30);
const ProjectionParams kSouthLambert = Params(PROJ_LAMBERT, 200, 120, 60, -15, -70, -25, -55);
// With the central meridian on the date line, a rectangle on both sides of column 100 must cross
// it.
const ProjectionParams kLambertOn180 = Params(PROJ_LAMBERT, 200, 120, 180, 75, 20, 60, 30);

// The crossing flags follow from the angle at the pole. For kBottomRight on the south polar map,
// the corners lie 50 and 89 pixels from the pole each way, which is 119.3 to 150.7 degrees from
// the central meridian. Adding its 30 gives 149.3 to 180.7, just past the date line. kBottomMid
// spans about 158 to 202 degrees, so it crosses with central meridian 0 but not with 30.
INSTANTIATE_TEST_SUITE_P(
    Rows, CornerTableTest,
    ::testing::Values(
        // North polar: the pole's position against the rectangle.
        RowCase{"np_above_right", kNorthPolar, kBottomLeft, false},
        RowCase{"np_above_within", kNorthPolar, kBottomMid, false},
        RowCase{"np_above_left", kNorthPolar, kBottomRight, false},
        RowCase{"np_right_within", kNorthPolar, kMidLeft, false},
        RowCase{"np_left_within", kNorthPolar, kMidRight, false},
        RowCase{"np_below_right", kNorthPolar, kTopLeft, false},
        RowCase{"np_below_within_crossing", kNorthPolar, kTopMid, true},
        RowCase{"np_below_left", kNorthPolar, kTopRight, false},
        // South polar: columns swapped.
        RowCase{"sp_above_right", kSouthPolar, kBottomLeft, false},
        RowCase{"sp_above_within", kSouthPolar, kBottomMid, false},
        RowCase{"sp_above_left_crossing", kSouthPolar, kBottomRight, true},
        RowCase{"sp_right_within", kSouthPolar, kMidLeft, false},
        RowCase{"sp_left_within", kSouthPolar, kMidRight, false},
        RowCase{"sp_below_right", kSouthPolar, kTopLeft, false},
        RowCase{"sp_below_within", kSouthPolar, kTopMid, false},
        RowCase{"sp_below_left", kSouthPolar, kTopRight, false},
        RowCase{"sp_above_within_crossing", Params(PROJ_POLAR, 200, 200, 0, -20, -20), kBottomMid,
                true},
        // Lambert: the central meridian against the rectangle.
        RowCase{"nl_within", kNorthLambert, {80, 20, 120, 100}, false},
        RowCase{"nl_left_of", kNorthLambert, {130, 20, 190, 100}, false},
        RowCase{"nl_right_of", kNorthLambert, {10, 20, 70, 100}, false},
        RowCase{"sl_within", kSouthLambert, {80, 20, 120, 100}, false},
        RowCase{"sl_left_of", kSouthLambert, {130, 20, 190, 100}, false},
        RowCase{"sl_right_of", kSouthLambert, {10, 20, 70, 100}, false},
        RowCase{"nl_within_crossing", kLambertOn180, {60, 0, 140, 120}, true},
        RowCase{"nl_whole_image", kNorthLambert, {0, 0, 200, 120}, false},
        // Equirectangular and Mercator: the two corners.
        RowCase{
            "equi", Params(PROJ_EQUIRECTANGULAR, 100, 60, 20, 50, -30, 10), {5, 7, 60, 40}, false},
        RowCase{"equi_crossing",
                Params(PROJ_EQUIRECTANGULAR, 100, 60, 175, 50, -30, 10),
                {5, 7, 90, 40},
                true},
        RowCase{
            "mercator", Params(PROJ_MERCATOR, 100, 60, -60, 70, -50, 10), {0, 0, 100, 60}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// With the pole inside, the edges no longer bound the latitudes and no corner bounds the
// longitudes. The box must then be the full circle and end exactly at the pole, hence the exact
// comparisons.
TEST(CornerTableTest, PoleInsideTheRectangle) {
    for (const auto& params : {kNorthPolar, kSouthPolar}) {
        auto p = ProjectionCreate(params);
        ASSERT_TRUE(p);
        LatLonBox box;
        ASSERT_TRUE(ProjectionRectToBox(*p, {80, 80, 120, 120}, box));
        EXPECT_EQ(box.west, -180.0);
        EXPECT_EQ(box.east, 180.0);
        // The sign of the top latitude tells the hemisphere of these two maps.
        if (params.top > 0) {
            EXPECT_EQ(box.north, 90.0);
            EXPECT_LT(box.south, 90.0);
        } else {
            EXPECT_EQ(box.south, -90.0);
            EXPECT_GT(box.north, -90.0);
        }
    }
}

// A pole on the image's bottom edge is inside the image: its box covers every longitude.
TEST(PolarImageBoxTest, PoleOnTheBottomEdgeCoversEveryLongitude) {
    // A latitude of 90 or -90 at the top or bottom puts the pole on that edge, in the middle
    // column 150 of 300.
    struct {
        ProjectionParams params;
        double pole;
    } cases[] = {{Params(PROJ_POLAR, 300, 240, 0, -20, -90), -90.0},
                 {Params(PROJ_POLAR, 300, 240, -45, 20, 90), 90.0},
                 // The pole at the top edge was always inside.
                 {Params(PROJ_POLAR, 300, 240, 10, 90, 20), 90.0}};
    for (const auto& c : cases) {
        auto p = ProjectionCreate(c.params);
        ASSERT_TRUE(p);
        LatLonBox box;
        ASSERT_TRUE(ProjectionImageBox(*p, box));
        EXPECT_EQ(box.west, -180.0);
        EXPECT_EQ(box.east, 180.0);
        if (c.pole > 0) {
            EXPECT_EQ(box.north, 90.0);
            // The pole is 240 rows from the opposite edge's middle, where the latitude is 20, but
            // about 283 pixels from that edge's corners (150 across, 240 along). The box must
            // therefore reach further from the pole than 20.
            EXPECT_LT(box.south, 20.0);  // the far corners lie beyond the top latitude
            EXPECT_GT(box.south, 0.0);
        } else {
            EXPECT_EQ(box.south, -90.0);
            EXPECT_GT(box.north, -20.0);
            EXPECT_LT(box.north, 0.0);
        }
        // The box kept in the projection must agree with the one computed on demand.
        LatLonBox stored = p->StoredBox();
        EXPECT_EQ(stored.west, -180.0);
        EXPECT_EQ(stored.east, 180.0);
        EXPECT_TRUE(p->ReachesPole());
        // A full circle runs from -180 to 180, so west is below east and it does not count as
        // crossing.
        EXPECT_FALSE(p->CrossesDateLine());
    }
}

// A rectangle grown beyond the sides of a map that nearly spans the world covers every
// longitude instead of wrapping to an empty box.
TEST(CylindricalBoxTest, RectangleWiderThanTheWorldCoversEveryLongitude) {
    // 180 degrees over 360 rows is about half a degree a pixel. The rectangle grown by one pixel
    // runs from column -1 to 719, 720 steps or about 360 degrees, so wrapped west and east would
    // nearly meet. The second map shows that this does not depend on the central meridian.
    for (const ProjectionParams& params : {Params(PROJ_EQUIRECTANGULAR, 719, 360, 0, 90, -90),
                                           Params(PROJ_EQUIRECTANGULAR, 719, 360, 100, 90, -90)}) {
        auto p = ProjectionCreate(params);
        ASSERT_TRUE(p);
        LatLonBox box;
        ASSERT_TRUE(ProjectionRectToBox(*p, {-1, -1, params.width + 1, params.height + 1}, box));
        EXPECT_EQ(box.west, -180.0);
        EXPECT_EQ(box.east, 180.0);
        // The map itself stays short of the full circle.
        ASSERT_TRUE(ProjectionImageBox(*p, box));
        // This measures the gap left open between east and west, not the width of the box. The
        // full circle would pass too, as -180 and 180 differ by 0, so the next check rules it out.
        EXPECT_LE(AngleDiff(box.east, box.west), 1.0);
        EXPECT_NE(box.west, -180.0);
    }
}

// Here the pole sits at column 150 on the bottom edge, row 240. The rectangles approach it from
// above and from the left, then touch it.
TEST(PolarImageBoxTest, SelectionsThatDoNotReachThePoleKeepTheTableRow) {
    auto p = ProjectionCreate(Params(PROJ_POLAR, 300, 240, 0, -20, -90));
    ASSERT_TRUE(p);
    // Ends one row above the bottom edge, where the pole is: "below, x within".
    PixelRect above{140, 150, 160, 239};
    LatLonBox box;
    ASSERT_TRUE(ProjectionRectToBox(*p, above, box));
    // The walk is valid here because the rectangle stops short of the pole.
    LatLonBox walked = WalkedBox(*p, above);
    EXPECT_NEAR(box.south, walked.south, 1e-4);
    EXPECT_NEAR(box.north, walked.north, 1e-4);
    EXPECT_LT(AngleDiff(box.west, walked.west), 1e-7);
    EXPECT_LT(AngleDiff(box.east, walked.east), 1e-7);
    EXPECT_GT(box.south, -90.0);
    // Beside the pole on the bottom edge but left of it: "right, y within".
    PixelRect left{10, 150, 100, 240};
    ASSERT_TRUE(ProjectionRectToBox(*p, left, box));
    // Columns 10 to 99 lie left of the central meridian 0, so the longitudes are all negative and
    // stay short of -180.
    EXPECT_GT(box.west, -180.0);
    EXPECT_LT(box.east, 0.0);
    EXPECT_GT(box.south, -90.0);
    // Reaching the bottom edge over the pole: every longitude.
    ASSERT_TRUE(ProjectionRectToBox(*p, {140, 150, 160, 240}, box));
    // Reaching the pole is decided by the exclusive edge at 240, although the last pixel row is
    // 239.
    EXPECT_EQ(box.west, -180.0);
    EXPECT_EQ(box.east, 180.0);
    EXPECT_EQ(box.south, -90.0);
    // Ending exactly at the pole's column (right edge exclusive) still reaches it.
    ASSERT_TRUE(ProjectionRectToBox(*p, {100, 150, 150, 240}, box));
    EXPECT_EQ(box.west, -180.0);
    EXPECT_EQ(box.south, -90.0);
}

// --- BoxIntersect --------------------------------------------------------------------------

struct IntersectCase {
    // Labels the row in failure messages and in the test's name.
    const char* name;
    LatLonBox a, b;
    // When false, the expected box is not read and the result must be all zeros.
    bool ok;
    LatLonBox expected;
};

class BoxIntersectTest : public ::testing::TestWithParam<IntersectCase> {};

TEST_P(BoxIntersectTest, Result) {
    const auto& c = GetParam();
    // Starts with non-zero values, so a failed intersection that left its output untouched would
    // be noticed.
    LatLonBox r{1, 2, 3, 4};
    EXPECT_EQ(BoxIntersect(c.a, c.b, r), c.ok) << c.name;
    // The conditional yields a temporary copy, which the const reference keeps alive to the end of
    // the test.
    const LatLonBox& e = c.ok ? c.expected : LatLonBox{};
    EXPECT_EQ(r.south, e.south) << c.name;
    EXPECT_EQ(r.west, e.west) << c.name;
    EXPECT_EQ(r.north, e.north) << c.name;
    EXPECT_EQ(r.east, e.east) << c.name;
}

// Boxes are south, west, north, east. In crossing_example, a spans 170 to 190 and b 185 to 360, so
// 185 to 190 is shared, written -175 to -170. In the code15 rows the overlap falls into two pieces
// that one box cannot hold: the result is the operand that does not cross the date line, or the
// narrower one if both cross, such as 355 degrees against 359. Boxes that merely share an edge, or
// have no width or height, do not intersect.
INSTANTIATE_TEST_SUITE_P(
    Codes, BoxIntersectTest,
    ::testing::Values(
        IntersectCase{"code3", {0, 10, 10, 20}, {-5, 0, 5, 30}, true, {0, 10, 5, 20}},
        IntersectCase{"code7", {0, 10, 10, 20}, {0, 10, 10, 30}, true, {0, 10, 10, 20}},
        IntersectCase{"code11", {0, 10, 10, 20}, {0, 0, 10, 20}, true, {0, 10, 10, 20}},
        IntersectCase{"code6", {0, 0, 10, 20}, {5, 10, 20, 30}, true, {5, 10, 10, 20}},
        IntersectCase{"code9", {0, 10, 10, 30}, {0, 0, 10, 20}, true, {0, 10, 10, 20}},
        IntersectCase{"code12", {0, 0, 10, 30}, {2, 10, 8, 20}, true, {2, 10, 8, 20}},
        IntersectCase{"code13", {0, 10, 10, 30}, {0, 10, 10, 20}, true, {0, 10, 10, 20}},
        IntersectCase{"code14", {0, 0, 10, 20}, {0, 10, 10, 20}, true, {0, 10, 10, 20}},
        IntersectCase{
            "code15_a_plain", {0, -170, 10, 170}, {0, 160, 10, -160}, true, {0, -170, 10, 170}},
        IntersectCase{
            "code15_b_plain", {0, 160, 10, -160}, {0, -170, 10, 170}, true, {0, -170, 10, 170}},
        IntersectCase{
            "code15_both_cross_a_smaller", {0, 10, 10, 5}, {0, 4, 10, 3}, true, {0, 10, 10, 5}},
        IntersectCase{
            "code15_both_cross_b_smaller", {0, 4, 10, 3}, {0, 10, 10, 5}, true, {0, 10, 10, 5}},
        IntersectCase{"crossing_example",
                      {-10, 170, 10, -170},
                      {-20, -175, 30, 0},
                      true,
                      {-10, -175, 10, -170}},
        IntersectCase{
            "same_longitudes", {0, 170, 10, -170}, {5, 170, 20, -170}, true, {5, 170, 10, -170}},
        IntersectCase{"code0_disjoint", {0, 0, 10, 10}, {0, 20, 10, 30}, false, {}},
        IntersectCase{"touch_at_both_ends", {0, 10, 10, 20}, {0, 20, 10, 10}, false, {}},
        IntersectCase{"b_south_at_a_north", {0, 0, 10, 10}, {10, 0, 20, 10}, false, {}},
        IntersectCase{"b_north_at_a_south", {0, 0, 10, 10}, {-10, 0, 0, 10}, false, {}},
        IntersectCase{"a_empty", {0, 5, 10, 5}, {0, 0, 10, 10}, false, {}},
        IntersectCase{"b_empty", {0, 0, 10, 10}, {3, 0, 3, 10}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// BoxMake takes south, west, north, east. The same variable is reused on purpose: the first call
// fills it, so the zeros after the refused one show that it was cleared.
TEST(BoxHelpersTest, MakeClearInvalidEmptyContains) {
    LatLonBox b{9, 9, 9, 9};
    EXPECT_TRUE(BoxMake(-10, 170, 20, -170, b));
    EXPECT_EQ(b.west, 170.0);
    EXPECT_FALSE(BoxMake(20, 0, 10, 5, b));  // south above north
    EXPECT_EQ(b.south, 0.0);
    EXPECT_EQ(b.north, 0.0);
    EXPECT_FALSE(BoxMake(-91, 0, 10, 5, b));
    EXPECT_FALSE(BoxMake(0, -181, 10, 5, b));
    EXPECT_FALSE(BoxMake(0, 0, 10, 180.5, b));
    // The limits themselves are allowed: the whole world is a valid box.
    EXPECT_TRUE(BoxMake(-90, -180, 90, 180, b));
    BoxClear(b);
    EXPECT_EQ(b.east, 0.0);
    EXPECT_TRUE(BoxIsEmpty(b));
    // Equal west and east mean no width, whatever the height; they do not stand for a full circle.
    EXPECT_TRUE(BoxIsEmpty({0, 1, 5, 1}));
    EXPECT_FALSE(BoxIsEmpty({0, 1, 5, 2}));
    EXPECT_TRUE(BoxIsInvalid({0, 0, 100, 0}));
    LatLonBox crossing{-10, 170, 10, -170};
    // Points are latitude, then longitude. For a crossing box a longitude is inside if it is at or
    // beyond west or at or below east, so 175 and -175 both belong while 0 does not.
    EXPECT_TRUE(BoxContains({0, 175}, crossing));
    EXPECT_TRUE(BoxContains({0, -175}, crossing));
    // The edges belong to the box: this is its north-west corner.
    EXPECT_TRUE(BoxContains({10, 170}, crossing));
    EXPECT_FALSE(BoxContains({0, 0}, crossing));
    EXPECT_FALSE(BoxContains({11, 175}, crossing));
    EXPECT_TRUE(BoxContains({5, 5}, {0, 0, 10, 10}));
    EXPECT_FALSE(BoxContains({5, 11}, {0, 0, 10, 10}));
}

}  // namespace
}  // namespace orva::geo
