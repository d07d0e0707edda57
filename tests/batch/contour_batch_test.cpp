/*
 * Runs the grid and contour commands of the batch program end to end and checks exit codes,
 * printed counts and output files. The fixture gives each test a small map, a station file with
 * one row for most ways a station can be skipped, and a line setup; tests add further setups where
 * they need them. Finished maps are inspected through the info command, whose palette entries and
 * pixel counts show what was drawn. The expected counts depend on the exact rows in data.csv, so
 * the two must change together.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "run_batch.h"

using orva::test::RunBatch;

namespace {

// The process id and the test name go into the directory name, so tests running at the same time
// do not share files.
struct ContourBatch : ::testing::Test {
    std::string dir;
    void SetUp() override {
        dir = (std::filesystem::temp_directory_path() /
               ("orva_contour_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                  .string();
        std::filesystem::create_directories(dir);
        // One degree a pixel: 20 N to 20 S, 20 W to 20 E.
        auto r = RunBatch({"new-map", Path("map.o3m"), "--width", "40", "--height", "40", "--colour",
                           "White,255,255,255", "--projection", "equirectangular", "--cm", "0", "--top",
                           "20", "--bottom", "-20", "--true", "0"});
        // A fatal failure in SetUp() makes googletest skip the test body, which could not work
        // without the map.
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The eight rows in order: good, latitude 91, no latitude, no longitude, longitude 200, no
        // value, longitude 100 (east of the map's 20 E), good. That makes !lat 2, !lon 2, !val 1,
        // !map 1 and Ok 2 in kReasons.
        Write("data.csv",
              "LATITUDE,LONGITUDE,VAL\n0,0,0.1\n91,0,1\n,0,1\n0,,1\n0,200,1\n0,0,\n0,100,1\n1,1,0.1\n");
        // The grid has a node every 10 pixels, and a station reaches 15 pixels.
        Write("lines.o3c",
              "[Contour]\r\nField=VAL\r\nStyle=Lines,0,0,0,0\r\nGrid=Pixels,10,10,15\r\n"
              "L0=0.1,255,0,0,Red\r\n");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    void Write(const std::string& name, const std::string& text) const {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a command reads it; binary mode keeps the line ends as written.
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// Text files give no latitude beyond 90 or longitude beyond 180: such cells read as undefined.
const char* kReasons =
    "!lat 2\nbad lat 0\n!lon 2\nbad lon 0\n!val 1\n!map 1\n!proj 0\nclip 0\nOk 2\n";

}  // namespace

TEST_F(ContourBatch, GridWritesEveryNodeFromTheTopWithTheSkipReasons) {
    auto r = RunBatch({"grid", Path("map.o3m"), Path("lines.o3c"), Path("grid.csv"), "--data",
                       Path("data.csv")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, kReasons);
    std::istringstream csv(Read("grid.csv"));
    std::string line;
    std::getline(csv, line);
    EXPECT_EQ(line, "x,y,value");
    // Frame of 40 x 40 in steps of 10: 6 columns (0..50) and 6 rows.
    int n = 0, defined = 0;
    while (std::getline(csv, line)) {
        const int x = (n % 6) * 10, y = (n / 6) * 10;
        const std::string head = std::to_string(x) + "," + std::to_string(y) + ",";
        ASSERT_EQ(line.substr(0, head.size()), head) << n;
        const std::string value = line.substr(head.size());
        if (!value.empty()) {
            ++defined;
            // Both points hold 0.1: every node in reach is 0.1, in 17 significant digits.
            EXPECT_EQ(value, "0.10000000000000001") << line;
        }
        ++n;
    }
    EXPECT_EQ(n, 36);
    // The good stations lie at about pixel (20,20). With a radius of 15 they reach the node there
    // but not the one at (0,0), some 28 pixels away, so the defined nodes are neither none nor all
    // 36.
    EXPECT_GT(defined, 0);
    EXPECT_LT(defined, 36);
    EXPECT_NE(Read("grid.csv").find("\n0,0,\n"), std::string::npos);  // out of every point's reach
    // The selection narrows the frame.
    r = RunBatch({"grid", Path("map.o3m"), Path("lines.o3c"), Path("sel.csv"), "--data",
                  Path("data.csv"), "--select", "10,10,30,30"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string sel = Read("sel.csv");
    // The 40 pixel frame gives 40 / 10 + 2 = 6 nodes a side; the 20 pixel selection gives 20 / 10
    // + 2 = 4. The extra line is the heading.
    EXPECT_EQ(std::count(sel.begin(), sel.end(), '\n'), 1 + 4 * 4);
    // Nodes start at the selection's corner and keep the map's coordinates.
    EXPECT_EQ(sel.substr(0, 16), "x,y,value\n10,10,");
}

TEST_F(ContourBatch, ContourPlotsTheSetupAndCountsTheReasons) {
    Write("filled.o3c",
          "[Contour]\r\nField=VAL\r\nStyle=Filled,1,1,0,0\r\nGrid=Pixels,5,5,12\r\n"
          "L0=above,0,0,255,Blue\r\nL1=0.2,0,255,0,Green\r\nL2=below\r\n");
    auto r = RunBatch({"contour", Path("map.o3m"), Path("filled.o3c"), Path("out.o3m"), "--data",
                       Path("data.csv"), "--fill-pattern", "9266"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The counts are of stations, not nodes, so the finer grid and shorter radius of this setup
    // leave them as they were.
    EXPECT_EQ(r.out, kReasons);
    auto info = RunBatch({"info", Path("out.o3m")});
    ASSERT_EQ(info.exitCode, 0);
    // Every node is 0.1, below 0.2: the band under it, in Green, was filled; Blue was never
    // used and left the palette again.
    EXPECT_NE(info.out.find("\"name\":\"Green\""), std::string::npos) << info.out;
    EXPECT_EQ(info.out.find("\"name\":\"Blue\""), std::string::npos) << info.out;

    r = RunBatch({"contour", Path("map.o3m"), Path("lines.o3c"), Path("lines.png"), "--data",
                  Path("data.csv"), "--data", Path("data.csv"), "--all"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The same file given twice is read twice, so each count doubles and the total is 16 rows.
    EXPECT_EQ(r.out, "!lat 4\nbad lat 0\n!lon 4\nbad lon 0\n!val 2\n!map 2\n!proj 0\nclip 0\nOk 4\n");
    EXPECT_TRUE(std::filesystem::exists(Path("lines.png")));
}

// Marker values are written in the colour and font given, and without them in their marker's.
TEST_F(ContourBatch, MarkerValuesTakeTheTextColourAndFontGiven) {
    Write("markers.o3c",
          "[Contour]\r\nField=VAL\r\nStyle=Markers,0,0,1,1\r\nMarkerField2=VAL\r\n"
          "Grid=Pixels,10,10,15\r\nL0=1,0,0,255,Blue\r\nL1=0,255,0,0,Red\r\n");
    const auto plot = [&](const std::string& out, std::vector<std::string> extra) {
        std::vector<std::string> args = {"contour", Path("map.o3m"), Path("markers.o3c"), Path(out),
                                         "--data", Path("data.csv")};
        args.insert(args.end(), extra.begin(), extra.end());
        auto r = RunBatch(args);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda
        // returns a string.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return RunBatch({"info", Path(out)}).out;
    };
    const std::string plain = plot("plain.o3m", {});
    EXPECT_EQ(plain.find("\"name\":\"Ink\""), std::string::npos) << plain;
    const std::string small = plot("small.o3m", {"--text-colour", "Ink,10,20,30", "--font", "DejaVu Sans,8"});
    const std::string large = plot("large.o3m", {"--text-colour", "Ink,10,20,30", "--font", "DejaVu Sans,16"});
    // The values alone are in Ink, more of it in the larger font.
    const auto ink = [](const std::string& info) {
        // The colour 10,20,30 reads 0a141e in hexadecimal. The 7 skips the characters of count":,
        // leaving atoi() at the digits; -1 for a missing entry fails the check for more than 0.
        const size_t at = info.find("\"name\":\"Ink\",\"rgb\":\"#0a141e\",\"count\":");
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + info.find("count\":", at) + 7);
    };
    EXPECT_GT(ink(small), 0) << small;
    EXPECT_GT(ink(large), ink(small)) << large;
}

TEST_F(ContourBatch, BadInputsFailWithAReason) {
    Write("none.o3c", "[Other]\r\nA=1\r\n");
    // Exit code 2 stands for a command line that is refused, 1 for a file that cannot be used. The
    // text in err is only a part that must occur in the error output.
    struct Case {
        std::vector<std::string> args;
        int exit;
        const char* err;
    } cases[] = {
        {{"contour", Path("map.o3m"), Path("lines.o3c"), Path("o.o3m")}, 2, "--data FILE is required"},
        {{"contour", Path("map.o3m"), Path("lines.o3c"), Path("o.txt"), "--data", Path("data.csv")}, 2, "OUT must end"},
        {{"contour", Path("map.o3m"), Path("none.o3c"), Path("o.o3m"), "--data", Path("data.csv")}, 1,
         "No contour setup info in this file!"},
        {{"grid", Path("map.o3m"), Path("lines.o3c"), Path("o.csv"), "--data", Path("nope.csv")}, 1, "nope.csv"},
        {{"grid", Path("map.o3m"), Path("lines.o3c"), Path("o.csv"), "--data", Path("data.csv"),
          "--select", "1,2,3"}, 2, "--select"},
        {{"contour", Path("map.o3m"), Path("lines.o3c"), Path("o.o3m"), "--data", Path("data.csv"),
          "--fill-pattern", "12"}, 2, "--fill-pattern"},
        {{"contour", Path("map.o3m"), Path("lines.o3c"), Path("o.o3m"), "--data", Path("data.csv"),
          "--font", "DejaVu Sans"}, 2, "--font takes FAMILY,PIXELS"},
        {{"contour", Path("map.o3m"), Path("lines.o3c"), Path("o.o3m"), "--data", Path("data.csv"),
          "--text-colour", "300"}, 2, "--text-colour takes an index 0 to 255"},
    };
    for (const Case& c : cases) {
        auto r = RunBatch(c.args);
        EXPECT_EQ(r.exitCode, c.exit) << c.err << ": " << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // The failing runs that name these outputs must not leave a file behind, not even an empty
    // one.
    EXPECT_FALSE(std::filesystem::exists(Path("o.o3m")));
    EXPECT_FALSE(std::filesystem::exists(Path("o.csv")));
}

// Stations 20 pixels apart and a radius of 2 reach no node of a 10-pixel grid: the plot ends
// as usual, and says what drew nothing and which radius would.
TEST_F(ContourBatch, ContourThatDrawsNothingSaysWhyAndWhatWouldReach) {
    // At one degree a pixel the stations fall on pixels (5,5), (25,5), (5,25) and (25,25). The
    // nearest nodes are about 7 pixels away, beyond the radius of 2. All four still count as Ok,
    // since they lie on the map and have values.
    Write("far.csv", "LATITUDE,LONGITUDE,VAL\n15,-15,1\n15,5,2\n-5,-15,3\n-5,5,4\n");
    Write("short.o3c",
          "[Contour]\r\nField=VAL\r\nStyle=Lines,0,0,0,0\r\nGrid=Pixels,10,10,2\r\n"
          "L0=2.5,255,0,0,Red\r\n");
    auto r = RunBatch({"contour", Path("map.o3m"), Path("short.o3c"), Path("out.o3m"), "--data",
                       Path("far.csv")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "!lat 0\nbad lat 0\n!lon 0\nbad lon 0\n!val 0\n!map 0\n!proj 0\nclip 0\nOk 4\n");
    // The warning goes to the error output, so the counts on standard output keep their usual
    // form.
    EXPECT_NE(r.err.find("orva-batch: warning: No grid node has a value: the radius "
                         "of 2 pixels is smaller than the distance between stations; about 15 "
                         "would reach\n"),
              std::string::npos)
        << r.err;
    // Where the radius reaches, nothing is said.
    r = RunBatch({"contour", Path("map.o3m"), Path("lines.o3c"), Path("out.o3m"), "--data",
                  Path("data.csv")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("grid node"), std::string::npos) << r.err;
}
