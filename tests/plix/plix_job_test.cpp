// Applying an algorithm to a table: the result's fields and records, the counters, the error
// log, abort and accept or reject.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "data/data_table.h"
#include "plix/plix_codes.h"
#include "plix/plix_job.h"

namespace orva::plix {
namespace {

using data::DataTable;
using data::FieldDef;
using data::FieldList;

// A table with fields x (double), k (int), name (text), latitude (double) holding
// x = record number from 1, k = 10 * x, name = "r<x>", latitude = 95.
std::unique_ptr<DataTable> MakeTable(int records) {
    FieldList fields;
    // The first element names std::pair so that the type of the list can be deduced; the plain
    // brace pairs after it convert to that type.
    for (auto [name, type] : {std::pair{"x", data::kDouble},
                              {"k", data::kInt},
                              {"name", data::kText},
                              {"latitude", data::kDouble}}) {
        FieldDef def;
        def.name = name;
        def.type = type;
        // The display format shapes later results, not just output: a number assigned to a text
        // field is stored as formatted text, so the expected strings in the tests depend on it.
        data::setDefaultDisplayFormat(def);
        // add gives the index of the new field, or a negative number if it refuses it. The order
        // here fixes the indexes 0 to 3 used below.
        EXPECT_GE(fields.add(def), 0);
    }
    auto t = DataTable::createTable(fields);
    // Row numbers start at 0 and the values at 1, so row r holds x = r + 1. The tests rely on x
    // being equal to the record number that algorithms and messages show.
    for (int r = 0; r < records; ++r) {
        EXPECT_TRUE(t->setNumber(r, 0, r + 1));
        EXPECT_TRUE(t->setNumber(r, 1, 10 * (r + 1)));
        EXPECT_TRUE(t->setText(r, 2, "r" + std::to_string(r + 1)));
        EXPECT_TRUE(t->setNumber(r, 3, 95));
    }
    return t;
}

// Reading an undefined cell succeeds and gives kUndefined, so a failed expectation here means a
// wrong row or field, not an empty cell.
double Cell(DataTable& t, int32_t r, const char* field) {
    double v = 0;
    EXPECT_TRUE(t.getNumber(r, t.findField(field), v));
    return v;
}
std::string Text(DataTable& t, int32_t r, const char* field) {
    std::string s;
    EXPECT_TRUE(t.getText(r, t.findField(field), s));
    return s;
}

// What remains of a job once Apply has returned and the job itself is gone. The table is owned
// here and stays null if the compilation failed.
struct Run {
    ProcessResult result;
    Counters counters;
    std::unique_ptr<DataTable> table;
    std::vector<std::string> errors;
};

// Compiles, processes and accepts in one go, for tests that don't need the job in between. The
// source must exist before the job, which is constructed on it, and the result is a separate
// table.
Run Apply(DataTable& source, const std::string& algorithm, const ErrorHandler& onError = {}) {
    PlixJob job(source);
    CompileError e;
    Run out{};
    if (!job.Compile(algorithm, e)) {
        // ADD_FAILURE records the failure and lets the function return a value; the ASSERT macros
        // can't be used in a function that returns something.
        ADD_FAILURE() << algorithm << ": " << e.message;
        return out;
    }
    common::NullProgress progress;
    out.result = job.Process(progress, onError);
    out.counters = job.counters();
    out.errors = job.errorMessages();
    // Accept hands the result table over to the caller, so it outlives the job, which is destroyed
    // on return. The counters and messages are copied for the same reason.
    out.table = job.Accept();
    return out;
}

// For record 1, tmp is 2, so z is 2 + 10 = 12 and name becomes the text of 1 / 4. New fields
// follow the source's own in order of declaration, and a declared field gets its column even if
// nothing is assigned to it.
TEST(PlixJob, AssignmentsAndNewFields) {
    auto src = MakeTable(3);
    auto run = Apply(*src, "double z; int w; local tmp; tmp = x * 2; z = tmp + k; name = x / 4;");
    ASSERT_EQ(run.result, ProcessResult::kFinished);
    DataTable& out = *run.table;
    ASSERT_EQ(out.fieldCount(), 6);  // x, k, name, latitude, z, w (tmp is local)
    EXPECT_EQ(out.fields()[4].name, "z");
    EXPECT_EQ(out.fields()[4].type, data::kDouble);
    EXPECT_EQ(out.fields()[5].name, "w");
    EXPECT_EQ(out.fields()[5].type, data::kInt);
    EXPECT_TRUE(out.fields()[5].tag.empty());
    ASSERT_EQ(out.recordCount(), 3);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(Cell(out, r, "z"), 2.0 * (r + 1) + 10 * (r + 1));
        EXPECT_EQ(Cell(out, r, "w"), data::kUndefined);  // never assigned
        EXPECT_EQ(Cell(out, r, "x"), r + 1);
    }
    // A text field receives the number in its display format.
    EXPECT_EQ(Text(out, 0, "name"), "0.25");
    // The source is unchanged.
    EXPECT_EQ(Text(*src, 0, "name"), "r1");
    EXPECT_EQ(run.counters.processed, 3);
    EXPECT_EQ(run.counters.kept, 3);
    EXPECT_EQ(run.counters.percent(), 100);
}

// The algorithm reads the normalised 90, but the source's 95 is copied to the result as long as
// latitude is not assigned. In record 2 the assignment to itself counts, and so the clamped value
// is written.
TEST(PlixJob, LatitudeSeenNormalisedButKeptUnlessAssigned) {
    auto src = MakeTable(2);
    auto run = Apply(*src, "double seen; seen = latitude; if (record == 2) latitude = latitude;");
    DataTable& out = *run.table;
    EXPECT_EQ(Cell(out, 0, "seen"), 90);
    EXPECT_EQ(Cell(out, 0, "latitude"), 95);
    EXPECT_EQ(Cell(out, 1, "latitude"), 90);
}

// By record, copy is undefined, 1, 2, 3, 4. Record 3 is deleted, so result row 2 is record 4 with
// copy 3: the deletion drops the row but not the value that last had taken. first is set in record
// 1 and stays 7 in the later rows.
TEST(PlixJob, DeclaredVariablesCarryAcrossRecords) {
    auto src = MakeTable(5);
    auto run = Apply(*src,
                     "double first; double prev; local last; double copy;\n"
                     "if (record == 1) first = x * 7;\n"
                     "prev = last; last = x; copy = prev;\n"
                     "if (record == 3) return(delete);");
    DataTable& out = *run.table;
    ASSERT_EQ(out.recordCount(), 4);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(Cell(out, r, "first"), 7);
    EXPECT_EQ(Cell(out, 0, "copy"), data::kUndefined);  // undefined before the first record
    EXPECT_EQ(Cell(out, 1, "copy"), 1);
    EXPECT_EQ(Cell(out, 2, "copy"), 3);  // record 4 saw record 3's value, deleted or not
    EXPECT_EQ(Cell(out, 2, "x"), 4);
}

// Deleting is a normal outcome: a run that keeps nothing still ends as kFinished, with its records
// counted as discarded by the algorithm and not as errors.
TEST(PlixJob, EveryRecordDeleted) {
    auto src = MakeTable(7);
    auto run = Apply(*src, "if (x > 0) return(delete);");
    EXPECT_EQ(run.result, ProcessResult::kFinished);
    EXPECT_EQ(run.table->recordCount(), 0);
    EXPECT_EQ(run.counters.processed, 7);
    EXPECT_EQ(run.counters.discardedByAlgorithm(), 7);
    EXPECT_EQ(run.counters.errors, 0);
}

// With no records there is still a result table to accept, with fields and no rows, and the
// percentage is 0 rather than a division by the zero count.
TEST(PlixJob, EmptyTable) {
    auto src = MakeTable(0);
    auto run = Apply(*src, "x = 1;");
    EXPECT_EQ(run.result, ProcessResult::kFinished);
    EXPECT_EQ(run.counters.percent(), 0);
    ASSERT_TRUE(run.table);
    EXPECT_EQ(run.table->recordCount(), 0);
}

// x - 5 is 0 in record 5. The failed record is left out of the result and counted as an error, not
// as a deletion, so seven rows remain and row 4 holds record 6.
TEST(PlixJob, DivisionByZeroInTheFifthRecord) {
    auto src = MakeTable(8);
    std::vector<RunTimeErrorReport> seen;
    auto run = Apply(*src, "double z; z = 1 / (x - 5);", [&](const RunTimeErrorReport& r, bool&) {
        seen.push_back(r);
        return ErrorAnswer::kContinue;
    });
    EXPECT_EQ(run.result, ProcessResult::kFinishedWithErrors);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].record, 5);
    EXPECT_EQ(seen[0].code, kErrFloatingPoint);
    EXPECT_EQ(seen[0].message, "Record 5:  Divide by zero");
    EXPECT_EQ(run.errors, std::vector<std::string>{"Record 5:  Divide by zero"});
    EXPECT_EQ(run.counters.errors, 1);
    EXPECT_EQ(run.counters.discardedByAlgorithm(), 0);
    ASSERT_EQ(run.table->recordCount(), 7);
    EXPECT_EQ(Cell(*run.table, 4, "x"), 6);
}

