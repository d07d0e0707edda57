// What orva-batch says when a run goes wrong must be true and safe to show: a full disk is
// called full and placed, a damaged input is named (not the output), a missing field or
// folder is named, control characters from files reach the terminal escaped, and Ctrl+C or
// SIGTERM ends any command with "cancelled" and 130, nothing written.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../data/data_test_util.h"
#include "run_batch.h"

namespace {

namespace fs = std::filesystem;
using orva::data::test::ReadFile;
using orva::data::test::WriteFile;
using orva::test::RunBatch;

// Gives each test a folder of its own and points ORVA_INI at a path inside it, so settings kept
// elsewhere on the machine do not come into play.
class MessagesBatchTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("ORVA_INI", Path("orva.ini").c_str(), 1); }
    void TearDown() override { ::unsetenv("ORVA_INI"); }
    std::string Path(const std::string& name) const { return dir_ / name; }
    // Sorted, so that two listings of the same files compare equal whatever order the folder is
    // read in.
    std::vector<std::string> Names() const {
        std::vector<std::string> v = dir_.Files();
        std::sort(v.begin(), v.end());
        return v;
    }
    // Returns void because ASSERT_EQ needs that. A failed assertion leaves only this helper, not
    // the test that called it.
    void NewMap(const std::string& name, int size) {
        auto r = RunBatch({"new-map", Path(name), "--width", std::to_string(size), "--height",
                           std::to_string(size), "--projection", "equirectangular", "--cm", "0",
                           "--top", "10", "--bottom", "-10"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    orva::data::test::TempDir dir_;
};

// Record 1 is "1,1,name 7919". The names are not in order (record 13 wraps round to 2944), which
// gives a sort real work. The product is taken as long long because record 299999 reaches
// 2375692081, more than a 32-bit int holds.
std::string Csv(int records) {
    std::string s = "LATITUDE,LONGITUDE,name\n";
    for (int i = 0; i < records; ++i)
        s += std::to_string(i % 90) + "," + std::to_string(i % 180) + ",name " +
             std::to_string(static_cast<long long>(i) * 7919 % 100003) + "\n";
    return s;
}

// Runs `args` (a command line) with `folder` a small tmpfs of its own, in a private mount
// namespace entered as the superuser or through a user namespace. False when this machine
// allows neither.
bool RunOnSmallDisk(const std::string& folder, const std::vector<std::string>& args,
                    orva::test::BatchResult& result) {
    // A trial run with nothing to do: if it fails, namespaces are not allowed here and result is
    // left untouched.
    if (std::system("unshare -rm true >/dev/null 2>&1") != 0) return false;
    // The word after the script becomes $0, so folder is $1 and, after the shift, "$@" is the
    // command. Passed this way, paths need no quoting. exec replaces the shell, so the exit code
    // is the command's own. The mount is seen only inside the namespace; outside, the folder stays
    // empty.
    std::vector<std::string> all{"unshare", "-rm", "/bin/sh", "-c",
                                 "mount -t tmpfs -o size=64k orva \"$1\" || exit 125; shift; exec \"$@\"",
                                 "sh", folder};
    all.insert(all.end(), args.begin(), args.end());
    result = orva::test::RunCommand(all);
    // 125 stands for a failed mount, so a command run through here must not use that code itself.
    return result.exitCode != 125;
}

TEST_F(MessagesBatchTest, AFullDiskIsCalledFullAndPlaced) {
    const std::string csv = Path("big.csv"), disk = Path("disk");
    // Each record takes at least 11 bytes, so this is over 3 MB of text against a disk of 64 KB.
    WriteFile(csv, Csv(300000));
    fs::create_directories(disk);
    orva::test::BatchResult r;
    // Only the output lies on the small disk here; the input is read from the test's own folder.
    if (!RunOnSmallDisk(disk, {ORVA_BATCH_BIN, "convert", csv, disk + "/out.mfd"}, r)) {
        GTEST_SKIP() << "no small file system can be mounted here (neither superuser nor user "
                        "namespaces): the full-disk messages are not checked";
    }
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find(": the disk is full (" + disk + ")\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("cannot be written"), std::string::npos) << r.err;
    // Work files go to TMPDIR: a full one is said so, with where.
    ASSERT_TRUE(RunOnSmallDisk(disk, {"env", "TMPDIR=" + disk, ORVA_BATCH_BIN, "sort", csv,
                                      Path("sorted.csv"), "--key", "name"},
                               r));
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err, "orva-batch: " + csv + ": the line index cannot be written: the disk is full (" + disk + ")\n");
    // An MFD file needs no line index: the sorter's runs are what fills the disk.
    ASSERT_EQ(RunBatch({"convert", csv, Path("big.mfd")}).exitCode, 0);
    // TMPDIR is set through env inside the namespace, so the conversion to big.mfd just before
    // still had the ordinary temporary folder.
    ASSERT_TRUE(RunOnSmallDisk(disk, {"env", "TMPDIR=" + disk, ORVA_BATCH_BIN, "sort", Path("big.mfd"),
                                      Path("sorted.csv"), "--key", "name"},
                               r));
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("the sorter cannot take a record: the disk is full (" + disk + ")"),
              std::string::npos)
        << r.err;
    // sorted.csv lies outside the small disk, so it would be visible here had either failed sort
    // left one.
    EXPECT_FALSE(fs::exists(Path("sorted.csv")));
}

TEST_F(MessagesBatchTest, FailuresNameTheFileOrFolderAtFault) {
    using namespace orva::data::test;
    // Record 2's text offset lies far outside the text chunk.
    const std::string damaged = Path("damaged.mfd");
    // The length 4 is given because the literal starts with a zero byte and would otherwise make
    // an empty string. The first record's offset, 3, lies within those 4 bytes, so the fault is
    // reported for record 2.
    WriteFile(damaged, MfdFile(Chunk("FLDS", FieldRecord("a", "", 5 /* text */)) +
                               Chunk("DATA", U32(3) + U32(0x7FFFFFF0u)) +
                               Chunk("TEXT", std::string("\0ab\0", 4))));
    NewMap("m.o3m", 20);
    WriteFile(Path("d.csv"), "LATITUDE,LONGITUDE,VAL\n0,0,1\n");
    WriteFile(Path("depth.o3c"), "[Contour]\r\nField=DEPTH\r\nStyle=Lines,0,0,0,0\r\n"
                                 "Grid=Pixels,5,5,12\r\nL0=0.5,255,0,0,Red\r\n");
    WriteFile(Path("in.csv"), "k,v\n1,a\n");
    // err is the whole message after the "orva-batch: " prefix, compared exactly, so extra words
    // or a second line fail too.
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"convert", damaged, Path("out.csv")},
         damaged + ": record 2: its text lies outside the text area"},
        {{"contour", Path("m.o3m"), Path("depth.o3c"), Path("c.o3m"), "--data", Path("d.csv")},
         Path("d.csv") + " has no field DEPTH, the value field " + Path("depth.o3c") + " names"},
        {{"convert", Path("in.csv"), Path("nofolder/out.csv")},
         "the folder " + Path("nofolder") + " does not exist"},
    };
    for (const Case& c : cases) {
        auto r = RunBatch(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.args[0];
        EXPECT_EQ(r.err, "orva-batch: " + c.err + "\n");
    }
    EXPECT_FALSE(fs::exists(Path("out.csv")));
    EXPECT_FALSE(fs::exists(Path("c.o3m")));
}

