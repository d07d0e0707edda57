/*
 * Runs the batch program's print command through RunBatch and checks its exit code, its messages
 * and the page count it prints. Each test makes a Scratch folder, creates a map there with new-map
 * and then prints that map into the same folder, so the map must exist before the first print. The
 * printed count is for one copy, while pdfinfo, where installed, counts the pages of all copies in
 * the PDF.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <string>

#include "run_batch.h"

using orva::test::RunBatch;
namespace fs = std::filesystem;

namespace {

// The process id in the name keeps test processes that run at once out of each other's files.
// Tests in one process reuse the name, after the previous destructor has removed the folder.
struct Scratch {
    fs::path dir = fs::temp_directory_path() / ("orva_print_batch_" + std::to_string(::getpid()));
    Scratch() { fs::create_directories(dir); }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string operator()(const std::string& name) const { return (dir / name).string(); }
};

// The "Pages:" line of pdfinfo; -1 when pdfinfo is missing or fails.
int PdfPages(const std::string& pdf) {
    std::string cmd = "pdfinfo '" + pdf + "' 2>/dev/null";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return -1;
    char line[512];
    int pages = -1;
    // Lines that do not match leave pages at -1, so output without a page count reads as a
    // failure.
    while (std::fgets(line, sizeof line, p))
        if (std::sscanf(line, "Pages: %d", &pages) == 1) break;
    ::pclose(p);
    return pages;
}

bool HavePdfInfo() {
    return std::system("pdfinfo -v >/dev/null 2>&1") == 0;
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
    EXPECT_EQ(r.out, "Pages: 2\n");
    // The skip comes after the checks on the exit code and the output, so those still count
    // without pdfinfo.
    if (!HavePdfInfo()) GTEST_SKIP() << "pdfinfo is not installed: the PDF's pages are not counted";
    EXPECT_EQ(PdfPages(tmp("wide.pdf")), 4);
}

TEST(PrintBatchTest, SizesMarginsSelectionAndPageChangeThePageCount) {
    Scratch tmp;
    ASSERT_EQ(RunBatch({"new-map", tmp("m.o3m"), "--width", "640", "--height", "480"}).exitCode, 0);
    // The map is 640 pixels wide, so 300 % takes 1920 dots and 400 % takes 2560, against 2480 on
    // A4. Selecting 320 columns brings 400 % down to 1280, and three copies still report one page.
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
        EXPECT_EQ(r.out, c.out) << (c.options.empty() ? "" : c.options[0] + " " + c.options[1]);
    }
}

TEST(PrintBatchTest, BadArgumentsAndFiles) {
    Scratch tmp;
    ASSERT_EQ(RunBatch({"new-map", tmp("m.o3m"), "--width", "64", "--height", "48"}).exitCode, 0);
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
    // These numbers are well formed but start beyond the 64 x 48 map, so the result is exit code
    // 1, not the 2 of a usage error.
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
    // The refused calls above that name an output all name this file, so its absence covers them
    // too.
    EXPECT_FALSE(fs::exists(tmp("o.pdf")));
}
