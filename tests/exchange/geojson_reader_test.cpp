// The program's own GeoJSON reader against OGR's reading of the same files: the same features
// bit for bit and the same plotted map, for every kind of geometry and the text a label can
// hold; and every file it must leave to OGR, declined for its reason.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../geo/geo_test_support.h"
#include "../support/temp_folder.h"
#include "exchange/geojson_reader.h"
#include "exchange/vector_file.h"
#include "exchange/vector_plot.h"
#include "exchange/vector_selection.h"
#include "geo/plot_job.h"
#include "map/fill_pattern.h"

namespace orva::exchange {
namespace {

// The head goes in between the type and the features as it stands, so a caller that passes one
// must end it with its own comma. Nothing is escaped or checked, and features are joined by the
// caller; that is what lets the declined cases build broken text, such as a list ending in a
// comma.
std::string Collection(const std::string& features, const std::string& head = "") {
    return "{\"type\":\"FeatureCollection\"," + head + "\"features\":[" + features + "]}";
}

// Both arguments are raw JSON, so "null" as the geometry gives a feature without one, and a string
// value in the properties must bring its own quotes and escapes.
std::string Feature(const std::string& geometry, const std::string& properties = "{}") {
    return "{\"type\":\"Feature\",\"properties\":" + properties + ",\"geometry\":" + geometry + "}";
}

// Reads a source from its first feature to its last, wherever an earlier reading left it, and
// leaves it at the end.
std::vector<VectorFeature> ReadAll(VectorSource& source) {
    std::vector<VectorFeature> all;
    // Called for its effect: counting starts the reading again, so the number is dropped.
    source.SelectedCount();
    // One feature is refilled by Next and copied into the list, so a source that left old points
    // or a label behind would pass them on to the next entry.
    VectorFeature f;
    while (source.Next(f)) all.push_back(f);
    return all;
}

// Stricter than ==, which holds 0.0 and -0.0 equal though their sign bits differ. The coordinates
// "-0" and "-0.0" in the exponent case are told apart by this.
bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every part, point and label the same, coordinates to the bit.
::testing::AssertionResult SameFeatures(const std::vector<VectorFeature>& ours,
                                        const std::vector<VectorFeature>& ogr) {
    // The counts must agree before the loop, since it runs to our size and indexes OGR's list with
    // the same number.
    if (ours.size() != ogr.size())
        return ::testing::AssertionFailure() << ours.size() << " features, OGR " << ogr.size();
    const auto same = [](const geo::LatLon& a, const geo::LatLon& b) {
        return SameBits(a.lat, b.lat) && SameBits(a.lon, b.lon);
    };
    // Features, points and parts are matched by position, so the same content in another order
    // counts as a difference. The first difference ends the comparison and is the one reported.
    for (size_t i = 0; i < ours.size(); ++i) {
        const VectorFeature &a = ours[i], &b = ogr[i];
        if (a.label != b.label)
            return ::testing::AssertionFailure()
                   << "feature " << i << ": label \"" << a.label << "\", OGR \"" << b.label << "\"";
        // Checked before the points are walked, again so that the indexes hold for both sides. It
        // also tells a missing part from a part with wrong coordinates.
        if (a.points.size() != b.points.size() || a.lines.size() != b.lines.size())
            return ::testing::AssertionFailure()
                   << "feature " << i << ": " << a.lines.size() << " parts and " << a.points.size()
                   << " points, OGR " << b.lines.size() << " and " << b.points.size();
        for (size_t p = 0; p < a.points.size(); ++p)
            if (!same(a.points[p], b.points[p]))
                return ::testing::AssertionFailure() << "feature " << i << " point " << p << ": "
                                                     << a.points[p].lat << " " << a.points[p].lon;
        for (size_t l = 0; l < a.lines.size(); ++l) {
            // An equal number of parts says nothing of their lengths, so each pair is measured
            // before its points are indexed.
            if (a.lines[l].size() != b.lines[l].size())
                return ::testing::AssertionFailure()
                       << "feature " << i << " part " << l << ": " << a.lines[l].size()
                       << " points, OGR " << b.lines[l].size();
            for (size_t p = 0; p < a.lines[l].size(); ++p)
                if (!same(a.lines[l][p], b.lines[l][p]))
                    return ::testing::AssertionFailure()
                           << "feature " << i << " part " << l << " point " << p;
        }
    }
    return ::testing::AssertionSuccess();
}

// The map's pixels after plotting the source: lines in colour 2, markers 3, labels 4.
std::string Plotted(VectorSource& source) {
    // The map is made anew for each call, so a second plot is not drawn over the first and two
    // results can be compared directly.
    test::MapCanvas pc{test::WorldMap()};
    geo::PlotSetup setup;
    // The setup holds just a pointer, so the canvas has to outlive the plotting; both are locals
    // of this function and do.
    setup.canvas = &pc.canvas;
    VectorPlotStyle style;
    style.lineStyle = map::LineStyle::kSolid1;
    // Lines, markers and texts get different colours, so a pixel drawn by the wrong kind of
    // element changes the result even where the shape is the same.
    style.lineColour = 2;
    style.marker.fillPattern = map::FillPattern::kSolid;
    style.marker.fillColour = 3;
    style.marker.textColour = 4;
    // A QFont needs a running QGuiApplication, so a test must call EnsureGui before it plots.
    // Family and pixel size are fixed so that both plots of a case ask for the same glyphs.
    QFont font("DejaVu Sans");
    font.setPixelSize(10);
    style.marker.font = font;
    if (PlotVectorFile(source, style, setup) != geo::PlotOutcome::Done) return "plot failed";
    std::string pixels;
    // One byte a pixel, row after row: pixel (x, y) is found at y * width + x, which helps to
    // place a difference between two pictures. A pixel of colour 0 becomes a zero byte.
    for (int y = 0; y < pc.map->Height(); ++y)
        for (int x = 0; x < pc.map->Width(); ++x) pixels += char(pc.map->Pixel(x, y));
    return pixels;
}

// A file that both readers must read alike. It holds no expected result, because OGR's reading of
// the same text is the expectation; a new case needs a text and what to ask for.
struct Served {
    const char* name;
    std::string text;
    // The property to label by, not the text expected of it; empty asks for no labels.
    std::string label;
    // The layer to ask for, empty where none is named. Where it is filled it equals the
    // collection's own "name" member, as with "ordered" and "crs84".
    std::string layer;
};

// Built at the first call and kept for the rest of the program, so the reference stays valid.
const std::vector<Served>& ServedCases() {
    // Some values are chosen with care. 12345678901234567 is odd and above 2^53, so no double
    // holds it and both readers must round alike; 4.9e-324 is the smallest number above zero a
    // double has. Among the labels that look like dates and numbers, "Town" is what makes the
    // field text: a field holding just "2020-01-02" is declined in the test further down. The case
    // with empty coordinates keeps one real line, from 3,3 to 4,4, so that its map is not blank.
    static const std::vector<Served> cases = {
        {"point",
         Collection(Feature(R"({"type":"Point","coordinates":[12.5,41.9]})", R"({"name":"Rome"})")),
         "name", ""},
        {"multipoint",
         Collection(Feature(R"({"type":"MultiPoint","coordinates":[[-70.25,-33.5],[151.2,-33.9]]})",
                            R"({"name":"Two"})")),
         "name", ""},
        {"linestring",
         Collection(
             Feature(R"({"type":"LineString","coordinates":[[0,0],[10,5],[20,-5],[25.5,0]]})")),
         "", ""},
        {"multilinestring",
         Collection(Feature(
             R"({"type":"MultiLineString","coordinates":[[[-60,10],[-40,30]],[[-30,0],[-10,-20],[0,-30]]]})")),
         "", ""},
        {"polygon with holes",
         Collection(Feature(
             R"({"type":"Polygon","coordinates":[[[0,0],[60,0],[60,40],[0,40],[0,0]],)"
             R"([[10,10],[20,10],[20,20],[10,10]],[[30,10],[40,10],[40,20],[30,20],[30,10]]]})")),
         "", ""},
        {"unclosed ring and one-point line",
         Collection(Feature(R"({"type":"Polygon","coordinates":[[[0,0],[30,0],[30,30]]]})") + "," +
                    Feature(R"({"type":"LineString","coordinates":[[5,5]]})")),
         "", ""},
        {"multipolygon",
         Collection(
             Feature(R"({"type":"MultiPolygon","coordinates":[[[[0,0],[0,10],[10,10],[0,0]],)"
                     R"([[1,1],[2,2],[1,2],[1,1]]],[[[20,20],[21,20],[20,21],[20,20]]]]})")),
         "", ""},
        {"geometry collection",
         Collection(Feature(
             R"({"type":"GeometryCollection","geometries":[{"type":"Point","coordinates":[7,8]},)"
             R"({"type":"LineString","coordinates":[[1,2],[3,4]]},{"type":"GeometryCollection",)"
             R"("geometries":[{"type":"Polygon","coordinates":[[[-5,-5],[5,-5],[0,5],[-5,-5]]]},)"
             R"({"type":"MultiPoint","coordinates":[[40,40]]}]}]})",
             R"({"name":"GC"})")),
         "name", ""},
        {"null and missing geometry and properties",
         Collection(Feature("null", R"({"name":"nothing"})") + "," +
                    R"({"type":"Feature","properties":null})" + "," +
                    R"({"type":"Feature","geometry":{"type":"Point","coordinates":[1,1]}})" + "," +
                    Feature(R"({"type":"Point","coordinates":[2,2]})", R"({"name":null})")),
         "name", ""},
        {"empty coordinates",
         Collection(Feature(R"({"type":"Point","coordinates":[]})", R"({"name":"empty"})") + "," +
                    Feature(R"({"type":"LineString","coordinates":[]})") + "," +
                    Feature(R"({"type":"MultiPoint","coordinates":[]})") + "," +
                    Feature(R"({"type":"Polygon","coordinates":[]})") + "," +
                    Feature(R"({"type":"Polygon","coordinates":[[]]})") + "," +
                    Feature(R"({"type":"MultiLineString","coordinates":[[],[[3,3],[4,4]]]})") +
                    "," + Feature(R"({"type":"MultiPolygon","coordinates":[[],[[]]]})") + "," +
                    Feature(R"({"type":"GeometryCollection","geometries":[]})")),
         "name", ""},
        {"3D coordinates",
         Collection(
             Feature(
                 R"({"type":"LineString","coordinates":[[10,10,100],[20,20,-5.5],[30,10,0]]})") +
             "," +
             Feature(R"({"type":"Point","coordinates":[-20,-20,8848]})", R"({"name":"high"})")),
         "name", ""},
        {"numbers with exponents",
         Collection(Feature(
             R"({"type":"LineString","coordinates":[[1.5e1,-2.5E-1],[1e2,0.000012345e+6],)"
             R"([12345678901234567,-0],[-0.0,0.1000000000000000055511151231257827],)"
             R"([179.99999999999999999,-89.999999999999994],[4.9e-324,2.2250738585072014e-308]]})")),
         "", ""},
        {"escaped strings",
         Collection(Feature(
             R"({"type":"Point","coordinates":[0,0]})",
             R"({"name":"\"quoted\" \\ \/ tab\there \u00e9\u4e2d \ud83d\ude00 \b\f\r\n"})")),
         "name", ""},
        {"UTF-8 labels",
         Collection(Feature(R"({"type":"Point","coordinates":[8.5,47.4]})",
                            "{\"name\":\"Z\xc3\xbcrich\"}") +
                    "," +
                    Feature(R"({"type":"Point","coordinates":[139.7,35.7]})",
                            "{\"name\":\"\xe6\x9d\xb1\xe4\xba\xac\"}") +
                    "," +
                    Feature(R"({"type":"Point","coordinates":[23.7,38]})",
                            "{\"name\":\"\xce\x91\xce\xb8\xce\xae\xce\xbd\xce\xb1\"}")),
         "name", ""},
        {"labels that look like numbers and dates beside text",
         Collection(
             Feature(R"({"type":"Point","coordinates":[0,10]})", R"({"name":"2020-01-02"})") + "," +
             Feature(R"({"type":"Point","coordinates":[0,20]})", R"({"name":"12:30"})") + "," +
             Feature(R"({"type":"Point","coordinates":[0,30]})", R"({"name":"42"})") + "," +
             Feature(R"({"type":"Point","coordinates":[0,40]})", R"({"name":"Town"})")),
         "name", ""},
        {"label field in another case",
         Collection(
             Feature(R"({"type":"Point","coordinates":[5,5]})", R"({"NAME":"Upper","other":1})")),
         "name", ""},
        {"members in any order, foreign members",
         "{\"features\":[{\"geometry\":{\"coordinates\":[[[0,0],[9,0],[9,9],[0,0]]],\"bbox\":[0,0,"
         "9,9],"
         "\"type\":\"Polygon\"},\"id\":7,\"properties\":{\"kind\":[1,{\"a\":true}],\"name\":\"P\"},"
         "\"type\":\"Feature\",\"extra\":{\"x\":null}},{\"properties\":{\"name\":\"GC\"},"
         "\"geometry\":"
         "{\"geometries\":[{\"coordinates\":[3,4],\"type\":\"Point\"}],\"type\":"
         "\"GeometryCollection\"},"
         "\"type\":\"Feature\"}],\"bbox\":[0,0,9,9],\"type\":\"FeatureCollection\",\"name\":"
         "\"ordered\"}",
         "name", "ordered"},
        {"CRS84",
         Collection(
             Feature(R"({"type":"LineString","coordinates":[[-10,-10],[10,10]]})"),
             R"("name":"crs84","crs":{"type":"name","properties":{"name":"urn:ogc:def:crs:OGC:1.3:CRS84"}},)"),
         "", "crs84"},
        {"EPSG 4326 as a URN",
         Collection(Feature(R"({"type":"LineString","coordinates":[[-10,10],[10,-10]]})"),
                    R"("crs":{"properties":{"name":"urn:ogc:def:crs:EPSG::4326"},"type":"name"},)"),
         "", ""},
        {"EPSG 4326",
         Collection(Feature(R"({"type":"Point","coordinates":[-30.25,60.125]})", R"({"name":"n"})"),
                    R"("crs":{"type":"name","properties":{"name":"EPSG:4326"}},)"),
         "name", ""},
    };
    return cases;
}

// GoogleTest makes a new fixture for each test, so files written by one test are not found by
// another.
struct GeoJsonReaderTest : ::testing::Test {
    test::TempDir dir{"GJR"};
    // Writes the text and gives back the full path. The name matters beyond finding the file: its
    // ending decides whether the reader takes the file, and the rest is the layer's name when the
    // collection has none.
    std::string File(const std::string& name, const std::string& text) const {
        test::WriteAll(dir.path + "/" + name, text);
        return dir.path + "/" + name;
    }
};

// Each case is written to disk and opened by both readers with the same layer and label, then
// compared in count, in features and in pixels.
TEST_F(GeoJsonReaderTest, GivesWhatOgrGivesFeatureForFeatureAndPixelForPixel) {
    // Must come before the first plot, which creates a font; without it the test stops here.
    ASSERT_TRUE(test::EnsureGui());
    for (const Served& c : ServedCases()) {
        // The cases share the checks below, so the name is what tells which one failed.
        SCOPED_TRACE(c.name);
        const std::string path = File("case.geojson", c.text);
        std::string declined;
        // The request is layer, attribute filter, label field and character set. The filter stays
        // empty and the character set 0 because the reader declines a file when either is given.
        auto ours = GeoJsonFeatures::Read(path, {c.layer, "", c.label, 0}, &declined);
        // An assertion and not an expectation, since the pointer is used below. It ends the whole
        // test, so cases after a declined one are not run.
        ASSERT_TRUE(ours) << declined;
        std::string why;
        auto ogr = VectorFile::Open(path, why);
        ASSERT_TRUE(ogr) << why;
        // OGR gets the same layer, empty filter and label as our reader; a different choice here
        // would compare two different selections.
        ASSERT_TRUE(ogr->Select(c.layer, "", c.label, why)) << why;
        EXPECT_EQ(ours->SelectedCount(), ogr->SelectedCount());
        EXPECT_TRUE(SameFeatures(ReadAll(*ours), ReadAll(*ogr)));
        // The source was read to its end just above, so plotting has to start the reading again by
        // itself. If it did not, the map would stay blank and the last check would fail.
        const std::string picture = Plotted(*ours);
        EXPECT_EQ(picture, Plotted(*ogr));
        // Two blank maps would be equal and prove nothing, so something must have been drawn. A
        // new case therefore needs at least one geometry that shows on the world map.
        EXPECT_NE(picture, std::string(picture.size(), '\0'));
    }
}

// The reader's results in the cases where they are easy to state.
TEST_F(GeoJsonReaderTest, ReadsPartsPointsLabelsAndExactNumbers) {
    std::string declined;
    // The text comes from memory; the path stands for the file it would have come from. The
    // collection has no name, so the layer "m" asked for is matched by the path's "m.geojson".
    auto f = GeoJsonFeatures::Parse(
        Collection(
            Feature(
                R"({"type":"MultiPolygon","coordinates":[[[[0,0],[0,10],[10,10],[0,0]],[]],[[[20,20],[21,20],[20,21]]]]})",
                R"({"name":"L\u00e9"})") +
            "," + Feature(R"({"coordinates":[5.5,-3.25e0,1],"type":"Point"})", R"({"name":null})") +
            "," +
            Feature(R"({"type":"LineString","coordinates":[[0.1,1e-1],[7e22,-0]]})",
                    R"({"name":"x"})")),
        "/data/m.geojson", {"m", "", "name", 0}, &declined);
    ASSERT_TRUE(f) << declined;
    EXPECT_EQ(f->Path(), "/data/m.geojson");
    ASSERT_EQ(f->SelectedCount(), 3);
    // The same feature is passed to every Next below, so the checks for empty lists and an empty
    // label also prove that nothing stays from the feature before.
    VectorFeature v;
    ASSERT_TRUE(f->Next(v));
    // The rings of both polygons go into one flat list: of the three written, with 4, 0 and 3
    // points, two remain.
    ASSERT_EQ(v.lines.size(), 2u);  // the empty ring left out
    EXPECT_EQ(v.lines[0].size(), 4u);
    // GeoJSON writes the longitude first, so the position [0,10] must come out as latitude 10 and
    // longitude 0.
    EXPECT_EQ(v.lines[0][1].lat, 10.0);
    EXPECT_EQ(v.lines[0][1].lon, 0.0);
    // The dropped ring takes no place in the list, so index 1 is the second polygon's ring, and
    // its third position is [20,21].
    EXPECT_EQ(v.lines[1][2].lat, 21.0);
    EXPECT_TRUE(v.points.empty());
    EXPECT_EQ(v.label, "L\xc3\xa9");
    ASSERT_TRUE(f->Next(v));
    EXPECT_TRUE(v.lines.empty());
    ASSERT_EQ(v.points.size(), 1u);
    // Here the coordinates stand before the type, and the third number, a height, is dropped.
    EXPECT_EQ(v.points[0].lat, -3.25);
    EXPECT_EQ(v.points[0].lon, 5.5);
    EXPECT_EQ(v.label, "");
    ASSERT_TRUE(f->Next(v));
    ASSERT_EQ(v.lines.size(), 1u);
    // 0.1 and 1e-1 are two spellings of one number and must round to the same double, so exact
    // equality is right here.
    EXPECT_EQ(v.lines[0][0].lon, 0.1);
    EXPECT_EQ(v.lines[0][0].lat, 0.1);
    // Far beyond any longitude, and still kept as written: the reader neither wraps nor limits
    // coordinates.
    EXPECT_EQ(v.lines[0][1].lon, 7e22);
    EXPECT_FALSE(std::signbit(v.lines[0][1].lat));  // an integer zero, as OGR takes it
    EXPECT_EQ(v.label, "x");
    EXPECT_FALSE(f->Next(v));
    // Counting starts the reading again.
    EXPECT_EQ(f->SelectedCount(), 3);
    EXPECT_TRUE(f->Next(v));
    // Two parts again, so this is the first feature and not the one after the last read.
    EXPECT_EQ(v.lines.size(), 2u);
}

// What the reader must leave to OGR, each for its reason.
TEST_F(GeoJsonReaderTest, LeavesToOgrWhatItCannotServeExactly) {
    // A feature that is served when nothing special is asked, so in the cases built on it the
    // request or the text around it is the reason for declining.
    const std::string point = Feature(R"({"type":"Point","coordinates":[1,2]})", R"({"name":"a"})");
    // Each case should break one rule, or the reason given depends on which is met first. The cut
    // at 60 bytes falls after the opening quote and first letter of "properties", inside a string,
    // so the file ends early; a cut after "1." leaves a malformed number instead. The cases of
    // text that is not UTF-8 ask for no label, so bad bytes are refused even in a property nobody
    // wants. "name" beside "NAME" is declined, while "NAME" alone is served above.
    const struct {
        const char* name;
        std::string text;
        // Layer, filter, label field and character set, in that order; {} asks for nothing in
        // particular.
        VectorRequest request;
        // Compared word for word, so rewording a reason in the reader means changing it here too.
        const char* reason;
    } cases[] = {
        {"filter", Collection(point), {"", "name = 'a'", "", 0}, "an attribute filter"},
        {"character set", Collection(point), {"", "", "", 3}, "a character set named"},
        {"id label",
         Collection(point),
         {"", "", "ID", 0},
         "a label field OGR may take from the features' ids"},
        {"other system",
         Collection(point,
                    R"("crs":{"type":"name","properties":{"name":"urn:ogc:def:crs:EPSG::3857"}},)"),
         {},
         "a coordinate system OGR must interpret"},
        {"system of a geometry",
         Collection(Feature(R"({"type":"Point","coordinates":[1,2],"crs":{"type":"name",)"
                            R"("properties":{"name":"urn:ogc:def:crs:EPSG::3857"}}})")),
         {},
         "a coordinate system OGR must interpret"},
        {"system of a feature",
         Collection("{\"type\":\"Feature\",\"crs\":null,\"geometry\":null}"),
         {},
         "a coordinate system OGR must interpret"},
        {"linked system",
         Collection(point, R"("crs":{"type":"link","properties":{"href":"x.prj"}},)"),
         {},
         "a coordinate system OGR must interpret"},
        {"truncated", Collection(point).substr(0, 60), {}, "the file ends early"},
        {"cut inside a number",
         "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"geometry\":"
         "{\"type\":\"Point\",\"coordinates\":[1.",
         {},
         "not well-formed JSON"},
        {"deeply nested",
         Collection(Feature(R"({"type":"Point","coordinates":[1,2]})",
                            "{\"a\":" + std::string(40, '[') + std::string(40, ']') + "}")),
         {},
         "nested deeper than the reader goes"},
        {"huge number",
         Collection(Feature(R"({"type":"Point","coordinates":[1e999,2]})")),
         {},
         "a number beyond the range of a double"},
        {"huge integer",
         Collection(
             Feature(R"({"type":"Point","coordinates":[123456789012345678901234567890,2]})")),
         {},
         "an integer beyond 64 bits"},
        {"number JSON does not know",
         Collection(Feature(R"({"type":"Point","coordinates":[+1,2]})")),
         {},
         "not well-formed JSON"},
        {"leading zero",
         Collection(Feature(R"({"type":"Point","coordinates":[01,2]})")),
         {},
         "not well-formed JSON"},
        {"trailing comma", Collection(point + ","), {}, "not well-formed JSON"},
        {"text after the collection", Collection(point) + " x", {}, "text after the collection"},
        {"byte order mark", "\xef\xbb\xbf" + Collection(point), {}, "not well-formed JSON"},
        {"not a collection", point, {}, "not a FeatureCollection"},
        {"no features", R"({"type":"FeatureCollection"})", {}, "not a FeatureCollection"},
        {"member twice",
         Collection(Feature(R"({"type":"Point","type":"Point","coordinates":[1,2]})")),
         {},
         "a member given twice"},
        {"geometry kind in another case",
         Collection(Feature(R"({"type":"point","coordinates":[1,2]})")),
         {},
         "a geometry of a kind the reader does not know"},
        {"curve",
         Collection(Feature(R"({"type":"CircularString","coordinates":[[1,2],[2,3],[3,2]]})")),
         {},
         "a geometry of a kind the reader does not know"},
        {"position of one number",
         Collection(Feature(R"({"type":"LineString","coordinates":[[1],[2,3]]})")),
         {},
         "not well-formed JSON"},
        {"position of four numbers",
         Collection(Feature(R"({"type":"Point","coordinates":[1,2,3,4]})")),
         {},
         "not well-formed JSON"},
        {"collection with coordinates",
         Collection(
             Feature(R"({"type":"GeometryCollection","geometries":[],"coordinates":[1,2]})")),
         {},
         "a geometry that is not GeoJSON"},
        {"no coordinates",
         Collection(Feature(R"({"type":"Point"})")),
         {},
         "a geometry that is not GeoJSON"},
        {"feature of another type",
         Collection(R"({"type":"Thing","geometry":null})"),
         {},
         "a feature that is not a Feature"},
        {"lone surrogate",
         Collection(Feature("null", R"({"name":"\ud800x"})")),
         {"", "", "name", 0},
         "a lone surrogate in a string"},
        {"zero character",
         Collection(Feature("null", R"({"name":"a\u0000b"})")),
         {"", "", "name", 0},
         "a zero character in a string"},
        {"control character",
         Collection(Feature("null", "{\"name\":\"a\tb\"}")),
         {"", "", "name", 0},
         "a control character in a string"},
        {"not UTF-8",
         Collection(Feature("null", "{\"name\":\"caf\xe9\"}")),
         {},
         "text that is not UTF-8"},
        {"overlong UTF-8",
         Collection(Feature("null", "{\"name\":\"\xc0\xaf\"}")),
         {},
         "text that is not UTF-8"},
        {"numeric labels",
         Collection(Feature("null", R"({"name":12})")),
         {"", "", "name", 0},
         "a label field OGR may not hold as text"},
        {"dates only",
         Collection(Feature("null", R"({"name":"2020-01-02"})")),
         {"", "", "name", 0},
         "a label field OGR may not hold as text"},
        {"no such label field",
         Collection(point),
         {"", "", "height", 0},
         "a label field OGR may not hold as text"},
        {"two fields by one name",
         Collection(point + "," + Feature("null", R"({"NAME":"b"})")),
         {"", "", "name", 0},
         "two fields OGR would both find by the label's name"},
        {"another layer",
         Collection(point, R"("name":"towns",)"),
         {"Towns", "", "", 0},
         "a layer name OGR may read otherwise"},
        {"a name that is not text",
         Collection(point, R"("name":7,)"),
         {"case", "", "", 0},
         "a layer name OGR may read otherwise"},
        {"another driver's",
         Collection(point, R"("geometryType":"esriGeometryPoint",)"),
         {},
         "a file another driver of OGR may claim"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each case, so a reason left from the case before cannot satisfy the check.
        std::string declined;
        // No file is written; the path supplies the name "case", the very layer asked for where
        // the collection's name is the number 7. An expectation, so the remaining cases still run
        // after a failure.
        EXPECT_FALSE(
            GeoJsonFeatures::Parse(c.text, dir.path + "/case.geojson", c.request, &declined));
        EXPECT_EQ(declined, c.reason);
    }
}

// First the rules by which a file's name and size admit it, then how the selection chooses between
// the two readers.
TEST_F(GeoJsonReaderTest, ReadsFilesNamedAsGeoJsonAndOgrTheRest) {
    const std::string text =
        Collection(Feature(R"({"type":"Point","coordinates":[1,2]})", R"({"name":"a"})"));
    std::string declined;
    // The layer of a collection without a name is the file's name.
    EXPECT_TRUE(GeoJsonFeatures::Read(File("towns.v2.GeoJSON", text), {"towns.v2", "", "name", 0},
                                      &declined))
        << declined;
    std::string why;
    // Opens the file written just above, to show that OGR also drops only the last ending:
    // "towns.v2.GeoJSON" gives the layer "towns.v2".
    auto ogr = VectorFile::Open(dir.path + "/towns.v2.GeoJSON", why);
    ASSERT_TRUE(ogr) << why;
    EXPECT_EQ(ogr->Layers()[0].name, "towns.v2");
    EXPECT_TRUE(GeoJsonFeatures::Read(File("towns.json", text), {}, &declined)) << declined;
    // The same text that was just read as towns.json, so the refusal comes from the name and not
    // from the content.
    EXPECT_FALSE(GeoJsonFeatures::Read(File("towns.txt", text), {}, &declined));
    EXPECT_EQ(declined, "not named as GeoJSON");
    EXPECT_FALSE(GeoJsonFeatures::Read(dir.path + "/absent.geojson", {}, &declined));
    EXPECT_EQ(declined, "the file does not open");
    // An empty file is turned away for its size, not as malformed JSON.
    EXPECT_FALSE(GeoJsonFeatures::Read(File("empty.geojson", ""), {}, &declined));
    EXPECT_EQ(declined, "not a regular file of a size the reader holds");

    // The selection takes the reader where it serves, OGR elsewhere, with OGR's messages.
    VectorSelection selection;
    // The one selection is used for every Select below, so each successful call must replace the
    // source and the answer of OwnReader left by the one before.
    ASSERT_TRUE(selection.Select(File("a.geojson", text), {"", "", "name", 0}, why)) << why;
    EXPECT_TRUE(selection.OwnReader());
    EXPECT_EQ(selection.Source().SelectedCount(), 1);
    // A filter is beyond the reader, so the same file now goes to OGR. The one feature is named
    // "a", so nothing matches: that is a successful selection with a count of 0, not an error.
    ASSERT_TRUE(selection.Select(File("a.geojson", text), {"", "name = 'b'", "name", 0}, why))
        << why;
    EXPECT_FALSE(selection.OwnReader());
    EXPECT_EQ(selection.Source().SelectedCount(), 0);
    // Neither reader can serve this, and the caller gets a message with the path, the layer asked
    // for and those there are; "a" comes from the file's name.
    EXPECT_FALSE(selection.Select(File("a.geojson", text), {"rivers", "", "", 0}, why));
    EXPECT_EQ(why, dir.path + "/a.geojson: no layer \"rivers\" (layers: a)");
    // 30 bytes end just after the first letter of "features", so the file is no use to OGR either.
    EXPECT_FALSE(selection.Select(File("bad.geojson", text.substr(0, 30)), {}, why));
    // rfind from position 0 finds the text only at the very start, so this asks that the message
    // begin with the path. The words after it are OGR's and are left open.
    EXPECT_EQ(why.rfind(dir.path + "/bad.geojson: ", 0), 0u) << why;
    // The message has to stay on one line, whatever OGR reported.
    EXPECT_EQ(why.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace orva::exchange
