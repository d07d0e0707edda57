// The safe-save path, anonymous work files and the advisory file lock, tried the hard way:
// child processes killed in the middle of a save, two processes after one file.

#include <gtest/gtest.h>

#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/file_lock.h"
#include "common/safe_save.h"
#include "common/temp_file.h"

namespace orva::common {
namespace {

namespace fs = std::filesystem;

class Folder {
public:
    Folder() {
        static int n = 0;
        path_ = fs::temp_directory_path() /
                ("orva-safe-save-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    std::string Path() const { return path_.string(); }
    // The names in the folder, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> v;
        for (auto& e : fs::directory_iterator(path_)) v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }

private:
    fs::path path_;
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
void Spit(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Both ways a save can go: anonymous where the file system allows it, named where not.
class SafeSaveModes : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { ForceNamedTemporaryFiles(GetParam()); }
    void TearDown() override { ForceNamedTemporaryFiles(false); }
};

TEST_P(SafeSaveModes, CommitReplacesTheTargetAndLeavesNothingElse) {
    Folder dir;
    std::string target = dir / "data.csv";
    Spit(target, "old");
    ::chmod(target.c_str(), 0640);
    auto s = SafeSave::Begin(target, "DS");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->IsAnonymous(), !GetParam());
    EXPECT_EQ(fs::path(s->TempPath()).filename().string().rfind("DS", 0), 0u);
    // Two handles fill two areas of the new file, as the MFD writer does.
    auto second = s->OpenAnother();
    ASSERT_TRUE(second);
    ASSERT_EQ(s->File().Write("head----", 8), 8);
    ASSERT_TRUE(s->File().Flush());
    ASSERT_EQ(second->Seek(4, 0), 4);
    ASSERT_EQ(second->Write("TAIL", 4), 4);
    ASSERT_TRUE(second->Close());
    EXPECT_EQ(Slurp(target), "old");  // nothing shows before the commit
    // Before the commit the anonymous file has no name; the named fallback shows as DS….TMP.
    std::vector<std::string> during{"data.csv"};
    if (GetParam()) during.insert(during.begin(), fs::path(s->TempPath()).filename().string());
    EXPECT_EQ(dir.Names(), during);
    std::string why;
    ASSERT_TRUE(s->Commit(&why)) << why;
    EXPECT_EQ(Slurp(target), "headTAIL");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"data.csv"});
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // the target's permissions are kept

    // A new file gets the usual permissions, not the private ones of a temporary file.
    std::string fresh = dir / "new.mfd";
    auto n = SafeSave::Begin(fresh, "DS");
    ASSERT_TRUE(n);
    ASSERT_EQ(n->File().Write("x", 1), 1);
    ASSERT_TRUE(n->Commit());
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_P(SafeSaveModes, SavingOverALinkReplacesTheFileItLeadsTo) {
    Folder dir;
    std::string real = dir / "real.csv", link = dir / "link.csv";
    Spit(real, "old");
    fs::create_symlink(real, link);
    auto s = SafeSave::Begin(link, "DS");
    ASSERT_TRUE(s);
    ASSERT_EQ(s->File().Write("new", 3), 3);
    ASSERT_TRUE(s->Commit());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Slurp(real), "new");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"link.csv", "real.csv"}));
}

TEST_P(SafeSaveModes, AbandonedSaveLeavesTheTargetAlone) {
    Folder dir;
    std::string target = dir / "map.o3m";
    Spit(target, "old");
    {
        auto s = SafeSave::Begin(target, "DS");
        ASSERT_TRUE(s);
        ASSERT_EQ(s->File().Write("new content", 11), 11);
        ASSERT_TRUE(s->File().Flush());
    }  // dropped without Commit
    EXPECT_EQ(Slurp(target), "old");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"map.o3m"});
    EXPECT_FALSE(SafeSave::Begin(dir / "no/such/folder/x.o3m", "DS"));
}

