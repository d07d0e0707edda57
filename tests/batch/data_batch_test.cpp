/*
 * Drives the info, cat, convert, set, insert and delete commands on small text and MFD files and
 * compares their output byte for byte. The fixture writes the input files, and tests often chain
 * commands, so that the file one command writes is the input of the next. Exact comparison makes
 * line ends, quoting, character sets and error wording part of what is pinned. Commands that edit
 * in place are checked by reading the same file again.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "../data/data_test_util.h"
#include "run_batch.h"

using orva::test::RunBatch;

namespace {

using orva::data::test::Chunk;
using orva::data::test::FieldRecord;
using orva::data::test::MfdFile;
using orva::data::test::U32;

// Gives each test an empty directory and points ORVA_INI to a name inside it, so that settings
// stored on the machine do not sway the results. The file does not exist unless a test writes it.
class DataBatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("orva-data-batch-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids come round again, so a directory left by a run that was killed could
        // otherwise add its files to this test.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        ::setenv("ORVA_INI", Path("orva.ini").c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("ORVA_INI");
        std::filesystem::remove_all(dir_);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    // Returns the full path, ready to be passed as a command argument.
    std::string Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::path dir_;
};

TEST_F(DataBatchTest, InfoDescribesTextAndMfdFilesAsJson) {
    auto csv = Write("a.csv", "name,depth\nx,1\ny,2\n");
    auto r = RunBatch({"info", csv});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // A CSV column is reported as text even where its cells are all numbers, as in depth.
    EXPECT_EQ(r.out,
              "{\"kind\":\"data\",\"format\":\"csv\",\"records\":2,\"comment\":\"\",\"fields\":["
              "{\"name\":\"name\",\"tag\":\"\",\"type\":\"text\"},"
              "{\"name\":\"depth\",\"tag\":\"\",\"type\":\"text\"}]}\n");

    // One field of each type code from 1 to 5, with quotes, a backslash and a non-ASCII byte in
    // the tags to exercise the JSON escapes.
    std::string fields = FieldRecord("i", "say \"x\"", 1) + FieldRecord("l", "a\\b", 2) +
                         FieldRecord("f", "", 3) + FieldRecord("d", "", 4) +
                         FieldRecord("t", "\xE9t\xE9", 5);
    auto mfd =
        Write("b.dat", MfdFile(Chunk("COMM", "line one\nq\"uote\x01") + Chunk("FLDS", fields) +
                               Chunk("DATA", std::string(22, '\0'))));
    r = RunBatch({"info", mfd});  // an MFD file by its content, whatever its name
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\"kind\":\"data\",\"format\":\"mfd\",\"records\":1,"
              "\"comment\":\"line one\\nq\\\"uote\\u0001\",\"fields\":["
              "{\"name\":\"i\",\"tag\":\"say \\\"x\\\"\",\"type\":\"int\"},"
              "{\"name\":\"l\",\"tag\":\"a\\\\b\",\"type\":\"long\"},"
              "{\"name\":\"f\",\"tag\":\"\",\"type\":\"float\"},"
              "{\"name\":\"d\",\"tag\":\"\",\"type\":\"double\"},"
              "{\"name\":\"t\",\"tag\":\"\xC3\xA9t\xC3\xA9\",\"type\":\"text\"}]}\n");
    // Numbers show in their field's default display format.
    r = RunBatch({"cat", mfd});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Zero shows as 0 in the integer fields and 0.00 in the float and double ones; the text cell
    // is empty.
    EXPECT_EQ(r.out, "i\tl\tf\td\tt\n0\t0\t0.00\t0.00\t\n");
}

TEST_F(DataBatchTest, BadFilesFailWithTheReason) {
    // The extension is right but the opening bytes are not, so the content decides here too.
    auto bad = Write("bad.mfd", "MFX whatever");
    auto r = RunBatch({"info", bad});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "orva-batch: " + bad + ": not an MFD file\n");
    // Cut short inside its field list.
    std::string whole = MfdFile(Chunk("FLDS", FieldRecord("a", "", 1)) + Chunk("DATA", "\1\0"));
    // The first 30 bytes still hold the chunk's stated length, but not all of the data it
    // announces.
    auto cut = Write("cut.mfd", whole.substr(0, 30));
    r = RunBatch({"cat", cut});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "orva-batch: " + cut + ": the FLDS chunk runs past the end of the file\n");
    // Forty commas make 41 cells, over the limit of 32, although the name line has a single field.
    auto wide = Write("wide.csv", "a\n" + std::string(40, ',') + "\n");
    r = RunBatch({"cat", wide});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "orva-batch: " + wide + ": line 2 has more than 32 fields\n");
    // A cell that cannot be read stops the listing with the record it is in.
    auto damaged = Write("damaged.mfd", MfdFile(Chunk("FLDS", FieldRecord("t", "", 5)) +
                                                Chunk("DATA", U32(0) + U32(99)) +
                                                Chunk("TEXT", std::string("\0ab\0", 4))));
    r = RunBatch({"cat", damaged});
    EXPECT_EQ(r.exitCode, 1);
    // Listing is not all or nothing: the names and record 1, whose offset 0 leads to an empty
    // text, are already printed when record 2 points to 99 in a text area of 4 bytes.
    EXPECT_EQ(r.out, "t\n\n");
    EXPECT_EQ(r.err,
              "orva-batch: " + damaged + ": record 2: its text lies outside the text area\n");
    EXPECT_EQ(RunBatch({"cat", Path("missing.csv")}).exitCode, 1);
    EXPECT_EQ(RunBatch({"cat"}).exitCode, 2);
    // Records count from 1, so 0 is refused. Reading wide.csv would end in 1, as above; the 2
    // shows that the arguments are judged before the file's content.
    EXPECT_EQ(RunBatch({"cat", wide, "--from", "0"}).exitCode, 2);
    EXPECT_EQ(RunBatch({"convert", wide}).exitCode, 2);
    EXPECT_EQ(RunBatch({"convert", wide, Path("x.csv"), "--charset", "ebcdic"}).exitCode, 2);
    EXPECT_EQ(RunBatch({"convert", wide, Path("x.csv"), "--delimiter", "ab"}).exitCode, 2);
}

TEST_F(DataBatchTest, CatPrintsTheDisplayTextOfARange) {
    auto csv = Write("c.csv", "k,v\n1,\"a, b\"\n2,x\n3,y\n4,z\n");
    auto r = RunBatch({"cat", csv});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Display text drops the qualifiers: the quoted cell prints as a, b with a tab before it.
    EXPECT_EQ(r.out, "k\tv\n1\ta, b\n2\tx\n3\ty\n4\tz\n");
    r = RunBatch({"cat", csv, "--from", "2", "--count", "2"});
    EXPECT_EQ(r.out, "k\tv\n2\tx\n3\ty\n");
    // Starting past the last record is not an error; the names still print, as they do for a count
    // of 0.
    r = RunBatch({"cat", csv, "--from", "9"});
    EXPECT_EQ(r.out, "k\tv\n");
    r = RunBatch({"cat", csv, "--count", "0"});
    EXPECT_EQ(r.out, "k\tv\n");
}

TEST_F(DataBatchTest, ConvertRoundTripsThroughMfd) {
    // Already in the form the writer uses, with \r\n ends and quotes only where a cell needs them,
    // so the round trip can be compared byte for byte. It includes a quoted comma, doubled quotes
    // and a wholly blank record.
    std::string text =
        "id,name,note\r\n1,\xC3\xA9t\xC3\xA9,\"x,y\"\r\n2,,\"say \"\"hi\"\"\"\r\n,,\r\n";
    auto csv = Write("in.csv", text);
    auto r = RunBatch({"convert", csv, Path("mid.MFD"), "--charset", "utf8"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The upper-case extension must choose the MFD format too, which the opening bytes prove.
    EXPECT_EQ(Read("mid.MFD").substr(0, 4), "MFD ");
    r = RunBatch({"convert", Path("mid.MFD"), Path("out.csv"), "--charset", "utf8"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Read("out.csv"), text);
    // Other options for the text written: no names, semicolons, no qualifier.
    r = RunBatch({"convert", Path("mid.MFD"), Path("out.txt"), "--no-names", "--delimiter", ";",
                  "--qualifier", "none", "--charset", "ansi"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // With semicolons between cells the comma in x,y needs no protection, and without a qualifier
    // the quotes around hi are not doubled. The accented letters are single bytes again under
    // ansi.
    EXPECT_EQ(Read("out.txt"), "1;\xE9t\xE9;x,y\r\n2;;say \"hi\"\r\n;;\r\n");
    // A text file read with its options.
    r = RunBatch({"cat", Path("out.txt")});
    EXPECT_EQ(r.exitCode, 0);
    r = RunBatch({"convert", Path("out.txt"), Path("again.mfd"), "--no-names", "--delimiter", ";",
                  "--charset", "ansi"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = RunBatch({"cat", Path("again.mfd")});
    // Without a name line the fields get numbered names. The text was read as ansi, yet cat prints
    // it as UTF-8.
    EXPECT_EQ(r.out,
              "FIELD_1\tFIELD_2\tFIELD_3\n1\t\xC3\xA9t\xC3\xA9\tx,y\n2\t\tsay \"hi\"\n\t\t\n");
}

TEST_F(DataBatchTest, TheStoredTextFormatIsTheDefaultForTxtFiles) {
    Write("orva.ini", "[App]\nTXT File Format=0,1,59,39\n");
    auto txt = Write("s.txt", "'a;b';c\n");
    auto r = RunBatch({"cat", txt});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // No option was given to cat, so the stored line alone makes it split at the semicolon, keep
    // the one between apostrophes, and take the first line as data instead of names.
    EXPECT_EQ(r.out, "FIELD_1\tFIELD_2\na;b\tc\n");
}

TEST_F(DataBatchTest, EditsInPlace) {
    auto csv = Write("e.csv", "k,v\n1,a\n2,b\n3,c\n");
    // The field is found whatever its case: V selects v.
    auto r = RunBatch({"set", csv, "--record", "2", "--field", "V", "--value", "x,y"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Two blank records go in front, making 5 in all, with 3,c last. The delete at 5 asks for 9
    // but removes just that one, which leaves 4; record 5 is then one past the end, where set may
    // append.
    r = RunBatch({"insert", csv, "--at", "1", "--count", "2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = RunBatch({"delete", csv, "--at", "5", "--count", "9"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = RunBatch({"set", csv, "--record", "5", "--field", "k", "--value", "new"});  // appends
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Read("e.csv"), "k,v\r\n,\r\n,\r\n1,a\r\n2,\"x,y\"\r\nnew,\r\n");

    auto mfd = Path("e.mfd");
    ASSERT_EQ(RunBatch({"convert", csv, mfd}).exitCode, 0);
    // Drops the two blank records, so the MFD file holds 3 records for the checks that follow.
    ASSERT_EQ(RunBatch({"delete", mfd, "--at", "1", "--count", "2"}).exitCode, 0);
    ASSERT_EQ(RunBatch({"set", mfd, "--record", "1", "--field", "k", "--value", "one"}).exitCode,
              0);
    r = RunBatch({"cat", mfd});
    EXPECT_EQ(r.out, "k\tv\none\ta\n2\tx,y\nnew\t\n");

    // Only the place right after the last record can be appended to; 9 would leave a gap after
    // record 3.
    EXPECT_EQ(RunBatch({"set", mfd, "--record", "9", "--field", "k", "--value", "x"}).exitCode, 2);
    r = RunBatch({"set", mfd, "--record", "1", "--field", "nope", "--value", "x"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "orva-batch: no field named nope\n");
    // With 3 records, a delete may reach past the end but not start there.
    EXPECT_EQ(RunBatch({"delete", mfd, "--at", "4", "--count", "1"}).exitCode, 2);
    EXPECT_EQ(RunBatch({"insert", mfd, "--at", "1"}).exitCode, 2);
    // Emptied, a text file keeps its names and opens again.
    r = RunBatch({"delete", csv, "--at", "1", "--count", "99"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = RunBatch({"cat", csv});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "k\tv\n");
    // Nothing but the files themselves is left behind.
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir_))
        names.push_back(e.path().filename().string());
    // Directory order is unspecified, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"e.csv", "e.mfd"}));
}

}  // namespace
