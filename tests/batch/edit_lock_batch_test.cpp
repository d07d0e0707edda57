// Two programs changing one file: every command that may write over one of its own inputs
// holds the file's edit lock from the read to the rename. Another program's edit is either
// read first and kept, or the command gives up with the lock message and changes nothing.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../data/data_test_util.h"
#include "common/file_lock.h"
#include "run_batch.h"

namespace {

namespace fs = std::filesystem;
using orva::data::test::ReadFile;
using orva::data::test::WriteFile;
using orva::test::RunBatch;

// One rewriting command run with its output over `file`, and what shows its own edit.
struct Rewrite {
    const char* name;
    const char* file;  // "d.csv" or "m.o3m"
    std::vector<std::string> args;  // "@" stands for the file, "%x" for the fixture file x
    const char* mine;  // data: text the result holds; maps: none (the palette counts tell)
    int mineColour;    // maps: the palette entry the command draws with, -1 for none
};

class EditLockBatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("ORVA_INI", Path("orva.ini").c_str(), 1);
        // One degree a pixel, 20 N to 20 S and 20 W to 20 E; colours 1 and 2 unused.
        auto r = RunBatch({"new-map", Path("m.o3m"), "--width", "40", "--height", "40", "--colour",
                           "Bg,255,255,255", "--colour", "Ink,0,0,0", "--colour", "Other,0,0,255",
                           "--projection", "equirectangular", "--cm", "0", "--top", "20", "--bottom",
                           "-20", "--true", "0"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        WriteFile(Path("d.csv"), "LATITUDE,LONGITUDE,VAL,name\n0,0,0.1,a\n1,1,0.1,b\n");
        WriteFile(Path("o.csv"), "LATITUDE,LONGITUDE,W\n0,0,3\n");
        WriteFile(Path("a.plx"), "double z;\nz = VAL * 2;\n");
        WriteFile(Path("t.txt"), "MINE");
        WriteFile(Path("other.ops"), "pen 9250 2\nline 0 30 39 30\n");
        WriteFile(Path("mine.ops"), "pen 9250 1\nline 0 10 39 10\n");
        WriteFile(Path("l.llp"), "0 -10\n0 10\n");
        WriteFile(Path("t.llt"), "5, 5, Here\n");
        WriteFile(Path("v.geojson"), "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\","
                                     "\"properties\":{},\"geometry\":{\"type\":\"LineString\","
                                     "\"coordinates\":[[-10,0],[10,0]]}}]}");
        WriteFile(Path("seg.txt"), "> -L0\n-20 0\n20 0\n");
        WriteFile(Path("c.o3c"),
                  "[Contour]\r\nField=VAL\r\nStyle=Filled,1,1,0,0\r\nGrid=Pixels,5,5,12\r\n"
                  "L0=above,0,0,255,Blue\r\nL1=0.2,0,255,0,Green\r\nL2=below\r\n");
        r = RunBatch({"wdb-build", Path("d.wdb"), "--segments", Path("seg.txt")});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    void TearDown() override {
        ::unsetenv("ORVA_INI");
        ::unsetenv("ORVA_LOCK_WAIT_MS");
    }
    std::string Path(const std::string& name) const { return dir_ / name; }

    std::vector<std::string> Args(const Rewrite& c) const {
        std::vector<std::string> out;
        for (const std::string& a : c.args)
            out.push_back(a == "@" ? Path(c.file) : a[0] == '%' ? Path(a.substr(1)) : a);
        return out;
    }

    // The palette count of an entry ("info"), -1 when the entry is free.
    long Count(const std::string& map, int index) {
        auto r = RunBatch({"info", map});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const size_t at = r.out.find("{\"index\":" + std::to_string(index) + ",");
        if (at == std::string::npos) return -1;
        const size_t count = r.out.find("\"count\":", at);
        return count == std::string::npos ? -1 : std::stol(r.out.substr(count + 8));
    }

    // The other program's edit, made beside the file: record 2 moves to latitude 7.5, or a
    // line in colour 2 crosses the map.
    std::string OtherEdit(const std::string& file) {
        const bool map = file == "m.o3m";
        const std::string side = Path(map ? "side.o3m" : "side.csv");
        BatchResultCheck(map ? RunBatch({"draw", Path(file), side, "--ops", Path("other.ops")})
                             : (fs::copy_file(Path(file), side, fs::copy_options::overwrite_existing),
                                RunBatch({"set", side, "--record", "2", "--field", "LATITUDE", "--value",
                                          "7.5"})));
        return side;
    }
    static void BatchResultCheck(const orva::test::BatchResult& r) { ASSERT_EQ(r.exitCode, 0) << r.err; }

    // The other edit is in the result, and the command's own.
    void ExpectBothEdits(const Rewrite& c) {
        if (std::string(c.file) == "m.o3m") {
            EXPECT_GT(Count(Path(c.file), 2), 0) << c.name << ": the other program's line was lost";
            if (c.mineColour >= 0) {
                EXPECT_GT(Count(Path(c.file), c.mineColour), 0) << c.name;
            }
            return;
        }
        const std::string text = ReadFile(Path(c.file));
        EXPECT_NE(text.find("7.5"), std::string::npos) << c.name << ": the other edit was lost\n" << text;
        if (c.mine) {
            EXPECT_NE(text.find(c.mine), std::string::npos) << c.name << "\n" << text;
        }
    }

    orva::data::test::TempDir dir_;
};

// Every command that rewrites a data file or a map, with its output over its input.
const std::vector<Rewrite>& Rewrites() {
    static const std::vector<Rewrite> table = {
        {"set", "d.csv", {"set", "@", "--record", "1", "--field", "name", "--value", "MINE"}, "MINE", -1},
        {"insert", "d.csv", {"insert", "@", "--at", "1", "--count", "1"}, "\r\n,,,\r\n", -1},
        {"delete", "d.csv", {"delete", "@", "--at", "1", "--count", "1"}, nullptr, -1},
        {"convert", "d.csv", {"convert", "@", "@"}, "\r\n", -1},
        {"sort", "d.csv", {"sort", "@", "@", "--key", "LATITUDE:desc"}, "7.5,1,0.1,b\r\n0,", -1},
        {"fields", "d.csv", {"fields", "@", "@", "--infer"}, nullptr, -1},
        {"paste", "d.csv", {"paste", "@", "@", "--at", "1,4", "--text", "%t.txt"}, "MINE", -1},
        {"merge", "d.csv",
         {"merge", "@", "%o.csv", "@", "--radius", "50", "--weighting", "equal", "--field", "W"}, "3.00", -1},
        {"plix", "d.csv", {"plix", "@", "%a.plx", "@"}, "0.20", -1},
        {"draw", "m.o3m", {"draw", "@", "@", "--ops", "%mine.ops"}, nullptr, 1},
        {"convert map", "m.o3m", {"convert", "@", "@"}, nullptr, -1},
        {"plot-grid", "m.o3m", {"plot-grid", "@", "@", "--lat", "0", "--style", "9250", "--colour", "1"}, nullptr, 1},
        {"plot-geography", "m.o3m",
         {"plot-geography", "@", "%d.wdb", "@", "--categories", "all", "--style", "9250", "--colour", "1"}, nullptr, 1},
        {"plot-lines", "m.o3m", {"plot-lines", "@", "%l.llp", "@", "--style", "9250", "--colour", "1"}, nullptr, 1},
        {"plot-labels", "m.o3m",
         {"plot-labels", "@", "%t.llt", "@", "--fill", "9266", "--colour", "1", "--text-colour", "1"}, nullptr, 1},
        {"plot-vector", "m.o3m", {"plot-vector", "@", "%v.geojson", "@", "--style", "9250", "--colour", "1"}, nullptr, 1},
        {"contour", "m.o3m", {"contour", "@", "%c.o3c", "@", "--data", "%d.csv"}, nullptr, -1},
    };
    return table;
}

TEST_F(EditLockBatchTest, AnEditHeldByAnotherProgramIsRefusedWithTheLockMessage) {
    ::setenv("ORVA_LOCK_WAIT_MS", "100", 1);
    std::vector<Rewrite> cases = Rewrites();
    // grid writes its CSV over a data file it reads.
    cases.push_back({"grid", "d.csv", {"grid", "%m.o3m", "%c.o3c", "@", "--data", "@"}, nullptr, -1});
    for (const Rewrite& c : cases) {
        const std::string file = Path(c.file), before = ReadFile(file);
        auto lock = orva::common::FileLock::Acquire(file, std::chrono::milliseconds(0));
        ASSERT_TRUE(lock && lock->HoldsFile());
        auto r = RunBatch(Args(c));
        EXPECT_EQ(r.exitCode, 1) << c.name << ": " << r.err;
        EXPECT_EQ(r.err, "orva-batch: " + file + " is being changed by another program\n") << c.name;
        EXPECT_TRUE(ReadFile(file) == before) << c.name << ": the file was changed";
    }
}

// The other program holds the lock, replaces the file with its edit and lets go while the
// command waits: the command must read the file only once it holds the lock, or the other
// edit is lost.
TEST_F(EditLockBatchTest, AnEditThatWaitsForTheLockKeepsTheOtherProgramsEdit) {
    ::setenv("ORVA_LOCK_WAIT_MS", "20000", 1);
    const std::string pristineData = ReadFile(Path("d.csv")), pristineMap = ReadFile(Path("m.o3m"));
    for (const Rewrite& c : Rewrites()) {
        WriteFile(Path("d.csv"), pristineData);
        WriteFile(Path("m.o3m"), pristineMap);
        const std::string file = Path(c.file), side = OtherEdit(c.file);
        auto lock = orva::common::FileLock::Acquire(file, std::chrono::milliseconds(0));
        ASSERT_TRUE(lock && lock->HoldsFile());
        const std::string err = Path("err.txt");
        pid_t pid = orva::test::StartBatch(Args(c), err);
        // Once the command has the file open it either waits for the lock or (wrongly) reads
        // the old content.
        ASSERT_TRUE(orva::test::WaitUntilOpen(pid, file)) << c.name << ": " << ReadFile(err);
        fs::rename(side, file);  // the other program's save
        lock->Release();
        EXPECT_EQ(orva::test::WaitBatch(pid), 0) << c.name << ": " << ReadFile(err);
        ExpectBothEdits(c);
    }
}

}  // namespace
