/*
 * Runs the plix command on a small CSV table and checks the counters, the result table, the error
 * log and the exit code. Each test writes its algorithm into a temporary folder, starts the batch
 * program as a separate process and reads the files it leaves there. The five input records are
 * shared, and their y values decide which records are discarded or fail. Results saved as MFD are
 * turned back into text with the cat command before they are compared.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "../data/data_test_util.h"
#include "run_batch.h"

using orva::test::RunBatch;

namespace {

class PlixBatchTest : public ::testing::Test {
protected:
    // The child process inherits the environment, so ORVA_INI has to be set before the first run.
    // It points into the temporary folder, which keeps a user's own settings out of the results.
    void SetUp() override {
        ::setenv("ORVA_INI", Path("orva.ini").c_str(), 1);
        // Records 3 and 4 have y = 0 and so fail when divided by y. Record 5 is the only one with
        // y = 1.
        in_ = Write("in.csv", "x,y,name\n1,2,a\n3,4,b\n5,0,c\n7,0,d\n9,1,e\n");
    }
    void TearDown() override { ::unsetenv("ORVA_INI"); }
    std::string Path(const std::string& name) const { return dir_ / name; }
    std::string Write(const std::string& name, const std::string& bytes) const {
        orva::data::test::WriteFile(Path(name), bytes);
        return Path(name);
    }
    std::string Read(const std::string& name) const {
        return orva::data::test::ReadFile(Path(name));
    }
    orva::data::test::TempDir dir_;
    std::string in_;
};

TEST_F(PlixBatchTest, ProcessesEveryRecordAndPrintsTheCounters) {
    // Only record 5 meets y == 1, so four of the five records reach the output, with sums 3, 7, 5
    // and 7.
    auto alg = Write("a.plx", "double z;\nz = x + y;\nif (y == 1) return(delete);\n");
    auto r = RunBatch({"plix", in_, alg, Path("out.csv")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "Records processed = 5\nPercent completion = 100\n"
              "Records discarded by the algorithm = 1\ndue to error = 0\n");
    // The CSV output ends its lines with CR LF although the input used LF alone.
    EXPECT_EQ(Read("out.csv"),
              "x,y,name,z\r\n1,2,a,3.00\r\n3,4,b,7.00\r\n5,0,c,5.00\r\n7,0,d,7.00\r\n");
}

TEST_F(PlixBatchTest, RunTimeErrorsGoToTheLog) {
    auto alg = Write("a.plx", "double z; z = x / y;");
    auto r = RunBatch({"plix", in_, alg, Path("out.mfd"), "--errors", Path("log.txt")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "Records processed = 5\nPercent completion = 100\n"
              "Records discarded by the algorithm = 0\ndue to error = 2\n");
    // Records are numbered from 1 in input order. A failed record is logged and left out of the
    // result, and is counted apart from those the algorithm deletes.
    EXPECT_EQ(Read("log.txt"), "Record 3:  Divide by zero\nRecord 4:  Divide by zero\n");
    r = RunBatch({"cat", Path("out.mfd")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "x\ty\tname\tz\n1\t2\ta\t0.50\n3\t4\tb\t0.75\n9\t1\te\t9.00\n");
}

TEST_F(PlixBatchTest, TheLogReplacesAnOldOneWholeAndKeepsItsPermissions) {
    // Saved like the other outputs: a new file renamed over the old one, nothing of the old
    // text left after the new, the old permission bits kept.
    const std::string log = Write("log.txt", std::string(300, 'o') + "\n");
    // The old log is 301 bytes and the new one 52, so a leftover tail would show. Mode 0640 is set
    // explicitly so that the umask has no say in it.
    ASSERT_EQ(::chmod(log.c_str(), 0640), 0);
    struct stat before {}, after {};
    ASSERT_EQ(::stat(log.c_str(), &before), 0);
    auto alg = Write("a.plx", "double z; z = x / y;");
    auto r = RunBatch({"plix", in_, alg, Path("out.csv"), "--errors", log});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Read("log.txt"), "Record 3:  Divide by zero\nRecord 4:  Divide by zero\n");
    ASSERT_EQ(::stat(log.c_str(), &after), 0);
    // The new file exists beside the old one until the rename, so the two inode numbers must
    // differ. Writing in place would keep the number.
    EXPECT_NE(after.st_ino, before.st_ino);
    // The mask drops the file type bits from st_mode and leaves the permission bits.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
}

TEST_F(PlixBatchTest, NumberFieldsStreamIntoAnMfdFile) {
    // Without text fields an MFD result is written record by record as it is made.
    ASSERT_EQ(
        RunBatch({"fields", in_, Path("n.mfd"), "--def", "x:int", "--def", "y:long"}).exitCode, 0);
    // Record 2 is deleted for x == 3, and records 3 and 4 fail on the division, which leaves
    // records 1 and 5. Although x and y are whole-number fields, 1 / 2 gives 0.50.
    auto alg = Write("a.plx", "double z; z = x / y; if (x == 3) return(delete);");
    auto r = RunBatch({"plix", Path("n.mfd"), alg, Path("out.mfd")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "Records processed = 5\nPercent completion = 100\n"
              "Records discarded by the algorithm = 1\ndue to error = 2\n");
    r = RunBatch({"cat", Path("out.mfd")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "x\ty\tz\n1\t2\t0.50\n9\t1\t9.00\n");
}

TEST_F(PlixBatchTest, AbortOnErrorWritesNothing) {
    // Record 1 has y = 2, so sqrt(-2) fails at once and the run stops before any counters are
    // printed.
    auto alg = Write("a.plx", "double z; z = sqrt(-y);");
    auto r = RunBatch(
        {"plix", in_, alg, Path("out.csv"), "--errors", Path("log.txt"), "--abort-on-error"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "orva-batch: Record 1:  sqrt() domain error\n");
    EXPECT_FALSE(std::filesystem::exists(Path("out.csv")));
    // The log is not created either, although --errors names it; the message goes to stderr
    // instead.
    EXPECT_FALSE(std::filesystem::exists(Path("log.txt")));
}

TEST_F(PlixBatchTest, CompileErrorsNameTheLineAndColumn) {
    struct Case {
        const char* source;
        const char* message;
    };
    // Columns count from 1: in "z = x +;" the semicolon at column 8 stands where the operand
    // should be, and in "int x;" the name starts at column 5.
    const Case cases[] = {
        {"double z;\nz = x +;\n", "orva-batch: Missing operand at line 2, column 8\n"},
        {"int x; x = 1;", "orva-batch: Variable type mismatch with data at line 1, column 5\n"},
        {"", "orva-batch: No declaration statements at line 1, column 2\n"},
    };
    for (const auto& c : cases) {
        auto alg = Write("a.plx", c.source);
        auto r = RunBatch({"plix", in_, alg, Path("out.csv")});
        EXPECT_EQ(r.exitCode, 1) << c.source;
        EXPECT_EQ(r.err, c.message);
        // All cases share this output name, so a file left by one of them would also fail the
        // later ones.
        EXPECT_FALSE(std::filesystem::exists(Path("out.csv")));
    }
}

TEST_F(PlixBatchTest, BadArguments) {
    auto alg = Write("a.plx", "x = 1;");
    // Exit code 2 covers what the command line alone shows to be wrong: no output name, an
    // unsupported extension, an unknown option. The missing files below give 1.
    EXPECT_EQ(RunBatch({"plix", in_, alg}).exitCode, 2);
    EXPECT_EQ(RunBatch({"plix", in_, alg, Path("out.png")}).exitCode, 2);
    EXPECT_EQ(RunBatch({"plix", in_, alg, Path("out.csv"), "--bogus"}).exitCode, 2);
    auto r = RunBatch({"plix", in_, Path("missing.plx"), Path("out.csv")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("missing.plx"), std::string::npos);
    r = RunBatch({"plix", Path("missing.csv"), alg, Path("out.csv")});
    EXPECT_EQ(r.exitCode, 1);
}

}  // namespace
