// What orva-batch writes over: only regular files it may write. A device, a FIFO, a read-only
// file and a file with two hard links are refused with the reason and left as they were.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../data/data_test_util.h"
#include "run_batch.h"

namespace {

namespace fs = std::filesystem;
using orva::data::test::ReadFile;
using orva::data::test::WriteFile;
using orva::test::RunBatch;

// Each case runs orva-batch once on a target prepared beforehand, expects exit code 1 and the
// exact message, and compares the target's directory entry before and after the run. Contents are
// compared once, after all cases.
TEST(SaveTargetBatchTest, RefusesEveryTargetThatIsNoRegularFileItMayWrite) {
    orva::data::test::TempDir dir;
    ::setenv("ORVA_INI", (dir / "orva.ini").c_str(), 1);
    const std::string in = dir / "in.csv", fifo = dir / "pipe.csv", device = dir / "nulldev",
                      ro = dir / "ro.csv", roMap = dir / "ro.o3m", linked = dir / "linked.csv",
                      other = dir / "other.csv";
    WriteFile(in, "k,v\n1,a\n");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // The result is kept rather than asserted, so a run without the privilege loses the device
    // case alone.
    const bool haveDevice = ::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    WriteFile(ro, "k,v\n1,a\n");
    ::chmod(ro.c_str(), 0444);
    // The map has to be made while its name is still free and writable; its bytes are read back
    // here because, unlike the CSV text, they are not known in advance.
    ASSERT_EQ(RunBatch({"new-map", roMap, "--width", "16", "--height", "16"}).exitCode, 0);
    const std::string mapBytes = ReadFile(roMap);
    ::chmod(roMap.c_str(), 0444);
    WriteFile(linked, "k,v\n1,a\n");
    // Both names now share one inode with a link count of 2, the number the message for this
    // target quotes.
    fs::create_hard_link(linked, other);
    const std::string algorithm = dir / "a.plx", plixOut = dir / "plix.csv";
    WriteFile(algorithm, "double z; z = 1 / 0;");
    const std::string kNotRegular = ", not a regular file: a save replaces only regular files";
    // target is the path examined around the run, which for plix is the error log and not OUT; err
    // is the message without the "orva-batch: " prefix and the line end.
    struct Case {
        std::vector<std::string> args;
        std::string target, err;
    } cases[] = {
        {{"project", "equirectangular", "--width", "20", "--height", "20", "--cm", "0", "--top", "10",
          "--bottom", "-10", "--record", device},
         device, "cannot write " + device + ": " + device + " is a character device" + kNotRegular},
        {{"convert", in, fifo}, fifo, fifo + " is a FIFO" + kNotRegular},
        {{"set", ro, "--record", "1", "--field", "v", "--value", "b"}, ro, ro + " is read-only"},
        {{"new-map", roMap, "--width", "12", "--height", "12"}, roMap, roMap + " is read-only"},
        {{"set", linked, "--record", "1", "--field", "v", "--value", "b"}, linked,
         linked + " has 2 hard links: replacing it would split them, so it is not saved"},
        // The error log is an output like the others, refused before the work.
        {{"plix", in, algorithm, plixOut, "--errors", fifo}, fifo, fifo + " is a FIFO" + kNotRegular},
        {{"plix", in, algorithm, plixOut, "--errors", ro}, ro, ro + " is read-only"},
    };
    for (const Case& c : cases) {
        // GTEST_SKIP would leave the whole test here, and the cases after this one would not run.
        if (c.target == device && !haveDevice) {
            std::printf("[ SKIPPED  ] no device node can be made here (mknod needs privileges)\n");
            continue;
        }
        // lstat describes the name itself and opens nothing, so a FIFO without a partner cannot
        // block it.
        struct stat before {}, after {};
        ASSERT_EQ(::lstat(c.target.c_str(), &before), 0);
        auto r = RunBatch(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.args[0] << ": " << r.out;
        EXPECT_EQ(r.err, "orva-batch: " + c.err + "\n");
        ASSERT_EQ(::lstat(c.target.c_str(), &after), 0) << c.target << " was removed";
        // A save that renames a new file into place gives the name another inode, even when the
        // bytes are equal.
        EXPECT_EQ(after.st_ino, before.st_ino) << c.target << " was replaced";
        EXPECT_EQ(after.st_mode, before.st_mode) << c.target;
        EXPECT_EQ(after.st_nlink, before.st_nlink) << c.target;
    }
    // An unchanged inode does not rule out writing in place, so the contents are compared too.
    EXPECT_EQ(ReadFile(ro), "k,v\n1,a\n");
    EXPECT_TRUE(ReadFile(roMap) == mapBytes);
    // The link count stayed 2, so reading through the second name covers linked as well.
    EXPECT_EQ(ReadFile(other), "k,v\n1,a\n");
    // Both plix cases name a writable OUT, so its absence shows that the bad error log stopped the
    // run before any output was left.
    EXPECT_FALSE(fs::exists(plixOut));
    ::unsetenv("ORVA_INI");
}

}  // namespace
