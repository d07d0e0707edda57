// orva-batch under the conditions that lose data quietly: programs killed in the middle of a
// save, two programs changing one file at once, a power loss after a save (checked by the
// system calls a save makes).

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/file_lock.h"
#include "../data/data_test_util.h"
#include "run_batch.h"

namespace {

namespace fs = std::filesystem;
using orva::test::RunBatch;

// The names in a folder, sorted.
std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> v;
    for (auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

class SafetyBatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("orva-safety-batch-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "data");
        fs::create_directories(root_ / "tmp");
        ::setenv("ORVA_INI", (root_ / "orva.ini").c_str(), 1);
        const char* old = std::getenv("TMPDIR");
        oldTmp_ = old ? old : "";
        hadTmp_ = old != nullptr;
    }
    void TearDown() override {
        ::unsetenv("ORVA_INI");
        ::unsetenv("ORVA_LOCK_WAIT_MS");
        if (hadTmp_)
            ::setenv("TMPDIR", oldTmp_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        fs::remove_all(root_);
    }
    std::string Data(const std::string& name) const { return (root_ / "data" / name).string(); }
    std::string Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Data(name), std::ios::binary) << bytes;
        return Data(name);
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(Data(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path root_;
    std::string oldTmp_;
    bool hadTmp_ = false;
};

using orva::test::StartBatch;

using orva::test::WaitBatch;

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// True once the process holds an anonymous file (O_TMPFILE) in `folder`: a save is under way.
bool SavingInto(pid_t pid, const fs::path& folder) {
    std::error_code ec;
    std::string want = folder.string() + "/#";
    for (auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        auto target = fs::read_symlink(e.path(), ec);
        if (!ec && target.string().rfind(want, 0) == 0) return true;
    }
    return false;
}

// A CSV large enough that writing it takes a while even in an optimised build.
std::string BigCsv(int records) {
    std::string s = "id,name,note\n";
    s.reserve(static_cast<size_t>(records) * 40);
    for (int i = 0; i < records; ++i)
        s += std::to_string(i) + ",name " + std::to_string(i) + ",\"a, quoted note\"\n";
    return s;
}

// Kills orva-batch in the middle of its save; the data folder must hold what it held before,
// the private temporary folder nothing.
void KillDuringSave(const fs::path& root, const std::vector<std::string>& args,
                    const std::vector<std::string>& before, bool& caught) {
    ::setenv("TMPDIR", (root / "tmp").c_str(), 1);
    pid_t pid = StartBatch(args, (root / "err.txt").string());
    caught = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (SavingInto(pid, root / "data")) {
            caught = true;
            break;
        }
        int status;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    EXPECT_EQ(Names(root / "data"), before);
    EXPECT_EQ(Names(root / "tmp"), std::vector<std::string>{});
}

TEST_F(SafetyBatchTest, KilledSaveOrConversionLeavesNoFileAnywhere) {
    std::string big = BigCsv(200000);
    auto csv = Write("big.csv", big);
    bool caught = false;
    KillDuringSave(root_, {"set", csv, "--record", "3", "--field", "name", "--value", "X"},
                   {"big.csv"}, caught);
    EXPECT_TRUE(caught) << "the save ended before it could be killed";
    EXPECT_EQ(Read("big.csv"), big);  // the old file, whole
    KillDuringSave(root_, {"convert", csv, Data("big.mfd")}, {"big.csv"}, caught);
    EXPECT_TRUE(caught) << "the conversion ended before it could be killed";
    // SIGTERM and Ctrl+C in the middle of a conversion leave nothing either.
    for (int sig : {SIGTERM, SIGINT}) {
        ::setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
        pid_t pid = StartBatch({"convert", csv, Data("out.csv")}, (root_ / "err.txt").string());
        while (!SavingInto(pid, root_ / "data") && ::waitpid(pid, nullptr, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ::kill(pid, sig);
        ::waitpid(pid, nullptr, 0);
        EXPECT_EQ(Names(root_ / "data"), std::vector<std::string>{"big.csv"});
        EXPECT_EQ(Names(root_ / "tmp"), std::vector<std::string>{});
    }
}

// plix killed at random moments, from reading to the rename of OUT: neither the data folder
// nor the temporary folder keeps a file of it (its error log is anonymous too). A save file
// left by a kill between link and rename is removed by the next open in its folder.
TEST_F(SafetyBatchTest, PlixKilledAtRandomPointsLeavesNoFileAnywhere) {
    auto csv = Write("big.csv", BigCsv(60000));
    // Every record fails: the error log grows the whole run.
    auto alg = Write("a.plx", "double z; z = sqrt(0 - id - 1);");
    ::setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
    const std::vector<std::string> args{"plix", csv, alg, Data("out.mfd")};
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(WaitBatch(StartBatch(args, (root_ / "err.txt").string())), 0)
        << Slurp((root_ / "err.txt").string());
    const auto full = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    std::mt19937 random(20270101);
    std::uniform_int_distribution<long> at(0, full.count());
    for (int kill = 0; kill < 20; ++kill) {
        fs::remove(Data("out.mfd"));
        pid_t pid = StartBatch(args, (root_ / "err.txt").string());
        std::this_thread::sleep_for(std::chrono::microseconds(at(random)));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        // A kill between the link of the new file and its rename may leave its save file: the
        // next open in the folder takes it away.
        ASSERT_EQ(WaitBatch(StartBatch({"info", csv}, (root_ / "err.txt").string())), 0);
        std::vector<std::string> names = Names(root_ / "data");
        names.erase(std::remove(names.begin(), names.end(), "out.mfd"), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"a.plx", "big.csv"})) << "kill " << kill;
        EXPECT_EQ(Names(root_ / "tmp"), std::vector<std::string>{}) << "kill " << kill;
    }
    // What a kill between link and rename would leave (a process id no process has).
    pid_t dead = ::fork();
    if (dead == 0) _exit(0);
    ::waitpid(dead, nullptr, 0);
    char stale[32];
    std::snprintf(stale, sizeof stale, "DS%08X0001.TMP", static_cast<unsigned>(dead));
    Write(stale, "half a save");
    auto r = RunBatch({"info", csv});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(fs::exists(Data(stale))) << "opening a file of the folder removes it";
}

TEST_F(SafetyBatchTest, ParallelEditsAreNeverLost) {
    std::string csv = "k,v\n";
    const int n = 12;
    for (int i = 0; i < n; ++i) csv += std::to_string(i) + ",old\n";
    auto path = Write("p.csv", csv);
    std::vector<pid_t> pids;
    for (int i = 0; i < n; ++i)
        pids.push_back(StartBatch({"set", path, "--record", std::to_string(i + 1), "--field", "v",
                                   "--value", "new" + std::to_string(i)},
                                  (root_ / ("err" + std::to_string(i))).string()));
    auto r = RunBatch({"cat", path});  // a reader meanwhile sees a whole file
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<int> codes;
    for (pid_t p : pids) codes.push_back(WaitBatch(p));
    r = RunBatch({"cat", path});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (int i = 0; i < n; ++i) {
        std::string line = std::to_string(i) + "\tnew" + std::to_string(i) + "\n";
        std::string err = Slurp((root_ / ("err" + std::to_string(i))).string());
        if (codes[static_cast<size_t>(i)] == 0) {
            EXPECT_NE(r.out.find(line), std::string::npos) << "a reported edit was lost: " << line;
        } else {
            EXPECT_EQ(codes[static_cast<size_t>(i)], 1);
            EXPECT_EQ(err, "orva-batch: " + path + " is being changed by another program\n");
        }
    }
    // With the usual wait, a dozen short edits all get their turn.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0), n);
}

TEST_F(SafetyBatchTest, SecondWriterFailsWithTheMessageAndChangesNothing) {
    auto path = Write("l.csv", "k,v\n1,a\n");
    auto lock = orva::common::FileLock::Acquire(path, std::chrono::milliseconds(0));
    ASSERT_TRUE(lock && lock->HoldsFile());
    ::setenv("ORVA_LOCK_WAIT_MS", "100", 1);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"set", path, "--record", "1", "--field", "v", "--value", "b"},
          {"insert", path, "--at", "1", "--count", "1"},
          {"convert", Data("l.csv"), path}}) {
        auto r = RunBatch(args);
        EXPECT_EQ(r.exitCode, 1) << args[0];
        EXPECT_EQ(r.err, "orva-batch: " + path + " is being changed by another program\n");
    }
    EXPECT_EQ(Read("l.csv"), "k,v\n1,a\n");
    lock->Release();
    auto r = RunBatch({"set", path, "--record", "1", "--field", "v", "--value", "b"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Read("l.csv"), "k,v\r\n1,b\r\n");
}

// The system calls of a save: the new file is synced before the rename puts it in place, and
// the folder after it, so a power loss leaves the old file or the new one, never an empty one.
TEST_F(SafetyBatchTest, SavesSyncTheFileAndTheFolder) {
    if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is not installed (or may not trace here): the sync check is skipped";
    auto csv = Write("s.csv", "k,v\n1,a\n");
    std::string trace = (root_ / "trace.txt").string();
    // The leak checker of a sanitizer build cannot run under a tracer.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string asanOptions = "ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":detect_leaks=0";
    auto check = [&](const std::vector<std::string>& args, const std::string& target) {
        pid_t pid = StartBatch(args, (root_ / "err.txt").string(),
                               {"env", asanOptions, "strace", "-f", "-y", "-qq", "-o", trace, "-e",
                                "trace=fsync,fdatasync,rename,renameat,renameat2"});
        ASSERT_EQ(WaitBatch(pid), 0) << Slurp((root_ / "err.txt").string());
        std::istringstream lines(Slurp(trace));
        std::string line, folder = (root_ / "data").string();
        bool fileSynced = false, renamed = false, folderSynced = false;
        while (std::getline(lines, line)) {
            bool sync = line.find("fsync(") != std::string::npos ||
                        line.find("fdatasync(") != std::string::npos;
            if (sync && line.find("<" + folder + "/") != std::string::npos && !renamed)
                fileSynced = true;
            if (line.find("rename") != std::string::npos && line.find(target) != std::string::npos &&
                line.find("= 0") != std::string::npos)
                renamed = fileSynced;
            if (sync && line.find("<" + folder + ">") != std::string::npos && renamed)
                folderSynced = true;
        }
        EXPECT_TRUE(fileSynced && renamed && folderSynced) << Slurp(trace);
    };
    check({"set", csv, "--record", "1", "--field", "v", "--value", "b"}, csv);
    check({"convert", csv, Data("s.mfd")}, Data("s.mfd"));
    check({"new-map", Data("m.o3m"), "--width", "20", "--height", "20"}, Data("m.o3m"));
}

}  // namespace

