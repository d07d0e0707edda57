// Memory in proportion: a command's peak (the child's ru_maxrss) stays within twice the largest
// value it holds plus 64 MB, however long that value is. Each command runs on a file with one
// 100 MB text field; the bound is checked against the same command's peak on a tiny file, so
// what the program costs before it reads anything (libraries, a sanitizer's runtime) is not
// counted twice.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../data/data_test_util.h"
#include "run_batch.h"

namespace {

using orva::test::StartBatch;

constexpr long kMB = 1024 * 1024;

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer keeps one shadow byte for every eight bytes the program touches.
constexpr double kShadow = 1.125;
#else
constexpr double kShadow = 1.0;
#endif

// The peak resident memory of one orva-batch run, in bytes; -1 when it failed.
long PeakOf(const std::vector<std::string>& args, const std::string& err) {
    pid_t pid = StartBatch(args, err);
    if (pid < 0) return -1;
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss * 1024L;  // kilobytes on Linux
}

class MemoryBatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("ORVA_INI", Path("orva.ini").c_str(), 1);
        // Freed blocks go back at once rather than into the sanitizer's quarantine, which would
        // count memory the program no longer holds.
        const char* asan = std::getenv("ASAN_OPTIONS");
        savedAsan_ = asan ? asan : "";
        ::setenv("ASAN_OPTIONS", (savedAsan_ + ":quarantine_size_mb=0").c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("ORVA_INI");
        ::setenv("ASAN_OPTIONS", savedAsan_.c_str(), 1);
    }
    std::string Path(const std::string& name) const { return dir_ / name; }
    // A file of `head`, then `fill` bytes of 'a', then `tail`.
    std::string Write(const std::string& name, const std::string& head, long fill,
                      const std::string& tail) const {
        std::ofstream out(Path(name), std::ios::binary);
        out << head;
        const std::string block(1 << 20, 'a');
        for (long left = fill; left > 0; left -= static_cast<long>(block.size()))
            out.write(block.data(), std::min<long>(left, static_cast<long>(block.size())));
        out << tail;
        return Path(name);
    }
    orva::data::test::TempDir dir_;
    std::string savedAsan_;
};

