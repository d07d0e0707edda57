/*
 * Tests how a list of field edits turns into a table. The lists come from InitialFieldEdits(),
 * NewDocumentFieldEdits() or InferFieldEdits(), and ApplyFieldEdits() carries them out. It changes
 * names and tags in the table itself, but for other types or another set of fields it returns a
 * new table and leaves the source as it was. A list that breaks a rule is refused by
 * CheckFieldEdits() and ApplyFieldEdits() alike. The last test proposes number fields from the
 * first bytes of a file.
 */
#include <gtest/gtest.h>

#include "common/display_format.h"
#include "data/field_definitions.h"
#include "data_test_util.h"
#include "table_ops_util.h"

namespace orva::data {
namespace {

using test::Column;
using test::MakeTable;
using test::Numbers;

// Compared with == below, so it must be an ordinary number; a NaN would not equal even itself.
constexpr double kU = kUndefined;

TEST(FieldDefinitionsTest, RenameAndRetagInPlaceKeepTheValues) {
    auto t = MakeTable({{"a", kInt}, {"b", kText}}, {{"1", "x"}, {"2", "y"}});
    FieldEdits e = InitialFieldEdits(*t);
    EXPECT_FALSE(NeedsRebuild(*t, e));
    e[0].def.name = "b";  // the names swap: through a temporary name
    e[1].def.name = "a";
    e[1].def.tag = "label";
    common::NullProgress none;
    FieldApplyResult r = ApplyFieldEdits(*t, e, none);
    ASSERT_TRUE(r.ok()) << r.error;
    // An edit in place changes t itself, so r.table stays empty. Only the names moved: field 1
    // still holds x and y under its new name.
    EXPECT_TRUE(r.inPlace);
    EXPECT_FALSE(r.table);
    EXPECT_EQ(t->fields()[0].name, "b");
    EXPECT_EQ(t->fields()[1].name, "a");
    EXPECT_EQ(t->fields()[1].tag, "label");
    EXPECT_EQ(Column(*t, 1), (std::vector<std::string>{"x", "y"}));

    // Renaming to latitude gives the latitude display format.
    e = InitialFieldEdits(*t);
    auto latFlags = common::LatLonFormatToFlags(GetDataDefaults().latLon, true);
    // The name is recognised in mixed case and on an integer field, and replaces the field's
    // display format.
    e[0].def.name = "Latitude";
    ASSERT_TRUE(ApplyFieldEdits(*t, e, none).inPlace);
    EXPECT_EQ(t->fields()[0].displayStyle, latFlags.flags);
    EXPECT_EQ(t->fields()[0].displayDecimals, latFlags.decimals);
}

TEST(FieldDefinitionsTest, RebuildsConvertEveryValueAndLeaveTheSource) {
    auto t = MakeTable({{"n", kInt}, {"t", kText}, {"x", kDouble}},
                       {{"12", "3.5", "1"}, {"", "abc", "2"}, {"-7", "", "3"}});
    FieldEdits e = InitialFieldEdits(*t);
    e[0].def.type = kText;    // int -> text, in a text field's default format
    e[1].def.type = kDouble;  // text -> double: numbers parse, others become undefined
    e.erase(e.begin() + 2);   // x removed
    // An entry that names no source field starts with undefined values in all three records.
    FieldEdit added;
    added.def.name = "depth";
    added.def.type = kFloat;
    e.push_back(added);
    EXPECT_TRUE(NeedsRebuild(*t, e));
    test::StopAt never(1 << 30);
    FieldApplyResult r = ApplyFieldEdits(*t, e, never);
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_TRUE(r.table);
    EXPECT_FALSE(r.inPlace);
    EXPECT_EQ(never.total_, 3);
    DataTable& n = *r.table;
    ASSERT_EQ(n.fieldCount(), 3);
    EXPECT_EQ(n.fieldType(0), kText);
    // An undefined integer becomes empty text, and 12 becomes 12.00 because the text field's
    // default format has two decimals.
    EXPECT_EQ(Column(n, 0), (std::vector<std::string>{"12.00", "", "-7.00"}));
    EXPECT_EQ(Numbers(n, 1), (std::vector<double>{3.5, kU, kU}));
    EXPECT_EQ(Numbers(n, 2), (std::vector<double>{kU, kU, kU}));
    // The source is as it was.
    EXPECT_EQ(t->fieldCount(), 3);
    EXPECT_EQ(t->fieldType(0), kInt);
    EXPECT_EQ(Numbers(*t, 2), (std::vector<double>{1, 2, 3}));

    test::StopAt stop(0);
    FieldApplyResult c = ApplyFieldEdits(*t, e, stop);
    EXPECT_TRUE(c.cancelled());
    EXPECT_FALSE(c.table);
}

TEST(FieldDefinitionsTest, ListsThatCannotBeApplied) {
    auto t = MakeTable({{"a", kInt}, {"b", kText}}, {{"1", "x"}});
    auto with = [&](auto change) {
        FieldEdits e = InitialFieldEdits(*t);
        change(e);
        return e;
    };
    // In order: no fields, a name that differs from another only in case, a name starting with a
    // digit, no type, one source used twice, a source beyond the two fields, and 2 + 31 = 33
    // fields.
    const FieldEdits bad[] = {
        {},
        with([](FieldEdits& e) { e[1].def.name = "A"; }),
        with([](FieldEdits& e) { e[1].def.name = "9x"; }),
        with([](FieldEdits& e) { e[1].def.type = kNoField; }),
        with([](FieldEdits& e) { e[1].source = 0; }),
        with([](FieldEdits& e) { e[1].source = 5; }),
        with([](FieldEdits& e) {
            for (int i = 0; i < 31; ++i)
                e.push_back({FieldDef{"f" + std::to_string(i), "", kInt}, -1});
        }),
    };
    common::NullProgress none;
    for (const FieldEdits& e : bad) {
        EXPECT_FALSE(CheckFieldEdits(t.get(), e).empty()) << e.size();
        // Applying checks the list itself as well, before it changes anything: t keeps its names.
        FieldApplyResult r = ApplyFieldEdits(*t, e, none);
        EXPECT_TRUE(r.failed());
        EXPECT_EQ(t->fields()[1].name, "b");
    }
    // 32 definitions are fine.
    EXPECT_EQ(
        CheckFieldEdits(t.get(), with([](FieldEdits& e) {
                            for (int i = 0; i < 30; ++i)
                                e.push_back({FieldDef{"f" + std::to_string(i), "", kInt}, -1});
                        })),
        "");
}

TEST(FieldDefinitionsTest, NewDocumentDefinitions) {
    FieldEdits e = NewDocumentFieldEdits();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].def.name, "LATITUDE");
    EXPECT_EQ(e[1].def.name, "LONGITUDE");
    for (const FieldEdit& f : e) {
        EXPECT_EQ(f.def.type, kFloat);
        EXPECT_EQ(f.def.tag, "Degrees");
        EXPECT_EQ(f.source, -1);
    }
    TableResult t = CreateFromFieldEdits(e);
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(t.table->latitudeField(), 0);
    EXPECT_EQ(t.table->recordCount(), 0);
}

