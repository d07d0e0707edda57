#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "run_batch.h"

using orva::test::RunBatch;

namespace {

struct DrawBatch : ::testing::Test {
    std::string dir;
    void SetUp() override {
        dir = (std::filesystem::temp_directory_path() /
               ("orva_draw_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                  .string();
        std::filesystem::create_directories(dir);
        auto r = RunBatch({"new-map", Path("in.o3m"), "--width", "40", "--height", "30", "--colour",
                           "Bg,255,255,255", "--colour", "Red,255,0,0", "--colour", "Blue,0,0,255"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    std::string Ops(const std::string& text) const {
        std::ofstream(Path("ops.txt")) << text;
        return Path("ops.txt");
    }
    // The info object of a map.
    std::string Info(const std::string& name) {
        auto r = RunBatch({"info", Path(name)});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    }
    static std::string Colour(int index, const char* name, const char* rgb, long count) {
        return "{\"index\":" + std::to_string(index) + ",\"name\":\"" + name + "\",\"rgb\":\"" + rgb +
               "\",\"count\":" + std::to_string(count) + "}";
    }
};

}  // namespace

TEST_F(DrawBatch, ActionsFillsAndUndo) {
    auto ops = Ops("# strokes\n"
                   "pen 9250 1\n"
                   "line 0 0 10 0\n"
                   "\n"
                   "pen 9249 0\n"
                   "brush 9266 2\n"
                   "rect 5 5 15 15\n"
                   "brush 9266 1\n"
                   "fill 0 29\n"
                   "undo\n");
    auto r = RunBatch({"draw", Path("in.o3m"), Path("out.o3m"), "--ops", ops});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string info = Info("out.o3m");
    // The line leaves its end point out; the 10 x 10 fill covers 100 pixels; the flood fill
    // was undone.
    EXPECT_NE(info.find(Colour(0, "Bg", "#ffffff", 1200 - 110)), std::string::npos) << info;
    EXPECT_NE(info.find(Colour(1, "Red", "#ff0000", 10)), std::string::npos) << info;
    EXPECT_NE(info.find(Colour(2, "Blue", "#0000ff", 100)), std::string::npos) << info;

    // A second undo redoes the fill.
    std::ofstream(ops, std::ios::app) << "undo\n";
    r = RunBatch({"draw", Path("in.o3m"), Path("out.bmp"), "--ops", ops});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    info = Info("out.bmp");
    EXPECT_NE(info.find("\"count\":1100"), std::string::npos) << info;
}

namespace {

// The pixel values of an 8-bit bitmap as orva-batch writes it: 1078 bytes of headers and
// table, then rows bottom-up padded to 4 bytes.
struct Bits {
    int w = 0, h = 0;
    std::string bytes;
    int At(int x, int y) const {
        const size_t row = size_t((w + 3) & ~3);
        return uint8_t(bytes[1078 + row * size_t(h - 1 - y) + size_t(x)]);
    }
    int Count(int value, int x0, int y0, int x1, int y1) const {  // right, bottom exclusive
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += At(x, y) == value;
        return n;
    }
};

Bits ReadBits(const std::string& path, int w, int h) {
    std::ifstream in(path, std::ios::binary);
    Bits b{w, h, std::string((std::istreambuf_iterator<char>(in)), {})};
    EXPECT_EQ(b.bytes.size(), 1078u + size_t((w + 3) & ~3) * size_t(h)) << path;
    if (b.bytes.size() != 1078u + size_t((w + 3) & ~3) * size_t(h)) b.bytes.assign(1078 + 40 * 30, '\0');
    return b;
}

}  // namespace

// Every action of a script, each checked on the pixels it must and must not touch.
TEST_F(DrawBatch, EveryActionPaintsItsPixels) {
    auto ops = Ops("pen 9250 1\n"
                   "polyline 0 0 10 0 10 5\n"
                   "pen 9249 0\n"
                   "brush 9266 2\n"
                   "polygon 20 0 30 0 30 10 20 10\n"
                   "roundrect 0 12 8 20\n"
                   "ellipse 30 12 40 22\n"
                   "font \"DejaVu Sans\" 12 bold italic\n"
                   "textcolour 1\n"
                   "text 12 11 \"X\"\n"
                   "mask set\n"
                   "paint image off\n"
                   "pen 9250 0\n"
                   "line 0 29 40 29\n"
                   "mask clear\n"
                   "line 0 29 10 29\n"
                   "paint image on\n"
                   "mask off\n"
                   "usemask on\n"
                   "brush 9266 1\n"
                   "pen 9249 0\n"
                   "rect 0 29 40 30\n"
                   "usemask off\n"
                   "rect 35 27 40 28\n");
    auto r = RunBatch({"draw", Path("in.o3m"), Path("every.bmp"), "--ops", ops});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Bits b = ReadBits(Path("every.bmp"), 40, 30);
    // The polyline: 10 + 5 pixels, its end point (10, 5) left out.
    EXPECT_EQ(b.Count(1, 0, 0, 12, 7), 15);
    EXPECT_EQ(b.At(9, 0), 1);
    EXPECT_EQ(b.At(10, 4), 1);
    EXPECT_EQ(b.At(10, 5), 0);
    // The polygon without a pen fills exactly the 10 x 10 it encloses.
    EXPECT_EQ(b.Count(2, 18, 0, 32, 12), 100);
    EXPECT_EQ(b.Count(2, 20, 0, 30, 10), 100);
    // The rounded rectangle and the ellipse keep inside their boxes, corners left out.
    EXPECT_EQ(b.At(4, 16), 2);
    EXPECT_EQ(b.At(0, 16), 2);
    EXPECT_EQ(b.At(0, 12), 0);
    EXPECT_EQ(b.At(8, 16), 0);
    EXPECT_EQ(b.Count(2, 0, 11, 9, 21), b.Count(2, 0, 12, 8, 20));
    EXPECT_EQ(b.At(35, 17), 2);
    EXPECT_EQ(b.At(30, 12), 0);
    EXPECT_EQ(b.At(39, 21), 0);
    EXPECT_EQ(b.Count(2, 29, 11, 40, 23), b.Count(2, 30, 12, 40, 22));
    // The text in its colour, not antialiased into other values.
    EXPECT_GT(b.Count(1, 12, 11, 28, 28), 10);
    EXPECT_EQ(b.Count(1, 12, 11, 28, 28) + b.Count(0, 12, 11, 28, 28), 16 * 17);
    // Mask painting left the image alone; the protected part of the bottom row kept its colour.
    EXPECT_EQ(b.Count(1, 0, 29, 10, 30), 10);
    EXPECT_EQ(b.Count(0, 10, 29, 40, 30), 30);
    // With protection off again the last rectangle paints its 5 pixels.
    EXPECT_EQ(b.Count(1, 30, 27, 40, 28), 5);
    EXPECT_EQ(b.Count(1, 0, 27, 30, 29), 0);

    ASSERT_EQ(RunBatch({"draw", Path("in.o3m"), Path("every.o3m"), "--ops", ops}).exitCode, 0);
    EXPECT_NE(Info("every.o3m").find("\"maskedPixels\":30,"), std::string::npos);
}

// The map window's tool gestures: strokes paint from point to point as the pen and brush do,
// the polyline tool's path keeps its end point, a lifted rectangle is copied where it drops.
TEST_F(DrawBatch, ToolGesturesPaintTheirPixels) {
    auto ops = Ops("pen 9250 1\n"
                   "stroke 0 0 0 0 5 0 5 3\n"
                   "path 10 0 15 0 15 3\n"
                   "pen 9252 0\n"
                   "brush 9266 2\n"
                   "brushstroke 3 20 5 30 5\n"
                   "lift 0 0 6 1 0 10\n");
    auto r = RunBatch({"draw", Path("in.o3m"), Path("tools.bmp"), "--ops", ops});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Bits b = ReadBits(Path("tools.bmp"), 40, 30);
    // A thin pen's stroke paints its last point too: 6 along the top and 3 down.
    EXPECT_EQ(b.Count(1, 0, 0, 7, 5), 9);
    EXPECT_EQ(b.At(5, 3), 1);
    EXPECT_EQ(b.At(5, 4), 0);
    EXPECT_EQ(b.Count(1, 10, 0, 17, 5), 9);
    EXPECT_EQ(b.At(15, 3), 1);
    // The brush's 3 x 3 square swept from (20, 5) to (30, 5), with no outline.
    EXPECT_EQ(b.Count(2, 0, 0, 40, 30), 39);
    EXPECT_EQ(b.Count(2, 19, 4, 32, 7), 39);
    // The top row's first six pixels copied to row 10; the row itself stays.
    EXPECT_EQ(b.Count(1, 0, 10, 40, 11), 6);
    EXPECT_EQ(b.Count(1, 0, 0, 6, 1), 6);
}

// Points are counted at 96 dots an inch whatever the picture's resolution: 9 points are 12
// pixels.
TEST_F(DrawBatch, FontSizesInPointsAreScreenPoints) {
    auto drawn = [&](const std::string& size) {
        auto r = RunBatch({"draw", Path("in.o3m"), Path("text.o3m"), "--ops",
                           Ops("font \"DejaVu Sans\" " + size + "\ntextcolour 1\ntext 2 2 \"Orva\"\n")});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::ifstream in(Path("text.o3m"), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    const std::string twelve = drawn("12 bold");
    EXPECT_EQ(drawn("9pt bold"), twelve);
    EXPECT_NE(drawn("13 bold"), twelve);
    // The face by its weight or its style name, as the font dialog gives it.
    EXPECT_EQ(drawn("12 weight 700"), twelve);
    EXPECT_EQ(drawn("12 style Bold"), twelve);
    EXPECT_NE(drawn("12"), twelve);
}

TEST_F(DrawBatch, MaskEditsAndProtection) {
    auto ops = Ops("maskop add 0 0 20 30\n"
                   "maskop invert 10 0 20 1\n"
                   "usemask on\n"
                   "brush 9266 2\n"
                   "fill 39 29\n"
                   "mask set\n"
                   "paint image off\n"
                   "pen 9250 0\n"
                   "line 30 0 30 30\n");
    auto r = RunBatch({"draw", Path("in.o3m"), Path("out.o3m"), "--ops", ops});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string info = Info("out.o3m");
    EXPECT_NE(info.find("\"maskedPixels\":620"), std::string::npos) << info;  // 600 - 10 + 30
    // The fill flooded everything but the masked pixels stayed as they were.
    EXPECT_NE(info.find(Colour(2, "Blue", "#0000ff", 1200 - 590)), std::string::npos) << info;
}

TEST_F(DrawBatch, CopyAndPasteBetweenMaps) {
    auto ops = Ops("brush 9266 2\npen 9249 0\nrect 0 0 4 2\ncopy 0 0 6 2 " + Path("c.dib") + " " +
                   Path("c.pal") + "\n");
    ASSERT_EQ(RunBatch({"draw", Path("in.o3m"), Path("a.o3m"), "--ops", ops}).exitCode, 0);
    ASSERT_EQ(RunBatch({"new-map", Path("other.o3m"), "--width", "10", "--height", "10", "--colour",
                        "Bg,255,255,255"})
                  .exitCode,
              0);
    ops = Ops("paste " + Path("c.dib") + " " + Path("c.pal") + " 8 9\n");
    auto r = RunBatch({"draw", Path("other.o3m"), Path("b.o3m"), "--ops", ops});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string info = Info("b.o3m");
    // Clipped to the map: 2 columns x 1 row of the pasted blue, which came in as a new entry.
    EXPECT_NE(info.find(Colour(1, "Blue", "#0000ff", 2)), std::string::npos) << info;
    EXPECT_NE(info.find(Colour(0, "Bg", "#ffffff", 98)), std::string::npos) << info;

    // A bitmap file works as well: the map written as .BMP pasted without names.
    ASSERT_EQ(RunBatch({"convert", Path("a.o3m"), Path("a.bmp")}).exitCode, 0);
    ops = Ops("paste " + Path("a.bmp") + " 0 0\n");
    r = RunBatch({"draw", Path("other.o3m"), Path("c.o3m"), "--ops", ops});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    info = Info("c.o3m");
    EXPECT_NE(info.find("\"rgb\":\"#0000ff\",\"count\":8}"), std::string::npos) << info;
}

TEST_F(DrawBatch, BadLinesStopWithTheirNumber) {
    struct Case {
        std::string script;
        std::string message;
    } cases[] = {
        {"pen 9250 1\nline 0 0 x 4\n", "orva-batch: line 2: a coordinate must be"},
        {"pen 9260 1\n", "orva-batch: line 1: STYLE must be"},
        {"brush 9266 256\n", "orva-batch: line 1: INDEX must be"},
        {"\nscribble 1 2\n", "orva-batch: line 2: unknown action \"scribble\""},
        {"text 1 2 \"open\n", "orva-batch: line 1: unterminated quoted text"},
        {"maskop flip 0 0 4 4\n", "orva-batch: line 1: expected add, remove, invert or clear"},
        {"paste " + std::string("/nonexistent/x.dib") + " 0 0\n", "orva-batch: line 1: cannot open"},
        {"paint image off\nline 0 0 5 5\n", "orva-batch: line 2: neither the image nor the mask"},
        {"stroke 1 2\n", "orva-batch: line 1: expected: stroke X Y X Y"},
        {"path 1 2 3 4 5\n", "orva-batch: line 1: expected: path X Y X Y"},
        {"brushstroke\n", "orva-batch: line 1: expected: brushstroke SIZE"},
        {"brushstroke 0 1 2 3 4\n", "orva-batch: line 1: SIZE must be"},
        {"paint image off\nstroke 0 0 5 5\n", "orva-batch: line 2: neither the image nor the mask"},
        {"lift 50 50 60 60 0 0\n", "orva-batch: line 1: the rectangle does not meet the map"},
        {"lift 0 0 5 5 0\n", "orva-batch: line 1: expected: lift L T R B X Y"},
        {"pastedata %%% - 0 0\n", "orva-batch: line 1: DIB is not Base64"},
        {"pastedata bm90IGEgYml0bWFw - 0 0\n", "orva-batch: line 1: Clipboard contains corrupt bitmap data."},
        {"font Sans 0pt\n", "orva-batch: line 1: SIZE in points must be"},
        {"font Sans 12.5\n", "orva-batch: line 1: PIXELS must be"},
        {"font Sans 12 weight 0\n", "orva-batch: line 1: the weight must be"},
        {"font Sans 12 heavy\n", "orva-batch: line 1: expected bold, italic, oblique, weight N or style NAME"},
        {"font Sans 12 style\n", "orva-batch: line 1: expected bold, italic, oblique, weight N or style NAME"},
    };
    for (const Case& c : cases) {
        auto r = RunBatch({"draw", Path("in.o3m"), Path("bad.o3m"), "--ops", Ops(c.script)});
        EXPECT_EQ(r.exitCode, 1) << c.script;
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
        EXPECT_FALSE(std::filesystem::exists(Path("bad.o3m"))) << c.script;
    }
    // A clipboard file that is no bitmap.
    std::ofstream(Path("junk.dib")) << "not a bitmap";
    auto r = RunBatch({"draw", Path("in.o3m"), Path("bad.o3m"), "--ops",
                       Ops("paste " + Path("junk.dib") + " 0 0\n")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Clipboard contains corrupt bitmap data."), std::string::npos) << r.err;
    // The map itself missing or no map.
    r = RunBatch({"draw", Path("none.o3m"), Path("bad.o3m"), "--ops", Ops("")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "orva-batch: cannot open " + Path("none.o3m") + "\n");
    r = RunBatch({"draw", Path("junk.dib"), Path("bad.o3m"), "--ops", Ops("")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "orva-batch: " + Path("junk.dib") + " is not a map file this program reads\n");
    EXPECT_EQ(RunBatch({"draw", Path("in.o3m"), Path("bad.o3m")}).exitCode, 2);
    EXPECT_EQ(RunBatch({"draw", Path("in.o3m"), Path("bad.txt"), "--ops", Ops("")}).exitCode, 2);
}
