// The work spread over the cores gives the same bytes on one core as on all of them: orva-batch
// runs once allowed a single core (its pools then have one worker and the sort reads alone)
// and once with every core, on inputs large enough for every parallel path (several key pieces, blocks
// of lines read by several readers, point chunks read ahead, grid rows made in batches).

#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "run_batch.h"

using orva::test::RunBatch;

namespace {

struct ThreadsBatch : ::testing::Test {
    std::string dir;
    cpu_set_t all;
    void SetUp() override {
        dir = (std::filesystem::temp_directory_path() /
               ("orva_threads_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                  .string();
        std::filesystem::create_directories(dir);
        CPU_ZERO(&all);
        ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    std::string Read(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Runs orva-batch allowed only the first core this process may use (the child inherits
    // it), then restores every core.
    orva::test::BatchResult RunOnOneCore(const std::vector<std::string>& args) {
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &all)) {
                CPU_SET(c, &one);
                break;
            }
        EXPECT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        auto r = RunBatch(args);
        EXPECT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
        return r;
    }
    bool SeveralCores() const { return CPU_COUNT(&all) > 1; }
    // A message about the files named one-* as it reads about their all-* twins.
    std::string AsAll(std::string text) const {
        const std::string one = Path("one-"), all = Path("all-");
        for (size_t at = text.find(one); at != std::string::npos; at = text.find(one, at))
            text.replace(at, one.size(), all);
        return text;
    }
};

}  // namespace

TEST_F(ThreadsBatch, SortGivesTheSameBytesOnOneCoreAsOnAll) {
    if (!SeveralCores()) GTEST_SKIP() << "one core only: nothing runs in parallel here";
    {
        // Lines that write as they are and lines that do not (quotes, short lines), ties.
        std::ofstream out(Path("in.csv"), std::ios::binary);
        out << "ID,LATITUDE,LONGITUDE,NAME\r\n";
        std::mt19937 rng(20270101);
        for (int i = 0; i < 70000; ++i) {
            const int lat = int(rng() % 1800) - 900, lon = int(rng() % 3600) - 1800;
            out << i << "," << lat / 10.0 << "," << lon / 10.0;
            switch (i % 5) {
                case 0: out << ",\"a, b\""; break;
                case 1: break;
                default: out << ",n" << rng() % 97;
            }
            out << (i % 3 ? "\r\n" : "\n");
        }
    }
    const std::vector<std::string> keys{"--key", "LATITUDE", "--key", "LONGITUDE:desc"};
    auto args = [&](const std::string& to) {
        std::vector<std::string> a{"sort", Path("in.csv"), Path(to)};
        a.insert(a.end(), keys.begin(), keys.end());
        return a;
    };
    auto r = RunOnOneCore(args("one.csv"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = RunBatch(args("all.csv"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string one = Read("one.csv");
    EXPECT_GT(one.size(), 1000000u);
    EXPECT_TRUE(one == Read("all.csv"));
    // MFD output goes cell by cell.
    r = RunOnOneCore(args("one.mfd"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = RunBatch(args("all.mfd"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Read("one.mfd") == Read("all.mfd"));
}

TEST_F(ThreadsBatch, GridGivesTheSameBytesOnOneCoreAsOnAll) {
    if (!SeveralCores()) GTEST_SKIP() << "one core only: nothing runs in parallel here";
    auto r = RunBatch({"new-map", Path("map.o3m"), "--width", "300", "--height", "200",
                       "--colour", "White,255,255,255", "--projection", "equirectangular", "--cm",
                       "0", "--top", "50", "--bottom", "-50", "--true", "0"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    {
        std::ofstream out(Path("points.csv"), std::ios::binary);
        out << "LATITUDE,LONGITUDE,VAL\r\n";
        std::mt19937 rng(7);
        for (int i = 0; i < 40000; ++i) {
            out << (int(rng() % 1100) - 550) / 10.0 << "," << (int(rng() % 1600) - 800) / 10.0
                << "," << (i % 101 == 0 ? std::string() : std::to_string(int(rng() % 2000) / 7.0))
                << "\r\n";
        }
    }
    std::ofstream(Path("grid.o3c"), std::ios::binary)
        << "[Contour]\r\nField=VAL\r\nStyle=Lines,0,0,0,0\r\nGrid=Pixels,1,1,6\r\n"
           "Weighting=Shepard,0,0,0\r\nL0=100,255,0,0,Red\r\n";
    auto args = [&](const std::string& to) {
        return std::vector<std::string>{"grid", Path("map.o3m"), Path("grid.o3c"), Path(to),
                                        "--data", Path("points.csv")};
    };
    r = RunOnOneCore(args("one.csv"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string reasons = r.out;
    r = RunBatch(args("all.csv"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, reasons);
    const std::string one = Read("one.csv");
    EXPECT_GT(std::count(one.begin(), one.end(), '\n'), 300 * 200);
    EXPECT_TRUE(one == Read("all.csv"));
}

// Conversions format their records in pieces on several threads: the bytes, the warnings (the
// first character a file cannot hold, the first rounded number) and a refusal name the same
// records on one core as on all of them.
TEST_F(ThreadsBatch, ConvertGivesTheSameBytesAndMessagesOnOneCoreAsOnAll) {
    if (!SeveralCores()) GTEST_SKIP() << "one core only: nothing runs in parallel here";
    constexpr int kRecords = 60000;
    {
        // UTF-8, with characters that code page 1252 (the MFD's) cannot hold from record 23456
        // on, quoted values and empty cells; the numbers show two decimals up to record 31000
        // and more after it.
        std::ofstream out(Path("in.csv"), std::ios::binary);
        out << "NAME,LATITUDE,DEPTH,NOTE\n";
        std::mt19937 rng(20270102);
        for (int i = 1; i <= kRecords; ++i) {
            out << (i >= 23456 && i % 7 == 0 ? "\xD0\x96" : "\xC3\xA9") << "st" << i << ","
                << (int(rng() % 17999) - 8999) / 100.0 << ",";
            out << rng() % 5000 << (i > 31000 ? ".125" : ".25");
            out << (i % 4 == 0 ? ",\"a, \"\"b\"\"\"" : i % 4 == 1 ? "," : ",n") << "\n";
        }
    }
    const std::vector<std::string> defs{"--def", "NAME:text",  "--def", "LATITUDE:double",
                                        "--def", "DEPTH:double", "--def", "NOTE:text"};
    auto fields = [&](const std::string& to) {
        std::vector<std::string> a{"fields", Path("in.csv"), Path(to)};
        a.insert(a.end(), defs.begin(), defs.end());
        return a;
    };
    struct Case {
        std::vector<std::string> args;  // {IN, OUT, options...}, IN and OUT in the folder
        const char* warning;            // a part of what both runs print
    };
    const std::vector<Case> cases = {
        {{"in.csv", "OUT.mfd"}, "(the first in record 23457, field NAME)"},
        {{"typed.mfd", "OUT.csv"}, "(first: record 31001, field DEPTH)"},
        {{"typed.mfd", "OUT.txt", "--delimiter", ";", "--to-charset", "utf8"}, "record 31001"},
        {{"in.csv", "OUT.txt", "--to-charset", "pc8"}, "(the first in record 23457, field NAME)"},
    };
    {
        // A value long enough that a writer sends it straight to its file, amid many records.
        std::ofstream out(Path("long.csv"), std::ios::binary);
        out << "NAME,NOTE\n";
        for (int i = 1; i <= 40000; ++i)
            out << "n" << i << "," << (i == 23456 ? std::string(3 << 20, 'v') : "s") << "\n";
    }
    std::vector<Case> all = cases;
    all.push_back({{"long.csv", "OUT.csv"}, ""});
    auto r = RunBatch(fields("typed.mfd"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const Case& c : all) {
        std::vector<std::string> one{"convert", Path(c.args[0]), Path("one-" + c.args[1])};
        std::vector<std::string> all{"convert", Path(c.args[0]), Path("all-" + c.args[1])};
        for (size_t k = 2; k < c.args.size(); ++k) {
            one.push_back(c.args[k]);
            all.push_back(c.args[k]);
        }
        auto a = RunOnOneCore(one);
        ASSERT_EQ(a.exitCode, 0) << a.err;
        auto b = RunBatch(all);
        ASSERT_EQ(b.exitCode, 0) << b.err;
        EXPECT_NE(a.err.find(c.warning), std::string::npos) << a.err;  // "" for none
        EXPECT_EQ(b.err, AsAll(a.err));
        const std::string bytes = Read("one-" + c.args[1]);
        EXPECT_GT(bytes.size(), 1000000u) << c.args[1];
        EXPECT_TRUE(bytes == Read("all-" + c.args[1])) << c.args[1];
    }
    // A value an MFD text field cannot hold refuses the conversion at the same record.
    {
        std::ofstream(Path("in.csv"), std::ios::binary | std::ios::app)
            << std::string(300, 'x') << ",1,2,3\n";
        std::ofstream(Path("in.csv"), std::ios::binary | std::ios::app) << "a,1,2,3\n";
    }
    auto a = RunOnOneCore({"convert", Path("in.csv"), Path("one-long.mfd")});
    auto b = RunBatch({"convert", Path("in.csv"), Path("all-long.mfd")});
    EXPECT_EQ(a.exitCode, 1);
    EXPECT_EQ(b.exitCode, 1);
    EXPECT_NE(a.err.find("record 60001, field NAME: its text is 300 characters long"),
              std::string::npos)
        << a.err;
    EXPECT_EQ(b.err, AsAll(a.err));
}