TEST_F(MessagesBatchTest, ControlCharactersFromFilesReachTheTerminalEscaped) {
    NewMap("m.o3m", 20);
    WriteFile(Path("d.csv"), "LATITUDE,LONGITUDE,VAL\n0,0,1\n");
    // A field name that would clear the screen and ring the bell.
    WriteFile(Path("evil.o3c"), "[Contour]\r\nField=\x1b[2J\x07X\r\nStyle=Lines,0,0,0,0\r\n"
                                "Grid=Pixels,5,5,12\r\nL0=0.5,255,0,0,Red\r\n");
    auto r = RunBatch({"contour", Path("m.o3m"), Path("evil.o3c"), Path("c.o3m"), "--data", Path("d.csv")});
    EXPECT_EQ(r.exitCode, 1);
    // The cast matters where char is signed: bytes of 128 and up would be negative and pass for
    // control characters. The newline that ends the message is allowed, and 0x7F is the delete
    // character.
    for (char c : r.err)
        EXPECT_FALSE((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F)
            << int(c) << ": " << r.err;
    // The backslashes are doubled, so the expected text is a visible \x1B and \x07, with two
    // upper-case hex digits, in place of the raw bytes.
    EXPECT_NE(r.err.find("has no field \\x1B[2J\\x07X, the value field"), std::string::npos) << r.err;
}

TEST_F(MessagesBatchTest, CtrlCAndSigtermEndEveryCommandWithCancelledAndWriteNothing) {
    const std::string csv = Path("big.csv");
    WriteFile(csv, Csv(300000));
    NewMap("m.o3m", 3000);
    std::string ops;
    // The brush's last number alternates between 0 and 1, so each of the 400 fills follows a
    // change of brush.
    for (int i = 0; i < 400; ++i) ops += "brush 9265 " + std::to_string(i % 2) + "\nfill 1 1\n";
    WriteFile(Path("ops.txt"), ops);
    // Three of the four commands name an input as the file to change, so "nothing written" has to
    // be shown by comparing contents, not just by a missing output.
    const std::string bigCsv = ReadFile(csv), map = ReadFile(Path("m.o3m"));
    struct Case {
        std::vector<std::string> args;
        std::string watched;  // opened once the work is under way
    } cases[] = {
        {{"convert", csv, Path("out.mfd")}, csv},
        {{"set", csv, "--record", "3", "--field", "name", "--value", "X"}, csv},
        {{"draw", Path("m.o3m"), Path("m.o3m"), "--ops", Path("ops.txt")}, Path("ops.txt")},
        {{"plot-grid", Path("m.o3m"), Path("m.o3m"), "--lat-every", "0.01", "--lon-every", "0.01",
          "--style", "9250", "--colour", "0"},
         Path("m.o3m")},
    };
    // Taken once all the inputs exist, so any later difference comes from a cancelled command.
    const std::vector<std::string> before = Names();
    // Kept outside the test's folder, where it would otherwise appear in Names() and upset the
    // comparison with before.
    const std::string err = (fs::temp_directory_path() / ("orva-cancel-" + std::to_string(::getpid()) + ".err")).string();
    for (int sig : {SIGINT, SIGTERM}) {
        for (const Case& c : cases) {
            pid_t pid = orva::test::StartBatch(c.args, err);
            ASSERT_TRUE(orva::test::WaitUntilOpen(pid, c.watched)) << c.args[0] << ": " << ReadFile(err);
            // Opening the file is only the start of the work; the pause lets the command get
            // further in before the signal arrives.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ::kill(pid, sig);
            // Both signals must give 130, although the shell's convention of 128 plus the signal
            // number would make it 143 for SIGTERM. Waiting also has to come before the checks
            // below, which need the process to be finished.
            EXPECT_EQ(orva::test::WaitBatch(pid), 130) << c.args[0] << " " << sig << ": " << ReadFile(err);
            const std::string said = ReadFile(err);
            const std::string last = "orva-batch: cancelled\n";
            // Only the end of the output is checked, so earlier lines are allowed. The size test
            // comes first because the unsigned subtraction would wrap on a shorter text.
            EXPECT_TRUE(said.size() >= last.size() && said.substr(said.size() - last.size()) == last)
                << c.args[0] << " " << sig << ": " << said;
            EXPECT_EQ(Names(), before) << c.args[0];
            // EXPECT_TRUE on a comparison, not EXPECT_EQ, so that a failure does not print
            // megabytes of file contents.
            EXPECT_TRUE(ReadFile(csv) == bigCsv) << c.args[0];
            EXPECT_TRUE(ReadFile(Path("m.o3m")) == map) << c.args[0];
        }
    }
    fs::remove(err);
}

}  // namespace
