/*
 * Tests how a DataTable and the WorkStore behind its edits behave when records are inserted,
 * deleted and changed. A table presents its records as a run of pieces, and the tests edit it,
 * then read cells back to see that the right records stand in the right order. Writing at the
 * record number equal to the record count appends, which is how tables are built here. Saving
 * takes the table over and returns another, so later steps use the returned one or reopen the
 * file. The last test watches the temporary folder while edited tables are alive.
 */
#include <gtest/gtest.h>

#include "common/temp_file.h"

#include <algorithm>
#include <cstdlib>
#include <random>

#include "common/temp_file.h"
#include "data/data_table.h"
#include "data/work_store.h"
#include "data_test_util.h"

namespace orva::data {
namespace {

// One record of the plain model, in the field order of ModelFields. The member defaults are what a
// newly inserted record must read as, so Row{} stands for a fresh record. Equality compares the
// doubles exactly, which works for kUndefined because it equals itself.
struct Row {
    double n = kUndefined;
    double x = kUndefined;
    std::string t;
    bool operator==(const Row&) const = default;
};

FieldList ModelFields() {
    FieldList list;
    // Only the first element names its type; the braces after it convert to the pair type deduced
    // from that one.
    for (auto [name, type] : {std::pair{"n", kInt}, {"x", kDouble}, {"t", kText}}) {
        FieldDef d;
        d.name = name;
        d.type = type;
        setDefaultDisplayFormat(d);
        list.add(d);
    }
    return list;
}

// Walks the pieces with a running record number: they must start at 0, follow one another without
// gap or overlap, hold at least one record each and end at the record count. Pieces of 5, 2 and 5
// records must therefore start at 0, 5 and 7.
void ExpectPiecesSound(const DataTable& t) {
    int32_t next = 0;
    for (const auto& p : t.pieces()) {
        ASSERT_EQ(p.firstRecord, next);
        ASSERT_GT(p.count, 0);
        next += p.count;
    }
    ASSERT_EQ(next, t.recordCount());
}

void ExpectSame(DataTable& t, const std::vector<Row>& model) {
    ASSERT_EQ(t.recordCount(), static_cast<int32_t>(model.size()));
    for (size_t r = 0; r < model.size(); ++r) {
        Row got;
        int32_t rr = static_cast<int32_t>(r);
        ASSERT_TRUE(t.getNumber(rr, 0, got.n));
        ASSERT_TRUE(t.getNumber(rr, 1, got.x));
        ASSERT_TRUE(t.getText(rr, 2, got.t));
        ASSERT_EQ(got, model[r]) << "record " << r;
    }
}

// A table edited at random against a plain vector of rows: every insert, delete and edit must
// leave the same records in the same order.
TEST(TableModelTest, RandomEditsMatchAPlainModel) {
    SetDataDefaults(DataDefaults{});
    test::TempDir dir;
    std::vector<Row> model;
    std::string path = dir / "base.mfd";
    {
        auto t = DataTable::createTable(ModelFields());
        // Setting field 0 at r, the record count at that moment, appends the record, and the next
        // two calls fill it. Row 3 is 3, 1.5 and an empty text; row 4 is 4, 2 and "base4".
        for (int r = 0; r < 40; ++r) {
            Row row{static_cast<double>(r), r * 0.5, r % 3 ? "base" + std::to_string(r) : ""};
            ASSERT_TRUE(t->setNumber(r, 0, row.n));
            ASSERT_TRUE(t->setNumber(r, 1, row.x));
            ASSERT_TRUE(t->setText(r, 2, row.t));
            model.push_back(row);
        }
        auto saved = DataTable::saveToFile(t, {path, kMfdFile, {}});
        ASSERT_TRUE(saved);
    }
    std::string error;
    auto t = DataTable::openFile({path, kMfdFile, {}}, &error);
    ASSERT_TRUE(t) << error;
    ExpectSame(*t, model);

    // The seed is fixed and the numbers are reduced with a plain remainder, so a failing step
    // comes back at the same place in the next run.
    std::mt19937 rng(20261222);
    auto pick = [&](uint32_t n) { return n == 0 ? 0u : static_cast<uint32_t>(rng() % n); };
    const char* words[] = {"", "a", "longer text", "mid", "a much longer text than before", "zz"};
    for (int step = 0; step < 600; ++step) {
        int32_t count = static_cast<int32_t>(model.size());
        // The values 3 and 4 both fall to the default case, so texts are edited about twice as
        // often as each other action.
        switch (pick(5)) {
            case 0: {  // insert
                // The + 1 lets the insert also happen behind the last record. The number of
                // records may be 0, which must succeed and change nothing.
                int32_t at = static_cast<int32_t>(pick(static_cast<uint32_t>(count) + 1));
                int32_t n = static_cast<int32_t>(pick(4));
                ASSERT_TRUE(t->insertRecords(at, n));
                model.insert(model.begin() + at, static_cast<size_t>(n), Row{});
                break;
            }
            case 1: {  // delete, sometimes past the end
                if (count == 0) {
                    EXPECT_FALSE(t->deleteRecords(0, 1));
                    break;
                }
                int32_t at = static_cast<int32_t>(pick(static_cast<uint32_t>(count)));
                int32_t n = static_cast<int32_t>(pick(4));
                ASSERT_TRUE(t->deleteRecords(at, n));
                // The table cuts a delete at its end and still reports success, so the model has
                // to cut too: with 10 records, at 9 and n 3 give k = 1.
                int32_t k = std::min(n, count - at);
                model.erase(model.begin() + at, model.begin() + at + k);
                break;
            }
            case 2: {  // a number, at the end appends
                int32_t r = static_cast<int32_t>(pick(static_cast<uint32_t>(count) + 1));
                double v = static_cast<double>(pick(200)) - 100;
                int f = static_cast<int>(pick(2));
                // Field 0 gets whole numbers from -100 to 99, field 1 quarters of them. Quarters
                // are exact in binary, so the values read back can be compared with ==.
                ASSERT_TRUE(t->setNumber(r, f, f == 0 ? v : v / 4));
                // The model must grow before it is indexed. The fields that were not written stay
                // at the Row defaults, as they must in the appended record.
                if (r == count) model.push_back(Row{});
                (f == 0 ? model[static_cast<size_t>(r)].n : model[static_cast<size_t>(r)].x) =
                    f == 0 ? v : v / 4;
                break;
            }
            default: {  // a text
                int32_t r = static_cast<int32_t>(pick(static_cast<uint32_t>(count) + 1));
                std::string s = words[pick(6)];
                ASSERT_TRUE(t->setText(r, 2, s));
                if (r == count) model.push_back(Row{});
                model[static_cast<size_t>(r)].t = s;
                break;
            }
        }
        // The pieces are checked after each step, so a broken one is caught at the edit that
        // caused it. Reading all the cells costs more and is done every 50 steps.
        ExpectPiecesSound(*t);
        if (step % 50 == 0) ExpectSame(*t, model);
    }
    ExpectSame(*t, model);
    // These two guard the test itself: the edits must have split the table into many pieces and
    // left it larger than it began, or the comparison would prove little.
    EXPECT_GT(t->pieces().size(), 10u);
    EXPECT_GT(model.size(), 40u);

    // Saving compacts the table into one piece with the same records, also over its own file.
    auto saved = DataTable::saveToFile(t, {path, kMfdFile, {}}, &error);
    ASSERT_TRUE(saved) << error;
    // saveToFile has taken the table out of t, so from here only the returned table may be used.
    EXPECT_FALSE(t);
    EXPECT_LE(saved->pieces().size(), 1u);
    ExpectSame(*saved, model);
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"base.mfd"});
}