TEST(PlixJob, TwoHundredFiftyFailuresKeepTheLastTwoHundred) {
    auto src = MakeTable(300);
    PlixJob job(*src);
    CompileError e;
    ASSERT_TRUE(job.Compile("double z; if (x > 50) z = sqrt(-x);", e));
    int asked = 0;
    common::NullProgress progress;
    auto result = job.Process(progress, [&](const RunTimeErrorReport&, bool& suppress) {
        if (++asked == 3) suppress = true;
        return ErrorAnswer::kContinue;
    });
    EXPECT_EQ(result, ProcessResult::kFinishedWithErrors);
    EXPECT_EQ(asked, 3);  // then warnings were suppressed
    EXPECT_TRUE(job.suppressWarnings());
    EXPECT_EQ(job.counters().errors, 250);
    size_t all = 0;
    EXPECT_TRUE(job.forEachError([&](std::string_view line) {
        EXPECT_EQ(line, "Record " + std::to_string(51 + all) + ":  sqrt() domain error");
        ++all;
        return true;
    }));
    EXPECT_EQ(all, 250u);
    auto last = job.errorMessages();
    ASSERT_EQ(last.size(), 200u);
    EXPECT_EQ(last.front(), "Record 101:  sqrt() domain error");
    EXPECT_EQ(last.back(), "Record 300:  sqrt() domain error");
    EXPECT_EQ(job.errorMessages(1000, 6).front(), "Record");
    // The log is anonymous: a kill at any moment leaves no file of its name behind.
    std::string log = job.errorLogPath();
    EXPECT_EQ(std::filesystem::path(log).filename().string().rfind("ERR", 0), 0u) << log;
    EXPECT_FALSE(std::filesystem::exists(log));
    job.Reject();
    EXPECT_FALSE(job.result());
    EXPECT_TRUE(job.errorLogPath().empty());
}