// Targets a save must not replace: each is refused with its reason before anything is
// written, and is left as it was (same file, same content, same links).
TEST_P(SafeSaveModes, RefusesTargetsThatAreNoRegularFileOrMayNotBeWritten) {
    Folder dir;
    const std::string fifo = dir / "pipe.csv", device = dir / "nulldev", ro = dir / "ro.csv",
                      linked = dir / "linked.csv", other = dir / "other.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const bool haveDevice = ::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    Spit(ro, "old");
    ::chmod(ro.c_str(), 0444);
    Spit(linked, "old");
    fs::create_hard_link(linked, other);
    struct Case {
        std::string target, why;
    } cases[] = {
        {fifo, fifo + " is a FIFO, not a regular file: a save replaces only regular files"},
        {device, device + " is a character device, not a regular file: a save replaces only regular files"},
        {ro, ro + " is read-only"},
        {linked, linked + " has 2 hard links: replacing it would split them, so it is not saved"},
        {dir / "none/x.csv", "the folder " + (dir / "none") + " does not exist"},
        {dir.Path(), dir.Path() + " is a folder, not a regular file: a save replaces only regular files"},
    };
    for (const Case& c : cases) {
        if (c.target == device && !haveDevice) {
            std::printf("[ SKIPPED  ] no device node can be made here (mknod needs privileges)\n");
            continue;
        }
        struct stat before {};
        const bool existed = ::lstat(c.target.c_str(), &before) == 0;
        std::string why;
        EXPECT_FALSE(SafeSave::Begin(c.target, "DS", &why)) << c.target;
        EXPECT_EQ(why, c.why);
        EXPECT_FALSE(MayReplace(c.target, nullptr)) << c.target;
        struct stat after {};
        if (!existed) continue;
        ASSERT_EQ(::lstat(c.target.c_str(), &after), 0) << c.target;
        EXPECT_EQ(after.st_ino, before.st_ino) << c.target;
        EXPECT_EQ(after.st_mode, before.st_mode) << c.target;
        EXPECT_EQ(after.st_nlink, before.st_nlink) << c.target;
    }
    EXPECT_EQ(Slurp(ro), "old");
    EXPECT_EQ(Slurp(other), "old");
}

// A replaced file keeps its owner and group where the process may give them (the
// superuser), and always its permission bits.
TEST_P(SafeSaveModes, ReplacedFileKeepsItsOwnerGroupAndPermissions) {
    Folder dir;
    const std::string target = dir / "owned.csv";
    Spit(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(target.c_str(), 4321, 8765), 0);
    } else {
        std::printf("[ SKIPPED  ] not the superuser: only the permissions are checked, not a foreign owner\n");
    }
    auto s = SafeSave::Begin(target, "DS");
    ASSERT_TRUE(s);
    ASSERT_EQ(s->File().Write("new", 3), 3);
    std::string why;
    ASSERT_TRUE(s->Commit(&why)) << why;
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(Slurp(target), "new");
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(st.st_uid, root ? 4321u : ::geteuid());
    EXPECT_EQ(st.st_gid, root ? 8765u : ::getegid());
}

// A process id that no process has now.
pid_t DeadProcess() {
    pid_t pid = ::fork();
    if (pid == 0) _exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

std::string SaveName(const std::string& prefix, long pid) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%08lX0001.TMP", prefix.c_str(), pid);
    return name;
}

// A kill -9 between the link of the new file and its rename leaves a named save file; the
// next save into the folder removes it, but never one whose process lives or that a
// process holds, nor a file of another name.
TEST(StaleSaveFilesTest, TheNextSaveRemovesWhatAKilledSaveLeftAndNothingElse) {
    Folder dir;
    const pid_t dead = DeadProcess();
    const std::string stale = SaveName("DS", dead), staleOrva = SaveName("ORVA", dead),
                      live = SaveName("DS", ::getpid()), held = SaveName("DS", DeadProcess());
    for (const std::string& name :
         {stale, staleOrva, live, held, std::string("DSnotmine.TMP"), std::string("data.csv"),
          SaveName("WD", dead)})
        Spit(dir / name, "x");
    EXPECT_EQ(TempNameOwner(stale, "DS"), dead);
    EXPECT_EQ(TempNameOwner("DSnotmine.TMP", "DS"), -1);
    const int holder = ::open((dir / held).c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);  // as a running save holds its file
    auto s = SafeSave::Begin(dir / "data.csv", "DS");
    ASSERT_TRUE(s);
    // A save's own temporary names carry its process id.
    EXPECT_EQ(TempNameOwner(fs::path(s->TempPath()).filename().string(), "DS"), ::getpid());
    ASSERT_EQ(s->File().Write("new", 3), 3);
    ASSERT_TRUE(s->Commit());
    std::vector<std::string> want{live, held, "DSnotmine.TMP", "data.csv", SaveName("WD", dead)};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(dir.Names(), want);
    ::close(holder);
    RemoveStaleSaveFiles(dir.Path());  // let go of: now it is stale too
    want.erase(std::find(want.begin(), want.end(), held));
    EXPECT_EQ(dir.Names(), want);
}

// A child writes a save and waits to be killed; the folder must hold the old file alone.
void KillMidSave(int sig) {
    Folder dir;
    std::string target = dir / "big.mfd";
    Spit(target, "old");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        auto s = SafeSave::Begin(target, "DS");
        std::string block(1 << 20, 'x');
        bool ok = s && s->File().Write(block.data(), static_cast<int64_t>(block.size())) > 0 &&
                  s->File().Flush();
        char c = ok ? '1' : '0';
        if (::write(ready[1], &c, 1) != 1) _exit(3);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(c, '1');
    ::kill(pid, sig);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"big.mfd"});
    EXPECT_EQ(Slurp(target), "old");
}

TEST_P(SafeSaveModes, ProcessEndedBySignalMidSaveLeavesNoFile) {
    KillMidSave(SIGTERM);
    KillMidSave(SIGINT);
    // SIGKILL cannot be caught: only the anonymous file survives it without a trace.
    if (!GetParam()) KillMidSave(SIGKILL);
}

