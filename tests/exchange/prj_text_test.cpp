// The .prj texts made without GDAL are, byte for byte, the ones GDAL makes from the same PROJ
// definitions: for every geometry, over central meridians and cone parallels that round in
// every way (negative zero, exponents, fifteen digits, near 180), and a record no map set up by
// the program has is left to GDAL.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "exchange/map_georeference.h"
#include "exchange/map_geotiff.h"
#include "projection/projection_choice.h"

namespace orva::exchange {
namespace {

struct Choice {
    const char* name;
    double top, bottom;  // the map's latitudes; the true latitudes are drawn between them
};

TEST(PrjTextTest, EveryGeometryGivesGdalsText) {
    const Choice choices[] = {
        {"equirectangular", 60, -40}, {"mercator", 60, -50},   {"north-polar", 90, 30},
        {"south-polar", -30, -90},    {"north-lambert", 80, 10}, {"south-lambert", -10, -80},
    };
    // Central meridians; those whose 15 digits need an exponent have an ESRI text that does not
    // read back, and GDAL writes them in another form, as before.
    struct Meridian {
        double cm;
        bool own;  // its text is made without GDAL
    };
    std::vector<Meridian> meridians = {
        {0.0, true},           {-0.0, true},           {180.0, true},          {-180.0, true},
        {12.3, true},          {-33.3, true},          {0.1234567890123456, true},
        {179.99999999999997, true}, {12.9999999999999, true}, {99.99999999999, true},
        {0.30000000000000004, true}, {-0.1 - 0.2, true}, {1e-300, true},       {45.000000000000014, true},
        {12.3000000001, true}, {-12.30000001, true},   {100.00000000001, true}, {0.05 + 1e-10, true},
        {7.45 - 2e-9, true},   {1e-4, true},           {1e-5, false},          {-1.5e-7, false},
        {3.25e-6, false},      {-1e-12, true},         {12.999999995, true},   {12.99999999, true},
        {13.000000001, true},  {-12.999999999, true},  {179.999999999, true},  {12.3499999999998, true},
        {-12.3499999999998, true}, {12.34999999999, true}, {0.49999999999999, true},
        {12.3000000000001, true}, {12.30000000000001, true}, {-0.0000999999999999, false},
        {-179.999999999999, true}, {123.999999999999, true},
    };
    std::mt19937_64 random(29);
    std::uniform_real_distribution<double> anywhere(-180.0, 180.0);
    std::uniform_int_distribution<int> thousandths(-180000, 180000);
    for (int i = 0; i < 8; ++i) meridians.push_back({anywhere(random), true});
    for (int i = 0; i < 8; ++i) meridians.push_back({thousandths(random) / 1000.0, true});
    for (const Choice& c : choices) {
        const auto* choice = geo::FindProjectionChoice(c.name);
        ASSERT_NE(choice, nullptr) << c.name;
        std::uniform_real_distribution<double> between(c.bottom, c.top);
        for (size_t i = 0; i < meridians.size(); ++i) {
            const double cm = meridians[i].cm;
            // Cone parallels from the ends of the range, from short decimals and from anywhere.
            std::optional<double> t1, t2;
            if (i % 3 == 0) t1 = t2 = (i % 2 ? c.top : c.bottom);
            if (i % 3 == 1) t1 = std::round(between(random) * 10.0) / 10.0, t2 = std::round(between(random));
            if (i % 3 == 2) t1 = between(random), t2 = between(random);
            auto p = geo::ProjectionCreateChoice(*choice, 301, 207, cm, c.top, c.bottom, t1, t2);
            ASSERT_TRUE(p) << c.name << " " << cm;
            auto g = GeoreferenceOf(*p);
            ASSERT_TRUE(g);
            SCOPED_TRACE(g->proj);
            const std::string gdal = WktOf(g->proj, true);
            ASSERT_FALSE(gdal.empty());
            EXPECT_EQ(g->prj, meridians[i].own ? gdal : "");
            auto files = WorldFilesOf(*p);
            ASSERT_TRUE(files);
            EXPECT_EQ(files->prj, gdal);
        }
    }
}

// A file's record may carry a central meridian or a cone that no set-up gives: GDAL makes its
// text as before (or finds none).
TEST(PrjTextTest, RecordsNoSetUpGivesAreLeftToGdal) {
    struct Odd {
        const char* choice;
        double top, bottom;
        size_t offset;  // the field made odd: the central meridian, or the cone's parallel
        double value;
    } odd[] = {
        {"equirectangular", 70, -40, 136, 500.0}, {"mercator", 60, -50, 136, -1234.5},
        {"north-polar", 90, 30, 128, 181.0},      {"north-lambert", 80, 10, 144, 360.5},
        {"north-lambert", 80, 10, 152, 85.0},     {"south-lambert", -10, -80, 152, -5.0},
    };
    for (const Odd& o : odd) {
        SCOPED_TRACE(std::string(o.choice) + " " + std::to_string(o.offset));
        auto p = geo::ProjectionCreateChoice(*geo::FindProjectionChoice(o.choice), 100, 80, 10.0, o.top, o.bottom,
                                             std::nullopt, std::nullopt);
        ASSERT_TRUE(p);
        p->SetF64(o.offset, o.value);
        auto g = GeoreferenceOf(*p);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->prj, "");
        const std::string gdal = WktOf(g->proj, true);
        auto files = WorldFilesOf(*p);
        ASSERT_EQ(files.has_value(), !gdal.empty());
        if (files) {
            EXPECT_EQ(files->prj, gdal);
        }
    }
}

}  // namespace
}  // namespace orva::exchange