// x - 3 is 0 in record 3, so the run stops there and the failing record counts as processed. An
// aborted run can still be accepted or rejected; once rejected, there is nothing left for Accept
// to hand out.
TEST(PlixJob, AbortFromTheErrorDialog) {
    auto src = MakeTable(10);
    PlixJob job(*src);
    CompileError e;
    ASSERT_TRUE(job.Compile("double z; z = 1 / (x - 3);", e));
    common::NullProgress progress;
    auto result =
        job.Process(progress, [](const RunTimeErrorReport&, bool&) { return ErrorAnswer::kAbort; });
    EXPECT_EQ(result, ProcessResult::kAborted);
    EXPECT_EQ(job.counters().processed, 3);
    EXPECT_EQ(job.errorMessages().size(), 1u);
    job.Reject();
    EXPECT_FALSE(job.Accept());
}

// Asks to stop at its second step.
class StopSoon final : public common::Progress {
public:
    void restart(int64_t total) override { total_ = total; }
    // The first call returns true and goes on; the second returns false, which asks the job to
    // stop. The total starts at -1 so that a test can tell whether restart was called.
    bool step(int64_t) override { return ++steps_ < 2; }
    void setInfo(std::string_view) override {}
    int64_t total_ = -1;
    int steps_ = 0;
};