namespace {

// Edits never touch what they were not asked to change: long cells, long lines and values
// with line breaks come back byte for byte.
TEST_F(SafetyBatchTest, EditsKeepLongCellsLongLinesAndLineBreaksWhole) {
    std::string cell(10000, 'c');
    cell[5000] = ',';  // so the writer, too, puts it in qualifiers
    std::string line(100000, 'l');
    // CR LF line ends, as the writer writes them, so the whole file must come back unchanged.
    std::string before = "A,B\r\n1,\"" + cell + "\"\r\n" + line + ",2\r\n\"two\r\nlines\",3\r\nx,y\r\n";
    auto csv = Write("long.csv", before);
    auto r = RunBatch({"set", csv, "--record", "4", "--field", "B", "--value", "X"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string after = before;
    after.replace(after.size() - 3, 1, "X");
    EXPECT_TRUE(Read("long.csv") == after) << "the file changed beyond the cell that was set";
    // The value is stored whole: its line break and its length included.
    std::string value = "first line\nsecond line " + std::string(300, 'v');
    r = RunBatch({"set", csv, "--record", "4", "--field", "A", "--value", value});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = RunBatch({"cat", csv, "--from", "4"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "A\tB\n" + value + "\tX\n");
    EXPECT_TRUE(Read("long.csv").substr(0, before.size() - 5) == before.substr(0, before.size() - 5));

    // An MFD text field cannot hold either: refused with the record and the field, file kept.
    auto mfd = Data("t.mfd");
    ASSERT_EQ(RunBatch({"convert", Write("s.csv", "A,B\n1,2\n"), mfd}).exitCode, 0);
    std::string mfdBytes = Read("t.mfd");
    r = RunBatch({"set", mfd, "--record", "1", "--field", "B", "--value", "a\nb"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "orva-batch: " + mfd +
                         ": record 1, field B: its text holds a line break, which an MFD text "
                         "field cannot hold\n");
    r = RunBatch({"set", mfd, "--record", "1", "--field", "B", "--value", std::string(300, 'z')});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "orva-batch: " + mfd +
                         ": record 1, field B: its text is 300 characters long; an MFD text field "
                         "holds 255\n");
    EXPECT_EQ(Read("t.mfd"), mfdBytes);
    // A number field takes numbers within its range; anything else is refused, not stored as
    // undefined.
    using orva::data::test::Chunk;
    using orva::data::test::FieldRecord;
    using orva::data::test::MfdFile;
    auto ints = Write("i.mfd", MfdFile(Chunk("FLDS", FieldRecord("count", "", 1)) +
                                       Chunk("DATA", std::string("\x07\0", 2))));
    std::string intBytes = Read("i.mfd");
    for (const auto& [value, error] :
         {std::pair<std::string, std::string>{"many", "\"many\" is no value the int field count can hold"},
          {"99999", "99999 is outside the range of the int field count"}}) {
        r = RunBatch({"set", ints, "--record", "1", "--field", "count", "--value", value});
        EXPECT_EQ(r.exitCode, 1) << value;
        EXPECT_EQ(r.err, "orva-batch: " + error + "\n");
    }
    EXPECT_EQ(Read("i.mfd"), intBytes);
    r = RunBatch({"set", ints, "--record", "1", "--field", "count", "--value", "-12"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(RunBatch({"cat", ints}).out, "count\n-12\n");
    r = RunBatch({"set", ints, "--record", "1", "--field", "count", "--value", ""});  // undefined
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(RunBatch({"cat", ints}).out, "count\n\n");
    // Converting the long file to MFD is refused the same way, and leaves no file.
    r = RunBatch({"convert", csv, Data("long.mfd")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "orva-batch: " + Data("long.mfd") +
                         ": record 1, field B: its text is 10000 characters long; an MFD text "
                         "field holds 255\n");
    EXPECT_EQ(Names(root_ / "data"), (std::vector<std::string>{"i.mfd", "long.csv", "s.csv", "t.mfd"}));
}

// What an import or a save changed is said: replaced names with the reason, characters the
// target's character set cannot hold with the first place; --strict refuses instead.
TEST_F(SafetyBatchTest, ImportsAndSavesSayWhatTheyChanged) {
    auto names = Write("n.csv", "Contact Phone Number,Location Coordinates,Cities,cities\n1,2,3,4\n");
    auto r = RunBatch({"info", names});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string warnings =
        "orva-batch: warning: " + names +
        ": field 1 \"Contact Phone Number\" is named FIELD_1 (invalid character)\n"
        "orva-batch: warning: " + names +
        ": field 2 \"Location Coordinates\" is named FIELD_2 (invalid character)\n"
        "orva-batch: warning: " + names +
        ": field 4 \"cities\" is named FIELD_4 (duplicate)\n";
    EXPECT_EQ(r.err, warnings);
    EXPECT_NE(r.out.find("{\"name\":\"Cities\""), std::string::npos);
    r = RunBatch({"convert", names, Data("n.mfd")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, warnings);

    // "\xCA\xA4" (U+02A4) has no place in code page 1252 or 437.
    auto utf8 = Write("u.csv", "name,note\nok,fine\nx,d\xCA\xA4 and \xCA\xA4\n");
    std::string mfd = Data("u.mfd");
    r = RunBatch({"convert", utf8, mfd, "--charset", "utf8", "--strict"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "orva-batch: " + mfd +
                         ": 2 characters cannot be stored in this file's character set (the "
                         "first in record 2, field note); nothing was written\n");
    EXPECT_FALSE(fs::exists(mfd));
    r = RunBatch({"convert", utf8, mfd, "--charset", "utf8"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "orva-batch: warning: " + mfd +
                         ": 2 characters cannot be stored in this file's character set (the "
                         "first in record 2, field note) and became '?'\n");
    EXPECT_EQ(RunBatch({"cat", mfd}).out, "name\tnote\nok\tfine\nx\td? and ?\n");
    // An edit that saves such a character to an ANSI file warns, and tells the way out.
    std::ofstream((root_ / "orva.ini").string()) << "[App]\nTXT File Format=1,1,44,34\n";
    auto ansi = Write("a.csv", "name,note\ncaf\xE9,x\n");
    r = RunBatch({"set", ansi, "--record", "1", "--field", "note", "--value", "\xCA\xA4!"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "orva-batch: warning: " + ansi +
                         ": 1 character cannot be stored in this file's character set (the "
                         "first in record 1, field note) and became '?'; --charset utf8 keeps "
                         "them\n");
    EXPECT_EQ(Read("a.csv"), "name,note\r\ncaf\xE9,?!\r\n");

    // Files without such problems convert silently, --strict or not.
    auto clean = Write("c.csv", "id,caf\xC3\xA9\n1,\xC3\xA9t\xC3\xA9\n");
    for (const char* out : {"c.mfd", "c.txt"}) {
        r = RunBatch({"convert", clean, Data(out), "--charset", "utf8", "--strict"});
        EXPECT_EQ(r.exitCode, 0) << out;
        EXPECT_EQ(r.err, "") << out;
    }
    r = RunBatch({"info", Data("c.mfd")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
}

}  // namespace
