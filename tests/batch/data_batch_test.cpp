/*
 * Runs batch commands on small tables in a temporary folder and checks exit codes, output, error
 * text and the exact bytes of the files produced. The fixture's helpers write the input and read
 * results back, and RunBatch takes the argument list in between. The folder is the shared state:
 * within a test, later commands often work on what earlier ones left, so steps can't be reordered
 * freely. Exit code 1 is expected for a file that can't be read, 2 for a malformed or incomplete
 * command line.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string_view>
#include <vector>

#include "../data/data_test_util.h"
#include "run_batch.h"

using orva::test::RunBatch;

namespace {

using orva::data::test::Chunk;
using orva::data::test::FieldRecord;
using orva::data::test::MfdFile;
using orva::data::test::U32;

// Gives a test its own folder and points ORVA_INI at a file in it, so stored settings come into
// play only when a test writes that file.
class DataBatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name together keep apart tests that run at the same time in
        // different processes.
        dir_ = std::filesystem::temp_directory_path() /
               ("orva-data-batch-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids come round again, so a folder left by an aborted run may still be here. Its
        // files would upset the tests that check what exists afterwards.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        ::setenv("ORVA_INI", Path("orva.ini").c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("ORVA_INI");
        std::filesystem::remove_all(dir_);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    std::string Write(const std::string& name, const std::string& bytes) const {
        // The stream is a temporary, destroyed and so flushed and closed at the end of this
        // statement, before a command opens the file. Binary mode keeps the line ends exactly as
        // given.
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        // A file that can't be opened reads as an empty string, so the caller sees a failed
        // comparison and no exception.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A table of typed fields whose display formats show two decimals.
    std::string TypedTable() {
        // Only the two latitudes lose digits at two decimals: 42.46372 and -10.123456 do, while 5,
        // 7, 1.5 and 2 don't. The count of 2 in the rounding warnings comes from this, so new
        // values here change those tests.
        auto csv = Write("in.csv",
                         "NAME,LATITUDE,LONGITUDE,DEPTH\nA,42.46372,5,1.5\nB,-10.123456,7,2\n");
        auto r = RunBatch({"fields", csv, Path("t.mfd"), "--def", "NAME:text", "--def",
                           "LATITUDE:double", "--def", "LONGITUDE:double", "--def",
                           "DEPTH:double"});
        // ASSERT_EQ can't be used in a function that returns a value, so a failed conversion is
        // reported here and the path is returned all the same.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return Path("t.mfd");
    }
    std::filesystem::path dir_;
};

TEST_F(DataBatchTest, InfoDescribesTextAndMfdFilesAsJson) {
    auto csv = Write("a.csv", "name,depth\nx,1\ny,2\n");
    auto r = RunBatch({"info", csv});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\"kind\":\"data\",\"format\":\"csv\",\"records\":2,\"comment\":\"\",\"fields\":["
              "{\"name\":\"name\",\"tag\":\"\",\"type\":\"text\"},"
              "{\"name\":\"depth\",\"tag\":\"\",\"type\":\"text\"}]}\n");

    // The codes 1 to 5 come out below as int, long, float, double and text. The tags carry a
    // quote, a backslash and single-byte accents, to exercise both JSON escaping and the
    // conversion to UTF-8, where E9 becomes C3 A9.
    std::string fields = FieldRecord("i", "say \"x\"", 1) + FieldRecord("l", "a\\b", 2) +
                         FieldRecord("f", "", 3) + FieldRecord("d", "", 4) +
                         FieldRecord("t", "\xE9t\xE9", 5);
    // The 22 zero bytes are read as one record of the five fields. There is no TEXT chunk, and the
    // zero text cell still lists as empty text.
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
    EXPECT_EQ(r.out, "i\tl\tf\td\tt\n0\t0\t0.00\t0.00\t\n");
}

TEST_F(DataBatchTest, BadFilesFailWithTheReason) {
    auto bad = Write("bad.mfd", "MFX whatever");
    auto r = RunBatch({"info", bad});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "orva-batch: " + bad + ": not an MFD file\n");
    // Cut short inside its field list.
    std::string whole = MfdFile(Chunk("FLDS", FieldRecord("a", "", 1)) + Chunk("DATA", "\1\0"));
    // Thirty bytes reach into the field list but not to its end, so the chunk claims more bytes
    // than the file has left.
    auto cut = Write("cut.mfd", whole.substr(0, 30));
    r = RunBatch({"cat", cut});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "orva-batch: " + cut + ": the FLDS chunk runs past the end of the file\n");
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
    EXPECT_EQ(r.out, "t\n\n");
    EXPECT_EQ(r.err,
              "orva-batch: " + damaged + ": record 2: its text lies outside the text area\n");
    EXPECT_EQ(RunBatch({"cat", Path("missing.csv")}).exitCode, 1);
    EXPECT_EQ(RunBatch({"cat"}).exitCode, 2);
    // Listing wide.csv fails with 1, as shown above, so a 2 here means the arguments are checked
    // before the contents. Records are numbered from 1, which rules out --from 0.
    EXPECT_EQ(RunBatch({"cat", wide, "--from", "0"}).exitCode, 2);
    EXPECT_EQ(RunBatch({"convert", wide}).exitCode, 2);
    EXPECT_EQ(RunBatch({"convert", wide, Path("x.csv"), "--charset", "ebcdic"}).exitCode, 2);
    EXPECT_EQ(RunBatch({"convert", wide, Path("x.csv"), "--delimiter", "ab"}).exitCode, 2);
}

TEST_F(DataBatchTest, CatPrintsTheDisplayTextOfARange) {
    // The quoted cell holds a comma. The listing separates cells with tabs and prints the cell's
    // text without its quotes.
    auto csv = Write("c.csv", "k,v\n1,\"a, b\"\n2,x\n3,y\n4,z\n");
    auto r = RunBatch({"cat", csv});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "k\tv\n1\ta, b\n2\tx\n3\ty\n4\tz\n");
    r = RunBatch({"cat", csv, "--from", "2", "--count", "2"});
    EXPECT_EQ(r.out, "k\tv\n2\tx\n3\ty\n");
    // A start past the last record is an empty range and no error: the names line still comes out,
    // just as with a count of 0.
    r = RunBatch({"cat", csv, "--from", "9"});
    EXPECT_EQ(r.out, "k\tv\n");
    r = RunBatch({"cat", csv, "--count", "0"});
    EXPECT_EQ(r.out, "k\tv\n");
}

TEST_F(DataBatchTest, ConvertRoundTripsThroughMfd) {
    // Covers a quoted comma, doubled quotes, an empty cell and a wholly empty record. The lines
    // already end in CR LF, the form convert writes, so the result can be compared with this text
    // byte for byte.
    std::string text =
        "id,name,note\r\n1,\xC3\xA9t\xC3\xA9,\"x,y\"\r\n2,,\"say \"\"hi\"\"\"\r\n,,\r\n";
    auto csv = Write("in.csv", text);
    // The output format follows the extension whatever its case; the check after it looks for the
    // MFD signature at the start of the file.
    auto r = RunBatch({"convert", csv, Path("mid.MFD"), "--charset", "utf8"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Read("mid.MFD").substr(0, 4), "MFD ");
    r = RunBatch({"convert", Path("mid.MFD"), Path("out.csv"), "--charset", "utf8"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Read("out.csv"), text);
    // Other options for the text written: no names, semicolons, no qualifier.
    r = RunBatch({"convert", Path("mid.MFD"), Path("out.txt"), "--no-names", "--delimiter", ";",
                  "--qualifier", "none", "--charset", "ansi"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Without a qualifier the inner quotes are written once and not doubled, and the accents
    // become single ANSI bytes. The empty record remains as two bare delimiters.
    EXPECT_EQ(Read("out.txt"), "1;\xE9t\xE9;x,y\r\n2;;say \"hi\"\r\n;;\r\n");
    // A text file read with its options.
    r = RunBatch({"cat", Path("out.txt")});
    EXPECT_EQ(r.exitCode, 0);
    // With --no-names the first line is data, so the fields get the names FIELD_1, FIELD_2 and
    // FIELD_3. The character set has to be right here for the E9 bytes to list as UTF-8 accents
    // below.
    r = RunBatch({"convert", Path("out.txt"), Path("again.mfd"), "--no-names", "--delimiter", ";",
                  "--charset", "ansi"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = RunBatch({"cat", Path("again.mfd")});
    EXPECT_EQ(r.out,
              "FIELD_1\tFIELD_2\tFIELD_3\n1\t\xC3\xA9t\xC3\xA9\tx,y\n2\t\tsay \"hi\"\n\t\t\n");
}

TEST_F(DataBatchTest, TheStoredTextFormatIsTheDefaultForTxtFiles) {
    // SetUp has already pointed ORVA_INI at this name. The cat below gets no options, so the split
    // at the semicolon, the apostrophes taken as qualifiers and the made-up field names all have
    // to come from this entry.
    Write("orva.ini", "[App]\nTXT File Format=0,1,59,39\n");
    auto txt = Write("s.txt", "'a;b';c\n");
    auto r = RunBatch({"cat", txt});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "FIELD_1\tFIELD_2\na;b\tc\n");
}

TEST_F(DataBatchTest, EditsInPlace) {
    auto csv = Write("e.csv", "k,v\n1,a\n2,b\n3,c\n");
    // Field names match without regard to case: V finds v. The new value holds a comma, so it must
    // be quoted when the file is written back.
    auto r = RunBatch({"set", csv, "--record", "2", "--field", "V", "--value", "x,y"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Inserting two records before the first turns three into five: two empty ones, then 1, 2 and
    // 3. The positions in the commands that follow depend on this.
    r = RunBatch({"insert", csv, "--at", "1", "--count", "2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Past the end is refused with the table's size, and nothing is deleted.
    r = RunBatch({"delete", csv, "--at", "5", "--count", "9"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("goes past the end of the table (5 records)"), std::string::npos) << r.err;
    r = RunBatch({"delete", csv, "--at", "5", "--count", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The delete took the record with 3 and left four, so 5 is the position right after the last
    // one. Further on, record 9 of a three-record table is refused, so set doesn't fill gaps.
    r = RunBatch({"set", csv, "--record", "5", "--field", "k", "--value", "new"});  // appends
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Read("e.csv"), "k,v\r\n,\r\n,\r\n1,a\r\n2,\"x,y\"\r\nnew,\r\n");

    auto mfd = Path("e.mfd");
    ASSERT_EQ(RunBatch({"convert", csv, mfd}).exitCode, 0);
    // Removes the two empty records that came over from the CSV. Three remain, which is why
    // position 4 is refused below.
    ASSERT_EQ(RunBatch({"delete", mfd, "--at", "1", "--count", "2"}).exitCode, 0);
    ASSERT_EQ(RunBatch({"set", mfd, "--record", "1", "--field", "k", "--value", "one"}).exitCode,
              0);
    r = RunBatch({"cat", mfd});
    EXPECT_EQ(r.out, "k\tv\none\ta\n2\tx,y\nnew\t\n");

    EXPECT_EQ(RunBatch({"set", mfd, "--record", "9", "--field", "k", "--value", "x"}).exitCode, 2);
    r = RunBatch({"set", mfd, "--record", "1", "--field", "nope", "--value", "x"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "orva-batch: no field named nope\n");
    EXPECT_EQ(RunBatch({"delete", mfd, "--at", "4", "--count", "1"}).exitCode, 2);
    EXPECT_EQ(RunBatch({"insert", mfd, "--at", "1"}).exitCode, 2);
    // Emptied, a text file keeps its names and opens again.
    r = RunBatch({"delete", csv, "--at", "1", "--count", "5"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = RunBatch({"cat", csv});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "k\tv\n");
    // Nothing but the files themselves is left behind.
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir_))
        names.push_back(e.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before comparing. No
    // orva.ini is expected either: this test writes none and the commands must not create one.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"e.csv", "e.mfd"}));
}

// Starts with a colon because it is appended to the output's path. It fits outputs that keep the
// order of TypedTable, where record 1 is A with its rounded latitude.
const char* const kRoundedWarning =
    ": 2 numbers were written rounded to their display format (first: record 1, field "
    "LATITUDE); --exact keeps them\n";

TEST_F(DataBatchTest, DisplayWritesWarnOfRoundedNumbersAndExactWritesKeepThem) {
    const std::string mfd = TypedTable();
    auto r = RunBatch({"convert", mfd, Path("d.csv"), "--to-charset", "utf8"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Display text includes the degree sign on the two coordinate fields, which is C2 B0 in UTF-8.
    // The --exact output further down has plain numbers without it.
    EXPECT_EQ(Read("d.csv"),
              "NAME,LATITUDE,LONGITUDE,DEPTH\r\nA,42.46\xC2\xB0,5.00\xC2\xB0,1.50\r\n"
              "B,-10.12\xC2\xB0,7.00\xC2\xB0,2.00\r\n");
    EXPECT_EQ(r.err, "orva-batch: warning: " + Path("d.csv") + kRoundedWarning);

    r = RunBatch({"convert", mfd, Path("e.csv"), "--exact"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Read("e.csv"),
              "NAME,LATITUDE,LONGITUDE,DEPTH\r\nA,42.46372,5,1.5\r\nB,-10.123456,7,2\r\n");

    // The sort writes straight into its file, in rank order: the first rounded value is then in
    // the second record.
    r = RunBatch({"sort", mfd, Path("s.csv"), "--key", "DEPTH:desc"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "orva-batch: warning: " + Path("s.csv") +
                         ": 2 numbers were written rounded to their display format (first: "
                         "record 1, field LATITUDE); --exact keeps them\n");
    r = RunBatch({"sort", mfd, Path("s.csv"), "--key", "DEPTH:desc", "--exact"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Read("s.csv"),
              "NAME,LATITUDE,LONGITUDE,DEPTH\r\nB,-10.123456,7,2\r\nA,42.46372,5,1.5\r\n");

    // The algorithm's variable z becomes a new last field: 1.5 * 3 = 4.5 for A and 2 * 3 = 6 for
    // B.
    auto alg = Write("a.plx", "double z;\nz = DEPTH * 3;\n");
    r = RunBatch({"plix", mfd, alg, Path("p.csv"), "--exact"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Read("p.csv"), "NAME,LATITUDE,LONGITUDE,DEPTH,z\r\nA,42.46372,5,1.5,4.5\r\n"
                             "B,-10.123456,7,2,6\r\n");
    r = RunBatch({"plix", mfd, alg, Path("p.csv")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find(kRoundedWarning), std::string::npos) << r.err;

    // Runs the remaining commands through one check. The list is built in the order the command
    // line needs: the input, for merge a second input (here the same table), the output, then the
    // command's own options. The paste replaces only A's name, so the latitude must come through
    // untouched.
    for (const char* command : {"fields", "paste", "merge"}) {
        std::vector<std::string> args = {command, mfd};
        if (std::string(command) == "merge") args.push_back(mfd);
        args.push_back(Path("x.csv"));
        if (std::string(command) == "fields") args.insert(args.end(), {"--def", "LATITUDE:double"});
        if (std::string(command) == "paste")
            args.insert(args.end(), {"--at", "1,NAME", "--text", Write("p.txt", "Z")});
        if (std::string(command) == "merge")
            args.insert(args.end(), {"--radius", "1", "--weighting", "equal", "--field", "DEPTH"});
        args.push_back("--exact");
        r = RunBatch(args);
        ASSERT_EQ(r.exitCode, 0) << command << ": " << r.err;
        EXPECT_EQ(r.err, "") << command;
        // The three commands give different tables, so only the unrounded latitude that each must
        // contain is looked for.
        EXPECT_NE(Read("x.csv").find("42.46372"), std::string::npos) << command;
    }
}

TEST_F(DataBatchTest, Utf8FilesAreReadAsUtf8AndOutputKeepsTheInputsCharacterSet) {
    auto utf8 = Write("u.csv", "NAME,V\nZ\xC3\xBCrich,1\nK\xC3\xB6ln,2\n");
    auto r = RunBatch({"info", utf8});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The charset entry appears between format and records when the file is recognised as UTF-8.
    // The plain ASCII file in the first info test has no such entry.
    EXPECT_NE(r.out.find("\"format\":\"csv\",\"charset\":\"utf8\",\"records\":2"),
              std::string::npos)
        << r.out;
    r = RunBatch({"cat", utf8});
    EXPECT_EQ(r.out, "NAME\tV\nZ\xC3\xBCrich\t1\nK\xC3\xB6ln\t2\n");
    // Every command that reads delimited text takes --charset; the output keeps the input's.
    r = RunBatch({"fields", utf8, Path("f.csv"), "--infer"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Read("f.csv"), "NAME,V\r\nZ\xC3\xBCrich,1\r\nK\xC3\xB6ln,2\r\n");
    // The output's character set can differ from the input's: the two-byte accents become F6 and
    // FC. Descending V puts the record with 2 first.
    r = RunBatch({"sort", utf8, Path("s.csv"), "--key", "V:desc", "--to-charset", "ansi"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Read("s.csv"), "NAME,V\r\nK\xF6ln,2\r\nZ\xFCrich,1\r\n");
    // Named, the character set wins: read as PC-8 and written back as PC-8, the bytes stay.
    r = RunBatch({"fields", utf8, Path("p.csv"), "--infer", "--charset", "pc8"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Read("p.csv"), "NAME,V\r\nZ\xC3\xBCrich,1\r\nK\xC3\xB6ln,2\r\n");
    // Only a usage error, exit code 2, counts as a failure here, since the point is that the
    // option is accepted. The table has no coordinate fields, so the merge is not required to
    // succeed.
    for (std::vector<std::string> args :
         {std::vector<std::string>{"stats", utf8, "--charset", "utf8"},
          {"merge", utf8, utf8, Path("m.csv"), "--radius", "1", "--weighting", "equal", "--field",
           "V", "--charset", "utf8"},
          {"cat", utf8, "--charset", "ansi"},
          {"set", Write("e.csv", "a\nx\n"), "--record", "1", "--field", "a", "--value", "y",
           "--charset", "utf8"}}) {
        r = RunBatch(args);
        EXPECT_NE(r.exitCode, 2) << args[0] << ": " << r.err;
    }
    EXPECT_EQ(RunBatch({"sort", utf8, Path("s.csv"), "--key", "V", "--to-charset", "koi8"}).exitCode,
              2);
    // An edit in place writes the file back in the character set its bytes were read in.
    auto edited = Write("ed.csv", "NAME,V\nZ\xC3\xBCrich,1\n");
    r = RunBatch({"set", edited, "--record", "1", "--field", "V", "--value", "5"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Read("ed.csv"), "NAME,V\r\nZ\xC3\xBCrich,5\r\n");

    // A PC-8 file (not UTF-8) is read as the settings say; a byte-order mark means UTF-8.
    auto pc8 = Write("p8.csv", "NAME\nZ\x81rich\n");
    // Nothing marks this file as UTF-8, so info reports no character set. The cat below still
    // turns byte 81 into the UTF-8 form of the same letter.
    r = RunBatch({"info", pc8});
    EXPECT_EQ(r.out.find("charset"), std::string::npos) << r.out;
    EXPECT_EQ(RunBatch({"cat", pc8}).out, "NAME\nZ\xC3\xBCrich\n");
    auto bom = Write("b.csv", "\xEF\xBB\xBFNAME\nabc\n");
    r = RunBatch({"info", bom});
    EXPECT_NE(r.out.find("\"charset\":\"utf8\""), std::string::npos) << r.out;
    // The name must begin directly with N. A byte-order mark kept as data would stand in front of
    // the first field's name and break lookups by name.
    EXPECT_NE(r.out.find("{\"name\":\"NAME\""), std::string::npos) << r.out;
}

// Names with accents and doubles of every magnitude go from a UTF-8 CSV to MFD by guessed
// types and back to CSV unchanged.
TEST_F(DataBatchTest, GuessedTypesThenExactConversionGiveBackTheSameNamesAndDoubles) {
    // Some literals are split because a hex escape takes in as many hex digits as follow: without
    // the break after A9, the a of "al" would become part of the escape.
    const char* const names[] = {"Z\xC3\xBCrich", "M\xC3\xA1laga", "Montr\xC3\xA9" "al",
                                 "\xC3\x91u\xC3\xB1oa", "G\xC3\xA4vle", "Besan\xC3\xA7on",
                                 "K\xC3\xB6ln", "\xC3\x85re"};
    // The fixed seed makes a run repeatable, so a record reported as wrong can be found again.
    std::mt19937_64 random(25);
    std::uniform_real_distribution<double> latitude(-90, 90), mantissa(-1, 1);
    std::uniform_int_distribution<int> exponent(-900, 900), name(0, 7);
    struct Record {
        std::string name;
        double latitude, value;
    };
    std::vector<Record> records;
    std::string csv = "NAME,LATITUDE,VALUE\n";
    constexpr int kRecords = 100000;
    for (int i = 0; i < kRecords; ++i) {
        // The index makes each name unique. Exponents from -900 to 900 keep the values between
        // about 1e-271 and 1e271 in size for ordinary mantissas, inside the range of a double, so
        // none overflows to infinity.
        Record rec{std::string(names[name(random)]) + " " + std::to_string(i), latitude(random),
                   std::ldexp(mantissa(random), exponent(random))};
        char text[64];
        csv += rec.name + ",";
        // Without a format, to_chars writes the shortest digits that read back as the same double.
        // It adds no terminating NUL, so the returned pointer marks where the text ends.
        csv.append(text, std::to_chars(text, text + sizeof text, rec.latitude).ptr);
        csv += ",";
        // As other programs write them: 17 digits.
        csv.append(text, std::to_chars(text, text + sizeof text, rec.value,
                                       std::chars_format::scientific, 16)
                             .ptr);
        csv += "\n";
        records.push_back(std::move(rec));
    }
    auto in = Write("big.csv", csv);
    auto r = RunBatch({"fields", in, Path("big.mfd"), "--infer"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = RunBatch({"info", Path("big.mfd")});
    EXPECT_NE(r.out.find("{\"name\":\"LATITUDE\",\"tag\":\"\",\"type\":\"double\"},"
                         "{\"name\":\"VALUE\",\"tag\":\"\",\"type\":\"double\"}"),
              std::string::npos)
        << r.out;
    // Needs --exact, as display text would cut the numbers to a few decimals and the comparison
    // below could not hold.
    r = RunBatch({"convert", Path("big.mfd"), Path("back.csv"), "--exact", "--to-charset", "utf8"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;

    std::istringstream back(Read("back.csv"));
    std::string line;
    ASSERT_TRUE(std::getline(back, line));
    EXPECT_EQ(line, "NAME,LATITUDE,VALUE\r");
    int wrong = 0, count = 0;
    // True when the whole text parses as one number whose bits equal the wanted double. Comparing
    // bytes is stricter than ==, which would take -0 for 0; checking the end pointer rejects
    // trailing characters such as a degree sign.
    auto same = [](std::string_view text, double want) {
        double v;
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        return ec == std::errc() && p == text.data() + text.size() &&
               std::memcmp(&v, &want, sizeof v) == 0;
    };
    while (std::getline(back, line) && count < kRecords) {
        // The increment comes after the lookup, so count is the record's number from 1 by the time
        // a failure message prints it.
        const Record& rec = records[static_cast<size_t>(count++)];
        ASSERT_FALSE(line.empty());
        line.pop_back();  // the carriage return
        // The generated names contain no comma, so the first two commas on the line enclose the
        // latitude.
        size_t a = line.find(','), b = line.find(',', a + 1);
        ASSERT_NE(b, std::string::npos) << line;
        bool ok = line.substr(0, a) == rec.name &&
                  same(std::string_view(line).substr(a + 1, b - a - 1), rec.latitude) &&
                  same(std::string_view(line).substr(b + 1), rec.value);
        // Counts each wrong record but prints only the first three, so a general failure doesn't
        // flood the log with 100000 lines.
        if (!ok && ++wrong < 4) ADD_FAILURE() << "record " << count << ": " << line;
    }
    EXPECT_EQ(count, kRecords);
    EXPECT_EQ(wrong, 0);
    EXPECT_FALSE(std::getline(back, line));
}

}  // namespace

// The commands a desktop session's script needs besides the edits above: Clear, New Data, a
// new field of a taken name, and a paste of ORVA data values.
TEST_F(DataBatchTest, ClearMakesCellsUndefinedInTheFieldsNamed) {
    auto csv = Write("c.csv", "k,v,w\n1,a,x\n2,b,y\n3,c,z\n");
    auto mfd = Path("c.mfd");
    ASSERT_EQ(RunBatch({"convert", csv, mfd}).exitCode, 0);
    struct Case {
        std::vector<std::string> words;
        int exitCode;
        std::string cat;  // the table afterwards
    };
    // The cases run in order on the same file and each starts from what the last one left, so they
    // can't be moved or dropped singly. The first clears two fields of record 2, with W finding w.
    // The second names no field and so clears all of record 3. The third shows that a count of 0
    // is accepted and changes nothing.
    const std::vector<Case> cases{
        {{"--at", "2", "--count", "1", "--field", "v", "--field", "W"}, 0,
         "k\tv\tw\n1\ta\tx\n2\t\t\n3\tc\tz\n"},
        {{"--at", "3", "--count", "1"}, 0, "k\tv\tw\n1\ta\tx\n2\t\t\n\t\t\n"},
        {{"--at", "1", "--count", "0"}, 0, "k\tv\tw\n1\ta\tx\n2\t\t\n\t\t\n"},
        // Past the end, an unknown field, no --at: refused, the table as it was.
        {{"--at", "3", "--count", "2"}, 2, "k\tv\tw\n1\ta\tx\n2\t\t\n\t\t\n"},
        {{"--at", "1", "--count", "1", "--field", "nope"}, 1, "k\tv\tw\n1\ta\tx\n2\t\t\n\t\t\n"},
        {{"--count", "1"}, 2, "k\tv\tw\n1\ta\tx\n2\t\t\n\t\t\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"clear", mfd};
        args.insert(args.end(), c.words.begin(), c.words.end());
        const auto r = RunBatch(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.words[0] << " " << r.err;
        EXPECT_EQ(RunBatch({"cat", mfd}).out, c.cat) << c.words[1];
    }
    // The number cells are undefined, not zero.
    auto r = RunBatch({"convert", mfd, Path("c2.csv")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Read("c2.csv"), "k,v,w\r\n1,a,x\r\n2,,\r\n,,\r\n");
}

TEST_F(DataBatchTest, NewDataMakesAnEmptyTableAndANewFieldMayTakeAnOldName) {
    auto r = RunBatch({"new-data", Path("n.mfd"), "--def", "LATITUDE:float:Degrees", "--def",
                       "NAME:text"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = RunBatch({"info", Path("n.mfd")});
    EXPECT_NE(r.out.find("\"records\":0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("{\"name\":\"LATITUDE\",\"tag\":\"Degrees\",\"type\":\"float\"}"),
              std::string::npos)
        << r.out;
    // In turn: no field at all, an unknown type, two names that differ only in case, and an output
    // name without a table extension.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"new-data", Path("x.mfd")},
          {"new-data", Path("x.mfd"), "--def", "A:nope"},
          {"new-data", Path("x.mfd"), "--def", "A:int", "--def", "a:int"},
          {"new-data", Path("x.dat"), "--def", "A:int"}}) {
        EXPECT_EQ(RunBatch(bad).exitCode, 2) << bad.back();
        EXPECT_FALSE(std::filesystem::exists(Path("x.mfd")));
    }
    // "NAME:TYPE=" is a new field even where the table has one of its name: its cells start
    // undefined; "=SOURCE" maps one, a plain name maps the field of that name.
    auto csv = Write("m.csv", "A,B\n1,x\n2,y\n");
    // A has nothing after its equals sign, so its cells stay empty although the input has an A. C
    // takes that field's values instead, which gives 1 and 2 in the last column.
    r = RunBatch({"fields", csv, Path("m.mfd"), "--def", "A:int:=", "--def", "B:text:=B",
                  "--def", "C:int=A"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(RunBatch({"cat", Path("m.mfd")}).out, "A\tB\tC\n\tx\t1\n\ty\t2\n");
    r = RunBatch({"fields", csv, Path("m.mfd"), "--def", "A:int=Z"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("IN has no field named Z"), std::string::npos) << r.err;
}

TEST_F(DataBatchTest, PasteTakesOrvaDataValuesInFullPrecision) {
    auto csv = Write("p.csv", "N,T\nx,1\ny,2\n");
    auto mfd = Path("p.mfd");
    ASSERT_EQ(RunBatch({"fields", csv, mfd, "--def", "N:text", "--def", "T:double"}).exitCode, 0);
    // Two rows by one column: 0.125 and undefined, whose text shows them rounded.
    std::string block;
    // Appends raw bytes one item at a time. A struct with the same members would get padding after
    // the 16-bit count and shift the doubles.
    auto put = [&block](const void* p, size_t n) { block.append(static_cast<const char*>(p), n); };
    const int32_t rows = 2;
    const int16_t cols = 1;
    // The second value, -1e308, stands for an undefined cell: y ends up empty in the output below.
    // The whole block is 4 + 2 + 16 = 22 bytes.
    const double values[] = {0.125, -1e308};
    put(&rows, 4);
    put(&cols, 2);
    put(values, sizeof values);
    Write("v.values", block);
    Write("v.txt", "0.13");
    // The text file has one rounded cell, the block two exact ones, and the selection is two rows
    // by one column. Getting 0.125 and an empty cell instead of 0.13 and 2 shows that the values
    // win over the text.
    auto r = RunBatch({"paste", mfd, Path("q.mfd"), "--at", "1,T", "--text", Path("v.txt"),
                       "--values", Path("v.values"), "--range", "selection", "--size", "2,1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = RunBatch({"convert", Path("q.mfd"), Path("q.csv"), "--exact"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Read("q.csv"), "N,T\r\nx,0.125\r\ny,\r\n");
    // Without the values the text is what is pasted.
    r = RunBatch({"paste", mfd, Path("q.mfd"), "--at", "1,T", "--text", Path("v.txt")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(RunBatch({"convert", Path("q.mfd"), Path("q.csv"), "--exact"}).exitCode, 0);
    EXPECT_EQ(Read("q.csv"), "N,T\r\nx,0.13\r\ny,2\r\n");
    // A block that is no block of values is refused, nothing written.
    Write("bad.values", "\x05\x00\x00");
    // The earlier pastes wrote this file, so it must go first for the check at the end to say
    // anything about the refused one.
    std::filesystem::remove(Path("q.mfd"));
    r = RunBatch({"paste", mfd, Path("q.mfd"), "--at", "1,T", "--text", Path("v.txt"),
                  "--values", Path("bad.values")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no block of ORVA data values"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(Path("q.mfd")));
}

// An MFD file keeps no display formats: convert --format gives the numbers of a text output
// the ones a desktop session had.
TEST_F(DataBatchTest, ConvertWritesNumbersInTheDisplayFormatsGiven) {
    auto mfd = TypedTable();
    struct Case {
        std::vector<std::string> formats;
        int exitCode;
        std::string csv;  // the output, when written
    };
    // A format is FIELD:TYPE:DECIMALS, with the field in any case and the type also in hex. In the
    // second case depth 1.5 becomes 1.5000, and latitude loses both its decimals and its degree
    // sign, since the given format replaces the default one. The refused formats lack a part, ask
    // for 65 decimals, have a type that is no number, or name an unknown field.
    const std::vector<Case> cases{
        {{}, 0, "NAME,LATITUDE,LONGITUDE,DEPTH\r\nA,42.46\xB0,5.00\xB0,1.50\r\nB,-10.12\xB0,7.00\xB0,2.00\r\n"},
        {{"DEPTH:1:4", "latitude:0x1:0"}, 0,
         "NAME,LATITUDE,LONGITUDE,DEPTH\r\nA,42,5.00\xB0,1.5000\r\nB,-10,7.00\xB0,2.0000\r\n"},
        {{"DEPTH:2:1"}, 0, "NAME,LATITUDE,LONGITUDE,DEPTH\r\nA,42.46\xB0,5.00\xB0,1.5e+000\r\nB,-10.12\xB0,7.00\xB0,2.0e+000\r\n"},
        {{"DEPTH:1"}, 2, ""},
        {{"DEPTH:1:65"}, 2, ""},
        {{"DEPTH:x:2"}, 2, ""},
        {{"NOPE:1:2"}, 2, ""},
    };
    for (const Case& c : cases) {
        // Clears the previous case's output. Otherwise a refused format would seem to have written
        // a file.
        std::filesystem::remove(Path("f.csv"));
        std::vector<std::string> args{"convert", mfd, Path("f.csv"), "--charset", "ansi"};
        for (const std::string& f : c.formats) {
            args.push_back("--format");
            args.push_back(f);
        }
        const auto r = RunBatch(args);
        const std::string name = c.formats.empty() ? "none" : c.formats[0];
        EXPECT_EQ(r.exitCode, c.exitCode) << name << ": " << r.err;
        if (c.exitCode == 0) EXPECT_EQ(Read("f.csv"), c.csv) << name;
        else EXPECT_FALSE(std::filesystem::exists(Path("f.csv"))) << name;
    }
}
