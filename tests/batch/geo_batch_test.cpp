/*
 * Drives the batch commands for maps and geography end to end and checks their exit codes, printed
 * text and the pixels they leave behind. The fixture gives each test its own directory holding a
 * blank world map, w.o3m, at one pixel per degree, so expected pixel counts can be worked out from
 * degrees by hand. A test writes small text inputs, runs a command on them through RunBatch, then
 * reads the output map back with the info command. The last two tests use the prebuilt world
 * databases and skip themselves when those can't be read.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "run_batch.h"

using orva::test::RunBatch;

namespace {

// Everything a test writes goes through Path into dir, which SetUp must have created first. The
// map has two palette entries, Bg at index 0 and Ink at index 1, so a colour added by a command
// lands at index 2.
struct GeoBatch : ::testing::Test {
    std::string dir;
    void SetUp() override {
        // The process id and the test name keep apart tests that run at the same time in separate
        // processes.
        dir = (std::filesystem::temp_directory_path() /
               ("orva_geo_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                  .string();
        std::filesystem::create_directories(dir);
        // One pixel per degree: pixel (x, y) is at longitude x - 179, latitude 90 - y.
        auto r = RunBatch({"new-map", Path("w.o3m"), "--width", "358", "--height", "180", "--colour",
                           "Bg,255,255,255", "--colour", "Ink,0,0,0", "--projection", "equirectangular",
                           "--cm", "0", "--top", "90", "--bottom", "-90", "--true", "0"});
        // A fatal failure here makes GoogleTest skip the test body, but TearDown still runs and
        // removes the directory.
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    // The temporary stream is destroyed at the end of its statement, so the file is flushed and
    // closed before the path is handed to a command. Binary mode keeps the newlines exactly as
    // given. A second call with the same name replaces the file.
    std::string Text(const std::string& name, const std::string& text) const {
        std::ofstream(Path(name), std::ios::binary) << text;
        return Path(name);
    }
    // The pixel count of a palette entry, from the map's info.
    long Count(const std::string& map, int index) {
        auto r = RunBatch({"info", Path(map)});
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so can't be used
        // in a function that returns one.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // The comma closing the key keeps index 1 from matching index 10. This relies on info
        // printing its JSON without spaces and with the index ahead of the count.
        const size_t at = r.out.find("{\"index\":" + std::to_string(index) + ",");
        // No real count is -1, so a missing entry fails the caller's comparison instead of passing
        // as zero pixels.
        if (at == std::string::npos) return -1;
        const size_t count = r.out.find("\"count\":", at);
        if (count == std::string::npos) return -1;
        // 8 is the length of the searched key with its quotes and colon; stol stops at the first
        // character after the digits.
        return std::stol(r.out.substr(count + 8));
    }
    // A database of two polylines: a coast along the equator (layer 0) and a border (layer 23).
    std::string Database() {
        // Points are longitude then latitude in degrees, the reverse of what wdb-dump prints. The
        // two headers use two spellings for naming a layer, so both are exercised.
        Text("seg.txt", "> -L0\n-20 0\n20 0\n> layer=23\n10 40\n10 45\n");
        auto r = RunBatch({"wdb-build", Path("d.wdb"), "--segments", Path("seg.txt")});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return Path("d.wdb");
    }
};

}  // namespace

TEST_F(GeoBatch, WdbBuildAndDump) {
    Text("seg.txt", "> -L0\n-20 0\n20 0\n> layer=23\n10 40\n10 40.01\n");
    auto r = RunBatch({"wdb-build", Path("d.wdb"), "--segments", Path("seg.txt")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The equator line crosses four cells (cut at -10, 0 and 10), the border lies in one.
    // 36000 seconds in steps of at most 127: 284 steps and the header a piece.
    EXPECT_EQ(r.out, "5 polylines, 1142 points, 5 blocks written\n");
    // Cells are 10 degrees wide and numbered eastwards in rows of 36, starting from the south pole
    // and 180°W. Latitude 40 gives row (40 + 90) / 10 = 13 and longitude 10 gives column (10 +
    // 180) / 10 = 19, hence cell 487.
    r = RunBatch({"wdb-dump", Path("d.wdb"), "--cell", std::to_string(13 * 36 + 19), "--threshold", "0"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Columns are cell, latitude and longitude in seconds of arc, then 0 for the start of a line
    // or 1 for a point joined to the one before. So 40 degrees prints as 144000.
    EXPECT_EQ(r.out, "487 144000 36000 0\n487 144036 36000 1\n");
    // All cells in ascending order; the layer mask picks; the threshold merges.
    r = RunBatch({"wdb-dump", Path("d.wdb"), "--layers", "0x1", "--threshold", "60000"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Each piece is 36000 seconds long, under the threshold, yet keeps both its ends while the
    // steps between them vanish. A cut point such as -36000 appears twice, ending one cell's piece
    // and starting the next.
    EXPECT_EQ(r.out,
              "340 0 -72000 0\n340 0 -36000 1\n"
              "341 0 -36000 0\n341 0 0 1\n"
              "342 0 0 0\n342 0 36000 1\n"
              "343 0 36000 0\n343 0 72000 1\n");
    // 8388608 is 1 << 23, the mask bit for layer 23.
    r = RunBatch({"wdb-dump", Path("d.wdb"), "--layers", "8388608"});
    EXPECT_EQ(r.out, "487 144000 36000 0\n487 144036 36000 1\n");
}

TEST_F(GeoBatch, WdbBuildAndDumpRefuseBadInput) {
    Text("bad.txt", "> x\n1 2\nnot a point\n");
    auto r = RunBatch({"wdb-build", Path("d.wdb"), "--segments", Path("bad.txt")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("line 3"), std::string::npos) << r.err;
    // A failed build must leave no database behind.
    EXPECT_FALSE(std::filesystem::exists(Path("d.wdb")));
    EXPECT_EQ(RunBatch({"wdb-build", Path("d.wdb")}).exitCode, 2);
    Text("junk.wdb", "WDB2 this is not a database");
    r = RunBatch({"wdb-dump", Path("junk.wdb")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Bad or missing WDB database file"), std::string::npos) << r.err;
    // 18 rows of 36 make 648 cells, numbered 0 to 647, so 648 is the first number out of range.
    // Bad arguments give exit code 2, where the unusable files above give 1.
    EXPECT_EQ(RunBatch({"wdb-dump", Database(), "--cell", "648"}).exitCode, 2);
}

TEST_F(GeoBatch, PlotGeographyDrawsTheChosenCategories) {
    const std::string db = Database();
    auto r = RunBatch({"plot-geography", Path("w.o3m"), db, Path("a.o3m"), "--categories", "Major Coasts",
                       "--style", "9250", "--colour", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Count("a.o3m", 1), 41);  // the equator from 20°W to 20°E
    r = RunBatch({"plot-geography", Path("w.o3m"), db, Path("b.o3m"), "--categories", "all", "--style", "9250",
                  "--colour", "Red,255,0,0"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The border runs down column 189 from latitude 45 to 40, six rows, and never meets the
    // equator's row, so the two counts simply add. Exact counts like these need lines that come
    // out unbroken and one pixel thick.
    EXPECT_EQ(Count("b.o3m", 2), 41 + 6);  // a new colour for the lines
    // Clipped to the selection: only 10°W..0° of the equator.
    r = RunBatch({"plot-geography", Path("w.o3m"), db, Path("c.o3m"), "--categories", "all", "--style", "9250",
                  "--colour", "1", "--select", "169,0,179,180"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The right edge of the selection is exclusive: columns 169 to 178 are drawn, and column 179,
    // longitude 0, is not. The border at column 189 falls outside altogether.
    EXPECT_EQ(Count("c.o3m", 1), 10);
}

TEST_F(GeoBatch, PlotGeographyRefusals) {
    const std::string db = Database();
    auto r = RunBatch({"plot-geography", Path("w.o3m"), db, Path("a.o3m"), "--categories", "Major Lakes",
                       "--style", "9250", "--colour", "1"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("Major Lakes"), std::string::npos);
    r = RunBatch({"plot-geography", Path("w.o3m"), db, Path("a.o3m"), "--categories", "Canals", "--style", "9250",
                  "--colour", "1"});
    EXPECT_EQ(r.exitCode, 1);
    r = RunBatch({"plot-geography", Path("w.o3m"), Path("none.wdb"), Path("a.o3m"), "--categories", "all",
                  "--style", "9250", "--colour", "1"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Bad or missing WDB database file"), std::string::npos);
    RunBatch({"new-map", Path("plain.o3m"), "--width", "40", "--height", "30"});
    r = RunBatch({"plot-geography", Path("plain.o3m"), db, Path("a.o3m"), "--categories", "all", "--style", "9250",
                  "--colour", "0"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no projection"), std::string::npos);
    // All four refused runs name a.o3m as their output, so this one check covers them all.
    EXPECT_FALSE(std::filesystem::exists(Path("a.o3m")));
}

TEST_F(GeoBatch, PlotGridFamilies) {
    // The meridians fall on columns 89, 179 and 269; 180 degrees either way would be column -1 or
    // 359, off the 358 wide map. The total is 358 + 540 - 3 = 895, as the three crossings are
    // shared pixels.
    auto r = RunBatch({"plot-grid", Path("w.o3m"), Path("g.o3m"), "--lat", "30", "--lon-every", "90", "--style",
                       "9250", "--colour", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // One row, and the meridians -90, 0, 90 (three columns crossing it once each).
    EXPECT_EQ(Count("g.o3m", 1), 358 + 3 * 180 - 3);
    // With neither parallels nor meridians asked for, the command refuses rather than writing an
    // unchanged map.
    EXPECT_EQ(RunBatch({"plot-grid", Path("w.o3m"), Path("g.o3m"), "--style", "9250", "--colour", "1"}).exitCode, 2);
    EXPECT_EQ(RunBatch({"plot-grid", Path("w.o3m"), Path("g.o3m"), "--lat", "95", "--style", "9250", "--colour",
                        "1"}).exitCode,
              2);
}

TEST_F(GeoBatch, PlotLinesAndLabels) {
    Text("l.llp", "0 0\n0 10\n\n10 0 1\n10 10\n");
    auto r = RunBatch({"plot-lines", Path("w.o3m"), Path("l.llp"), Path("l.bmp"), "--style", "9250", "--colour", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Two lines of 10 degrees cover 11 pixels each, both ends included. A stroke joining them
    // across the blank line would raise the count.
    EXPECT_EQ(Count("l.bmp", 1), 22);
    // The first label has a comma inside its text, and the second point has no text at all.
    Text("t.llt", "0, 0, Equator, Greenwich\n10 10\n");
    r = RunBatch({"plot-labels", Path("w.o3m"), Path("t.llt"), Path("t.o3m"), "--fill", "9266", "--colour", "1",
                  "--text-colour", "Blue,0,0,255", "--font", "DejaVu Sans,10"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Count("t.o3m", 1), 9);
    // A lower bound is enough here, since the exact number of text pixels depends on how the font
    // is drawn.
    EXPECT_GT(Count("t.o3m", 2), 20);
    EXPECT_EQ(RunBatch({"plot-lines", Path("w.o3m"), Path("none.llp"), Path("l.bmp"), "--style", "9250", "--colour",
                        "1"}).exitCode,
              1);
}

TEST_F(GeoBatch, ProjectStreamsPoints) {
    Text("p.txt", "0,0\n45,10\nbad\n-10 , 20\n\n");
    auto r = RunBatch({"project", "equirectangular", "--width", "358", "--height", "180", "--cm", "0", "--top", "90",
                       "--bottom", "-90", "--points", Path("p.txt")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Input is latitude then longitude, output is column then row: 45,10 gives 10 + 179 = 189 and
    // 90 - 45 = 45. Unreadable and blank lines each yield an error line without changing the exit
    // code.
    EXPECT_EQ(r.out, "179 90\n189 45\nerror\n199 100\nerror\n");
    Text("x.txt", "179,90\n0,0\n1.5,3\n");
    r = RunBatch({"project", "equirectangular", "--width", "358", "--height", "180", "--cm", "0", "--top", "90",
                  "--bottom", "-90", "--points", Path("x.txt"), "--inverse"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The inverse takes column and row and prints latitude first. A fractional pixel such as 1.5
    // is refused.
    EXPECT_EQ(r.out, "0.000000000 0.000000000\n90.000000000 -179.000000000\nerror\n");
    EXPECT_EQ(RunBatch({"project", "equirectangular", "--width", "358", "--height", "180", "--cm", "0", "--top",
                        "90", "--bottom", "-90", "--inverse"}).exitCode,
              2);
}

// One result line for every input line, however long; what is no latitude and longitude is
// an error rather than a point off the map.
TEST_F(GeoBatch, ProjectedPointsStayAlignedWithTheirLines) {
    std::string longLine(100000, '1');
    // The replacement swaps four characters for four, so the length stays 65535 and the rest is
    // trailing blanks, which the parser must accept.
    std::string exact(65535, ' ');  // a line that fills the reading piece to the byte
    exact.replace(0, 4, "0,0 ");
    Text("p.txt", "0,0\n" + longLine + "\n91,0\n-90,0\n0,400\n0,360\n0,-180.5\n" + exact +
                      "\n" + longLine + "0,0\n45,10\n");
    auto r = RunBatch({"project", "equirectangular", "--width", "358", "--height", "180", "--cm",
                       "0", "--top", "90", "--bottom", "-90", "--points", Path("p.txt")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Ten input lines give ten results. Latitude -90 is valid although its row, 180, lies just
    // below the map; longitude 360 comes out as 0, while 400 and -180.5 are errors. An overlong
    // line handled in pieces must still give one error, or the later results would shift.
    EXPECT_EQ(r.out,
              "179 90\nerror\nerror\n179 180\nerror\n179 90\nerror\n179 90\nerror\n189 45\n");
}

// The world database the build makes from the installed public data.
TEST_F(GeoBatch, WorldLowDrawsTheCoasts) {
    // Dumping a single cell is a cheap probe for whether the named database can be opened.
    auto r = RunBatch({"wdb-dump", "world-low", "--cell", "0"});
    if (r.exitCode != 0) GTEST_SKIP() << "world-low.wdb was not built (the GSHHS data are missing)";
    r = RunBatch({"plot-geography", Path("w.o3m"), "world-low", Path("world.o3m"), "--categories",
                  "Major Coasts", "--style", "9250", "--colour", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_GT(Count("world.o3m", 1), 3000);
}

// "auto" takes the database that suits the map's scale and says which on standard error: the
// world map of 1 degree a pixel gets the crude world, a map of Norway at 1 km the intermediate.
TEST_F(GeoBatch, AutomaticDatabaseFollowsTheScale) {
    if (RunBatch({"wdb-dump", "world-intermediate", "--cell", "0"}).exitCode != 0)
        GTEST_SKIP() << "the world databases were not built (the GSHHS data are missing)";
    auto r = RunBatch({"plot-geography", Path("w.o3m"), "auto", Path("a.o3m"), "--categories", "Major Coasts",
                       "--style", "9250", "--colour", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("auto took world-crude"), std::string::npos) << r.err;
    EXPECT_GT(Count("a.o3m", 1), 3000);
    // The height sets the scale: 67 - 58 = 9 degrees of latitude, about 1000 km, over 1000 rows is
    // close to 1 km a pixel.
    r = RunBatch({"new-map", Path("n.o3m"), "--width", "1000", "--height", "1000", "--colour", "Background,255,255,255",
                  "--colour", "Lines,0,0,0", "--projection", "equirectangular", "--cm", "10", "--top", "67",
                  "--bottom", "58", "--true", "62.5"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = RunBatch({"plot-geography", Path("n.o3m"), "auto", Path("b.o3m"), "--categories", "Major Coasts",
                  "--style", "9250", "--colour", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("auto took world-intermediate"), std::string::npos) << r.err;
    EXPECT_GT(Count("b.o3m", 1), 10000);
}