// Empty cells do not count against a type, but a column with nothing else stays text. 40000 moves
// wide from kInt to kLong, 1.5 makes real a double, and a single x keeps word as text despite the
// 1 under it. 1e301 stays text although it reads as a number, and n keeps its own type.
TEST(FieldDefinitionsTest, InferredTypesAreTheNarrowestThatHoldEveryValue) {
    auto t = MakeTable({{"small", kText},
                        {"wide", kText},
                        {"real", kText},
                        {"word", kText},
                        {"LATITUDE", kText},
                        {"empty", kText},
                        {"huge", kText},
                        {"n", kInt}},
                       {{"1", "40000", "1.5", "x", "10", "", "1e301", "5"},
                        {"-32766", "-2147483646", "2", "1", "-20.5", "", "1", "6"},
                        {"", "", "", "", "", "", "", ""}});
    FieldEdits e;
    common::NullProgress none;
    ASSERT_TRUE(InferFieldEdits(*t, e, none).ok());
    std::vector<int> types;
    for (const FieldEdit& f : e) types.push_back(f.def.type);
    EXPECT_EQ(types, (std::vector<int>{kInt, kLong, kDouble, kText, kDouble, kText, kText, kInt}));
    FieldApplyResult r = ApplyFieldEdits(*t, e, none);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(Numbers(*r.table, 1), (std::vector<double>{40000, -2147483646, kU}));
    EXPECT_EQ(Numbers(*r.table, 4), (std::vector<double>{10, -20.5, kU}));
    EXPECT_EQ(Column(*r.table, 3), (std::vector<std::string>{"x", "1", ""}));
}

// What opening a delimited text file proposes: the fields whose values in its first records
// are all numbers, by the same rule as the inference; a word past the bytes looked at does not
// count, a word within them does.
TEST(FieldDefinitionsTest, ProposedNumberFieldsOfAFilesFirstRecords) {
    test::TempDir dir;
    TextFormat csv;
    csv.namesFlag = 1;
    csv.delimiter = ',';
    csv.qualifier = '"';
    // The heading takes bytes 0 to 22, record A 23 to 33 and record B 34 to 41, so a limit of 35
    // ends one byte into B and never sees the word five, which starts at byte 46. NOTE is out both
    // times because of the x in record A, and the empty DEPTH in B does no harm.
    test::WriteFile(dir / "s.csv", "NAME,DEPTH,COUNT,NOTE\r\nA,1.5,3,x\r\nB,,4,2\r\nC,2,five,\r\n");
    EXPECT_EQ(ProposedNumberFields(dir / "s.csv", csv, 1 << 16), (std::vector<std::string>{"DEPTH"}));
    EXPECT_EQ(ProposedNumberFields(dir / "s.csv", csv, 35), (std::vector<std::string>{"DEPTH", "COUNT"}));
    TextFormat semicolons = csv;
    semicolons.delimiter = ';';  // one field of text
    EXPECT_TRUE(ProposedNumberFields(dir / "s.csv", semicolons, 1 << 16).empty());
    EXPECT_TRUE(ProposedNumberFields(dir / "missing.csv", csv, 1 << 16).empty());
}

}  // namespace
}  // namespace orva::data
