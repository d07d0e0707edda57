/*
 * Runs orva-batch's map commands and checks them from the outside, by exit code, printed text and
 * the files left behind. The tests make their input maps with new-map, or write broken ones by
 * hand, pass them to info, convert, set-projection or render, and read the results back through
 * Slurp and PngSize. Exit code 2 is expected for a command line that is refused, 1 for a
 * well-formed command whose work fails. The tests share one folder per process, so a name used in
 * two tests is the same file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "run_batch.h"

using orva::test::RunBatch;
namespace fs = std::filesystem;

namespace {

// The test's scratch folder goes when the program ends.
struct ScratchCleanup {
    ~ScratchCleanup() {
        // With an error_code, remove_all reports a failed removal here instead of throwing; an
        // exception leaving a destructor would end the program. The path has to be built just as
        // in Temp, or the folder stays behind.
        std::error_code ec;
        fs::remove_all(fs::temp_directory_path() / ("orva_map_batch_" + std::to_string(::getpid())), ec);
    }
} scratchCleanup;

// The process id keeps test programs running at the same time apart. The folder is made on demand,
// and create_directories accepts one that is already there, so the order of the tests does not
// matter.
std::string Temp(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("orva_map_batch_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return (dir / name).string();
}

// A file that cannot be opened reads as an empty string, so two missing files would compare equal;
// check the exit codes of the commands that wrote them first.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Width and height from a PNG's IHDR chunk; (0, 0) when the file is no PNG.
std::pair<int, int> PngSize(const std::string& path) {
    std::string b = Slurp(path);
    // The 24 bytes are the 8-byte signature, the chunk's length and type (4 each), then width and
    // height (4 each). Testing the size first keeps the reads at 16 and 20 inside the string.
    if (b.size() < 24 || b.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || b.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    // PNG numbers have their highest byte first: 0, 0, 0, 64 gives 64. The uint8_t casts stop
    // bytes of 128 and up from being sign-extended where char is signed, which would set all the
    // higher bits.
    auto be = [&](size_t at) {
        return (uint8_t(b[at]) << 24) | (uint8_t(b[at + 1]) << 16) | (uint8_t(b[at + 2]) << 8) |
               uint8_t(b[at + 3]);
    };
    return {be(16), be(20)};
}

}  // namespace

// The whole output is compared, so a change in key order, spacing or the final newline fails here.
// With no --colour the map has one white colour, which holds all 12 x 10 = 120 pixels.
TEST(MapBatchTest, NewMapInfoExactly) {
    std::string map = Temp("plain.o3m");
    auto made = RunBatch({"new-map", map, "--width", "12", "--height", "10"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    auto info = RunBatch({"info", map});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_EQ(info.out,
              "{\"kind\":\"map\",\"format\":\"o3m\",\"width\":12,\"height\":10,"
              "\"memoryToOpen\":20744,\"kmPerPixel\":1,"
              "\"maskedPixels\":0,\"projection\":null,\"colours\":[{\"index\":0,\"name\":"
              "\"Background\",\"rgb\":\"#ffffff\",\"count\":120}]}\n");
}

TEST(MapBatchTest, ColoursProjectionAndConversion) {
    std::string map = Temp("proj.o3m");
    // The first colour's name contains a comma itself, so the three numbers have to be taken from
    // the end of the argument: "Sea, deep" and 0, 0, 200.
    auto made = RunBatch({"new-map", map, "--width", "64", "--height", "48", "--colour",
                          "Sea, deep,0,0,200", "--colour", "Land,0,180,0", "--projection",
                          "north-lambert", "--cm", "10", "--top", "70", "--bottom", "30",
                          "--true", "60", "--true2", "40"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    auto info = RunBatch({"info", map});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("\"projection\":{\"geometry\":\"north-lambert\",\"params\":{\"cm\":10,"
                            "\"top\":70,\"bottom\":30,\"true\":60,\"true2\":40},\"box\":["),
              std::string::npos)
        << info.out;
    // A new map is filled with its first colour: 64 x 48 = 3072 pixels of Sea and none of Land. In
    // hex 200 is c8 and 180 is b4.
    EXPECT_NE(info.out.find("{\"index\":0,\"name\":\"Sea, deep\",\"rgb\":\"#0000c8\",\"count\":3072},"
                            "{\"index\":1,\"name\":\"Land\",\"rgb\":\"#00b400\",\"count\":0}]}"),
              std::string::npos)
        << info.out;
    // The default scale of 1 must give way once there is a projection. The comma in the pattern
    // keeps values such as 10 or 1.5 from matching.
    EXPECT_EQ(info.out.find("\"kmPerPixel\":1,"), std::string::npos);

    // A bitmap keeps pixels and colours but not names, mask or projection.
    std::string bmp = Temp("proj.bmp");
    ASSERT_EQ(RunBatch({"convert", map, bmp}).exitCode, 0);
    auto binfo = RunBatch({"info", bmp});
    ASSERT_EQ(binfo.exitCode, 0) << binfo.err;
    EXPECT_NE(binfo.out.find("\"format\":\"bmp\""), std::string::npos);
    EXPECT_NE(binfo.out.find("\"projection\":null"), std::string::npos);
    // The closing bracket right after the first entry shows that Land, which no pixel uses, is
    // gone from the list as well as the names.
    EXPECT_NE(binfo.out.find("\"colours\":[{\"index\":0,\"name\":\"\",\"rgb\":\"#0000c8\",\"count\":3072}]"),
              std::string::npos)
        << binfo.out;

    std::string png = Temp("proj.png");
    // The PNG is made from the bitmap, not from the map, so this also proves that convert can read
    // the BMP it wrote.
    ASSERT_EQ(RunBatch({"convert", bmp, png}).exitCode, 0);
    EXPECT_EQ(PngSize(png), std::make_pair(64, 48));
    EXPECT_EQ(RunBatch({"convert", map, Temp("x.txt")}).exitCode, 2);
}

// A projection given afterwards makes the map new-map makes with it; a refused one, or a bad
// command line, leaves OUT unwritten.
TEST(MapBatchTest, SetProjectionAsNewMapSetsIt) {
    const std::vector<std::string> map = {"--width", "64", "--height", "48", "--colour", "Sea,0,0,200",
                                          "--colour", "Land,0,180,0"};
    const std::vector<std::string> projection = {"--projection", "mercator", "--cm", "10", "--top",
                                                 "60", "--bottom", "-50", "--true", "20"};
    std::vector<std::string> made = {"new-map", Temp("made.o3m")};
    made.insert(made.end(), map.begin(), map.end());
    made.insert(made.end(), projection.begin(), projection.end());
    ASSERT_EQ(RunBatch(made).exitCode, 0);
    // This map starts with a different projection, north-polar, so set-projection has to replace
    // every trace of it for the files to match.
    std::vector<std::string> plain = {"new-map", Temp("plain.o3m"), "--projection", "north-polar", "--cm", "0",
                                      "--top", "90", "--bottom", "40"};
    plain.insert(plain.end(), map.begin(), map.end());
    ASSERT_EQ(RunBatch(plain).exitCode, 0);
    std::vector<std::string> set = {"set-projection", Temp("plain.o3m"), Temp("set.o3m")};
    set.insert(set.end(), projection.begin(), projection.end());
    auto r = RunBatch(set);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Byte for byte equality: anything left of the old projection, or any difference in how the
    // two commands write a map, shows up here.
    EXPECT_EQ(Slurp(Temp("set.o3m")), Slurp(Temp("made.o3m")));

    // Here err is a fragment to be found in the error output, not the whole message, so paths in
    // it need not be spelled out.
    struct Case {
        std::vector<std::string> args;
        int exit;
        const char* err;
    } cases[] = {
        {{"set-projection", Temp("plain.o3m"), Temp("bad.o3m"), "--cm", "0"}, 2, "--projection is needed"},
        {{"set-projection", Temp("plain.o3m"), Temp("bad.png"), "--projection", "mercator", "--cm", "0", "--top",
          "60", "--bottom", "-60"}, 2, "OUT must end in .O3M or .BMP"},
        {{"set-projection", Temp("plain.o3m"), "--projection", "mercator"}, 2, "expected MAP and OUT"},
        {{"set-projection", Temp("plain.o3m"), Temp("bad.o3m"), "--projection", "north-polar", "--cm", "0",
          "--top", "90", "--bottom", "90"}, 1, "The top and bottom latitudes cannot both be the pole."},
        {{"set-projection", Temp("missing.o3m"), Temp("bad.o3m"), "--projection", "mercator", "--cm", "0",
          "--top", "60", "--bottom", "-60"}, 1, "missing.o3m"},
    };
    for (const Case& c : cases) {
        r = RunBatch(c.args);
        EXPECT_EQ(r.exitCode, c.exit) << c.err << ": " << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // Checked once after the loop, for all the cases that name these files. No other test may
    // leave a bad.o3m or bad.png in the shared folder, or this fails for the wrong reason.
    EXPECT_FALSE(fs::exists(Temp("bad.o3m")));
    EXPECT_FALSE(fs::exists(Temp("bad.png")));
}

TEST(MapBatchTest, RenderSizes) {
    std::string map = Temp("render.o3m");
    ASSERT_EQ(RunBatch({"new-map", map, "--width", "11", "--height", "10"}).exitCode, 0);
    std::string png = Temp("render.png");
    // Sizes come from the 11 x 10 map. Zoom 8 gives 88 x 80; zoom -2 halves and rounds up, so 5.5
    // becomes 6; origin 1,1 drops a row and a column before zoom 2, giving 10 x 2 = 20 by 9 x 2 =
    // 18; --size is taken as it stands.
    struct Case {
        std::vector<std::string> extra;
        int w, h;
    } cases[] = {{{}, 11, 10},
                 {{"--zoom", "8", "--mask"}, 88, 80},
                 {{"--zoom", "-2"}, 6, 5},
                 {{"--zoom", "2", "--origin", "1,1"}, 20, 18},
                 {{"--size", "7,9"}, 7, 9}};
    for (const auto& c : cases) {
        // Each case overwrites the same PNG. The exit code is asserted before the size is read, so
        // a failed run cannot be judged by the picture of the case before.
        std::vector<std::string> args = {"render", map, png};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        auto r = RunBatch(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(PngSize(png), std::make_pair(c.w, c.h));
    }
    EXPECT_EQ(RunBatch({"render", map, png, "--zoom", "3"}).exitCode, 2);
    // Columns run from 0 to 10, so 11 is the first one outside. That shows only against the map
    // itself, hence 1 and not 2.
    EXPECT_EQ(RunBatch({"render", map, png, "--origin", "11,0"}).exitCode, 1);
    EXPECT_EQ(RunBatch({"render", map, Temp("out.bmp")}).exitCode, 2);
}

TEST(MapBatchTest, Refusals) {
    std::string out = Temp("bad.o3m");
    // New maps have 10 to 9999 pixels a side, as the New Map dialog makes them.
    EXPECT_EQ(RunBatch({"new-map", out, "--width", "9", "--height", "10"}).exitCode, 2);
    EXPECT_EQ(RunBatch({"new-map", out, "--width", "10", "--height", "9"}).exitCode, 2);
    EXPECT_EQ(RunBatch({"new-map", out, "--width", "10000", "--height", "10"}).exitCode, 2);
    EXPECT_EQ(RunBatch({"new-map", Temp("bad.png"), "--width", "10", "--height", "10"}).exitCode, 2);
    EXPECT_EQ(RunBatch({"new-map", out, "--width", "10", "--height", "10", "--colour", "x,1,2"}).exitCode, 2);
    EXPECT_EQ(RunBatch({"new-map", out, "--width", "10", "--height", "10", "--projection", "conic",
                        "--cm", "0", "--top", "1", "--bottom", "0"}).exitCode,
              2);
    // Every option here is well formed, but the projection cannot be set up with both latitudes at
    // 90, so the code is 1.
    auto refused = RunBatch({"new-map", out, "--width", "40", "--height", "30", "--projection",
                             "north-polar", "--cm", "0", "--top", "90", "--bottom", "90"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "orva-batch: The top and bottom latitudes cannot both be the pole.\n");
    EXPECT_FALSE(fs::exists(out));
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before info reads it.
    std::ofstream(Temp("junk.o3m")) << "not a map at all";
    EXPECT_EQ(RunBatch({"info", Temp("junk.o3m")}).exitCode, 1);
    EXPECT_EQ(RunBatch({"info", Temp("missing.o3m")}).exitCode, 1);

    // Hostile files: a bitmap header claiming 60000 x 60000 pixels in 2 KB, a map cut short,
    // garbage under a bitmap's name. One line of failure each, for every map command.
    std::string huge(2048, '\0');
    const uint8_t head[] = {'B', 'M', 0, 8, 0, 0, 0, 0, 0, 0, 54, 4, 0, 0, 40, 0, 0, 0,
                            0x60, 0xEA, 0, 0, 0x60, 0xEA, 0, 0, 1, 0, 8, 0};
    // The length is passed because the header contains zero bytes, at which a plain C string would
    // stop. As many bytes go in as come out, so the file stays 2048 bytes long.
    huge.replace(0, sizeof head, reinterpret_cast<const char*>(head), sizeof head);
    std::ofstream(Temp("huge.bmp"), std::ios::binary) << huge;
    std::string good = Temp("good.o3m");
    ASSERT_EQ(RunBatch({"new-map", good, "--width", "40", "--height", "30"}).exitCode, 0);
    // substr returns the whole string when it is shorter, so this is a cut only while a 40 x 30
    // map takes more than 3000 bytes.
    std::ofstream(Temp("short.o3m"), std::ios::binary) << Slurp(good).substr(0, 3000);
    std::string garbage(3000, '\0');
    // A fixed formula instead of random numbers, so a failure can be repeated: byte 1 is 7919 >> 3
    // = 989, kept as 221 in eight bits.
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = char((i * 7919) >> 3);
    std::ofstream(Temp("garbage.bmp"), std::ios::binary) << garbage;
    struct Case {
        const char* file;
        const char* message;
    } hostile[] = {{"huge.bmp", "cannot read the map "},
                   {"short.o3m", "cannot read the map "},
                   {"garbage.bmp", ""}};
    for (const auto& c : hostile) {
        // The first element spells out its type so that the type of the whole braced list can be
        // deduced; the other two are converted to it.
        for (std::vector<std::string> args : {std::vector<std::string>{"info", Temp(c.file)},
                                              {"render", Temp(c.file), Temp("h.png")},
                                              {"convert", Temp(c.file), Temp("h.o3m")}}) {
            auto r = RunBatch(args);
            EXPECT_EQ(r.exitCode, 1) << args[0] << " " << c.file;
            // rfind with position 0 can match only at the start, so this asks whether the message
            // begins with the prefix.
            EXPECT_EQ(r.err.rfind(std::string("orva-batch: ") + c.message, 0), 0u) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
    }
}
