// orva-batch project: set-up refusals, the queries answered in order, the image box of polar
// maps whose pole lies on the image's edge, and the stored record.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/temp_file.h"
#include "run_batch.h"

using orva::test::RunBatch;

namespace {

// Builds the words of one run: "project", the set-up, then the queries in the given order. The
// set-up is taken by value, so a shared one such as kSouthPolar is not changed.
std::vector<std::string> Map(std::vector<std::string> setUp,
                             const std::vector<std::string>& queries) {
    setUp.insert(setUp.begin(), "project");
    setUp.insert(setUp.end(), queries.begin(), queries.end());
    return setUp;
}

// The 240 rows cover 70° from -20° at the top to the pole at the bottom. The pole therefore falls
// at row 240, one past the last row, and at the middle column 150.
const std::vector<std::string> kSouthPolar = {"south-polar", "--width",  "300", "--height",
                                              "240",         "--cm",     "0",   "--top",
                                              "-20",         "--bottom", "-90"};

TEST(ProjectBatchTest, AnswersQueriesInCommandLineOrder) {
    // Six queries must give six lines in the same order, with kinds mixed so that grouping them by
    // kind would show. Latitude -20° on the central meridian lies 240 rows above the pole, at row
    // 0; on the opposite meridian it lies 240 rows below, at row 480. The distance from a point to
    // itself is 0.
    auto r = RunBatch(
        Map(kSouthPolar, {"--to-pixel", "-90,0", "--to-latlon", "150,240", "--box", "--to-pixel",
                          "-20,0", "--to-pixel", "-20,180", "--distance", "7,7,7,7"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "150 240\n"
              "-90.000000000 0.000000000\n"
              "-90.000000000 -180.000000000 -10.905792677 180.000000000 pole=1 dateline=0\n"
              "150 0\n"
              "150 480\n"  // the top latitude on the opposite meridian lies below the image
              "0.000000\n");
}

// The pole on the bottom edge: the box covers every longitude and reaches the pole.
TEST(ProjectBatchTest, PolarBoxWithThePoleOnTheBottomEdge) {
    auto south = RunBatch(Map(kSouthPolar, {"--box"}));
    ASSERT_EQ(south.exitCode, 0) << south.err;
    // rfind with position 0 can match only at the start of the text, so this checks how the line
    // begins.
    EXPECT_EQ(south.out.rfind("-90.000000000 -180.000000000 ", 0), 0u) << south.out;
    EXPECT_NE(south.out.find(" 180.000000000 pole=1 dateline=0\n"), std::string::npos) << south.out;
    auto north = RunBatch({"project", "north-polar", "--width", "200", "--height", "160", "--cm",
                           "-45", "--top", "20", "--bottom", "90", "--box"});
    ASSERT_EQ(north.exitCode, 0) << north.err;
    // The line is read back as numbers, so that the edges can be compared one by one. Limits such
    // as -180 and 90 are printed exactly and can be tested for equality.
    double s, w, n, e;
    int pole, dateline;
    ASSERT_EQ(std::sscanf(north.out.c_str(), "%lf %lf %lf %lf pole=%d dateline=%d", &s, &w, &n, &e,
                          &pole, &dateline),
              6)
        << north.out;
    // The central meridian is -45, yet the box still runs from -180 to 180, because every meridian
    // meets at the pole.
    EXPECT_EQ(w, -180.0);
    EXPECT_EQ(e, 180.0);
    EXPECT_EQ(n, 90.0);
    // The top corners lie farther from the pole than the middle of the top edge: about 189 pixels
    // against 160. The box must therefore reach south of the top latitude 20°.
    EXPECT_LT(s, 20.0);
    EXPECT_EQ(pole, 1);
    EXPECT_EQ(dateline, 0);
}

TEST(ProjectBatchTest, RefusedSetUps) {
    // Each refusal says which rule the values break and, where it can, what would pass.
    const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
        {{"equirectangular", "--width", "360", "--height", "180", "--cm", "0", "--top", "90",
          "--bottom", "-90"},
         "The map would span 360° of longitude, and a map must span less than 360°: the "
         "width can be at most 359 pixels at this height, or the bottom latitude must be at least "
         "-89.9° at this width."},
        {{"north-lambert", "--width", "100", "--height", "80", "--cm", "0", "--top", "85",
          "--bottom", "20", "--true", "60", "--true2", "30"},
         "A north Lambert map lies from 10° to 80°: the top latitude 85° is outside."},
        {{"north-polar", "--width", "100", "--height", "100", "--cm", "0", "--top", "90",
          "--bottom", "90"},
         "The top and bottom latitudes cannot both be the pole."},
        // A south map asked for as a north one.
        {{"north-polar", "--width", "100", "--height", "100", "--cm", "0", "--top", "-30",
          "--bottom", "-90"},
         "A north polar map lies from 20° to 90°: the top latitude -30° is outside."},
        {{"mercator", "--width", "0", "--height", "100", "--cm", "0", "--top", "60", "--bottom",
          "-60"},
         "The map must be at least 1 pixel wide."},
    };
    for (const auto& [words, reason] : refused) {
        auto r = RunBatch(Map(words, {"--box"}));
        EXPECT_EQ(r.exitCode, 1) << words[0];
        EXPECT_EQ(r.err, "orva-batch: " + reason + "\n") << words[0];
        // The box query is not answered when the set-up is refused.
        EXPECT_EQ(r.out, "");
    }
    // A width of 350 passes at one degree a pixel. The box runs through the last pixels and not
    // past them: columns 0 to 349 give -175 to 174, rows 0 to 179 give 90 down to -89. The top row
    // is the north pole, hence pole=1.
    auto ok = RunBatch({"project", "equirectangular", "--width", "350", "--height", "180", "--cm",
                        "0", "--top", "90", "--bottom", "-90", "--box"});
    ASSERT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_EQ(ok.out,
              "-89.000000000 -175.000000000 90.000000000 174.000000000 pole=1 dateline=0\n");
}

// Without --true the true latitudes default into the map's own latitudes; given ones still count.
TEST(ProjectBatchTest, DefaultTrueLatitudesLieOnTheMap) {
    // No map here contains the equator, so a fixed default of 0° would lie outside each of them.
    const std::vector<std::vector<std::string>> accepted = {
        {"mercator", "--width", "500", "--height", "400", "--cm", "0", "--top", "60", "--bottom",
         "20"},
        {"equirectangular", "--width", "300", "--height", "200", "--cm", "10", "--top", "-20",
         "--bottom", "-60"},
        {"north-lambert", "--width", "500", "--height", "400", "--cm", "-95", "--top", "60",
         "--bottom", "20"},
        {"south-lambert", "--width", "500", "--height", "400", "--cm", "140", "--top", "-15",
         "--bottom", "-45"},
    };
    for (const auto& words : accepted) {
        // The query only gives the run something to answer; acceptance of the set-up is what
        // counts.
        auto r = RunBatch(Map(words, {"--to-latlon", "0,0"}));
        EXPECT_EQ(r.exitCode, 0) << words[0] << ": " << r.err;
    }
    // The same Mercator map as the first one above, now with a true latitude of 0° given outright.
    // It lies outside 20° to 60° and is refused, not moved into range.
    auto r = RunBatch({"project", "mercator", "--width", "500", "--height", "400", "--cm", "0",
                       "--top", "60", "--bottom", "20", "--true", "0", "--box"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              "orva-batch: The true latitude must lie between the bottom (20°) and the top "
              "(60°) latitude.\n");
}

// "--true conformal" sets a Mercator map's true latitude to the one that keeps shapes true.
TEST(ProjectBatchTest, ConformalTrueLatitude) {
    // The same map is projected with the number 55.03 and with the word. The answers are whole
    // pixels, so they show agreement only to that precision.
    auto same = RunBatch({"project", "mercator", "--width", "1200", "--height", "1000", "--cm",
                          "0", "--top", "80", "--bottom", "-80", "--true", "55.03",
                          "--to-pixel", "40,40"});
    auto conformal = RunBatch({"project", "mercator", "--width", "1200", "--height", "1000",
                               "--cm", "0", "--top", "80", "--bottom", "-80", "--true",
                               "conformal", "--to-pixel", "40,40"});
    ASSERT_EQ(conformal.exitCode, 0) << conformal.err;
    EXPECT_EQ(conformal.out, same.out);
    // The word is a usage error for a polar map, hence 2 and not 1.
    auto polar = RunBatch({"project", "north-polar", "--width", "100", "--height", "100", "--cm",
                           "0", "--top", "90", "--bottom", "40", "--true", "conformal"});
    EXPECT_EQ(polar.exitCode, 2);
}

TEST(ProjectBatchTest, FailuresAndDistances) {
    // Latitude 95° does not exist, so its query prints "fail". The run goes on to the next query
    // and still ends with 0: the equator at the central meridian is the middle of the map, pixel
    // 50 50.
    auto r =
        RunBatch({"project", "mercator", "--width", "100", "--height", "100", "--cm", "0", "--top",
                  "60", "--bottom", "-60", "--to-pixel", "95,0", "--to-pixel", "0,0"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "fail\n50 50\n");
    // Two degrees per pixel: columns 0 and 90 on the equator are half a turn apart.
    auto d = RunBatch({"project", "equirectangular", "--width", "179", "--height", "90", "--cm",
                       "0", "--top", "90", "--bottom", "-90", "--distance", "0,45,90,45"});
    ASSERT_EQ(d.exitCode, 0) << d.err;
    char expected[64];
    // With 90 rows for 180°, row 45 is the equator, and 90 columns make 180°. The expected value
    // is half the circumference of a circle of radius 6367.65. The width of 179 keeps the map at
    // 358°, below the limit of 360°.
    std::snprintf(expected, sizeof expected, "%.6f\n", M_PI * 6367.65);
    EXPECT_EQ(d.out, expected);
}

TEST(ProjectBatchTest, UsageErrors) {
    // In turn: no projection, an unknown one, no width, a fractional width, one number where a
    // position needs two, a fractional pixel, and three numbers for a distance. The last case puts
    // a valid --box first, so an answer printed too early would show in the output.
    const std::vector<std::vector<std::string>> bad = {
        {"project"},
        {"project", "conic", "--width", "10", "--height", "10", "--cm", "0", "--top", "1",
         "--bottom", "0"},
        {"project", "mercator", "--height", "10", "--cm", "0", "--top", "1", "--bottom", "0"},
        {"project", "mercator", "--width", "1.5", "--height", "10", "--cm", "0", "--top", "1",
         "--bottom", "0"},
        {"project", "mercator", "--width", "10", "--height", "10", "--cm", "0", "--top", "1",
         "--bottom", "0", "--to-pixel", "1"},
        {"project", "mercator", "--width", "10", "--height", "10", "--cm", "0", "--top", "1",
         "--bottom", "0", "--to-latlon", "1.5,2"},
        {"project", "mercator", "--width", "10", "--height", "10", "--cm", "0", "--top", "1",
         "--bottom", "0", "--box", "--distance", "1,2,3"},
    };
    for (const auto& words : bad) {
        auto r = RunBatch(words);
        EXPECT_EQ(r.exitCode, 2) << words.size();
        EXPECT_EQ(r.out, "");  // nothing answered before the check
        EXPECT_NE(r.err.find("usage: orva-batch project"), std::string::npos) << r.err;
    }
}

TEST(ProjectBatchTest, RecordFile) {
    // The temporary file only supplies a path that can be written, and must stay alive until the
    // record has been read back.
    auto temp = orva::common::TempFile::Create("PRJ");
    ASSERT_TRUE(temp);
    auto r = RunBatch(Map(kSouthPolar, {"--record", temp->Path(), "--to-pixel", "-90,0"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Writing the record is answered in its turn like a query, so its line comes before the pixel.
    EXPECT_EQ(r.out, "record written\n150 240\n");
    std::ifstream in(temp->Path(), std::ios::binary);
    // The empty braces make the end-of-stream iterator, so the whole file is read as raw bytes.
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(bytes.size(), 192u);
    // The first two bytes hold the record's own length, low byte first, and match the file size
    // checked above.
    EXPECT_EQ(bytes[0], 192);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[4], 4);  // Polar
    EXPECT_EQ(bytes[6], 0);  // south
    // Two-byte numbers are stored low byte first: 300 is 44 followed by 1, and 44 | 1 << 8 gives
    // 300 again.
    EXPECT_EQ(bytes[40] | bytes[41] << 8, 300);
    EXPECT_EQ(bytes[42] | bytes[43] << 8, 240);
    EXPECT_EQ(bytes[46], 1);  // reaches the pole
    double west;
    // Copying the eight bytes avoids reading a double through a pointer into a byte buffer. The
    // value comes out in the byte order of the machine that runs the test.
    std::memcpy(&west, bytes.data() + 88, 8);
    EXPECT_EQ(west, -180.0);
    // A record that cannot be written fails the run with 1, and the message names both the file
    // and the missing folder.
    auto bad = RunBatch(Map(kSouthPolar, {"--record", "/nonexistent-dir/x.rec"}));
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.err, "orva-batch: cannot write /nonexistent-dir/x.rec: the folder /nonexistent-dir does not exist\n");
}

}  // namespace