// There are no errors to show, so stopping discards the result at once, without a call to Reject.
// The test asks just for fewer than 1000 processed records, because how many records lie between
// two steps is the job's own affair.
TEST(PlixJob, AbortRequestedWithoutErrorsRejectsAtOnce) {
    auto src = MakeTable(1000);
    PlixJob job(*src);
    CompileError e;
    ASSERT_TRUE(job.Compile("x = x + 1;", e));
    StopSoon progress;
    EXPECT_EQ(job.Process(progress), ProcessResult::kRejected);
    EXPECT_EQ(progress.total_, 1000);
    EXPECT_LT(job.counters().processed, 1000);
    EXPECT_FALSE(job.result());
}

// Record 1 divides by zero, so there is an error to look at when the stop comes, and the run ends
// as kAborted instead of being rejected. The choice depends on the warnings as well: with them
// suppressed, the error no longer holds the result back.
TEST(PlixJob, AbortRequestedWithErrorsEndsAborted) {
    auto src = MakeTable(1000);
    PlixJob job(*src);
    CompileError e;
    ASSERT_TRUE(job.Compile("x = 1 / (x - 1);", e));
    StopSoon progress;
    EXPECT_EQ(job.Process(progress), ProcessResult::kAborted);
    EXPECT_EQ(job.counters().errors, 1);
    // With warnings suppressed, the same request rejects at once.
    job.setSuppressWarnings(true);
    StopSoon again;
    EXPECT_EQ(job.Process(again), ProcessResult::kRejected);
}

// Binary mode keeps the line ends as they are in the file; the comparison is byte by byte and the
// expected rows contain "\r\n".
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PlixJob, StreamingIntoAFileWritesWhatTheResultTableSaves) {
    auto src = MakeTable(40);
    const std::string dir = std::filesystem::temp_directory_path().string() + "/orva-plix-job-" +
                            std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    const char* alg =
        "double z; int w; local c; c = c + 1; if (c == 1) c = 0;\n"
        "if (mod(x, 3) == 0) return(delete); if (x == 7) z = 1 / 0; z = x / 4; name = k;";
    data::FileSpec streamed{dir + "/streamed.csv", data::kTextFile, {}};
    data::FileSpec saved{dir + "/saved.csv", data::kTextFile, {}};
    Counters a, b;
    {
        PlixJob job(*src);
        CompileError e;
        ASSERT_TRUE(job.Compile(alg, e)) << e.message;
        std::string why;
        auto writer = data::TableFileWriter::Begin(streamed, job.resultFields(), "", 40, &why);
        ASSERT_TRUE(writer) << why;
        common::NullProgress progress;
        EXPECT_EQ(job.ProcessInto(*writer, progress), ProcessResult::kFinishedWithErrors);
        EXPECT_FALSE(job.result());
        ASSERT_TRUE(writer->Commit(&why)) << why;
        a = job.counters();
    }
    auto run = Apply(*src, alg);
    b = run.counters;
    std::string why;
    ASSERT_TRUE(data::DataTable::saveToFile(run.table, saved, &why)) << why;
    EXPECT_EQ(a.kept, b.kept);
    EXPECT_EQ(a.errors, 1);
    EXPECT_EQ(b.errors, 1);
    EXPECT_EQ(ReadAll(streamed.path), ReadAll(saved.path));
    // Records 3 and 6 deleted, record 7 failed; the text field got k in its display format; the
    // latitude of 95, which its display format cannot show, is written whole rather than lost.
    EXPECT_NE(
        ReadAll(saved.path).find("\r\n5.00,50,50.00,95,1.25,\r\n8.00,80,80.00,95,2.00,\r\n"),
        std::string::npos);
    std::filesystem::remove_all(dir);
}

