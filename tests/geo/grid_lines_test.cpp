#include <gtest/gtest.h>

#include "geo/grid_lines.h"
#include "geo_test_support.h"

using namespace orva;
using namespace orva::geo;
using namespace orva::test;

namespace {

struct GridTest : ::testing::Test {
    std::unique_ptr<MapCanvas> pc;
    PlotSetup setup;
    void Use(std::unique_ptr<map::MapImage> m) {
        ASSERT_TRUE(m);
        pc = std::make_unique<MapCanvas>(std::move(m));
        setup.canvas = &pc->canvas;
    }
    void Plot(unsigned select, double value, int style = map::LineStyle::kSolid1) {
        GridSettings g;
        g.select = select;
        g.lat = g.latInt = g.lon = g.lonInt = value;
        g.lineStyle = style;
        g.colour = 5;
        ASSERT_EQ(PlotGridLines(g, setup), PlotOutcome::Done);
    }
    int Count() const { return CountPixels(*pc->map, 5); }
    int Row(int y) const { return CountPixels(*pc->map, 5, QRect(0, y, pc->map->Width(), 1)); }
    int Column(int x) const { return CountPixels(*pc->map, 5, QRect(x, 0, 1, pc->map->Height())); }
    // A painted pixel within one pixel of the point.
    bool Near(LatLon p) const {
        PixelPoint px;
        if (!ProjectionLatLonToPixel(*pc->map->GetProjection(), p, px)) return false;
        return CountPixels(*pc->map, 5, QRect(px.x - 1, px.y - 1, 3, 3) & pc->map->Bounds()) > 0;
    }
};

}  // namespace

TEST(GridRanges, ParallelsNeverIncludeThePoles) {
    EXPECT_EQ(GridParallels({-90, -180, 90, 180}, 30), (std::vector<double>{-60, -30, 0, 30, 60}));
    EXPECT_EQ(GridParallels({-12, 0, 47, 10}, 10), (std::vector<double>{-10, 0, 10, 20, 30, 40}));
    EXPECT_EQ(GridParallels({0.5, 0, 0.7, 1}, 1), (std::vector<double>{}));
    // Sums of a fine interval do not drift past the last parallel.
    EXPECT_EQ(GridParallels({0, 0, 1, 1}, 0.1).size(), 11u);
}

TEST(GridRanges, MeridiansOfWholeWorldAndCrossingBoxes) {
    std::vector<double> world;
    for (int l = -180; l <= 150; l += 30) world.push_back(l);
    EXPECT_EQ(GridMeridians({-90, -180, 90, 179.5}, 30), world);
    // With east exactly 180 the meridian at ±180 is not drawn twice.
    EXPECT_EQ(GridMeridians({-90, -180, 90, 180}, 30), world);
    // Across the 180th meridian: the east part downwards, then the west part upwards to 180.
    EXPECT_EQ(GridMeridians({-45, 91, 45, -92}, 30), (std::vector<double>{-120, -150, 120, 150, 180}));
    EXPECT_EQ(GridMeridians({-45, 170, 45, -170}, 10), (std::vector<double>{-170, 170, 180}));
}

TEST_F(GridTest, ParallelOnEquirectangularIsOneRow) {
    Use(WorldMap());
    Plot(kGridOneLatitude, 30);
    EXPECT_EQ(Row(60), 358);
    EXPECT_EQ(Count(), 358);
}

TEST_F(GridTest, LatitudesEveryThirtyStopShortOfThePole) {
    Use(WorldMap());
    Plot(kGridLatitudes, 30);
    for (int y : {30, 60, 90, 120, 150}) EXPECT_EQ(Row(y), 358) << y;
    EXPECT_EQ(Count(), 5 * 358);
}

TEST_F(GridTest, MeridiansOnAWholeWorldMap) {
    Use(WorldMap());
    Plot(kGridLongitudes, 30);
    for (int lon = -150; lon <= 150; lon += 30) EXPECT_EQ(Column(lon + 179), 180) << lon;
    EXPECT_EQ(Count(), 11 * 180);
}

TEST_F(GridTest, MeridiansOnAMapHalfAPixelShortOfTheWorld) {
    // Half a degree a pixel, 359.5° wide: the clip box grown by a pixel spans the whole circle.
    Use(NewProjectedMap(PROJ_EQUIRECTANGULAR, 719, 360, 0, 90, -90));
    Plot(kGridLongitudes, 30);
    for (int lon = -150; lon <= 150; lon += 30) {
        PixelPoint px;
        ASSERT_TRUE(ProjectionLatLonToPixel(*pc->map->GetProjection(), {0, double(lon)}, px));
        EXPECT_EQ(Column(px.x), 360) << lon;
    }
    EXPECT_GE(Count(), 11 * 360);
}