TEST_F(MemoryBatchTest, ALongValueIsHeldAtMostTwice) {
    constexpr long kValue = 100 * kMB;
    const std::string big = Write("big.csv", "NAME,N\n\"", kValue, "\",1\nx,2\n");
    const std::string tiny = Write("tiny.csv", "NAME,N\n\"", 1, "\",1\nx,2\n");
    const std::string bigPoints =
        Write("bigll.csv", "LATITUDE,LONGITUDE,NAME\n1,2,", kValue, "\n3,4,b\n");
    const std::string tinyPoints = Write("tinyll.csv", "LATITUDE,LONGITUDE,NAME\n1,2,", 1, "\n3,4,b\n");
    const std::string other = Write("other.csv", "LATITUDE,LONGITUDE,V\n1,2,", 0, "3\n");
    const std::string algorithm = Write("a.plx", "", 0, "double z; z = N + 1;\n");
    const std::string cell = Write("cell.txt", "", 0, "zz\t3\n");
    const std::string longText = Write("long.txt", "", 40 * kMB, "\n");
    struct Case {
        std::vector<std::string> big, tiny;  // the command on the long value, and on a short one
        long value;
    };
    const std::string out = Path("out.csv");
    const std::vector<Case> cases = {
        {{"convert", big, out}, {"convert", tiny, out}, kValue},
        {{"convert", big, Path("out.txt")}, {"convert", tiny, Path("out.txt")}, kValue},
        {{"sort", big, out, "--key", "N"}, {"sort", tiny, out, "--key", "N"}, kValue},
        {{"sort", big, Path("out.txt"), "--key", "N"},
         {"sort", tiny, Path("out.txt"), "--key", "N"}, kValue},
        {{"set", big, "--record", "1", "--field", "N", "--value", "5"},
         {"set", tiny, "--record", "1", "--field", "N", "--value", "5"}, kValue},
        {{"plix", big, algorithm, out}, {"plix", tiny, algorithm, out}, kValue},
        {{"stats", big}, {"stats", tiny}, kValue},
        {{"cat", big}, {"cat", tiny}, kValue},
        {{"fields", big, out, "--infer"}, {"fields", tiny, out, "--infer"}, kValue},
        {{"paste", big, out, "--at", "2,1", "--text", cell},
         {"paste", tiny, out, "--at", "2,1", "--text", cell}, kValue},
        {{"paste", big, out, "--at", "1,2", "--text", cell},
         {"paste", tiny, out, "--at", "1,2", "--text", cell}, kValue},
        {{"merge", bigPoints, other, out, "--radius", "100", "--weighting", "equal", "--field", "V"},
         {"merge", tinyPoints, other, out, "--radius", "100", "--weighting", "equal", "--field", "V"},
         kValue},
        // 40 MB of text pasted into a cell.
        {{"paste", tiny, out, "--at", "1,1", "--text", longText},
         {"paste", tiny, out, "--at", "1,1", "--text", cell}, 40 * kMB},
    };
    const std::string err = Path("err.txt");
    for (const Case& c : cases) {
        const std::string name = c.big[0] + " " + c.big.back();
        const long base = PeakOf(c.tiny, err);
        ASSERT_GT(base, 0) << name << ": " << orva::data::test::ReadFile(err);
        const long peak = PeakOf(c.big, err);
        ASSERT_GT(peak, 0) << name << ": " << orva::data::test::ReadFile(err);
        const long bound = std::max(base, 64 * kMB) + static_cast<long>(2 * c.value * kShadow);
        std::printf("%s: %ld MB (%ld MB on a short value)\n", name.c_str(), peak / kMB, base / kMB);
        std::fflush(stdout);
        EXPECT_LE(peak, bound) << name << ": " << peak / kMB << " MB, more than " << bound / kMB
                               << " MB";
    }
    // The long value went through whole (unquoted, as it needs no qualifier; set made N 5).
    auto r = orva::test::RunBatch({"convert", big, out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(std::filesystem::file_size(out), static_cast<uintmax_t>(8 + kValue + 4 + 5));
}

// A run-length bitmap of a few runs that declares `side` x `side` pixels (4 colours).
std::string RunLengthBitmap(int side) {
    std::string runs;
    for (int row = 0; row < 100; ++row) runs += std::string("\xFF\x01\xFF\x02\x00\x00", 6);
    runs += std::string("\x00\x01", 2);  // the end of the bitmap
    auto u16 = [](uint32_t v) { return std::string{char(v & 255), char(v >> 8 & 255)}; };
    auto u32 = [&](uint32_t v) { return u16(v & 0xFFFF) + u16(v >> 16); };
    const uint32_t offset = 14 + 40 + 16;
    std::string bmp = "BM" + u32(offset + uint32_t(runs.size())) + u32(0) + u32(offset);
    bmp += u32(40) + u32(uint32_t(side)) + u32(uint32_t(side)) + u16(1) + u16(8) + u32(1) +
           u32(uint32_t(runs.size())) + u32(2835) + u32(2835) + u32(4) + u32(0);
    for (uint32_t rgb : {0xFFFFFFu, 0xC80000u, 0x0000C8u, 0x00A000u})
        bmp += std::string{char(rgb & 255), char(rgb >> 8 & 255), char(rgb >> 16 & 255), 0};
    return bmp + runs;
}

// A map is held with its image, its undo copy and 64 MB: rendering or printing the largest
// map makes no picture of the whole of it at once.
TEST_F(MemoryBatchTest, TheLargestMapRendersAndPrintsWithinItsImageTwiceOver) {
    const std::string big = Write("big.bmp", RunLengthBitmap(9999), 0, "");
    const std::string tiny = Write("tiny.bmp", RunLengthBitmap(16), 0, "");
    const long image = 9999L * 9999L;
    const std::string err = Path("err.txt");
    for (const std::string command : {"render", "print"}) {
        const std::string out = Path(command == "render" ? "out.png" : "out.pdf");
        const long base = PeakOf({command, tiny, out}, err);
        ASSERT_GT(base, 0) << command << ": " << orva::data::test::ReadFile(err);
        const long peak = PeakOf({command, big, out}, err);
        ASSERT_GT(peak, 0) << command << ": " << orva::data::test::ReadFile(err);
        const long bound = std::max(base, 64 * kMB) + static_cast<long>(2 * image * kShadow);
        std::printf("%s: %ld MB (%ld MB for a small map)\n", command.c_str(), peak / kMB, base / kMB);
        std::fflush(stdout);
        EXPECT_LE(peak, bound) << command << ": " << peak / kMB << " MB, more than "
                               << bound / kMB << " MB";
    }
}

}  // namespace
