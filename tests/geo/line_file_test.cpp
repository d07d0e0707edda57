#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "geo/line_file.h"
#include "geo_test_support.h"
#include "map/fill_pattern.h"

using namespace orva;
using namespace orva::geo;
using namespace orva::test;

TEST(LineFileParse, LinePoints) {
    struct Case {
        const char* line;
        bool ok;
        double lat, lon;
        bool draw;
    } cases[] = {
        {"10 20", true, 10, 20, true},
        {"10,20,1", true, 10, 20, true},
        {"  -10.5\t, 20.25  0", true, -10.5, 20.25, false},
        {"10 20 17", true, 10, 20, true},  // "1" at its start draws
        {"10 20 move", true, 10, 20, false},
        {"10N 20W", true, 10, -20, true},
        {"10", false, 0, 0, false},
        {"", false, 0, 0, false},
        {"95 20", false, 0, 0, false},
        {"abc 20", false, 0, 0, false},
    };
    for (const Case& c : cases) {
        LatLon p;
        bool draw = false;
        ASSERT_EQ(ParseLinePoint(c.line, p, draw), c.ok) << c.line;
        if (!c.ok) continue;
        EXPECT_DOUBLE_EQ(p.lat, c.lat) << c.line;
        EXPECT_DOUBLE_EQ(p.lon, c.lon) << c.line;
        EXPECT_EQ(draw, c.draw) << c.line;
    }
}

TEST(LineFileParse, LabelsAreTheRestOfTheLine) {
    LatLon p;
    std::string label;
    ASSERT_TRUE(ParseTextPoint("45.5, -73.6,  Montréal, Québec  (QC)", p, label));
    EXPECT_EQ(label, "Montréal, Québec  (QC)");
    EXPECT_DOUBLE_EQ(p.lon, -73.6);
    EXPECT_FALSE(ParseTextPoint("45.5, -73.6", p, label));  // no label: nothing
    EXPECT_FALSE(ParseTextPoint("45.5, -73.6 ,\t ", p, label));
    EXPECT_FALSE(ParseTextPoint("north, -73.6, x", p, label));
}

namespace {

struct LineFileTest : ::testing::Test {
    MapCanvas pc{WorldMap()};
    PlotSetup setup;
    std::string path;
    void SetUp() override {
        setup.canvas = &pc.canvas;
        path = (std::filesystem::temp_directory_path() /
                ("orva_llp_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                   .string();
    }
    void TearDown() override { std::filesystem::remove(path); }
    void File(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
};

}  // namespace

// A good line after a bad one moves whatever its pen says; a pen token 0 moves.
TEST_F(LineFileTest, PendingMoveAndPenTokens) {
    File("0 0 1\n0 10\nbad line\n20 10 1\n20 20\n10 31 0\n10 21 0\n10 11\n");
    ASSERT_EQ(PlotLineFile(path, map::LineStyle::kSolid1, 5, setup), PlotOutcome::Done);
    auto row = [&](int y) { return CountPixels(*pc.map, 5, QRect(0, y, 358, 1)); };
    EXPECT_EQ(row(90), 11);  // (0,0) to (0,10), end pixel included
    EXPECT_EQ(row(70), 11);  // after the bad line: a move to (20,10), then a line to (20,20)
    EXPECT_EQ(CountPixels(*pc.map, 5, QRect(179 + 10, 71, 1, 19)), 0);  // nothing joins them
    // (10,31) is a lone point; (10,21) is a move, then a line to (10,11).
    EXPECT_EQ(row(80), 1 + 11);
    EXPECT_EQ(pc.map->Pixel(179 + 31, 80), 5);
    EXPECT_EQ(CountPixels(*pc.map, 5, QRect(179 + 22, 80, 9, 1)), 0);
    EXPECT_EQ(CountPixels(*pc.map, 5), 11 + 11 + 12);
}

TEST_F(LineFileTest, LongLinesAreReadInPieces) {
    // 79 characters, then the rest of the line as a line of its own.
    File(std::string(60, ' ') + "0 0" + std::string(16, ' ') + "0 20\n0 30\n");
    ASSERT_EQ(PlotLineFile(path, map::LineStyle::kSolid1, 5, setup), PlotOutcome::Done);
    EXPECT_EQ(CountPixels(*pc.map, 5, QRect(0, 90, 358, 1)), 31);
}

TEST_F(LineFileTest, MissingFileFails) {
    EXPECT_EQ(PlotLineFile(path + ".none", map::LineStyle::kSolid1, 5, setup), PlotOutcome::Failed);
    EXPECT_FALSE(PlotIsOpen());
}

TEST_F(LineFileTest, TextFileLabelsOnlyCompleteLines) {
    ASSERT_TRUE(EnsureGui());
    File("0, 0, Null Island, the point\n10 10\n95 0 beyond\n-20, 40 ,  Durban\n");
    LabelStyle style;
    style.fillPattern = map::FillPattern::kSolid;
    style.fillColour = 5;
    style.textColour = 7;
    QFont font("DejaVu Sans");
    font.setPixelSize(10);
    style.font = font;
    ASSERT_EQ(PlotTextFile(path, style, setup), PlotOutcome::Done);
    EXPECT_EQ(CountPixels(*pc.map, 5), 18);  // two 3 x 3 markers
    EXPECT_EQ(pc.map->Pixel(179, 90), 5);
    EXPECT_EQ(pc.map->Pixel(189, 80), 0);
    EXPECT_EQ(pc.map->Pixel(219, 110), 5);
    // The first label, commas and all, runs far to the right of its point.
    EXPECT_GT(CountPixels(*pc.map, 7, QRect(181, 78, 358 - 181, 12)), 0);
    EXPECT_GT(CountPixels(*pc.map, 7, QRect(250, 78, 358 - 250, 12)), 0);
}