TEST(TableModelTest, DeletingARangeAcrossSeveralPiecesKeepsTheRest) {
    auto t = DataTable::createTable(ModelFields());
    for (int r = 0; r < 10; ++r) ASSERT_TRUE(t->setNumber(r, 0, r));
    ASSERT_TRUE(t->insertRecords(5, 2));  // 0..4, u, u, 5..9
    ASSERT_TRUE(t->setNumber(5, 0, 50));
    // The range covers records 3 to 7: the end of the first run, both inserted records and the
    // start of the run behind them. Pieces are thus cut at both ends and dropped in between.
    ASSERT_TRUE(t->deleteRecords(3, 5));  // drops 3, 4, 50, u, 5
    std::vector<double> want = {0, 1, 2, 6, 7, 8, 9};
    ASSERT_EQ(t->recordCount(), 7);
    for (int r = 0; r < 7; ++r) {
        double v;
        ASSERT_TRUE(t->getNumber(r, 0, v));
        EXPECT_EQ(v, want[static_cast<size_t>(r)]);
    }
    // An insert may start at the record count but not beyond it, and a negative number of records
    // is refused.
    EXPECT_TRUE(t->insertRecords(7, 0));
    EXPECT_FALSE(t->insertRecords(8, 1));
    EXPECT_FALSE(t->insertRecords(0, -1));
    EXPECT_TRUE(t->deleteRecords(5, 100));  // cut to the end
    EXPECT_EQ(t->recordCount(), 5);
    // A delete that starts at the record count is refused, although one that starts earlier and
    // runs past the end is only cut.
    EXPECT_FALSE(t->deleteRecords(5, 1));
    ExpectPiecesSound(*t);
}