TEST_F(GridTest, MeridiansOnAMapAcrossTheDateLine) {
    // 91°E to 91°W, one pixel per degree: column = longitude east of 91°E.
    Use(NewProjectedMap(PROJ_EQUIRECTANGULAR, 178, 90, 180, 45, -45));
    Plot(kGridLongitudes, 30);
    for (double lon : {120, 150, 180, -150, -120}) {
        PixelPoint px;
        ASSERT_TRUE(ProjectionLatLonToPixel(*pc->map->GetProjection(), {0, lon}, px));
        EXPECT_NEAR(px.x, lon > 0 ? lon - 91 : lon + 269, 1);
        EXPECT_EQ(Column(px.x), 90) << lon;
    }
    EXPECT_EQ(Count(), 5 * 90);
}

TEST_F(GridTest, SelectionClipsTheLines) {
    Use(WorldMap());
    setup.selection = QRect(100, 20, 50, 100);
    Plot(kGridLatitudes | kGridOneLongitude, 30);
    // Rows 30, 60, 90 cross the selection; the meridian at 30°E (column 209) lies outside it.
    EXPECT_EQ(Count(), 3 * 50);
    EXPECT_EQ(CountPixels(*pc->map, 5, QRect(100, 20, 50, 100)), 150);
}

// A north Polar map reaching the pole, every 10°: parallels up to 80 plus the cap at 85;
// meridians end alternately at 80 and 85.
TEST_F(GridTest, PolarThinningNearThePole) {
    Use(NewProjectedMap(PROJ_POLAR, 400, 400, 0, 30, 30));
    Plot(kGridLatitudes, 10);
    EXPECT_TRUE(Near({80, 45}));
    EXPECT_TRUE(Near({85, 45}));
    EXPECT_TRUE(Near({70, 135}));
    EXPECT_FALSE(Near({87.5, 45}));
    EXPECT_FALSE(Near({82.5, 45}));

    Use(NewProjectedMap(PROJ_POLAR, 400, 400, 0, 30, 30));
    Plot(kGridLongitudes, 30);  // cap 75, regular end 60
    EXPECT_TRUE(Near({50, 30}));
    EXPECT_FALSE(Near({70, 30}));  // odd index: ends at 60
    EXPECT_TRUE(Near({70, 60}));   // even index: ends at the cap
    EXPECT_FALSE(Near({80, 60}));
}

// 90 is not a multiple of 20: no thinning, every meridian runs to the pole.
TEST_F(GridTest, PolarWithoutThinning) {
    Use(NewProjectedMap(PROJ_POLAR, 400, 400, 0, 30, 30));
    Plot(kGridLongitudes, 20);
    EXPECT_TRUE(Near({80, 20}));
    EXPECT_TRUE(Near({80, 40}));
    EXPECT_TRUE(Near({80, 60}));
}

// A traced parallel on a Lambert map is one unbroken curve across the map.
TEST_F(GridTest, TracedParallelIsUnbroken) {
    Use(NewProjectedMap(PROJ_LAMBERT, 400, 300, 0, 70, 20, 30, 60));
    Plot(kGridOneLatitude, 45);
    for (int x = 0; x < 400; ++x) ASSERT_GT(Column(x), 0) << x;
    // The curve bends round the pole above the map: its ends lie higher than its middle.
    auto rowAt = [&](int x) {
        for (int y = 0; y < 300; ++y)
            if (pc->map->Pixel(x, y) == 5) return y;
        return -1;
    };
    EXPECT_LT(rowAt(0), rowAt(200));
    EXPECT_LT(rowAt(399), rowAt(200));
}

TEST(GridValues, RangesFollowTheResolution) {
    GridSettings g;
    g.select = kGridOneLatitude | kGridLatitudes | kGridOneLongitude | kGridLongitudes;
    std::string why;
    g.lat = 89.9;
    EXPECT_TRUE(GridValuesValid(g, 0.1, why));
    EXPECT_FALSE(GridValuesValid(g, 1, why));
    EXPECT_NE(why.find("latitude"), std::string::npos);
    g.lat = 10;
    g.lonInt = 0;
    EXPECT_FALSE(GridValuesValid(g, 1.0 / 3600, why));
    GridClampValues(g, 1);
    EXPECT_EQ(g.lonInt, 1);
    g.lat = 200;
    GridClampValues(g, 1);
    EXPECT_EQ(g.lat, 89);
}

TEST_F(GridTest, NoLinesPlotsNothing) {
    Use(WorldMap());
    GridSettings g;
    g.select = kGridLatitudes;
    g.lineStyle = map::LineStyle::kNone;
    EXPECT_EQ(PlotGridLines(g, setup), PlotOutcome::Failed);
    EXPECT_FALSE(PlotIsOpen());
    EXPECT_EQ(Count(), 0);
}
