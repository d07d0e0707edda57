/*
 * Checks that a refused map set-up is explained by a reason that is true and useful. The same
 * parameters go to ProjectionCreate, which accepts or refuses, and to ProjectionExplainRefusal,
 * which names a field and gives a sentence; the two must agree on fixed cases and on random ones.
 * A named projection choice is tested for adding its own latitude range on top of those rules. The
 * last test takes the true latitude computed for a conformal Mercator map, builds the map and
 * measures small steps on it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "projection/projection.h"
#include "projection/projection_choice.h"
#include "projection/projection_refusal.h"

namespace orva::geo {
namespace {

constexpr double kD = 3.14159265358979323846 / 180.0;

// Top and bottom come first and the central meridian last, unlike MakeProjectionParams, so that
// most cases can leave it at 0.
ProjectionParams Params(int16_t geometry, int16_t w, int16_t h, double top, double bottom,
                        double t1 = 0.0, double t2 = 0.0, double cm = 0.0) {
    return MakeProjectionParams(geometry, w, h, cm, top, bottom, t1, t2);
}

TEST(ProjectionRefusalTest, EachRuleNamesItsFieldAndWhatWouldPass) {
    // The sentences are compared in full, so the numbers worked out inside them are tested too.
    // The degree sign is spelled as its two UTF-8 bytes.
    struct Case {
        ProjectionParams params;
        ProjectionField field;
        const char* reason;
    } cases[] = {
        {Params(PROJ_EQUIRECTANGULAR, 1000, 500, 90, -90), ProjectionField::kBottom,
         "The map would span 360\xC2\xB0 of longitude, and a map must span less than 360\xC2\xB0: the "
         "width can be at most 999 pixels at this height, or the bottom latitude must be at least "
         "-89.9\xC2\xB0 at this width."},
        {Params(PROJ_EQUIRECTANGULAR, 100, 50, 95, -90), ProjectionField::kTop,
         "The top latitude can be at most 90\xC2\xB0."},
        {Params(PROJ_EQUIRECTANGULAR, 100, 50, 10, 20), ProjectionField::kBottom,
         "The bottom latitude must lie below the top latitude."},
        {Params(PROJ_EQUIRECTANGULAR, 100, 50, 60, 20, 70), ProjectionField::kTrue,
         "The true latitude must lie between the bottom (20\xC2\xB0) and the top (60\xC2\xB0) latitude."},
        {Params(PROJ_EQUIRECTANGULAR, 100, 50, 60, 20, 40, 0, 181), ProjectionField::kCentralMeridian,
         "The central meridian must lie from -180\xC2\xB0 to 180\xC2\xB0."},
        {Params(PROJ_MERCATOR, 100, 50, 85, 20, 40), ProjectionField::kTop,
         "On a Mercator map the top latitude can be at most 80\xC2\xB0."},
        {Params(PROJ_LAMBERT, 100, 80, 60, 5, 50, 30), ProjectionField::kBottom,
         "A north Lambert map lies north of 10\xC2\xB0: the bottom latitude must be at least 10\xC2\xB0."},
        {Params(PROJ_LAMBERT, 100, 80, 60, 20, 50, 10), ProjectionField::kTrue2,
         "The second true latitude must lie between the bottom (20\xC2\xB0) and the top (60\xC2\xB0) latitude."},
        {Params(PROJ_POLAR, 100, 100, 90, 10), ProjectionField::kBottom,
         "On a north polar map the bottom latitude must lie from 20\xC2\xB0 to 90\xC2\xB0."},
        {Params(PROJ_POLAR, 100, 0, 90, 40), ProjectionField::kHeight,
         "The map must be at least 1 pixel high."},
    };
    for (const Case& c : cases) {
        // The refusal itself is checked first: an explanation means something only for parameters
        // that the set-up turns down.
        ASSERT_FALSE(ProjectionCreate(c.params)) << c.reason;
        auto r = ProjectionExplainRefusal(c.params);
        ASSERT_TRUE(r) << c.reason;
        EXPECT_EQ(r->reason, c.reason);
        EXPECT_EQ(r->field, c.field) << c.reason;
    }
}

TEST(ProjectionRefusalTest, TheProposalsOfTheWidthRulePass) {
    // 180 degrees over 500 rows is 0.36 degree a pixel, so 1000 columns span exactly 360. With 999
    // columns the span is 359.64, and with the bottom at -89.9 it is 359.8.
    ProjectionParams p = Params(PROJ_EQUIRECTANGULAR, 1000, 500, 90, -90);
    ProjectionParams narrower = p, higher = p;
    narrower.width = 999;
    higher.bottom = -89.9;
    EXPECT_TRUE(ProjectionCreate(narrower));
    EXPECT_TRUE(ProjectionCreate(higher));
    // One column more than the proposed width fails again, so 999 is the largest width and not
    // just one that works.
    ProjectionParams wider = narrower;
    wider.width = 1000;
    EXPECT_FALSE(ProjectionCreate(wider));
}

// The set-up stays the judge: a set-up it accepts is never called refused, and every refusal
// has a reason of its own rules (not the catch-all) for parameters in the usual ranges.
TEST(ProjectionRefusalTest, AgreesWithTheSetUpOnRandomParameters) {
    // The fixed seed repeats the same stream of random numbers on each run, so a failure can be
    // reproduced.
    std::mt19937 rng(7);
    // The ranges reach past the limits of 90 and 180 degrees, and the sizes below 1, so that
    // refusals for plain range faults are drawn as well.
    std::uniform_real_distribution<double> lat(-100.0, 100.0), lon(-200.0, 200.0);
    std::uniform_int_distribution<int> size(-5, 3000), geometry(PROJ_EQUIRECTANGULAR, PROJ_POLAR);
    int refused = 0;
    for (int i = 0; i < 20000; ++i) {
        const int16_t g = static_cast<int16_t>(geometry(rng));
        ProjectionParams p = Params(g, static_cast<int16_t>(size(rng)), static_cast<int16_t>(size(rng)),
                                    lat(rng), lat(rng), lat(rng), lat(rng), lon(rng));
        auto r = ProjectionExplainRefusal(p);
        // Tested in both directions: a reason without a refusal fails, and so does a refusal
        // without a reason.
        EXPECT_EQ(r.has_value(), !ProjectionCreate(p).has_value());
        if (!r) continue;
        ++refused;
        EXPECT_NE(r->field, ProjectionField::kNone) << r->reason;
    }
    // Guards against a draw that hardly ever refuses, which would leave the check on the field
    // with little to do.
    EXPECT_GT(refused, 1000);
}

TEST(ProjectionRefusalTest, ChoicesExplainTheirLatitudeRange) {
    const ProjectionChoice* north = FindProjectionChoice("north-lambert");
    ASSERT_TRUE(north);
    // A south Lambert map may cover these latitudes, so the refusal comes from the range of the
    // choice. Passing no true latitudes is allowed, as the accepted call below shows.
    auto r = ProjectionExplainChoiceRefusal(*north, 100, 80, 0, -20, -60, std::nullopt, std::nullopt);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->field, ProjectionField::kTop);
    EXPECT_EQ(r->reason, "A north Lambert map lies from 10\xC2\xB0 to 80\xC2\xB0: the top latitude -20\xC2\xB0 is outside.");
    EXPECT_FALSE(ProjectionExplainChoiceRefusal(*north, 100, 80, 0, 60, 20, std::nullopt, std::nullopt));
}

// With the conformal true latitude a step east and a step north cover the same distance on
// the map wherever they are taken (shapes are true), which no other true latitude gives.
TEST(ProjectionRefusalTest, TheConformalTrueLatitudeKeepsShapesTrue) {
    // Symmetric, one-sided and lopsided ranges, and two very thin ones, where the answer has
    // little room between bottom and top.
    struct Range {
        double top, bottom;
    } ranges[] = {{80, -80}, {60, 20}, {-20, -60}, {70, -10}, {10, -75}, {1, 0}, {79.5, 79}};
    for (const Range& r : ranges) {
        auto t = MercatorConformalTrueLatitude(r.top, r.bottom);
        ASSERT_TRUE(t) << r.top << " " << r.bottom;
        // The set-up refuses a true latitude outside the map, so a result beyond either edge could
        // not be used.
        EXPECT_GE(*t, r.bottom);
        EXPECT_LE(*t, r.top);
        const double height = 1000;
        auto p = ProjectionCreate(Params(PROJ_MERCATOR, 100, static_cast<int16_t>(height), r.top,
                                         r.bottom, *t));
        ASSERT_TRUE(p) << r.top << " " << r.bottom;
        const double mid = (r.top + r.bottom) / 2, step = 1e-4;
        WorldPoint a, east, north;
        ASSERT_TRUE(ProjectionLatLonToWorld(*p, {mid, 0.0}, a));
        ASSERT_TRUE(ProjectionLatLonToWorld(*p, {mid, step}, east));
        ASSERT_TRUE(ProjectionLatLonToWorld(*p, {mid + step, 0.0}, north));
        // A degree of longitude covers cos(latitude) times the ground of a degree of latitude.
        // Dividing by it compares equal ground distances: at 60 degrees the eastward step covers
        // half the ground, so its length counts double.
        const double dx = (east.x - a.x) / std::cos(mid * kD), dy = north.y - a.y;
        EXPECT_NEAR(std::fabs(dy) / dx, 1.0, 1e-3) << r.top << " " << r.bottom;
    }
    // The Mercator height from -80 to 80 is 2 * 2.4362 = 4.8725 and the range is 2.7925 radians;
    // their ratio 0.5731 is the cosine of 55.03 degrees.
    EXPECT_NEAR(*MercatorConformalTrueLatitude(80, -80), 55.03, 0.005);
    // No answer exists for an empty range, nor for one that reaches a pole, where the Mercator
    // height is infinite.
    EXPECT_FALSE(MercatorConformalTrueLatitude(20, 20));
    EXPECT_FALSE(MercatorConformalTrueLatitude(90, 0));
}

}  // namespace
}  // namespace orva::geo