// Reading ahead on a second thread changes nothing a run shows: over several of its batches,
// with records deleted and failing, variables carried on, text read as numbers and fields
// copied, the result, the counters and the log are those of a run that reads as it goes; a
// run stopped early by the error dialog or the progress ends as well.
TEST(PlixJob, ReadingAheadGivesTheSameRun) {
    auto src = MakeTable(5000);
    // Row 4321 is record 4322, which is neither deleted nor failing. Its name is the one text that
    // is a plain number, so z becomes 4322 / 4 + 12.5 = 1093.
    ASSERT_TRUE(src->setText(4321, 2, "12.5"));
    const char* alg =
        "double z, s; int w; s = s + k; if (mod(x, 7) == 0) return(delete);\n"
        "if (mod(x, 501) == 0) z = sqrt(-x); else z = x / 4 + name; w = s; name = z;";
    // "struct" is needed before Run: a TEST body is a member of a class derived from
    // testing::Test, whose own Run function hides the type.
    auto runWith = [&](bool ahead, struct Run& out) {
        PlixJob job(*src);
        job.setReadAhead(ahead);
        CompileError e;
        ASSERT_TRUE(job.Compile(alg, e)) << e.message;
        common::NullProgress progress;
        out.result = job.Process(progress);
        out.counters = job.counters();
        // The limit of 1000 is well above the number of errors, so the comparison covers the
        // complete list.
        out.errors = job.errorMessages(1000);
        out.table = job.Accept();
    };
    struct Run direct, ahead;
    runWith(false, direct);
    runWith(true, ahead);
    // A failed ASSERT inside the lambda leaves just the lambda, so the tables are checked here
    // before they are used.
    ASSERT_TRUE(direct.table && ahead.table);
    EXPECT_EQ(ahead.result, ProcessResult::kFinishedWithErrors);
    EXPECT_EQ(ahead.counters.kept, direct.counters.kept);
    EXPECT_EQ(ahead.counters.errors, 8);  // 3507 = 7 * 501 is deleted first
    EXPECT_EQ(direct.counters.errors, 8);
    EXPECT_EQ(ahead.counters.discardedByAlgorithm(), direct.counters.discardedByAlgorithm());
    EXPECT_EQ(ahead.errors, direct.errors);
    // The sizes are settled first, because the loops below take their bounds from the direct run
    // and use them on both tables.
    ASSERT_EQ(ahead.table->recordCount(), direct.table->recordCount());
    ASSERT_EQ(ahead.table->fieldCount(), direct.table->fieldCount());
    for (int32_t r = 0; r < direct.table->recordCount(); ++r)
        for (int f = 0; f < direct.table->fieldCount(); ++f) {
            std::string a, b;
            ASSERT_TRUE(ahead.table->getText(r, f, a));
            ASSERT_TRUE(direct.table->getText(r, f, b));
            ASSERT_EQ(a, b) << "record " << r << ", field " << f;
        }

    PlixJob job(*src);
    job.setReadAhead(true);
    CompileError e;
    ASSERT_TRUE(job.Compile(alg, e));
    common::NullProgress quiet;
    EXPECT_EQ(job.Process(quiet, [](const RunTimeErrorReport&, bool&) { return ErrorAnswer::kAbort; }),
              ProcessResult::kAborted);
    // 501 is the first record that fails, as it is no multiple of 7. Records read ahead but not
    // yet run must not be counted, so the number is exactly 501.
    EXPECT_EQ(job.counters().processed, 501);
    StopSoon progress;
    // The same job runs again from the start. It stops before record 501 can fail, and a stop
    // without errors rejects, so the error of the aborted run must not count here.
    EXPECT_EQ(job.Process(progress), ProcessResult::kRejected);
    EXPECT_LT(job.counters().processed, 5000);
}

