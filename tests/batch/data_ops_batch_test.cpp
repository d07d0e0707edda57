/*
 * Checks the batch commands that make a new table from existing ones (sort, merge, fields, paste)
 * and the statistics, by running them on small files and comparing output, exit codes and written
 * bytes. Failure cases also check that no output file appears. The last test compares alphabetical
 * sorting with Python under the same locale, so it needs python3 and a UTF-8 locale, and skips
 * when they aren't available.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../data/data_test_util.h"
#include "run_batch.h"

using orva::test::RunBatch;

namespace {

using orva::data::test::ReadFile;
using orva::data::test::TempDir;
using orva::data::test::WriteFile;

// The temporary folder is a member, so it exists before SetUp puts its path into ORVA_INI.
// Settings therefore come from the test's own folder.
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
    // K finds k, and an undefined number sorts below all others: first when ascending, last when
    // descending. So the blank k leads, then within k = 1 the descending x gives -3 before the
    // blank, and within k = 2 it gives 5 before 0.5.
    auto r = RunBatch({"sort", in, dir_ / "o.csv", "--key", "K", "--key", "x:desc"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadFile(dir_ / "o.csv"), "k,x,t\r\n,1,c\r\n1,-3,e\r\n1,,a\r\n2,5,b\r\n2,0.5,d\r\n");

    r = RunBatch({"sort", in, dir_ / "o.mfd", "--key", "x"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = RunBatch({"cat", dir_ / "o.mfd"});
    EXPECT_EQ(r.out, "k\tx\tt\n1\t\ta\n1\t-3\te\n2\t0.5\td\n\t1\tc\n2\t5\tb\n");

    // Input and output are the same file, so the input must not be lost before it has been read.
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
        // The key k is valid by itself. It becomes the third bad case by being named twice, as a
        // second key K means the same field.
        if (std::string(key) == "k") args.insert(args.end(), {"--key", "K:desc"});
        auto r = RunBatch(args);
        EXPECT_EQ(r.exitCode, 2) << key;
    }
    EXPECT_EQ(RunBatch({"sort", in, dir_ / "o.csv"}).exitCode, 2);
    EXPECT_EQ(RunBatch({"sort", dir_ / "missing.csv", dir_ / "o.csv", "--key", "k"}).exitCode, 1);
}

TEST_F(DataOpsBatchTest, StatsAsTheDialogShowsThemAndAsJson) {
    // The deviation divides by n - 1: for 1 to 4 the squared differences from 2.5 add up to 5, and
    // the root of 5 / 3 is 1.291. Field e has no numbers and shows blanks, or null in JSON. The
    // large maximum in d switches to an exponent in the dialog form, though its mean doesn't.
    auto in = Write("a.csv", "v,e,d\n1,,200000\n2,,1\n3,,2\n4,,3\n");
    auto r = RunBatch({"stats", in});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "Records = 4\n\n"
              "v\nDefined = 4\nUndefined = 0\nMinimum = 1.000\nMaximum = 4.000\nMean = 2.500\n"
              "Std Dev = 1.291\n\n"
              "e\nDefined = 0\nUndefined = 4\nMinimum =\nMaximum =\nMean =\nStd Dev =\n\n"
              "d\nDefined = 4\nUndefined = 0\nMinimum = 1.000\nMaximum = 2.000e+005\n"
              "Mean = 50001.500\nStd Dev = 99999.000\n");
    r = RunBatch({"stats", in, "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\"records\":4,\"fields\":["
              "{\"name\":\"v\",\"defined\":4,\"undefined\":0,\"min\":1,\"max\":4,\"mean\":2.5,"
              "\"stddev\":1.2909944487358056},"
              "{\"name\":\"e\",\"defined\":0,\"undefined\":4,\"min\":null,\"max\":null,"
              "\"mean\":null,\"stddev\":null},"
              "{\"name\":\"d\",\"defined\":4,\"undefined\":0,\"min\":1,\"max\":2e+05,"
              "\"mean\":50001.5,\"stddev\":99999.00000333336}]}\n");
}

// A record whose text lies past the end of its chunk: the table cannot be read, and the
// statistics say so rather than count what they could read.
TEST_F(DataOpsBatchTest, StatsFailOnATableThatCannotBeRead) {
    using orva::data::test::Chunk;
    using orva::data::test::FieldRecord;
    using orva::data::test::MfdFile;
    using orva::data::test::U32;
    const std::string damaged = dir_ / "d.mfd";
    // Offset 1 is the valid text "ab"; the second offset lies far outside the four-byte text area.
    // Both commands must therefore get past record 1 and fail on record 2.
    WriteFile(damaged, MfdFile(Chunk("FLDS", FieldRecord("t", "", 5)) +
                               Chunk("DATA", U32(1) + U32(0x7FFFFFF0u)) +
                               Chunk("TEXT", std::string("\0ab\0", 4))));
    for (const char* command : {"cat", "stats"}) {
        auto r = RunBatch({command, damaged});
        EXPECT_EQ(r.exitCode, 1) << command << ": " << r.out;
        EXPECT_NE(r.err.find("record 2"), std::string::npos) << command << ": " << r.err;
    }
}

TEST_F(DataOpsBatchTest, MergeOntoTheActiveFileAndItsFailures) {
    auto a = Write("a.csv", "latitude,longitude,v\n40,40,\n0,0,10\n");
    auto b = Write("b.csv", "LATITUDE,LONGITUDE,v,w\n0,0.1,20,7\n0.1,0,30,9\n");
    // Both records of b lie 0.1 degree from 0,0 and within the radius. The record's own value
    // counts too: v = (10 + 20 + 30) / 3 = 20, while w, which a lacks, is (7 + 9) / 2 = 8. Nothing
    // is near 40,40, so its cells stay empty, and it comes last in the output although it is first
    // in a.
    auto r = RunBatch({"merge", a, b, dir_ / "o.csv", "--radius", "50", "--weighting", "equal",
                       "--field", "v", "--field", "W"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadFile(dir_ / "o.csv"), "latitude,longitude,v,w\r\n0,0,20.00,8.00\r\n40,40,,\r\n");

    // A radius of 0 is a well-formed number, so the command line is accepted and the merge itself
    // fails, with 1. The malformed options below give 2.
    r = RunBatch(
        {"merge", a, b, dir_ / "z.csv", "--radius", "0", "--weighting", "linear", "--field", "v"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("The merge operation failed!"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "z.csv"));

    for (std::vector<std::string> bad : {
             std::vector<std::string>{"--radius", "x", "--weighting", "equal", "--field", "v"},
             {"--radius", "5", "--weighting", "cubic", "--field", "v"},
             {"--radius", "5", "--weighting", "equal", "--field", "depth"},
             {"--radius", "5", "--weighting", "equal"},
         }) {
        std::vector<std::string> args{"merge", a, b, dir_ / "z.csv"};
        args.insert(args.end(), bad.begin(), bad.end());
        // The message reads bad[3], so a case added above needs at least four words.
        EXPECT_EQ(RunBatch(args).exitCode, 2) << bad[1] << " " << bad[3];
    }
}

TEST_F(DataOpsBatchTest, FieldsByDefinitionsAndByGuess) {
    auto in = Write("a.csv", "id,latitude,depth,name\n1,10.5,100.125,x\n2,-5,,y\n");
    // The blank depth of the second record doesn't turn the guess into text: the field becomes a
    // double with one undefined cell.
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

    // Reads and writes the same file. In "ident:long:number=id" the third part is the tag and the
    // name after the equals sign is the source. The new table has only the fields defined, so
    // latitude and name disappear, and new stays empty as nothing supplies it. As text, depth
    // takes its two-decimal display form, 100.12.
    r = RunBatch({"fields", dir_ / "t.mfd", dir_ / "t.mfd", "--def", "ident:long:number=id",
                  "--def", "depth:text", "--def", "new:double"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = RunBatch({"cat", dir_ / "t.mfd"});
    EXPECT_EQ(r.out, "ident\tdepth\tnew\n1\t100.12\t\n2\t\t\n");
    r = RunBatch({"info", dir_ / "t.mfd"});
    EXPECT_NE(r.out.find("{\"name\":\"ident\",\"tag\":\"number\",\"type\":\"long\"}"),
              std::string::npos);

    // In turn: an unknown type, no type, an unknown source, one name twice in different case,
    // guessing together with definitions, and neither of them.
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
        EXPECT_EQ(RunBatch(args).exitCode, 2) << (bad.empty() ? "" : bad[1]);
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "z.mfd"));
}

TEST_F(DataOpsBatchTest, PasteWithEitherRange) {
    auto in = Write("a.csv", "a,b,c\n1,2,3\n4,5,6\n");
    auto text = Write("clip.txt", "x\ty\r\nz\tw\r\nq\tv");
    // Three rows pasted at record 2 of a two-record table make it grow to four, with column a
    // empty in the added records. The last row has no line end and still counts.
    auto r = RunBatch({"paste", in, dir_ / "o.csv", "--at", "2,b", "--text", text});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadFile(dir_ / "o.csv"), "a,b,c\r\n1,2,3\r\n4,x,y\r\n,z,w\r\n,q,v\r\n");
    // A selection of one row by three columns limits the paste to that area: only the first row of
    // text is used, and c, for which the text has no cell, is cleared.
    r = RunBatch(
        {"paste", in, in, "--at", "1,1", "--text", text, "--range", "selection", "--size", "1,3"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadFile(in), "a,b,c\r\nx,y,\r\n4,5,6\r\n");
    EXPECT_EQ(RunBatch({"paste", in, in, "--at", "9,1", "--text", text}).exitCode, 2);
    EXPECT_EQ(RunBatch({"paste", in, in, "--at", "1,zz", "--text", text}).exitCode, 2);
    EXPECT_EQ(RunBatch({"paste", in, in, "--at", "1,1", "--text", dir_ / "none"}).exitCode, 1);
}

// Where a UTF-8 locale for the collation check comes from: "" when the system has it, else a
// folder (for LOCPATH) it was made in from the system's locale sources (no root needed);
// nullopt when neither works.
std::optional<std::string> LocaleFolder(const std::string& name, const std::string& folder) {
    // Tells whether Python can switch to the locale. The argument is put in front of the shell
    // command as it stands, so it must be empty or end in a space.
    auto usable = [&](const std::string& env) {
        return std::system((env + "LC_ALL=" + name + " python3 -c 'import locale; "
                            "locale.setlocale(locale.LC_ALL, \"\")' 2>/dev/null")
                               .c_str()) == 0;
    };
    if (usable("")) return std::string();
    std::filesystem::create_directories(folder);
    // The source name is the part before the dot: en_US.UTF-8 is made from en_US.
    std::string cmd = "localedef -i " + name.substr(0, name.find('.')) + " -f UTF-8 " + folder +
                      "/" + name + " >/dev/null 2>&1";
    // The locale is tried out after it is built, so a folder is returned only if the result really
    // loads through LOCPATH.
    if (std::system(cmd.c_str()) == 0 && usable("LOCPATH=" + folder + " ")) return folder;
    return std::nullopt;
}

// Alphabetical sort keys against Python's own ordering of the same names under the same
// locale: casefold, then the locale's collation key; sorts in both directions keep equal
// names in their order.
TEST_F(DataOpsBatchTest, TextKeysSortAsPythonSortsUnderTheSameLocale) {
    if (std::system("python3 -c 'import locale' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not installed: the collation cross-check is skipped";
    // Includes names that are equal once casefolded, such as apple and Apple, or strasse and its
    // spelling with a sharp s. They tie, so their order in the output shows whether the sort is
    // stable. The empty name tests a blank key.
    const std::vector<std::string> names = {
        "Z\xC3\xBCrich", "zebra",   "\xC3\x84pfel",     "apple",    "\xC3\x85ngstr\xC3\xB6m",
        "\xC3\x98ster",  "oslo",    "\xC3\x89mile",     "eagle",    "\xC3\x9Cnal",
        "\xC3\x91" "and\xC3\xBA", "nadir", "\xC3\x87" "elik", "celery", "\xC5\x81\xC3\xB3" "d\xC5\xBA",
        "Stra\xC3\x9F" "e", "strasse", "Apple",      "",         "\xC3\xA9mile",
        "M\xC3\xBCller", "Mueller", "muller",        "o'Neil",   "O-Neil"};
    std::string csv = "NAME,ID\n", list;
    for (size_t i = 0; i < names.size(); ++i) {
        csv += names[i] + "," + std::to_string(i) + "\n";
        list += names[i] + "\n";
    }
    WriteFile(dir_ / "names.csv", csv);
    WriteFile(dir_ / "names.txt", list);
    const std::string script = dir_ / "sort.py";
    // A reversed sorted() keeps equal items in their original order, unlike reversing a sorted
    // list. Splitting leaves an empty piece after the last newline, which [:-1] drops without
    // losing the empty name in the list.
    WriteFile(script,
              "import locale, sys\n"
              "locale.setlocale(locale.LC_ALL, '')\n"
              "names = open(sys.argv[1], encoding='utf-8').read().split('\\n')[:-1]\n"
              "key = lambda s: locale.strxfrm(s.casefold())\n"
              "for s in sorted(names, key=key, reverse=sys.argv[2] == 'desc'):\n"
              "    print(s)\n");
    auto lines = [](const std::string& text, bool names) {
        std::vector<std::string> got;
        std::istringstream in(text);
        std::string line;
        if (names) std::getline(in, line);  // the names line of a CSV
        while (std::getline(in, line)) {
            // Cutting at the last comma removes the ID and the carriage return after it, so the
            // lines compare directly with Python's.
            if (names) line = line.substr(0, line.rfind(','));
            got.push_back(line);
        }
        return got;
    };
    int checked = 0;
    for (const std::string locale : {"C.UTF-8", "en_US.UTF-8", "de_DE.UTF-8"}) {
        auto folder = LocaleFolder(locale, dir_ / "locales");
        if (!folder) {
            std::printf("[  SKIPPED ] the %s locale is missing and cannot be made here\n",
                        locale.c_str());
            continue;
        }
        // Set only for a locale built here, and before both sorts run, so that Python and the sort
        // command get the same collation rules.
        if (!folder->empty()) ::setenv("LOCPATH", folder->c_str(), 1);
        ::setenv("LC_ALL", locale.c_str(), 1);
        for (const std::string direction : {"asc", "desc"}) {
            const std::string expected = dir_ / "expected.txt", out = dir_ / "out.csv";
            int rc = std::system(("python3 " + script + " " + (dir_ / "names.txt") + " " +
                                  direction + " > " + expected)
                                     .c_str());
            auto r = RunBatch({"sort", dir_ / "names.csv", out, "--key", "NAME:" + direction + ":text"});
            ASSERT_EQ(rc, 0) << locale;
            ASSERT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(lines(ReadFile(out), true), lines(ReadFile(expected), false))
                << locale << " " << direction;
        }
        ::unsetenv("LC_ALL");
        ::unsetenv("LOCPATH");
        ++checked;
    }
    // Without this the test would pass having compared nothing.
    if (checked == 0) GTEST_SKIP() << "no UTF-8 locale is available";
}

}  // namespace
