/*
 * Checks the grid and geography plot settings against a settings file on disk, and the grid
 * resolution and decimals that follow from a display style. The Read and Write functions take no
 * path: they use the file last chosen with SelectSettingsFile, so the fixture selects a temporary
 * one before each of its tests. Such a test writes raw ini text, reads it into a struct, changes
 * the struct, writes it back and searches the file's text.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/settings.h"
#include "common/temp_file.h"
#include "geo/plot_settings.h"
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
    // Reading has a side effect here: it removes the key from the file.
    EXPECT_EQ(Stored().find("WDB Database"), std::string::npos);
    // A category whose bits are only partly set is written as NO.
    s.selected = 0x1 | 0x800000;  // part of "International Borders" only
    s.database = "/maps/w.wdb";
    ASSERT_TRUE(WriteGeographySettings(s));
    const std::string out = Stored();
    EXPECT_NE(out.find("WDB Database=/maps/w.wdb"), std::string::npos) << out;
    EXPECT_NE(out.find("Major Coasts=YES"), std::string::npos) << out;
    EXPECT_NE(out.find("International Borders=NO"), std::string::npos) << out;
}