// From a delimited text file, reading ahead splits only the fields the code reads and a kept
// record whose fields the code left alone goes into a text file of the same delimiter as its
// line: the file written is byte for byte the one a run that reads cell by cell writes, for
// lines that write as they are and lines that do not (qualifiers the writer would drop or
// add, short and empty lines, characters beyond ASCII), with fields assigned or not, and
// into a file of another delimiter.
TEST(PlixJob, StreamingATextFileWritesWhatReadingCellByCellWrites) {
    const std::string dir = std::filesystem::temp_directory_path().string() + "/orva-plix-lines-" +
                            std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    std::string csv = "id,name,TEMP,note\r\n";
    for (int i = 0; i < 3000; ++i) {
        csv += std::to_string(i) + ",";
        switch (i % 7) {
            case 0: csv += "\"quoted\",21.5,\"a, b\""; break;   // a needless qualifier
            case 1: csv += "plain," + std::to_string(i % 40) + ",\"x \"\"y\"\"\""; break;
            case 2: csv += "short"; break;                      // fewer fields
            case 3: csv += "caf\xC3\xA9,30,\xC3\xA9t\xC3\xA9"; break;
            case 4: break;                                      // the id alone
            default: csv += "n" + std::to_string(i) + "," + std::to_string(i % 50) + ".25,ok";
        }
        csv += i % 2 ? "\r\n" : "\n";
    }
    csv += "\r\n";  // an empty record
    {
        std::ofstream(dir + "/in.csv", std::ios::binary) << csv;
    }
    struct Case {
        const char* algorithm;
        int delimiter;  // of the file written
    };
    const std::vector<Case> cases = {
        {"if (TEMP <= 20) return(delete);", ','},
        {"double z; z = TEMP * 9 / 5 + 32;", ','},
        {"double z; if (TEMP > 25) name = TEMP; z = id;", ','},
        {"if (TEMP <= 20) return(delete);", ';'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.algorithm);
        std::string bytes[2];
        for (bool ahead : {false, true}) {
            data::TextFormat format{1, data::kCharSetUtf8, ',', '"'};
            std::string why;
            auto src = DataTable::openFile({dir + "/in.csv", data::kTextFile, format}, &why);
            ASSERT_TRUE(src) << why;
            PlixJob job(*src);
            job.setReadAhead(ahead);
            CompileError e;
            ASSERT_TRUE(job.Compile(c.algorithm, e)) << e.message;
            data::TextFormat outFormat = format;
            outFormat.delimiter = c.delimiter;
            const std::string path = dir + (ahead ? "/ahead.csv" : "/direct.csv");
            auto writer = data::TableFileWriter::Begin({path, data::kTextFile, outFormat},
                                                       job.resultFields(), "", 3001, &why);
            ASSERT_TRUE(writer) << why;
            common::NullProgress progress;
            EXPECT_EQ(job.ProcessInto(*writer, progress), ProcessResult::kFinished);
            ASSERT_TRUE(writer->Commit(&why)) << why;
            bytes[ahead] = ReadAll(path);
        }
        EXPECT_GT(bytes[0].size(), 10000u);
        EXPECT_TRUE(bytes[0] == bytes[1]);
    }
    std::filesystem::remove_all(dir);
}

TEST(PlixJob, CompileErrorSetsTheFlagAndProcessesNothing) {
    auto src = MakeTable(3);
    PlixJob job(*src);
    CompileError e;
    // x is a double field in the source, so declaring it as int conflicts with it. After the
    // failure Process has no code to run and reports kFailed without creating a result.
    EXPECT_FALSE(job.Compile("int x; x = 1;", e));
    EXPECT_EQ(e.code, kErrTypeMismatch);
    EXPECT_TRUE(job.compilationFailed());
    common::NullProgress progress;
    EXPECT_EQ(job.Process(progress), ProcessResult::kFailed);
    EXPECT_FALSE(job.result());
}

}  // namespace
}  // namespace orva::plix