TEST_P(SafeSaveModes, ScratchFilesNeverShowInTheFolder) {
    Folder dir;
    auto f = OpenScratchFile("WD", 4096, dir.Path());
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->IsAnonymous());
    EXPECT_EQ(fs::path(f->Path()).filename().string().rfind("WD", 0), 0u);
    std::string block(10000, 'q');
    ASSERT_EQ(f->Write(block.data(), 10000), 10000);
    ASSERT_EQ(f->Seek(9998, 0), 9998);
    char two[3] = {};
    ASSERT_EQ(f->Read(two, 2), 2);
    EXPECT_STREQ(two, "qq");
    EXPECT_TRUE(dir.Names().empty());
    EXPECT_TRUE(f->CloseAndDelete());
    EXPECT_TRUE(dir.Names().empty());
}

INSTANTIATE_TEST_SUITE_P(AnonymousAndNamed, SafeSaveModes, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Named" : "Anonymous"; });

// A child takes the lock, tells the parent, and holds it for `holdMs` (replacing the file by
// a safe save first when asked).
pid_t HoldLock(const std::string& path, int holdMs, bool replace) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        auto lock = FileLock::Acquire(path, std::chrono::milliseconds(0));
        char c = lock && lock->HoldsFile() ? '1' : '0';
        if (::write(ready[1], &c, 1) != 1) _exit(3);
        ::usleep(static_cast<useconds_t>(holdMs) * 1000);
        if (replace) {
            auto s = SafeSave::Begin(path, "DS");
            if (!s || s->File().Write("replaced", 8) != 8 || !s->Commit()) _exit(4);
        }
        _exit(0);
    }
    ::close(ready[1]);
    char c = 0;
    bool ok = ::read(ready[0], &c, 1) == 1 && c == '1';
    ::close(ready[0]);
    if (!ok) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

TEST(FileLockTest, SecondWriterWaitsThenFailsWithTheReason) {
    Folder dir;
    std::string path = dir / "t.csv";
    Spit(path, "a\n");
    pid_t pid = HoldLock(path, 600, false);
    ASSERT_GT(pid, 0);
    std::string why;
    FileLock::Status status = FileLock::Status::kLocked;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(FileLock::Acquire(path, std::chrono::milliseconds(100), &why, &status));
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));
    EXPECT_EQ(status, FileLock::Status::kBusy);
    EXPECT_EQ(why, path + " is being changed by another program");
    // A longer wait outlasts the holder.
    auto lock = FileLock::Acquire(path, std::chrono::milliseconds(5000), &why, &status);
    ASSERT_TRUE(lock) << why;
    EXPECT_TRUE(lock->HoldsFile());
    ::waitpid(pid, nullptr, 0);
    // Taken again in the same process once released.
    lock->Release();
    EXPECT_TRUE(FileLock::Acquire(path, std::chrono::milliseconds(0)));
}

TEST(FileLockTest, WaiterLocksTheFileThatReplacedTheOneItWaitedFor) {
    Folder dir;
    std::string path = dir / "t.csv";
    Spit(path, "a\n");
    FileStamp before = FileStamp::Of(path);
    pid_t pid = HoldLock(path, 200, true);
    ASSERT_GT(pid, 0);
    std::string why;
    auto lock = FileLock::Acquire(path, std::chrono::milliseconds(5000), &why);
    ASSERT_TRUE(lock) << why;
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The lock is on the new file, which is what the name leads to.
    EXPECT_NE(lock->Stamp().inode, before.inode);
    EXPECT_EQ(lock->Stamp(), FileStamp::Of(path));
    EXPECT_EQ(Slurp(path), "replaced");
    // A missing file needs no lock.
    auto none = FileLock::Acquire(dir / "new.csv", std::chrono::milliseconds(0));
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->HoldsFile());
}

TEST(FileStampTest, TellsWhenAFileWasChangedOnDisk) {
    Folder dir;
    std::string path = dir / "doc.mfd";
    Spit(path, "one");
    FileStamp read = FileStamp::Of(path);
    EXPECT_TRUE(read.exists);
    EXPECT_FALSE(ChangedOnDisk(read, path));
    auto s = SafeSave::Begin(path, "DS");
    ASSERT_TRUE(s);
    ASSERT_EQ(s->File().Write("one", 3), 3);  // same size, same content: still another file
    ASSERT_TRUE(s->Commit());
    EXPECT_TRUE(ChangedOnDisk(read, path));
    read = FileStamp::Of(path);
    { std::ofstream(path, std::ios::binary | std::ios::app) << "+"; }  // changed in place
    EXPECT_TRUE(ChangedOnDisk(read, path));
    fs::remove(path);
    EXPECT_TRUE(ChangedOnDisk(read, path));
    EXPECT_FALSE(FileStamp::Of(path).exists);
}

}  // namespace
}  // namespace orva::common
