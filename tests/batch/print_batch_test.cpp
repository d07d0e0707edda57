/*
 * Prints maps to PDF through the batch program and checks the reported page count, the finished
 * pages and the refusals. Each test creates its maps in a scratch folder, then runs print on them
 * with different options. Where the result itself matters, the PDF is handed to pdfinfo or
 * pdftoppm, and a test skips that part when the tool is not installed.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "run_batch.h"

using orva::test::RunBatch;
namespace fs = std::filesystem;

namespace {

// The folder name holds the process id, so test programs running at the same time do not share
// files. Tests in one process reuse the same path one after another, since each removes the folder
// at its end.
struct Scratch {
    fs::path dir = fs::temp_directory_path() / ("orva_print_batch_" + std::to_string(::getpid()));
    Scratch() { fs::create_directories(dir); }
    ~Scratch() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string operator()(const std::string& name) const { return (dir / name).string(); }
};

// The "Pages:" line of pdfinfo; -1 when pdfinfo is missing or fails.
int PdfPages(const std::string& pdf) {
    // The quotes let the path contain spaces; a single quote in it would end the word early.
    std::string cmd = "pdfinfo '" + pdf + "' 2>/dev/null";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return -1;
    char line[512];
    // Stays -1 unless a line starting with "Pages:" and a number is found, so a missing tool ends
    // up here too.
    int pages = -1;
    while (std::fgets(line, sizeof line, p))
        if (std::sscanf(line, "Pages: %d", &pages) == 1) break;
    ::pclose(p);
    return pages;
}

bool HavePdfInfo() {
    // The shell returns a non-zero status when it cannot find the program, so 0 means that it ran.
    return std::system("pdfinfo -v >/dev/null 2>&1") == 0;
}

// The first page of a PDF as RGB rows (pdftoppm's PPM); empty when it cannot be made.
struct Raster {
    // Both are 0 when there is no picture, so callers need to test only one of them.
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    // Rows are stored from the top without padding, three bytes a pixel: in a picture 800 wide,
    // pixel (2, 1) starts at byte (800 + 2) * 3 = 2406. The caller must keep x and y in range.
    const unsigned char* At(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};
Raster FirstPage(const std::string& pdf, const std::string& base) {
    Raster r;
    // With -singlefile the output is named base.ppm, without a page number, which is the name
    // opened below.
    std::string cmd = "pdftoppm -r 100 -f 1 -l 1 -singlefile '" + pdf + "' '" + base + "'";
    if (std::system(cmd.c_str()) != 0) return r;
    FILE* f = std::fopen((base + ".ppm").c_str(), "rb");
    if (!f) return r;
    int maxval = 0;
    // Exactly one whitespace byte separates the PPM header from the pixels. fgetc takes just that
    // byte, so a pixel value that looks like whitespace is not skipped. A maxval of 255 means one
    // byte a sample.
    if (std::fscanf(f, "P6 %d %d %d", &r.width, &r.height, &maxval) == 3 && maxval == 255 &&
        std::fgetc(f) != EOF) {
        r.rgb.resize(size_t(r.width) * r.height * 3);
        // A short read counts as no picture, and the size is then reset to 0 as well.
        if (std::fread(r.rgb.data(), 1, r.rgb.size(), f) != r.rgb.size()) r.rgb.clear();
    }
    std::fclose(f);
    if (r.rgb.empty()) r.width = r.height = 0;
    return r;
}

}  // namespace

TEST(PrintBatchTest, TwoCopiesOfAMapOneAndAHalfPagesWide) {
    Scratch tmp;
    // 3720 pixels at 100 % on a 300-DPI A4 page (2480 dots wide): two pages a copy.
    ASSERT_EQ(RunBatch({"new-map", tmp("wide.o3m"), "--width", "3720", "--height", "300"}).exitCode,
              0);
    auto r = RunBatch({"print", tmp("wide.o3m"), tmp("wide.pdf"), "--size", "100", "--copies", "2",
                       "--header", "Top", "--footer", "Bottom"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The printed number counts the pages of one copy, while the PDF holds both copies: 2 * 2 = 4
    // pages.
    EXPECT_EQ(r.out, "Pages: 2\n");
    if (!HavePdfInfo()) GTEST_SKIP() << "pdfinfo is not installed: the PDF's pages are not counted";
    EXPECT_EQ(PdfPages(tmp("wide.pdf")), 4);
}

// Without margins the header still has a line of its own: every dark pixel of its text lies
// above the map's top row.
TEST(PrintBatchTest, TheHeaderLiesAboveTheMapWithoutMargins) {
    Scratch tmp;
    ASSERT_EQ(RunBatch({"new-map", tmp("red.o3m"), "--width", "400", "--height", "200",
                        "--colour", "Red,255,0,0"}).exitCode,
              0);
    auto r = RunBatch({"print", tmp("red.o3m"), tmp("red.pdf"), "--size", "100", "--margins",
                       "0,0,0,0", "--header", "Header line"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Skipping comes after the print run, so its exit code is checked even without pdftoppm.
    if (std::system("pdftoppm -v >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pdftoppm is not installed: the page is not looked at";
    Raster page = FirstPage(tmp("red.pdf"), tmp("page"));
    ASSERT_GT(page.height, 0);
    // mapTop keeps the first row with a red pixel, lastDark the last row with a dark one; -1 means
    // none was seen.
    int mapTop = -1, lastDark = -1;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            const unsigned char* p = page.At(x, y);
            // The limits leave room for blended edge pixels. Pure red cannot count as dark,
            // because its red value of 255 is not below 100.
            if (mapTop < 0 && p[0] > 200 && p[1] < 60 && p[2] < 60) mapTop = y;
            if (p[0] < 100 && p[1] < 100 && p[2] < 100) lastDark = y;
        }
    ASSERT_GE(mapTop, 0) << "no map on the page";
    ASSERT_GE(lastDark, 0) << "no header on the page";
    EXPECT_LT(lastDark, mapTop);
}

TEST(PrintBatchTest, SizesMarginsSelectionAndPageChangeThePageCount) {
    Scratch tmp;
    ASSERT_EQ(RunBatch({"new-map", tmp("m.o3m"), "--width", "640", "--height", "480"}).exitCode, 0);
    // At 300 DPI an A4 page is 2480 dots wide, and 640 pixels at 400 % need 2560, hence two pages.
    // Selecting 320 columns halves that to 1280. Margins of 4 and 4 inches would leave about 0.27
    // inch of 8.27.
    struct Case {
        std::vector<std::string> options;
        const char* out;
    } cases[] = {
        {{}, "Pages: 1\n"},  // on screen: 6.66 x 5.00 inches
        {{"--size", "fit"}, "Pages: 1\n"},
        {{"--size", "400"}, "Pages: 2\n"},                      // 2560 dots wide
        {{"--size", "400", "--page", "letter"}, "Pages: 2\n"},  // 2550 dots
        {{"--size", "400", "--dpi", "600"}, "Pages: 1\n"},      // 1280 of 4960 dots
        {{"--size", "400", "--select", "0,0,320,480"}, "Pages: 1\n"},
        {{"--size", "300", "--margins", "1,1,0,0"}, "Pages: 2\n"},  // 1920 dots, 1880 printable
        {{"--size", "300", "--margins", "4,4,0,0"}, "Pages: 1\n"},  // under an inch left: reset
        {{"--size", "300", "--centre", "hv", "--copies", "3"}, "Pages: 1\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"print", tmp("m.o3m"), tmp("m.pdf")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        auto r = RunBatch(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // The first case has no options, so options[0] must not be read for it.
        EXPECT_EQ(r.out, c.out) << (c.options.empty() ? "" : c.options[0] + " " + c.options[1]);
    }
}

TEST(PrintBatchTest, BadArgumentsAndFiles) {
    Scratch tmp;
    ASSERT_EQ(RunBatch({"new-map", tmp("m.o3m"), "--width", "64", "--height", "48"}).exitCode, 0);
    // Each command breaks one rule, such as a missing output, a size of 5, three margins instead
    // of four or a fractional selection. All must end with the usage text.
    const std::vector<std::string> usage[] = {
        {"print", tmp("m.o3m")},
        {"print", tmp("m.o3m"), tmp("o.pdf"), "--size", "5"},
        {"print", tmp("m.o3m"), tmp("o.pdf"), "--size", "big"},
        {"print", tmp("m.o3m"), tmp("o.pdf"), "--copies", "100"},
        {"print", tmp("m.o3m"), tmp("o.pdf"), "--margins", "1,2,3"},
        {"print", tmp("m.o3m"), tmp("o.pdf"), "--margins", "-1,0,0,0"},
        {"print", tmp("m.o3m"), tmp("o.pdf"), "--centre", "x"},
        {"print", tmp("m.o3m"), tmp("o.pdf"), "--page", "a3"},
        {"print", tmp("m.o3m"), tmp("o.pdf"), "--dpi", "0"},
        {"print", tmp("m.o3m"), tmp("o.pdf"), "--select", "0,0,1.5,2"},
    };
    for (const auto& args : usage) {
        auto r = RunBatch(args);
        EXPECT_EQ(r.exitCode, 2) << args.back();
        EXPECT_NE(r.err.find("usage"), std::string::npos) << args.back();
    }
    // The option is well formed, but the map is only 64 by 48 pixels, so this fails with 1 and not
    // as a usage error.
    auto outside = RunBatch({"print", tmp("m.o3m"), tmp("o.pdf"), "--select", "100,100,200,200"});
    EXPECT_EQ(outside.exitCode, 1);
    EXPECT_EQ(outside.err, "orva-batch: the selection lies outside the map\n");
    {
        FILE* f = std::fopen(tmp("bad.o3m").c_str(), "wb");
        std::fputs("not a map at all", f);
        std::fclose(f);
    }
    auto bad = RunBatch({"print", tmp("bad.o3m"), tmp("o.pdf")});
    EXPECT_EQ(bad.exitCode, 1);
    // Every refused run above that names an output names this one, so none of them may have left a
    // file.
    EXPECT_FALSE(fs::exists(tmp("o.pdf")));
}
