#include <gtest/gtest.h>

#include <set>
#include <string>

#include "geo/wdb_choice.h"
#include "geo_test_support.h"

using namespace orva::geo;

namespace {

std::string Choose(double pixelKm, const std::set<std::string>& installed) {
    const WdbWorld* w = WdbChooseWorld(pixelKm, [&](const WdbWorld& x) { return installed.count(x.name) > 0; });
    return w ? w->name : "";
}

const std::set<std::string> kAll = {"world-crude", "world-low", "world-intermediate", "world-high", "world-full"};

}  // namespace

// As the map's pixel shrinks the choice goes crude, low, intermediate, high, full; a pixel finer
// than every database takes the finest installed; an unknown one takes world-low.
TEST(WdbChoice, FinerDatabasesAsThePixelShrinks) {
    struct Case {
        double km;
        std::set<std::string> installed;
        const char* want;
    } cases[] = {
        {100.0, kAll, "world-crude"},
        {25.0, kAll, "world-crude"},
        {24.9, kAll, "world-low"},
        {10.0, kAll, "world-low"},
        {4.0, kAll, "world-intermediate"},
        {1.0, kAll, "world-intermediate"},
        {0.5, kAll, "world-high"},
        {0.1, kAll, "world-full"},
        {0.001, kAll, "world-full"},
        // Only the databases the build makes by default.
        {0.1, {"world-crude", "world-low", "world-intermediate"}, "world-intermediate"},
        {100.0, {"world-low", "world-intermediate"}, "world-low"},
        {0.5, {"world-crude", "world-full"}, "world-full"},
        {0.0, kAll, "world-low"},
        {0.0, {"world-crude", "world-high"}, "world-crude"},
        {1.0, {}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Choose(c.km, c.installed), c.want) << c.km << " km";
}

// The pixel of a map in kilometres, along its finest direction.
TEST(WdbChoice, PixelSizeOfMaps) {
    struct Case {
        int16_t geometry, width, height;
        double cm, top, bottom, trueLat;
        LatLonBox box;
        double km;
    } cases[] = {
        // 0.25° a pixel at the equator: 27.8 km.
        {orva::geo::PROJ_EQUIRECTANGULAR, 1436, 720, 0, 90, -90, 0, {-90, -179.5, 90, 179.5}, 27.79},
        // 9° of latitude over 1000 pixels: 1 km.
        {orva::geo::PROJ_EQUIRECTANGULAR, 1000, 1000, 10, 67, 58, 62.5, {58, 0, 67, 20}, 1.0},
    };
    for (const Case& c : cases) {
        auto m = orva::test::NewProjectedMap(c.geometry, c.width, c.height, c.cm, c.top, c.bottom, c.trueLat);
        ASSERT_TRUE(m);
        EXPECT_NEAR(WdbPixelKm(*m->GetProjection(), c.box), c.km, c.km * 0.01);
    }
    auto m = orva::test::WorldMap();
    EXPECT_EQ(WdbPixelKm(*m->GetProjection(), {10, 10, 10, 20}), 0.0);  // an empty box
}
