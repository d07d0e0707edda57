#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "common/settings.h"
#include "common/temp_file.h"
#include "geo/plot_settings.h"
#include "geo/wdb_builder.h"
#include "geo/wdb_file.h"

using namespace orva;
using namespace orva::geo;

namespace {

struct PlotSettingsTest : ::testing::Test {
    std::optional<common::TempFile> ini;
    void SetUp() override {
        ini = common::TempFile::Create("INI");
        ASSERT_TRUE(ini);
        ASSERT_TRUE(common::SelectSettingsFile(ini->Path()));
    }
    void TearDown() override { common::SelectSettingsFile(); }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // Read function opens the file. Binary mode keeps the CR LF pairs as given.
    void Content(const std::string& text) { std::ofstream(ini->Path(), std::ios::binary) << text; }
    std::string Stored() {
        std::ifstream in(ini->Path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

common::LatLonFormat Decimal(int precision) { return {1, 2, precision}; }
const common::LatLonFormat kDms{0, 2, 1};

}  // namespace

TEST(GridResolution, FollowsTheDisplayStyle) {
    EXPECT_DOUBLE_EQ(GridResolution(kDms), 1.0 / 3600);
    EXPECT_DOUBLE_EQ(GridResolution(Decimal(0)), 1.0);
    EXPECT_DOUBLE_EQ(GridResolution(Decimal(1)), 0.01);
    EXPECT_DOUBLE_EQ(GridResolution(Decimal(2)), 0.001);
    EXPECT_DOUBLE_EQ(GridResolution(Decimal(3)), 0.001);
    EXPECT_EQ(GridSettingDecimals(kDms), 4);
    EXPECT_EQ(GridSettingDecimals(Decimal(1)), 2);
}

TEST_F(PlotSettingsTest, GridValuesReadClampedAndWrittenWithTheStyleDecimals) {
    // Select and Lat are cut to their top limits, 15 and 89, and LatInt=0 rises to 1, the
    // resolution for precision 0. Lon=-12.5 is in range and keeps its fraction.
    Content("[Plot grid lines]\r\nSelect=99\r\nLat=95\r\nLatInt=0\r\nLon=-12.5\r\n");
    GridSettings g;
    ReadGridSettings(g, Decimal(0));
    EXPECT_EQ(g.select, 15u);
    EXPECT_DOUBLE_EQ(g.lat, 89);
    EXPECT_DOUBLE_EQ(g.latInt, 1);
    EXPECT_DOUBLE_EQ(g.lon, -12.5);
    EXPECT_DOUBLE_EQ(g.lonInt, 10);  // missing: the default
    g.select = 5;
    g.lat = 12.3456;
    ASSERT_TRUE(WriteGridSettings(g, kDms));
    const std::string s = Stored();
    EXPECT_NE(s.find("Select=5"), std::string::npos) << s;
    EXPECT_NE(s.find("Lat=12.3456"), std::string::npos) << s;
    EXPECT_NE(s.find("LonInt=10.0000"), std::string::npos) << s;
}

TEST_F(PlotSettingsTest, GeographyCategoriesAndDatabase) {
    Content("[Plot geography]\r\nWDB Database=/nowhere/gone.wdb\r\nMajor Coasts=yes\r\n"
            "Major Rivers=NO\r\nCanals=maybe\r\n");
    GeographySettings s;
    s.selected = 0x11000 | 0x700000;  // major rivers and canals ticked before
    ReadGeographySettings(s);
    EXPECT_EQ(s.selected, 0x1u | 0x700000u);  // coasts on, rivers off, canals unreadable: kept
    // A database that no longer opens is forgotten; the default is offered instead.
    EXPECT_EQ(s.database, WdbDefaultDatabase());
    EXPECT_EQ(Stored().find("WDB Database"), std::string::npos);
    s.selected = 0x1 | 0x800000;  // part of "International Borders" only
    s.chosen = "/maps/w.wdb";
    ASSERT_TRUE(WriteGeographySettings(s));
    const std::string out = Stored();
    EXPECT_NE(out.find("WDB Database=/maps/w.wdb"), std::string::npos) << out;
    EXPECT_NE(out.find("Major Coasts=YES"), std::string::npos) << out;
    EXPECT_NE(out.find("International Borders=NO"), std::string::npos) << out;
}

// Which database the dialog opens, whether it follows the map's scale, and the line colour,
// from what the section holds. "OWN" stands for a database of our own (not the default).
TEST_F(PlotSettingsTest, GeographyDatabaseChoiceAndColour) {
    const std::string own = ini->Path() + ".wdb";
    {
        WdbBuilder b;
        const std::vector<WdbSeconds> line = {{3600, 3600}, {7200, 7200}};
        ASSERT_TRUE(b.AddPolyline(0, line));
        WdbBuildReport report;
        std::string error;
        ASSERT_TRUE(b.Write(own, report, error)) << error;
    }
    const std::string fallback = WdbDefaultDatabase();
    const bool fallbackOpens = WdbDatabase().Open(fallback);
    struct Case {
        const char* keys;
        bool automatic;
        std::string chosen, database;
        int colour;
    } cases[] = {
        {"", true, "", fallback, 0},
        // Chosen before the automatic choice existed: it stays chosen.
        {"WDB Database=OWN\r\n", false, own, own, 0},
        // Chosen by hand and kept while the choice is automatic.
        {"WDB Database=OWN\r\nWDB Automatic=YES\r\n", true, own, own, 0},
        {"WDB Automatic=NO\r\nWDB line colour=7\r\n", false, fallbackOpens ? fallback : "", fallback,
         7},
        // Forgotten when it no longer opens: by hand, the default offered instead is the choice.
        {"WDB Database=/nowhere/gone.wdb\r\nWDB Automatic=NO\r\n", false,
         fallbackOpens ? fallback : "", fallback, 0},
        {"WDB line colour=300\r\n", true, "", fallback, 255},
        {"WDB line colour=-4\r\n", true, "", fallback, 0},
    };
    for (const Case& c : cases) {
        std::string keys = c.keys;
        if (auto at = keys.find("OWN"); at != std::string::npos) keys.replace(at, 3, own);
        Content("[Plot geography]\r\n" + keys);
        GeographySettings s;
        s.chosen = "stale";
        ReadGeographySettings(s);
        EXPECT_EQ(s.automatic, c.automatic) << c.keys;
        EXPECT_EQ(s.chosen, c.chosen) << c.keys;
        EXPECT_EQ(s.database, c.database) << c.keys;
        EXPECT_EQ(s.colour, c.colour) << c.keys;
    }
    // What is written reads back.
    GeographySettings s;
    s.chosen = own;
    s.automatic = true;
    s.selected = 0x2 | 0xC000000;
    s.colour = 9;
    ASSERT_TRUE(WriteGeographySettings(s));
    GeographySettings back;
    ReadGeographySettings(back);
    EXPECT_TRUE(back.automatic);
    EXPECT_EQ(back.chosen, own);
    EXPECT_EQ(back.database, own);
    EXPECT_EQ(back.selected, s.selected);
    EXPECT_EQ(back.colour, 9);
    // Nothing chosen by hand: the key goes.
    s.chosen.clear();
    ASSERT_TRUE(WriteGeographySettings(s));
    EXPECT_EQ(Stored().find("WDB Database"), std::string::npos) << Stored();
    std::remove(own.c_str());
}
