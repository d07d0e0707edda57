// Each geometry's PROJ form against the program's own transforms: PROJ takes latitude and
// longitude on the sphere into the map's system, the geotransform takes that to the pixel
// plane, and both agree with the record's forward transform to a millionth of a pixel.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <proj.h>

#include "exchange/map_georeference.h"
#include "projection/projection_choice.h"

namespace orva::exchange {
namespace {

struct Case {
    const char* choice;
    double cm, top, bottom, t1, t2;
};

TEST(MapGeoreferenceTest, ProjFormsAgreeWithTheRecord) {
    const Case cases[] = {
        {"equirectangular", 20, 70, -40, 30, 0},   {"equirectangular", -170, 60, -60, 0, 0},
        {"mercator", -60, 60, -50, 20, 0},         {"mercator", 100, 80, -80, 0, 0},
        {"north-lambert", 10, 70, 30, 60, 40},     {"north-lambert", 179, 60, 20, 45, 45},
        {"south-lambert", 150, -15, -60, -20, -50}, {"south-lambert", -175, -10, -80, -12, -78},
        {"south-lambert", 0, -40, -45, -42, -42},
        {"north-polar", -45, 40, 40, 0, 0},        {"north-polar", 0, 90, 30, 0, 0},
        {"south-polar", 120, -30, -50, 0, 0},      {"south-polar", -10, -90, -40, 0, 0},
    };
    PJ_CONTEXT* ctx = proj_context_create();
    std::mt19937_64 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.choice) + " " + std::to_string(c.cm));
        const int w = 500, h = 320;
        auto p = geo::ProjectionCreateChoice(*geo::FindProjectionChoice(c.choice), w, h, c.cm, c.top, c.bottom,
                                             c.t1, c.t2);
        ASSERT_TRUE(p);
        auto g = GeoreferenceOf(*p);
        ASSERT_TRUE(g);
        PJ* pj = proj_create_crs_to_crs(ctx, SphereLatLonProj().c_str(), g->proj.c_str(), nullptr);
        ASSERT_NE(pj, nullptr) << g->proj;
        PJ* norm = proj_normalize_for_visualization(ctx, pj);
        proj_destroy(pj);
        ASSERT_NE(norm, nullptr);
        const auto& t = g->geotransform;
        std::uniform_real_distribution<double> ux(0, w), uy(0, h);
        for (int i = 0; i < 500; ++i) {
            const geo::WorldPoint plane{10.0 * ux(random), 10.0 * uy(random)};
            geo::LatLon ll;
            ASSERT_TRUE(geo::ProjectionWorldToLatLon(*p, plane, ll));
            if (std::fabs(ll.lat) > 89.999) continue;
            PJ_COORD out = proj_trans(norm, PJ_FWD, proj_coord(ll.lon, ll.lat, 0, 0));
            // Projected to pixel corner coordinates through the inverse of the geotransform.
            const double det = t[1] * t[5] - t[2] * t[4];
            const double dx = out.xy.x - t[0], dy = out.xy.y - t[3];
            const double column = (t[5] * dx - t[2] * dy) / det, row = (-t[4] * dx + t[1] * dy) / det;
            EXPECT_NEAR(column, plane.x / 10.0, 1e-6) << ll.lat << "," << ll.lon;
            EXPECT_NEAR(row, h - plane.y / 10.0, 1e-6) << ll.lat << "," << ll.lon;
            // And back: PROJ's inverse gives the point the record's inverse gave.
            PJ_COORD back = proj_trans(norm, PJ_INV, out);
            EXPECT_NEAR(back.lp.phi, ll.lat, 1e-9);
            EXPECT_NEAR(std::remainder(back.lp.lam - ll.lon, 360.0), 0.0, 1e-9);
        }
        proj_destroy(norm);
    }
    proj_context_destroy(ctx);
}

}  // namespace
}  // namespace orva::exchange
