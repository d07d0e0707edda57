/*
 * Drives the sort, stats, merge, fields and paste commands, each on a small CSV file written by
 * the test, and checks the resulting file or printed text exactly. Results in MFD form are read
 * back through cat, info or stats. Several cases name the input as the output as well, which
 * requires a command to finish reading before it replaces the file. Refused arguments are expected
 * to exit with 2, and failures in the work itself with 1.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "../data/data_test_util.h"
#include "run_batch.h"

using orva::test::RunBatch;

namespace {

using orva::data::test::ReadFile;
using orva::data::test::TempDir;
using orva::data::test::WriteFile;

// TempDir supplies the directory before SetUp() runs; ORVA_INI is pointed into it to keep stored
// settings out of the results.
class DataOpsBatchTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("ORVA_INI", (dir_ / "orva.ini").c_str(), 1); }
    void TearDown() override { ::unsetenv("ORVA_INI"); }
    std::string Write(const std::string& name, const std::string& bytes) {
        WriteFile(dir_ / name, bytes);
        return dir_ / name;
    }
    TempDir dir_;
};

TEST_F(DataOpsBatchTest, SortOnKeysIntoAnyFormatAndOverTheInput) {
    auto in = Write("a.csv", "k,x,t\n2,5,b\n1,,a\n,1,c\n2,0.5,d\n1,-3,e\n");
    auto r = RunBatch({"sort", in, dir_ / "o.csv", "--key", "K", "--key", "x:desc"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // A blank ranks below every number: it comes first in the ascending k and last in the
    // descending x, where 1,-3 precedes 1 with no x. The key K finds field k.
    EXPECT_EQ(ReadFile(dir_ / "o.csv"), "k,x,t\r\n,1,c\r\n1,-3,e\r\n1,,a\r\n2,5,b\r\n2,0.5,d\r\n");

    r = RunBatch({"sort", in, dir_ / "o.mfd", "--key", "x"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = RunBatch({"cat", dir_ / "o.mfd"});
    EXPECT_EQ(r.out, "k\tx\tt\n1\t\ta\n1\t-3\te\n2\t0.5\td\n\t1\tc\n2\t5\tb\n");

    r = RunBatch({"sort", in, in, "--key", "x:desc"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadFile(in), "k,x,t\r\n2,5,b\r\n,1,c\r\n2,0.5,d\r\n1,-3,e\r\n1,,a\r\n");
    // The three files are a.csv, o.csv and o.mfd.
    EXPECT_EQ(dir_.Files().size(), 3u) << "no temporary file is left";
}

TEST_F(DataOpsBatchTest, SortRefusesBadKeys) {
    auto in = Write("a.csv", "k,x\n1,2\n");
    for (auto key : {"depth", "k:up", "k"}) {
        std::vector<std::string> args{"sort", in, dir_ / "o.csv", "--key", key};
        // The key k is valid by itself; it becomes an error when the same field is named again, in
        // another case and direction.
        if (std::string(key) == "k") args.insert(args.end(), {"--key", "K:desc"});
        auto r = RunBatch(args);
        EXPECT_EQ(r.exitCode, 2) << key;
    }
    EXPECT_EQ(RunBatch({"sort", in, dir_ / "o.csv"}).exitCode, 2);
    EXPECT_EQ(RunBatch({"sort", dir_ / "missing.csv", dir_ / "o.csv", "--key", "k"}).exitCode, 1);
}

TEST_F(DataOpsBatchTest, StatsAsTheDialogShowsThemAndAsJson) {
    auto in = Write("a.csv", "v,e,d\n1,,200000\n2,,1\n3,,2\n4,,3\n");
    auto r = RunBatch({"stats", in});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Std Dev divides by n - 1: for v the squared deviations 2.25 + 0.25 + 0.25 + 2.25 make 5, and
    // the root of 5 / 3 is 1.291. A field without values keeps its labels with nothing after them,
    // and 200000 turns to an exponent of three digits while 50001.500 does not.
    EXPECT_EQ(r.out,
              "Records = 4\n\n"
              "v\nDefined = 4\nUndefined = 0\nMinimum = 1.000\nMaximum = 4.000\nMean = 2.500\n"
              "Std Dev = 1.291\n\n"
              "e\nDefined = 0\nUndefined = 4\nMinimum =\nMaximum =\nMean =\nStd Dev =\n\n"
              "d\nDefined = 4\nUndefined = 0\nMinimum = 1.000\nMaximum = 2.000e+005\n"
              "Mean = 50001.500\nStd Dev = 99999.000\n");
    r = RunBatch({"stats", in, "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // JSON carries more digits than the dialog's three decimals, and null where no value is
    // defined.
    EXPECT_EQ(r.out,
              "{\"records\":4,\"fields\":["
              "{\"name\":\"v\",\"defined\":4,\"undefined\":0,\"min\":1,\"max\":4,\"mean\":2.5,"
              "\"stddev\":1.2909944487358056},"
              "{\"name\":\"e\",\"defined\":0,\"undefined\":4,\"min\":null,\"max\":null,"
              "\"mean\":null,\"stddev\":null},"
              "{\"name\":\"d\",\"defined\":4,\"undefined\":0,\"min\":1,\"max\":2e+05,"
              "\"mean\":50001.5,\"stddev\":99999.00000333336}]}\n");
}

TEST_F(DataOpsBatchTest, MergeOntoTheActiveFileAndItsFailures) {
    auto a = Write("a.csv", "latitude,longitude,v\n40,40,\n0,0,10\n");
    auto b = Write("b.csv", "LATITUDE,LONGITUDE,v,w\n0,0.1,20,7\n0.1,0,30,9\n");
    auto r = RunBatch({"merge", a, b, dir_ / "o.csv", "--radius", "50", "--weighting", "equal",
                       "--field", "v", "--field", "W"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Both points of b lie within the radius of 0,0. The active file's own value counts as well,
    // so v is (10 + 20 + 30) / 3 = 20, while w is in b alone and gives (7 + 9) / 2 = 8. Nothing is
    // near 40,40, which stays blank, and the records come out in another order than they went in.
    EXPECT_EQ(ReadFile(dir_ / "o.csv"), "latitude,longitude,v,w\r\n0,0,20.00,8.00\r\n40,40,,\r\n");

    r = RunBatch(
        {"merge", a, b, dir_ / "z.csv", "--radius", "0", "--weighting", "linear", "--field", "v"});
    // The arguments are well formed, so this is a failure of the operation, exit code 1, and no
    // output file may appear.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("The merge operation failed!"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "z.csv"));

    // The type is spelled out in the first entry because it cannot be deduced from bare braces;
    // the later entries then take it over.
    for (std::vector<std::string> bad : {
             std::vector<std::string>{"--radius", "x", "--weighting", "equal", "--field", "v"},
             {"--radius", "5", "--weighting", "cubic", "--field", "v"},
             {"--radius", "5", "--weighting", "equal", "--field", "depth"},
             {"--radius", "5", "--weighting", "equal"},
         }) {
        std::vector<std::string> args{"merge", a, b, dir_ / "z.csv"};
        args.insert(args.end(), bad.begin(), bad.end());
        // Indexing bad[3] relies on each list above having at least four entries.
        EXPECT_EQ(RunBatch(args).exitCode, 2) << bad[1] << " " << bad[3];
    }
}

TEST_F(DataOpsBatchTest, FieldsByDefinitionsAndByGuess) {
    auto in = Write("a.csv", "id,latitude,depth,name\n1,10.5,100.125,x\n2,-5,,y\n");
    // The guess must pass over the blank depth cell: the column still becomes double, and the
    // blank counts as undefined in the stats below.
    auto r = RunBatch({"fields", in, dir_ / "t.mfd", "--infer"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = RunBatch({"info", dir_ / "t.mfd"});
    EXPECT_NE(r.out.find("\"fields\":[{\"name\":\"id\",\"tag\":\"\",\"type\":\"int\"},"
                         "{\"name\":\"latitude\",\"tag\":\"\",\"type\":\"double\"},"
                         "{\"name\":\"depth\",\"tag\":\"\",\"type\":\"double\"},"
                         "{\"name\":\"name\",\"tag\":\"\",\"type\":\"text\"}]"),
              std::string::npos)
        << r.out;
    r = RunBatch({"stats", dir_ / "t.mfd", "--json"});
    EXPECT_NE(r.out.find("\"name\":\"depth\",\"defined\":1,\"undefined\":1,\"min\":100.125"),
              std::string::npos)
        << r.out;

    // A definition is name, type, an optional tag, and after = the source field. Without a source,
    // depth is filled from the field of its own name, and new, which matches none, stays blank.
    // Fields not mentioned, latitude and name, are dropped.
    r = RunBatch({"fields", dir_ / "t.mfd", dir_ / "t.mfd", "--def", "ident:long:number=id",
                  "--def", "depth:text", "--def", "new:double"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = RunBatch({"cat", dir_ / "t.mfd"});
    // Turning depth into text goes through its display format, so 100.125 is cut to two decimals
    // for good.
    EXPECT_EQ(r.out, "ident\tdepth\tnew\n1\t100.12\t\n2\t\t\n");
    r = RunBatch({"info", dir_ / "t.mfd"});
    EXPECT_NE(r.out.find("{\"name\":\"ident\",\"tag\":\"number\",\"type\":\"long\"}"),
              std::string::npos);

    // Covers an unknown type, a missing type, an unknown source, two names that differ only in
    // case, --infer together with --def, and neither of them.
    for (std::vector<std::string> bad : {
             std::vector<std::string>{"--def", "x:real"},
             {"--def", "x"},
             {"--def", "x:int=nothing"},
             {"--def", "a:int", "--def", "A:int"},
             {"--infer", "--def", "x:int"},
             {},
         }) {
        std::vector<std::string> args{"fields", in, dir_ / "z.mfd"};
        args.insert(args.end(), bad.begin(), bad.end());
        // The last list is empty, so bad[1] may be read only after that check.
        EXPECT_EQ(RunBatch(args).exitCode, 2) << (bad.empty() ? "" : bad[1]);
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "z.mfd"));
}

TEST_F(DataOpsBatchTest, PasteWithEitherRange) {
    auto in = Write("a.csv", "a,b,c\n1,2,3\n4,5,6\n");
    auto text = Write("clip.txt", "x\ty\r\nz\tw\r\nq\tv");
    auto r = RunBatch({"paste", in, dir_ / "o.csv", "--at", "2,b", "--text", text});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Pasting starts at record 2, field b, and the three lines of text need records 3 and 4, which
    // are added with a blank in a.
    EXPECT_EQ(ReadFile(dir_ / "o.csv"), "a,b,c\r\n1,2,3\r\n4,x,y\r\n,z,w\r\n,q,v\r\n");
    r = RunBatch(
        {"paste", in, in, "--at", "1,1", "--text", text, "--range", "selection", "--size", "1,3"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The selection of 1 record by 3 fields bounds the paste: the second and third text lines are
    // ignored, and c, for which the text has no column, is emptied.
    EXPECT_EQ(ReadFile(in), "a,b,c\r\nx,y,\r\n4,5,6\r\n");
    // A start at record 9 is refused, although a paste may grow the file from a valid start.
    EXPECT_EQ(RunBatch({"paste", in, in, "--at", "9,1", "--text", text}).exitCode, 2);
    EXPECT_EQ(RunBatch({"paste", in, in, "--at", "1,zz", "--text", text}).exitCode, 2);
    EXPECT_EQ(RunBatch({"paste", in, in, "--at", "1,1", "--text", dir_ / "none"}).exitCode, 1);
}

}  // namespace