TEST(TableModelTest, EditingAFileRecordKeepsItsOtherValues) {
    test::TempDir dir;
    std::string path = dir / "e.mfd";
    {
        auto t = DataTable::createTable(ModelFields());
        ASSERT_TRUE(t->setNumber(0, 0, 1));
        ASSERT_TRUE(t->setNumber(0, 1, 2.5));
        ASSERT_TRUE(t->setText(0, 2, "kept"));
        ASSERT_TRUE(t->setNumber(1, 0, 9));
        ASSERT_TRUE(DataTable::saveToFile(t, {path, kMfdFile, {}}));
    }
    auto t = DataTable::openFile({path, kMfdFile, {}});
    ASSERT_TRUE(t);
    // Changes one cell of a record that came from the file. The reads below check that the
    // record's other two fields and the neighbouring record still give the file's values.
    ASSERT_TRUE(t->setNumber(0, 1, 7.25));
    double v;
    std::string s;
    ASSERT_TRUE(t->getNumber(0, 1, v));
    EXPECT_EQ(v, 7.25);
    ASSERT_TRUE(t->getNumber(0, 0, v));
    EXPECT_EQ(v, 1);
    ASSERT_TRUE(t->getText(0, 2, s));
    EXPECT_EQ(s, "kept");
    ASSERT_TRUE(t->getNumber(1, 0, v));
    EXPECT_EQ(v, 9);
    // The source file is untouched until it is saved.
    auto again = DataTable::openFile({path, kMfdFile, {}});
    ASSERT_TRUE(again->getNumber(0, 1, v));
    EXPECT_EQ(v, 2.5);
}

TEST(TableModelTest, WorkStoreTextsAreRewrittenInPlaceAppendedOrEmptied) {
    auto w = WorkStore::Create(ModelFields(), nullptr);
    ASSERT_TRUE(w);
    std::string s;
    ASSERT_TRUE(w->SetText(0, 2, "hello world"));
    ASSERT_TRUE(w->SetText(1, 2, "second"));  // writes record 0 back
    ASSERT_TRUE(w->GetText(0, 2, s));         // and record 1
    int64_t size = w->textBytes();
    // The first byte is taken before any text is stored, so offset 0 is free to mean an empty
    // text. Then come 11 characters and 6 characters, each with one byte more for its end.
    EXPECT_EQ(size, 1 + 12 + 7);
    ASSERT_TRUE(w->SetText(0, 2, "hi"));  // shorter: in place
    // Moving to record 1 makes the store write record 0 back; without it the size and the text
    // read next would not show what was stored.
    ASSERT_TRUE(w->GetText(1, 2, s));
    EXPECT_EQ(w->textBytes(), size);
    ASSERT_TRUE(w->GetText(0, 2, s));
    EXPECT_EQ(s, "hi");
    ASSERT_TRUE(w->SetText(0, 2, "much longer than before"));  // appended
    ASSERT_TRUE(w->GetText(1, 2, s));
    // 23 characters and the end byte make 24. The old place of the text is not given back, so the
    // size only grows.
    EXPECT_EQ(w->textBytes(), size + 24);
    ASSERT_TRUE(w->GetText(0, 2, s));
    EXPECT_EQ(s, "much longer than before");
    ASSERT_TRUE(w->SetText(0, 2, ""));  // offset 0
    ASSERT_TRUE(w->GetText(1, 2, s));
    EXPECT_EQ(s, "second");
    ASSERT_TRUE(w->GetText(0, 2, s));
    EXPECT_EQ(s, "");
    EXPECT_EQ(w->textOffset(0, 2), 0u);
    EXPECT_EQ(w->textBytes(), size + 24);
    EXPECT_EQ(w->recordCount(), 2);
}

