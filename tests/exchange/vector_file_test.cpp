// Vector files read as latitude and longitude: parts of lines and polygons, points and labels,
// filters, other coordinate systems through PROJ, and every failure with its reason.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "exchange/vector_file.h"

namespace orva::exchange {
namespace {

// Small GeoJSON files are written to a folder of the test's own, opened with VectorFile and
// checked feature by feature. Open already gives the layers and their fields; Select then takes a
// layer, a filter and a label field, and Next hands out the chosen features until it returns
// false. Failures of Open and Select leave their reason in `why`, which the last test reads
// closely.
struct VectorFileTest : ::testing::Test {
    std::string dir;
    void SetUp() override {
        dir = (std::filesystem::temp_directory_path() /
               ("orva_vector_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                  .string();
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string File(const std::string& name, const std::string& text) const {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the path is returned to the caller.
        std::ofstream(dir + "/" + name, std::ios::binary) << text;
        return dir + "/" + name;
    }
};

// Three features, each with its own difficulty: two polygons of which the first has a hole, a
// point whose name holds a comma, and a collection of a line and a point with a null name.
const char* kMixed =
    "{\"type\":\"FeatureCollection\",\"name\":\"mixed\",\"features\":["
    "{\"type\":\"Feature\",\"properties\":{\"kind\":\"lake\",\"name\":\"L\"},\"geometry\":{\"type\":\"MultiPolygon\","
    "\"coordinates\":[[[[0,0],[0,10],[10,10],[0,0]],[[1,1],[2,2],[1,2],[1,1]]],[[[20,20],[21,20],[20,21],[20,20]]]]}},"
    "{\"type\":\"Feature\",\"properties\":{\"kind\":\"town\",\"name\":\"Tee, on the hill\"},"
    "\"geometry\":{\"type\":\"Point\",\"coordinates\":[5.5,-3.25]}},"
    "{\"type\":\"Feature\",\"properties\":{\"kind\":\"road\",\"name\":null},\"geometry\":{\"type\":\"GeometryCollection\","
    "\"geometries\":[{\"type\":\"LineString\",\"coordinates\":[[1,2],[3,4]]},{\"type\":\"Point\",\"coordinates\":[7,8]}]}}"
    "]}";

TEST_F(VectorFileTest, ReadsPartsPointsAndLabels) {
    std::string why;
    auto file = VectorFile::Open(File("m.geojson", kMixed), why);
    ASSERT_TRUE(file) << why;
    ASSERT_EQ(file->Layers().size(), 1u);
    EXPECT_EQ(file->Layers()[0].name, "mixed");
    EXPECT_EQ(file->Layers()[0].features, 3);
    ASSERT_EQ(file->Layers()[0].fields.size(), 2u);
    EXPECT_EQ(file->Layers()[0].fields[1].name, "name");
    ASSERT_TRUE(file->Select("", "", "name", why)) << why;
    EXPECT_EQ(file->SelectedCount(), 3);
    // One object serves every call, so the checks also show that Next clears what the feature
    // before left: the town must have no lines after the lake's three.
    VectorFeature f;
    ASSERT_TRUE(file->Next(f));
    ASSERT_EQ(f.lines.size(), 3u);  // outer ring, hole, second polygon
    // The closing point of a ring is kept: the outer ring has four positions, the last equal to
    // the first.
    EXPECT_EQ(f.lines[0].size(), 4u);
    // The file's [0,10] is longitude 0, latitude 10.
    EXPECT_EQ(f.lines[0][1].lat, 10.0);
    EXPECT_EQ(f.lines[0][1].lon, 0.0);
    EXPECT_EQ(f.lines[2][1].lon, 21.0);
    EXPECT_EQ(f.label, "L");
    ASSERT_TRUE(file->Next(f));
    EXPECT_TRUE(f.lines.empty());
    ASSERT_EQ(f.points.size(), 1u);
    EXPECT_EQ(f.points[0].lat, -3.25);
    EXPECT_EQ(f.points[0].lon, 5.5);
    EXPECT_EQ(f.label, "Tee, on the hill");
    ASSERT_TRUE(file->Next(f));
    // The members of the collection are sorted by kind into one feature, the line to `lines` and
    // the point to `points`.
    EXPECT_EQ(f.lines.size(), 1u);
    EXPECT_EQ(f.points.size(), 1u);
    // A null name gives an empty label, not the one of the town before it.
    EXPECT_EQ(f.label, "");
    EXPECT_FALSE(file->Next(f));

    // A new Select on a file already read to its end replaces the earlier choice; the lake drops
    // out and two features remain.
    ASSERT_TRUE(file->Select("mixed", "kind IN ('town', 'road')", "", why)) << why;
    EXPECT_EQ(file->SelectedCount(), 2);
}

TEST_F(VectorFileTest, OtherSystemsComeAsLatitudeAndLongitude) {
    // Web Mercator on WGS 84: x = R·λ, y = R·ln(tan(45° + φ/2)).
    const double r = 6378137.0, lon = 12.5, lat = 41.9;
    // Longitude 12.5 gives x of about 1391494 metres, far outside any range of degrees, so a
    // reader that ignored the file's crs member would fail the checks below.
    const double x = r * lon * M_PI / 180, y = r * std::log(std::tan(M_PI / 4 + lat * M_PI / 360));
    char text[512];
    // Seventeen significant digits carry a double through text without loss, so the file adds no
    // error of its own.
    std::snprintf(text, sizeof text,
                  "{\"type\":\"FeatureCollection\",\"crs\":{\"type\":\"name\",\"properties\":{\"name\":"
                  "\"urn:ogc:def:crs:EPSG::3857\"}},\"features\":[{\"type\":\"Feature\",\"properties\":{},"
                  "\"geometry\":{\"type\":\"Point\",\"coordinates\":[%.17g,%.17g]}}]}",
                  x, y);
    std::string why;
    auto file = VectorFile::Open(File("merc.geojson", text), why);
    ASSERT_TRUE(file) << why;
    ASSERT_TRUE(file->Select("", "", "", why)) << why;
    VectorFeature f;
    ASSERT_TRUE(file->Next(f));
    ASSERT_EQ(f.points.size(), 1u);
    // The transform rounds, so equality is not asked for; 1e-9 degrees of latitude is about a
    // tenth of a millimetre on the ground.
    EXPECT_NEAR(f.points[0].lat, lat, 1e-9);
    EXPECT_NEAR(f.points[0].lon, lon, 1e-9);
}

TEST_F(VectorFileTest, FailuresNameTheFileAndTheReason) {
    std::string why;
    EXPECT_FALSE(VectorFile::Open(File("bad.geojson", "{\"type\":\"FeatureCollection\",\"features\":[{"), why));
    EXPECT_EQ(why.rfind(dir + "/bad.geojson: ", 0), 0u) << why;
    // The prefix after the folder takes 14 characters, so more than 20 means at least 7 characters
    // of actual reason.
    EXPECT_GT(why.size(), dir.size() + 20);
    EXPECT_FALSE(VectorFile::Open(dir + "/absent.shp", why));
    EXPECT_EQ(why.rfind(dir + "/absent.shp: ", 0), 0u) << why;

    auto file = VectorFile::Open(File("m.geojson", kMixed), why);
    ASSERT_TRUE(file);
    // The same open file goes through three failing Selects; each must give its own reason,
    // whatever the one before left in `why`.
    EXPECT_FALSE(file->Select("rivers", "", "", why));
    EXPECT_EQ(why, dir + "/m.geojson: no layer \"rivers\" (layers: mixed)");
    EXPECT_FALSE(file->Select("", "kind ==== 1", "", why));
    EXPECT_NE(why.find("the filter \"kind ==== 1\" does not parse: "), std::string::npos) << why;
    // The parser's own words follow the colon, and the whole message must still fit on one line.
    EXPECT_EQ(why.find('\n'), std::string::npos);
    EXPECT_FALSE(file->Select("", "", "height", why));
    EXPECT_NE(why.find("has no field \"height\""), std::string::npos);
    // A map projection of another planet has no way to latitude and longitude on the Earth.
    auto mars = VectorFile::Open(
        File("mars.geojson",
             "{\"type\":\"FeatureCollection\",\"crs\":{\"type\":\"name\",\"properties\":{\"name\":"
             "\"urn:ogc:def:crs:IAU_2015::49910\"}},\"features\":[{\"type\":\"Feature\","
             "\"properties\":{},\"geometry\":{\"type\":\"Point\",\"coordinates\":[1,2]}}]}"),
        why);
    // Open succeeds here; the coordinate system is refused only by Select.
    ASSERT_TRUE(mars) << why;
    EXPECT_FALSE(mars->Select("", "", "", why));
    EXPECT_NE(why.find("PROJ cannot take the layer's coordinate system to latitude and longitude: "),
              std::string::npos)
        << why;
    EXPECT_NE(why.find("IAU_2015:49910"), std::string::npos) << why;
}

}  // namespace
}  // namespace orva::exchange
