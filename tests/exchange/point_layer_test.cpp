// Point layers as tables and back: 100,000 points keep every double bit for bit through a
// GeoPackage and an MFD file; types, nulls, names and records without a position.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "data/data_table.h"
#include "exchange/point_layer.h"

namespace orva::exchange {
namespace {

// Tables go out through WritePointLayer and come back through ReadPointLayer, and the tests
// compare fields, values, reports and messages. The fixture gives each test a folder of its own,
// and Path names the files in it; the tests share nothing else. One test takes a table through two
// GeoPackages with an MFD file between them, one reads hand-written GeoJSON and writes it out
// again, and one checks what is refused and in which words.
struct PointLayerTest : ::testing::Test {
    std::string dir;
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time in separate
        // processes out of each other's files.
        dir = (std::filesystem::temp_directory_path() /
               ("orva_points_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                  .string();
        std::filesystem::create_directories(dir);
    }
    // Runs after a failed ASSERT too, since that only returns from the test body, so the folder
    // goes in either case.
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Path(const std::string& name) const { return dir + "/" + name; }
};

data::FieldDef Def(const char* name, int type) {
    data::FieldDef d;
    d.name = name;
    d.type = type;
    return d;
}

// Compares by bit pattern because == takes 0.0 and -0.0 as equal; memcpy is the defined way to see
// a double's bytes as an integer.
uint64_t Bits(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

TEST_F(PointLayerTest, HundredThousandPointsRoundTripBitExact) {
    // The two coordinates stand apart, longitude first, so the order read back must differ from
    // this one and the test cannot pass by position alone.
    data::FieldList fields;
    fields.add(Def("NAME", data::kText));
    fields.add(Def("LONGITUDE", data::kDouble));
    fields.add(Def("POP", data::kLong));
    fields.add(Def("LATITUDE", data::kDouble));
    fields.add(Def("AREA", data::kDouble));
    auto table = data::DataTable::createTable(fields);
    const int32_t n = 100000;
    ASSERT_TRUE(table->insertRecords(0, n));
    // The fixed seed gives the same values on every run of a build, so a failing record number can
    // be looked at again.
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> la(-90, 90), lo(-180, 180), any(-1e6, 1e6);
    for (int32_t r = 0; r < n; ++r) {
        ASSERT_TRUE(table->setText(r, 0, r % 10 == 3 ? "" : "place " + std::to_string(r)));
        // Record 17 alone lacks a longitude; its latitude is still set, so half a position has to
        // count as none.
        ASSERT_TRUE(table->setNumber(r, 1, r == 17 ? data::kUndefined : lo(random)));
        // Every seventh record from 0 has no value; the others run from -49987 at record 1 to
        // 1249987 at record 99999, whole numbers a double holds exactly.
        ASSERT_TRUE(table->setNumber(r, 2, r % 7 == 0 ? data::kUndefined : double(r * 13 - 50000)));
        ASSERT_TRUE(table->setNumber(r, 3, la(random)));
        ASSERT_TRUE(table->setNumber(r, 4, any(random)));
    }
    PointLayerWriteReport written;
    std::string why;
    ASSERT_TRUE(WritePointLayer(*table, Path("p.gpkg"), written, why)) << why;
    // The record without a position is written and counted here as well, so row numbers stay
    // aligned for the comparison below.
    EXPECT_EQ(written.records, n);
    EXPECT_EQ(written.withoutPosition, 1);

    PointLayerReadReport read;
    auto layer = ReadPointLayer(Path("p.gpkg"), "", read, why);
    ASSERT_TRUE(layer) << why;
    EXPECT_EQ(read.withoutPosition, 1);
    EXPECT_TRUE(read.warnings.empty());
    ASSERT_EQ(layer->recordCount(), n);
    ASSERT_EQ(layer->fieldCount(), 5);
    // The reader puts latitude and longitude first and keeps the other fields in the table's
    // order.
    const char* names[] = {"LATITUDE", "LONGITUDE", "NAME", "POP", "AREA"};
    const int types[] = {data::kDouble, data::kDouble, data::kText, data::kLong, data::kDouble};
    for (int f = 0; f < 5; ++f) {
        EXPECT_EQ(layer->fields()[f].name, names[f]);
        EXPECT_EQ(layer->fieldType(f), types[f]);
    }
    // Through an MFD file and back to a second GeoPackage.
    data::FileSpec mfd{Path("p.mfd"), data::kMfdFile, {}};
    auto saved = data::DataTable::saveToFile(layer, mfd, &why);
    ASSERT_TRUE(saved) << why;
    // Writes from the table the save returned, not from `layer`, which is what puts the MFD step
    // into the chain.
    ASSERT_TRUE(WritePointLayer(*saved, Path("q.gpkg"), written, why)) << why;
    auto again = ReadPointLayer(Path("q.gpkg"), "", read, why);
    ASSERT_TRUE(again) << why;
    ASSERT_EQ(again->recordCount(), n);
    // For example, field 0 read is LATITUDE, field 3 of the original, and field 2 read is NAME,
    // its field 0.
    const int from[] = {3, 1, 0, 2, 4};  // the original field of each field read
    std::string a, b;
    for (int32_t r = 0; r < n; ++r) {
        for (int f = 0; f < 5; ++f) {
            if (types[f] == data::kText) {
                ASSERT_TRUE(table->getText(r, from[f], a));
                ASSERT_TRUE(again->getText(r, f, b));
                ASSERT_EQ(a, b) << r;
                continue;
            }
            double x = 0, y = 0;
            ASSERT_TRUE(table->getNumber(r, from[f], x));
            ASSERT_TRUE(again->getNumber(r, f, y));
            // The record without a longitude has no position: both coordinates are undefined.
            if (r == 17 && f < 2) {
                EXPECT_EQ(y, data::kUndefined);
                continue;
            }
            // Undefined POP values pass through here too, so a null must come back with exactly
            // the bits of kUndefined.
            ASSERT_EQ(Bits(x), Bits(y)) << "record " << r << " field " << names[f];
        }
    }
}

TEST_F(PointLayerTest, GeoJsonKeepsDoublesAndReadsOtherKindsAsText) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is read.
    std::ofstream(Path("in.geojson"))
        << "{\"type\":\"FeatureCollection\",\"features\":["
           "{\"type\":\"Feature\",\"properties\":{\"station name\":\"A\",\"day\":\"2024-05-01\",\"n\":5,"
           "\"if\":1.5},\"geometry\":{\"type\":\"Point\",\"coordinates\":[0.1,0.2]}},"
           "{\"type\":\"Feature\",\"properties\":{\"station name\":null,\"day\":null,\"n\":null,\"if\":null},"
           "\"geometry\":null}]}";
    PointLayerReadReport read;
    std::string why;
    auto t = ReadPointLayer(Path("in.geojson"), "", read, why);
    ASSERT_TRUE(t) << why;
    // Two coordinates, then the four properties in file order: the station name is field 2, the
    // day 3, n 4 and if 5.
    ASSERT_EQ(t->fieldCount(), 6);
    EXPECT_EQ(t->fields()[2].name, "stationname");
    EXPECT_EQ(t->fieldType(3), data::kText);  // a date
    EXPECT_EQ(t->fieldType(4), data::kLong);
    EXPECT_EQ(t->fields()[5].name, "if_");  // a reserved word
    EXPECT_EQ(read.withoutPosition, 1);
    EXPECT_EQ(read.warnings.size(), 3u);
    double v = 0;
    // GeoJSON puts longitude first, so [0.1,0.2] gives 0.2 in field 0, the latitude.
    ASSERT_TRUE(t->getNumber(0, 0, v));
    EXPECT_EQ(v, 0.2);
    ASSERT_TRUE(t->getNumber(0, 1, v));
    EXPECT_EQ(v, 0.1);
    std::string text;
    ASSERT_TRUE(t->getText(0, 3, text));
    // The date comes with slashes, not with the hyphens of the file.
    EXPECT_EQ(text, "2024/05/01");
    ASSERT_TRUE(t->getNumber(1, 4, v));
    EXPECT_EQ(v, data::kUndefined);

    PointLayerWriteReport written;
    ASSERT_TRUE(WritePointLayer(*t, Path("out.geojson"), written, why)) << why;
    EXPECT_EQ(written.withoutPosition, 1);
    std::ifstream in(Path("out.geojson"));
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Longitude is first again and the decimals are short; the search depends on the writer's
    // exact spacing.
    EXPECT_NE(json.find("\"coordinates\": [ 0.1, 0.2 ]"), std::string::npos) << json;
    EXPECT_NE(json.find("\"n\": null"), std::string::npos) << json;
    EXPECT_NE(json.find("\"geometry\": null"), std::string::npos) << json;
}

TEST_F(PointLayerTest, RefusesWhatItCannotDo) {
    std::ofstream(Path("lines.geojson")) << "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\","
                                            "\"properties\":{},\"geometry\":{\"type\":\"LineString\","
                                            "\"coordinates\":[[0,0],[1,1]]}}]}";
    PointLayerReadReport read;
    std::string why;
    EXPECT_FALSE(ReadPointLayer(Path("lines.geojson"), "", read, why));
    EXPECT_NE(why.find("holds Line String features, not points"), std::string::npos) << why;
    EXPECT_FALSE(ReadPointLayer(Path("none.gpkg"), "", read, why));
    // rfind from position 0 finds only a match at the very start, so this asks that the message
    // begin with the path.
    EXPECT_EQ(why.rfind(Path("none.gpkg") + ": ", 0), 0u) << why;

    data::FieldList fields;
    fields.add(Def("X", data::kDouble));
    auto t = data::DataTable::createTable(fields);
    PointLayerWriteReport written;
    EXPECT_FALSE(WritePointLayer(*t, Path("x.gpkg"), written, why));
    EXPECT_NE(why.find("no LATITUDE and LONGITUDE"), std::string::npos);
    // The refusal has to come before the file is made, so no empty GeoPackage stays behind.
    EXPECT_FALSE(std::filesystem::exists(Path("x.gpkg")));
}

}  // namespace
}  // namespace orva::exchange
