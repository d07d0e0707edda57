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