TEST(TableModelTest, FieldDefinitionsRenameAndReorder) {
    test::TempDir dir;
    std::string path = dir / "r.mfd";
    {
        auto t = DataTable::createTable(ModelFields());
        ASSERT_TRUE(t->setNumber(0, 0, 3));
        ASSERT_TRUE(t->setText(0, 2, "t0"));
        ASSERT_TRUE(DataTable::saveToFile(t, {path, kMfdFile, {}}));
    }
    auto t = DataTable::openFile({path, kMfdFile, {}});
    FieldDef d;
    ASSERT_TRUE(t->getFieldDef(0, d));
    d.name = "count";
    d.displayDecimals = 3;
    ASSERT_TRUE(t->setFieldDef(0, d));
    EXPECT_EQ(t->baseStore()->fields()[0].name, "count");
    d.type = kDouble;
    EXPECT_FALSE(t->setFieldDef(0, d));  // no type change in place
    // Puts the type back, so that the next refusal can only come from the name. "X" clashes with
    // "x" because names are compared without regard to case.
    d.type = kInt;
    d.name = "X";
    EXPECT_FALSE(t->setFieldDef(0, d));  // taken by field 1
    EXPECT_FALSE(t->getFieldDef(3, d));

    // The list must name each field exactly once: the first repeats field 0, the second leaves out
    // field 2.
    EXPECT_FALSE(t->reorderFields({0, 0, 1}));
    EXPECT_FALSE(t->reorderFields({0, 1}));
    // Each entry is the old index of the field that moves to that place: old 2 (t) comes first,
    // then old 0 (count), then old 1 (x).
    ASSERT_TRUE(t->reorderFields({2, 0, 1}));
    EXPECT_EQ(t->fields()[0].name, "t");
    EXPECT_EQ(t->fields()[1].name, "count");
    std::string s;
    double v;
    ASSERT_TRUE(t->getText(0, 0, s));
    EXPECT_EQ(s, "t0");
    ASSERT_TRUE(t->setNumber(0, 2, 1.5));  // after the reorder, through the work store
    ASSERT_TRUE(t->getNumber(0, 1, v));
    EXPECT_EQ(v, 3);
    ASSERT_TRUE(t->getNumber(0, 2, v));
    EXPECT_EQ(v, 1.5);
    ASSERT_TRUE(t->getText(0, 0, s));
    EXPECT_EQ(s, "t0");
    auto like = DataTable::createLike(*t);
    EXPECT_EQ(like->fields(), t->fields());
    EXPECT_EQ(like->recordCount(), 0);
}

}  // namespace
}  // namespace orva::data

namespace orva::data {
namespace {

// The line index and the work files are anonymous: they never show in the temporary folder,
// so no way of ending the program can leave them there, even where the file system refuses
// O_TMPFILE (the named fallback is unlinked the moment it is open).
TEST(TableModelTest, WorkFilesNeverShowInTheTemporaryFolder) {
    test::TempDir dir, temp;
    const char* old = std::getenv("TMPDIR");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    std::string saved = old ? old : "";
    ::setenv("TMPDIR", (temp / "").c_str(), 1);
    std::string path = dir / "a.csv";
    test::WriteFile(path, "a,b\n1,x\n");
    for (bool named : {false, true}) {
        SCOPED_TRACE(named ? "named fallback" : "O_TMPFILE");
        common::ForceNamedTemporaryFiles(named);
        {
            auto t = DataTable::openFile({path, kTextFile, {1, kCharSetAnsi, ',', '"'}});
            ASSERT_TRUE(t);
            ASSERT_TRUE(t->setText(0, 1, "y"));
            // One record from the file and 2000 inserted ones, so the edit at 1500 lands deep
            // among records that have not been written yet.
            ASSERT_TRUE(t->insertRecords(1, 2000));
            ASSERT_TRUE(t->setText(1500, 0, "deep"));
            // Looked at while the table is still open, since a named file that is removed only on
            // closing would pass a later check.
            EXPECT_TRUE(temp.Files().empty());
            std::string s;
            ASSERT_TRUE(t->getText(0, 1, s));
            EXPECT_EQ(s, "y");
            ASSERT_TRUE(t->getText(1500, 0, s));
            EXPECT_EQ(s, "deep");
            EXPECT_EQ(t->getTextFormat(), (TextFormat{1, kCharSetAnsi, ',', '"'}));
        }
        {
            FieldList numbers;
            numbers.add(FieldDef{"n", "", kLong});
            auto t = DataTable::createTable(numbers);
            ASSERT_TRUE(t->insertRecords(0, 3));
            ASSERT_TRUE(t->setNumber(2, 0, 7));
            double v;
            ASSERT_TRUE(t->getNumber(2, 0, v));
            EXPECT_EQ(v, 7);
            EXPECT_TRUE(temp.Files().empty());
            EXPECT_EQ(t->getTextFormat(), GetDataDefaults().text);
        }
        EXPECT_TRUE(temp.Files().empty());
    }
    // The switch and TMPDIR outlive this test, so both are put back for the tests that run after
    // it.
    common::ForceNamedTemporaryFiles(false);
    if (old)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

}  // namespace
}  // namespace orva::data
