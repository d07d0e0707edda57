#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "data/data_table.h"
#include "data/text_codec.h"
#include "data/text_store.h"
#include "data_test_util.h"

namespace orva::data {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Every cell of the table as text, record by record.
Rows Cells(DataTable& t) {
    Rows rows;
    for (int32_t r = 0; r < t.recordCount(); ++r) {
        rows.emplace_back();
        for (int f = 0; f < t.fieldCount(); ++f) {
            std::string s;
            EXPECT_TRUE(t.getText(r, f, s));
            rows.back().push_back(s);
        }
    }
    return rows;
}

class TextStoreTest : public ::testing::Test {
protected:
    void SetUp() override { SetDataDefaults(DataDefaults{}); }

    std::unique_ptr<DataTable> Open(const std::string& content, TextFormat f = {1, 1, ',', '"'},
                                    std::string* error = nullptr) {
        std::string path = dir / "t.txt";
        test::WriteFile(path, content);
        return DataTable::openFile({path, kTextFile, f}, error);
    }
    std::vector<std::string> Names(const DataTable& t) {
        std::vector<std::string> v;
        for (int i = 0; i < t.fieldCount(); ++i) v.push_back(t.fields()[i].name);
        return v;
    }
    test::TempDir dir;
};

TEST_F(TextStoreTest, BlankLinesBeforeTheHeaderAreSkippedAfterItTheyAreRecords) {
    auto t = Open("\r\n  \t\r\nid,name\r\n1,a\r\n\r\n2,b");  // last line without a line feed
    ASSERT_TRUE(t);
    EXPECT_EQ(Names(*t), (std::vector<std::string>{"id", "name"}));
    EXPECT_EQ(Cells(*t), (Rows{{"1", "a"}, {"", ""}, {"2", "b"}}));
    auto u = Open("a\n1\n2\n");  // a final line feed makes no extra record
    ASSERT_TRUE(u);
    EXPECT_EQ(u->recordCount(), 2);
    auto v = Open("a\n1\n", {0, 1, ',', '"'});
    ASSERT_TRUE(v);
    EXPECT_EQ(Names(*v), (std::vector<std::string>{"FIELD_1"}));
    EXPECT_EQ(v->recordCount(), 2);
}

TEST_F(TextStoreTest, HeaderNamesThatAreNoNamesBecomeFieldNumbers) {
    auto t = Open("a,,sin,2x,b,abcdefghijklmno\n1,2,3,4,5,6,7\n");
    ASSERT_TRUE(t);
    EXPECT_EQ(Names(*t), (std::vector<std::string>{"a", "FIELD_2", "FIELD_3", "FIELD_4", "b",
                                                   "abcdefghijk", "FIELD_7"}));
    for (int f = 0; f < t->fieldCount(); ++f) EXPECT_EQ(t->fieldType(f), kText);
    // Every name that changed is told, with the reason; empty names lose nothing and are not.
    EXPECT_EQ(t->nameChanges(),
              (std::vector<FieldNameChange>{{2, "sin", "FIELD_3", NameProblem::kReservedWord},
                                            {3, "2x", "FIELD_4", NameProblem::kBadStart},
                                            {5, "abcdefghijklmno", "abcdefghijk",
                                             NameProblem::kTooLong}}));
    auto dup = Open("Depth,x,DEPTH,FIELD_5,Contact Phone Number\n1,2,3,4,5\n");
    ASSERT_TRUE(dup);
    EXPECT_EQ(Names(*dup),
              (std::vector<std::string>{"Depth", "x", "FIELD_3", "FIELD_5", "FIELD_5_2"}));
    EXPECT_EQ(dup->nameChanges(),
              (std::vector<FieldNameChange>{
                  {2, "DEPTH", "FIELD_3", NameProblem::kDuplicate},
                  {4, "Contact Phone Number", "FIELD_5_2", NameProblem::kInvalidCharacter}}));
    EXPECT_EQ(DescribeNameChange(dup->nameChanges()[1]),
              "field 5 \"Contact Phone Number\" is named FIELD_5_2 (invalid character)");
    std::string error;
    EXPECT_FALSE(Open("\n \n", {1, 1, ',', '"'}, &error));
    EXPECT_EQ(error, "no line of the file holds a field");
    // Names alone make an empty table; blank lines after them are records.
    auto names = Open("\nid,name\r\n");
    ASSERT_TRUE(names);
    EXPECT_EQ(Names(*names), (std::vector<std::string>{"id", "name"}));
    EXPECT_EQ(names->recordCount(), 0);
    auto blanks = Open("id\n\n\n");
    ASSERT_TRUE(blanks);
    EXPECT_EQ(Cells(*blanks), (Rows{{""}, {""}}));
    EXPECT_FALSE(Open("\n" + std::string(40, ','), {1, 1, ',', '"'}, &error));
    EXPECT_EQ(error, "line 2 has more than 32 fields");
    EXPECT_FALSE(Open("", {0, 1, ',', '"'}, &error));
    std::string wide = "h\n1\n" + std::string(32, ',') + "\n";  // 33 fields on line 3
    EXPECT_FALSE(Open(wide, {1, 1, ',', '"'}, &error));
    EXPECT_EQ(error, "line 3 has more than 32 fields");
    EXPECT_TRUE(Open("h\n" + std::string(31, ',') + "\n"));
    // Delimiters inside qualifiers do not count.
    EXPECT_TRUE(Open("h\n\"" + std::string(40, ',') + "\"\n"));
}

TEST_F(TextStoreTest, ShortLinesReadAsEmptyAndUndefined) {
    auto t = Open("a,b,c\n1\n1,2,3\n,5\n");
    ASSERT_TRUE(t);
    EXPECT_EQ(Cells(*t), (Rows{{"1", "", ""}, {"1", "2", "3"}, {"", "5", ""}}));
    double v;
    ASSERT_TRUE(t->getNumber(0, 2, v));
    EXPECT_EQ(v, kUndefined);
    ASSERT_TRUE(t->getNumber(2, 1, v));
    EXPECT_EQ(v, 5);
    ASSERT_TRUE(t->getNumber(2, 0, v));  // reading backwards in a line starts again
    EXPECT_EQ(v, kUndefined);
}

TEST_F(TextStoreTest, QualifiersAndDoubledQualifiers) {
    std::string line = "\"x,y\",\"say \"\"hi\"\"\",\"ab\"cd, \"lead\",plain\n";
    auto t = Open("a,b,c,d,e\n" + line);
    ASSERT_TRUE(t);
    EXPECT_EQ(Cells(*t), (Rows{{"x,y", "say \"hi\"", "abcd", " \"lead\"", "plain"}}));
    auto none = Open("a,b,c,d,e,f,g\n" + line, {1, 1, ',', 0});
    ASSERT_TRUE(none);
    // The widest record line decides the fields: the seventh name has no field.
    EXPECT_EQ(none->fieldCount(), 6);
    EXPECT_EQ(Cells(*none),
              (Rows{{"\"x", "y\"", "\"say \"\"hi\"\"\"", "\"ab\"cd", " \"lead\"", "plain"}}));
    auto tab = Open("a\tb\n'it''s'\tx y\n", {1, 1, '\t', '\''});
    ASSERT_TRUE(tab);
    EXPECT_EQ(Cells(*tab), (Rows{{"it's", "x y"}}));
}

// A large file is checked for UTF-8 in parts on several threads: characters across the
// parts' bounds are read whole, a broken one anywhere is found, as one pass finds them.
// The check on its own, and the one the index pass makes as it reads (on several threads and
// in one pass), must give one verdict.
TEST_F(TextStoreTest, LargeFilesAreCheckedForUtf8AsOnePassChecksThem) {
    constexpr size_t kPart = 4u << 20;  // where the parts meet
    constexpr size_t kLine = 81;        // every line ends at a multiple of it, less one
    struct Case {
        const char* name;
        size_t at;          // where the bytes go in a file of ASCII
        std::string bytes;
        bool utf8;
    };
    const std::vector<Case> cases = {
        {"ASCII alone", 100, "a", false},
        {"a byte-order mark", 0, "\xEF\xBB\xBF", true},
        {"a character deep inside", 3 * kPart + 17, "\xC3\xA9", true},
        {"two bytes across a bound", kPart - 1, "\xC3\xA9", true},
        {"four bytes across a bound", 2 * kPart - 2, "\xF0\x9F\x98\x80", true},
        {"three bytes right at a bound", kPart, "\xE2\x82\xAC", true},
        {"a character that begins a line", 150000 * kLine, "\xE2\x82\xAC", true},
        {"a character in the last line", (18u << 20) - 3, "\xC3\xA9", true},
        {"a bad byte deep inside", 3 * kPart + 5, "\xC3\xA9\xFF", false},
        {"a cut character at a bound", kPart - 1, "\xE2\x82", false},
        {"continuation bytes alone at a bound", kPart, "\x80\x80\x80\x80", false},
        {"a character cut by a line feed", 200000 * kLine - 3, "\xE2\x82", false},
        {"a continuation byte that begins a line", 100000 * kLine, "\x80", false},
        {"a character cut by the end of the file", (18u << 20) - 2, "\xE2\x82", false},
    };
    const std::string path = dir / "big.txt";
    const TextFormat ansi{1, kCharSetAnsi, ',', '"'};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string body(18u << 20, 'x');
        for (size_t i = kLine - 1; i < body.size(); i += kLine) body[i] = '\n';
        body.replace(c.at, c.bytes.size(), c.bytes);
        test::WriteFile(path, body);
        EXPECT_EQ(LooksLikeUtf8File(path), c.utf8);
        const int expected = c.utf8 ? kCharSetUtf8 : kCharSetAnsi;
        std::string why;
        auto all = TextStore::Open(path, ansi, &why, nullptr, true);
        ASSERT_TRUE(all) << why;
        EXPECT_EQ(all->charSet(), expected);
        auto one = TextStore::OpenFirst(path, ansi, int64_t(body.size()), &why, nullptr, true);
        ASSERT_TRUE(one) << why;
        EXPECT_EQ(one->charSet(), expected);
        // Told to, the pass keeps the character set it was given.
        EXPECT_EQ(TextStore::Open(path, ansi, &why)->charSet(), kCharSetAnsi);
    }
}

// Records are split many bytes at a time where the processor allows: a qualifier opens a value
// right after a delimiter wherever that delimiter falls among the bytes taken together, and
// only there; delimiters are counted up to the widest record allowed.
TEST_F(TextStoreTest, QualifiedValuesOpenAfterADelimiterAnywhereInALongLine) {
    for (int n = 0; n < 40; ++n) {
        SCOPED_TRACE(n);
        const std::string lead(static_cast<size_t>(n), 'x');
        auto t = Open("a,b,c\n" + lead + ",\"p\nq,r\",z\n" + lead + "y\"s,t\n");
        ASSERT_TRUE(t);
        EXPECT_EQ(Cells(*t), (Rows{{lead, "p\nq,r", "z"}, {lead + "y\"s", "t", ""}}));
    }
    std::string wide = "a\n";
    for (int fields : {32, 33}) {
        SCOPED_TRACE(fields);
        std::string line(static_cast<size_t>(fields - 1), ',');
        std::string why;
        auto t = Open(wide + "v" + line + "w\n", {1, 1, ',', '"'}, &why);
        EXPECT_EQ(bool(t), fields == 32) << why;
        if (t) {
            EXPECT_EQ(t->fieldCount(), 32);
        }
    }
}

// Nothing is cut: a record is one line however long, a cell holds its whole text, and a
// qualified value may hold line breaks (as spreadsheet programs write them).
TEST_F(TextStoreTest, LongLinesAndValuesWithLineBreaksAreReadWhole) {
    std::string longLine(100000, 'x');
    std::string cell(10000, 'c');
    cell[5000] = ',';  // quoted, with the delimiter inside
    std::string content = "a,b\n" + longLine + ",1\n\"" + cell + "\",2\r\n" +
                          "\"two\nlines\",\"cr\r\nlf \"\"q\"\"\"\r\nlast,\"\"\n";
    auto t = Open(content);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->recordCount(), 4);
    EXPECT_EQ(Cells(*t), (Rows{{longLine, "1"},
                               {cell, "2"},
                               {"two\nlines", "cr\r\nlf \"q\""},
                               {"last", ""}}));
    // Jumping back to a record reads it whole again.
    std::string s;
    ASSERT_TRUE(t->getText(0, 0, s));
    EXPECT_EQ(s, longLine);
    // Saved back, the file is the same byte for byte (with the writer's CR LF line ends).
    std::string path = dir / "t.txt";
    std::string error;
    auto back = DataTable::saveToFile(t, {path, kTextFile, {1, 1, ',', '"'}}, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(test::ReadFile(path), "a,b\r\n" + longLine + ",1\r\n\"" + cell + "\",2\r\n" +
                                        "\"two\nlines\",\"cr\r\nlf \"\"q\"\"\"\r\nlast,\r\n");
    // Line numbers in messages count the lines of the file, not the records.
    EXPECT_FALSE(Open("h\n\"a\nb\nc\"\n" + std::string(40, ',') + "\n", {1, 1, ',', '"'}, &error));
    EXPECT_EQ(error, "line 5 has more than 32 fields");
    // An open qualifier runs to the end of the file: the rest is one value.
    auto open = Open("h\n\"no end\nx\n");
    ASSERT_TRUE(open);
    EXPECT_EQ(Cells(*open), (Rows{{"no end\nx\n"}}));
}

// The Delimited Text dialog's preview: the fields, the changed names and the first records,
// from the first bytes of the file alone.
TEST_F(TextStoreTest, PreviewFromTheFirstBytes) {
    std::string path = dir / "p.csv";
    std::string head = "Station Name,depth,depth\nA,1,2\n\"B\nb\",3,4\n";
    test::WriteFile(path, head + "C,5,6,7,8\n" + std::string(100000, 'x') + "\n");
    std::string error;
    // The bytes end inside the third record: it is left out.
    auto p = TextStore::OpenFirst(path, {1, kCharSetAnsi, ',', '"'}, head.size() + 4, &error);
    ASSERT_TRUE(p) << error;
    EXPECT_EQ(p->recordCount(), 2);
    EXPECT_EQ(p->fields().count(), 3);
    EXPECT_EQ(p->nameChanges(),
              (std::vector<FieldNameChange>{
                  {0, "Station Name", "FIELD_1", NameProblem::kInvalidCharacter},
                  {2, "depth", "FIELD_3", NameProblem::kDuplicate}}));
    std::string s;
    ASSERT_TRUE(p->GetText(1, 0, s));
    EXPECT_EQ(s, "B\nb");
    // The whole file has the wider record too.
    auto all = TextStore::Open(path, {1, kCharSetAnsi, ',', '"'}, &error);
    ASSERT_TRUE(all) << error;
    EXPECT_EQ(all->recordCount(), 4);
    EXPECT_EQ(all->fields().count(), 5);
    // The offered way out of an invalid name: letters, digits and "_" kept, 11 characters,
    // unique; a leading digit and a reserved word made valid.
    EXPECT_EQ(SuggestFieldName("Station Name", all->fields(), 0), "StationName");
    EXPECT_EQ(SuggestFieldName("depth", all->fields(), 2), "depth_2");
    EXPECT_EQ(SuggestFieldName("Contact Phone Number", std::vector<std::string>{}), "ContactPhon");
    EXPECT_EQ(SuggestFieldName("2x", std::vector<std::string>{}), "_2x");
    EXPECT_EQ(SuggestFieldName("sin", std::vector<std::string>{}), "sin_");
    EXPECT_EQ(SuggestFieldName("  ", std::vector<std::string>{"FIELD"}), "FIELD_2");
    EXPECT_EQ(SuggestFieldName("Temperature_Max", std::vector<std::string>{"Temperature"}),
              "Temperatu_2");
    EXPECT_TRUE(isValidFieldName(SuggestFieldName("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", std::vector<std::string>{})));
}

TEST_F(TextStoreTest, CharacterSets) {
    auto ansi = Open("n\ncaf\xE9\n", {1, kCharSetAnsi, ',', '"'});
    ASSERT_TRUE(ansi);
    EXPECT_EQ(Cells(*ansi), (Rows{{"caf\xC3\xA9"}}));
    auto pc8 = Open("n\ncaf\x82\n", {1, kCharSetPc8, ',', '"'});
    ASSERT_TRUE(pc8);
    EXPECT_EQ(Cells(*pc8), (Rows{{"caf\xC3\xA9"}}));
    auto utf8 = Open("\xEF\xBB\xBFname\ncaf\xC3\xA9\n", {1, kCharSetUtf8, ',', '"'});
    ASSERT_TRUE(utf8);
    EXPECT_EQ(Names(*utf8), (std::vector<std::string>{"name"}));
    EXPECT_EQ(Cells(*utf8), (Rows{{"caf\xC3\xA9"}}));

    // Written back in each set.
    for (auto [set, bytes] : {std::pair{kCharSetAnsi, std::string("caf\xE9")},
                              {kCharSetPc8, std::string("caf\x82")},
                              {kCharSetUtf8, std::string("caf\xC3\xA9")}}) {
        std::string out = dir / "out.txt";
        auto t = Open("n\ncaf\xE9\n", {1, kCharSetAnsi, ',', '"'});
        ASSERT_TRUE(DataTable::saveToFile(t, {out, kTextFile, {1, set, ';', 0}}));
        EXPECT_EQ(test::ReadFile(out), "n\r\n" + bytes + "\r\n") << set;
    }
    // What a single-byte set cannot hold is counted; UTF-8 is offered instead, and a strict
    // save writes nothing.
    std::string out = dir / "strict.txt";
    for (int set : {kCharSetAnsi, kCharSetPc8}) {
        auto t = Open("n,m\nx,y\n", {1, kCharSetAnsi, ',', '"'});
        ASSERT_TRUE(t->setText(1, 1, "\xCA\xA4\xCA\xA4 \xE2\x82\xAC"));  // the euro is in 1252 only
        SaveReport report;
        std::string error;
        EXPECT_FALSE(DataTable::saveToFile(t, {out, kTextFile, {1, set, ',', '"'}}, SaveOptions{true},
                                           &report, &error));
        EXPECT_EQ(report.unrepresentable, set == kCharSetAnsi ? 2 : 3) << set;
        EXPECT_EQ(report.firstRecord, 1);
        EXPECT_EQ(report.firstFieldName, "m");
        EXPECT_EQ(report.suggestedCharSet, kCharSetUtf8);
        EXPECT_FALSE(std::filesystem::exists(out));
        ASSERT_TRUE(DataTable::checkSave(*t, {out, kTextFile, {1, kCharSetUtf8, ',', '"'}}, report));
        EXPECT_EQ(report.unrepresentable, 0);
        EXPECT_EQ(report.suggestedCharSet, 0);
    }
}

TEST_F(TextStoreTest, ExportQuotesOnlyWhatNeedsIt) {
    FieldList list;
    list.add(FieldDef{"txt", "", kText});
    list.add(FieldDef{"num", "", kDouble});
    FieldDef i{"n", "", kInt};
    setDefaultDisplayFormat(i);
    list.add(i);
    auto t = DataTable::createTable(list);
    FieldDef num;
    t->getFieldDef(1, num);
    num.displayStyle = 1;
    num.displayDecimals = 1;
    t->setFieldDef(1, num);
    const char* texts[] = {"plain", "a,b", "say \"hi\"", "", "\""};
    std::string longQuoted = std::string(254, 'q') + ",";
    for (int r = 0; r < 5; ++r) t->setText(r, 0, texts[r]);
    t->setText(5, 0, longQuoted);
    t->setNumber(0, 1, 2.3);
    t->setNumber(1, 2, -7);
    t->insertRecords(6, 1);  // a record with every cell undefined

    std::string out = dir / "q.csv";
    auto back = DataTable::saveToFile(t, {out, kTextFile, {1, kCharSetAnsi, ',', '"'}});
    ASSERT_TRUE(back);
    std::string want =
        "txt,num,n\r\nplain,2.3,\r\n\"a,b\",,-7\r\n\"say \"\"hi\"\"\",,\r\n,,\r\n"
        "\"\"\"\",,\r\n\"" +
        longQuoted + "\",,\r\n,,\r\n";
    EXPECT_EQ(test::ReadFile(out), want);
    // Read back, the long quoted value is whole: it was not cut before its closing qualifier.
    std::string s;
    ASSERT_TRUE(back->getText(5, 0, s));
    EXPECT_EQ(s, longQuoted);

    std::string bare = dir / "bare.txt";
    auto again = DataTable::saveToFile(back, {bare, kTextFile, {0, kCharSetAnsi, ',', 0}});
    ASSERT_TRUE(again);
    EXPECT_EQ(test::ReadFile(bare).substr(0, 20), "plain,2.3,\r\na,b,,-7\r");
}

TEST_F(TextStoreTest, WriterWritesInOrderAndPadsSkippedFields) {
    FieldList list;
    for (const char* n : {"a", "b", "c"}) list.add(FieldDef{n, "", kText});
    std::string path = dir / "w.txt";
    auto w = TextStore::Create(path, list, {0, kCharSetAnsi, ';', '"'}, nullptr);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->SetText(0, 1, "b0"));
    EXPECT_FALSE(w->SetText(0, 0, "late"));  // an earlier field
    EXPECT_TRUE(w->SetText(1, 2, "c1"));
    EXPECT_FALSE(w->SetText(0, 2, "back"));  // an earlier record
    EXPECT_FALSE(w->SetText(3, 0, "skip"));
    // A line break stays in the value, inside qualifiers.
    EXPECT_TRUE(w->SetText(2, 0, "two\nlines"));
    EXPECT_TRUE(w->SetText(2, 1, "cr\r\nlf"));
    EXPECT_TRUE(w->Close());
    EXPECT_EQ(test::ReadFile(path), ";b0;\r\n;;c1\r\n\"two\nlines\";\"cr\r\nlf\";\r\n");
    // Without a qualifier it would split the record: refused, with the reason.
    auto bare = TextStore::Create(path, list, {0, kCharSetAnsi, ';', 0}, nullptr);
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->SetText(0, 0, "two\nlines"));
    EXPECT_EQ(bare->error(), "its text holds a line break, which needs a text qualifier in this file");

    // Formats that could not be read back into the same fields are refused.
    std::string error;
    EXPECT_FALSE(TextStore::Create(path, list, {0, kCharSetAnsi, 0, '"'}, &error));
    EXPECT_EQ(error, "the text format has no delimiter");
    EXPECT_FALSE(TextStore::Create(path, list, {0, kCharSetAnsi, ';', ';'}, &error));
    EXPECT_EQ(error, "the text qualifier must differ from the delimiter");
    EXPECT_TRUE(TextStore::Create(path, list, {0, kCharSetAnsi, ';', 0}, &error));
    // In UTF-8 the byte of "\xA7" (section sign) is also the end of "\xC3\xA7" (c cedilla).
    EXPECT_FALSE(TextStore::Create(path, list, {0, kCharSetUtf8, 0xA7, 0}, &error));
    EXPECT_EQ(error, "in UTF-8 the delimiter and qualifier must be ASCII characters");
    EXPECT_FALSE(TextStore::Open(path, {0, kCharSetUtf8, ',', 0xA7}, &error));
    EXPECT_EQ(error, "in UTF-8 the delimiter and qualifier must be ASCII characters");
    EXPECT_TRUE(TextStore::Create(path, list, {0, kCharSetAnsi, 0xA7, 0}, &error));
}

// Values go straight into the line: one set again replaces the last (its unrepresentable
// characters no longer count), a character that becomes the delimiter in the file's set is
// quoted, and lines gathered in large blocks reach the file whole and in order.
// A long value goes straight to the file; set again, it is still replaced (by a short one or
// another long one), and quoting and the fields after it come out as for a short value.
TEST_F(TextStoreTest, WriterStreamsALongValueAndStillReplacesIt) {
    FieldList list;
    for (const char* n : {"a", "b"}) list.add(FieldDef{n, "", kText});
    const std::string big(3 << 20, 'v'), quoted = "q\"" + std::string(2 << 20, 'w') + ",";
    struct Case {
        std::vector<std::pair<int, std::string>> sets;  // record 0: field, value in order
        std::string line;
    } cases[] = {
        {{{0, big}, {1, "x"}}, big + ",x\r\n"},
        {{{0, big}, {0, "short"}, {1, "x"}}, "short,x\r\n"},
        {{{0, "s"}, {1, big}, {1, quoted}}, "s,\"q\"\"" + std::string(2 << 20, 'w') + ",\"\r\n"},
        {{{0, big}, {0, big + "v"}}, big + "v,\r\n"},
    };
    for (const Case& c : cases) {
        std::string path = dir / "long.csv";
        auto w = TextStore::Create(path, list, {0, kCharSetAnsi, ',', '"'}, nullptr);
        ASSERT_TRUE(w);
        for (const auto& [f, v] : c.sets) ASSERT_TRUE(w->SetText(0, f, v));
        ASSERT_TRUE(w->SetText(1, 0, "next"));
        ASSERT_TRUE(w->Close());
        EXPECT_TRUE(test::ReadFile(path) == c.line + "next,\r\n") << c.sets.size();
    }
    // Not closed: the records completed stay, the one begun with a long value does not.
    std::string path = dir / "unclosed.csv";
    {
        auto w = TextStore::Create(path, list, {0, kCharSetAnsi, ',', '"'}, nullptr);
        ASSERT_TRUE(w);
        ASSERT_TRUE(w->SetText(0, 0, "done"));
        ASSERT_TRUE(w->SetText(1, 0, big));
    }
    EXPECT_EQ(test::ReadFile(path), "done,\r\n");
}

TEST_F(TextStoreTest, WriterReplacesAValueSetAgainAndGathersLines) {
    FieldList list;
    for (const char* n : {"a", "b"}) list.add(FieldDef{n, "", kText});
    std::string path = dir / "r.txt";
    auto w = TextStore::Create(path, list, {0, kCharSetAnsi, 0xA7, '"'}, nullptr);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->SetText(0, 0, "\xE2\x82\xAC\xE4\xB8\x80 \"x\""));  // euro sign, a CJK character
    EXPECT_TRUE(w->SetText(0, 0, "caf\xC3\xA9"));                     // replaces it
    EXPECT_TRUE(w->SetText(0, 1, "\xC2\xA7"));                         // the delimiter
    EXPECT_TRUE(w->SetText(1, 1, "\xE4\xB8\x80"));                     // unrepresentable
    EXPECT_TRUE(w->SetText(1, 1, "plain"));
    EXPECT_TRUE(w->SetText(2, 0, "x"));
    EXPECT_TRUE(w->SetText(2, 1, "\xE4\xB8\x80"));
    EXPECT_TRUE(w->Close());
    EXPECT_EQ(test::ReadFile(path), "caf\xE9\xA7\"\xA7\"\r\n\xA7plain\r\nx\xA7?\r\n");
    EXPECT_EQ(w->unrepresentable(), 1);
    EXPECT_EQ(w->firstUnrepresentableRecord(), 2);
    EXPECT_EQ(w->firstUnrepresentableField(), 1);

    std::string many = dir / "many.csv";
    auto big = TextStore::Create(many, list, {0, kCharSetAnsi, ',', '"'}, nullptr);
    ASSERT_TRUE(big);
    std::string want;
    for (int r = 0; r < 20000; ++r) {
        std::string a = std::to_string(r), b = r % 3 ? "v" + a : "q," + a;
        ASSERT_TRUE(big->SetText(r, 0, a));
        ASSERT_TRUE(big->SetText(r, 1, b));
        want += a + "," + (r % 3 ? b : "\"" + b + "\"") + "\r\n";
    }
    EXPECT_TRUE(big->Close());
    EXPECT_EQ(test::ReadFile(many), want);
}

TEST_F(TextStoreTest, SavingOverTheSourceFileKeepsOneFile) {
    std::string path = dir / "src.csv";
    test::WriteFile(path, "a;b\n1;x\n2;y\n");
    TextFormat f{1, kCharSetAnsi, ';', '"'};
    auto t = DataTable::openFile({path, kTextFile, f});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getTextFormat(), f);  // saved back by default with its own options
    ASSERT_TRUE(t->setText(1, 1, "changed"));
    ASSERT_TRUE(t->insertRecords(0, 1));
    std::string error;
    auto back = DataTable::saveToFile(t, {path, kTextFile, t->getTextFormat()}, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(test::ReadFile(path), "a;b\r\n;\r\n1;x\r\n2;changed\r\n");
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"src.csv"});
    EXPECT_EQ(Cells(*back), (Rows{{"", ""}, {"1", "x"}, {"2", "changed"}}));
}

// Kept rather than reopened, a table saved to delimited text keeps its types and values; saved
// over its own file it goes on reading its records from the file as it was when opened.
TEST_F(TextStoreTest, AKeptTableKeepsItsTypesAndReadsOnAfterASaveOverItsOwnFile) {
    SaveOptions keep;
    keep.keepTable = true;
    std::string error;
    std::string path = dir / "own.csv";
    test::WriteFile(path, "a,b\n1,x\n2,y\n");
    auto t = DataTable::openFile({path, kTextFile, {1, kCharSetAnsi, ',', '"'}});
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->deleteRecords(0, 1));
    const DataTable* before = t.get();
    auto kept = DataTable::saveToFile(t, {path, kTextFile, {1, kCharSetAnsi, ',', '"'}}, keep, nullptr, &error);
    ASSERT_TRUE(kept) << error;
    EXPECT_EQ(kept.get(), before);
    EXPECT_FALSE(t);
    EXPECT_EQ(test::ReadFile(path), "a,b\r\n2,y\r\n");
    std::string text;
    ASSERT_TRUE(kept->getText(0, 1, text));
    EXPECT_EQ(text, "y");

    FieldList list;
    list.add(FieldDef{"d", "", kDouble});
    auto typed = DataTable::createTable(list);
    ASSERT_TRUE(typed->setNumber(0, 0, 2.5));
    FileSpec where{dir / "typed.csv", kTextFile, {1, kCharSetUtf8, ',', '"'}};
    where.exactNumbers = true;
    auto same = DataTable::saveToFile(typed, where, keep, nullptr, &error);
    ASSERT_TRUE(same) << error;
    EXPECT_EQ(test::ReadFile(where.path), "d\r\n2.5\r\n");
    EXPECT_EQ(same->fieldType(0), kDouble);
    double v = 0;
    ASSERT_TRUE(same->getNumber(0, 0, v));
    EXPECT_EQ(v, 2.5);
    // Without the option the table is the file read back: text fields.
    auto reopened = DataTable::saveToFile(same, where, &error);
    ASSERT_TRUE(reopened) << error;
    EXPECT_EQ(reopened->fieldType(0), kText);
}

TEST_F(TextStoreTest, AFailedSaveOrReopenLeavesTheTableUsable) {
    std::string path = dir / "src.csv";
    test::WriteFile(path, "a\n1\n");
    auto t = DataTable::openFile({path, kTextFile, {1, kCharSetAnsi, ',', '"'}});
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->setText(0, 0, "2"));
    std::string error;
    EXPECT_FALSE(DataTable::saveToFile(t, {dir / "no/such/dir/x.csv", kTextFile, {}}, &error));
    ASSERT_TRUE(t);
    EXPECT_FALSE(error.empty());

    // Emptied, the table saves as its names alone and reads back as an empty table.
    ASSERT_TRUE(t->deleteRecords(0, 1));
    auto empty = DataTable::saveToFile(t, {path, kTextFile, {1, kCharSetAnsi, ',', '"'}}, &error);
    ASSERT_TRUE(empty) << error;
    EXPECT_EQ(test::ReadFile(path), "a\r\n");
    EXPECT_EQ(Names(*empty), std::vector<std::string>{"a"});
    EXPECT_EQ(empty->recordCount(), 0);

    // PC-8 has no "\xC5\xA0" (S caron): the first name is written as "?x", which is no name,
    // so it reads back as FIELD_1, and the second field, called FIELD_1, becomes FIELD_2.
    // The save says so beforehand, and reading back says which names changed.
    FieldList list;
    list.add(FieldDef{"\xC5\xA0x", "", kText});
    list.add(FieldDef{"FIELD_1", "", kText});
    auto u = DataTable::createTable(list);
    ASSERT_TRUE(u->setText(0, 0, "3"));
    std::string pc8 = dir / "pc8.txt";
    SaveReport report;
    auto back = DataTable::saveToFile(u, {pc8, kTextFile, {1, kCharSetPc8, ',', '"'}},
                                      SaveOptions{}, &report, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(report.unrepresentable, 1);
    EXPECT_EQ(report.firstRecord, -1);
    EXPECT_EQ(report.firstFieldName, "\xC5\xA0x");
    EXPECT_EQ(Names(*back), (std::vector<std::string>{"FIELD_1", "FIELD_2"}));
    EXPECT_EQ(back->nameChanges(),
              (std::vector<FieldNameChange>{{0, "?x", "FIELD_1", NameProblem::kInvalidCharacter},
                                            {1, "FIELD_1", "FIELD_2", NameProblem::kDuplicate}}));
    EXPECT_EQ(Cells(*back), (Rows{{"3", ""}}));
    auto files = dir.Files();
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"pc8.txt", "src.csv"}));
}

// Records reached in any order read the same as in a scan: the line index is read through a
// window that moves with the reader.
// A line may be copied into a file of the same delimiter and qualifier only when the writer
// would write exactly that line from its fields.
// A large file is indexed in stretches on several threads, each guessing where its first
// record starts; the index (every record's text, the line numbers of errors) must be exactly
// that of one pass over the file, also where qualified values with line breaks run across the
// stretches, where one record is longer than a stretch and where the file ends inside quotes.
TEST_F(TextStoreTest, LargeFilesIndexAsOnePassIndexesThem) {
    std::string body = "id,note,x\n";
    std::string lines;  // plain lines inside a qualified value look like records
    for (int k = 0; k < 120; ++k) lines += "p" + std::to_string(k) + ",q,r\n";
    std::string huge(3 << 20, 'h');  // longer than a stretch, with line breaks
    for (size_t k = 4096; k < huge.size(); k += 4096) huge[k] = '\n';
    for (int i = 0; body.size() < (14u << 20); ++i) {
        body += std::to_string(i) + ",";
        switch (i % 9) {
            case 0: body += "\"" + lines + "\""; break;
            case 1: body += "\"a \"\"b\"\"\n\"\"c\""; break;  // doubled qualifiers around a line feed
            case 2: body += "mid\"quote"; break;              // no qualified value: ends at the line
            case 3: body += "\r"; break;                       // an empty line, CR LF
            case 4: if (i == 4000) body += "\"" + huge + "\""; break;
            default: body += "plain";
        }
        body += ",1\n";
    }
    struct Case {
        const char* name;
        std::string tail;     // what follows the body
        const char* refusal;  // a part of why the file is refused; nullptr: it opens
    };
    const std::vector<Case> cases = {
        {"ends with a line", "", nullptr},
        {"ends inside a qualified value", "9,\"never closed\nx,y\n", nullptr},
        {"a line of 40 fields deep in the file", std::string(39, ',') + "\nlast,1,2",
         "has more than 32 fields"},
        {"a NUL byte deep in the file", std::string("9,a\0b,1\n", 8) + std::string(39, ','),
         "is a NUL byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "big.csv";
        test::WriteFile(path, body + c.tail);
        const TextFormat f{1, 1, ',', '"'};
        std::string whyAll, whyOne;
        auto all = TextStore::Open(path, f, &whyAll);
        auto one = TextStore::OpenFirst(path, f, int64_t(body.size() + c.tail.size()), &whyOne);
        ASSERT_EQ(bool(all), bool(one));
        EXPECT_EQ(whyAll, whyOne);
        ASSERT_EQ(bool(all), c.refusal == nullptr) << whyAll;
        if (!all) {
            EXPECT_NE(whyOne.find(c.refusal), std::string::npos) << whyOne;
            continue;
        }
        ASSERT_EQ(all->recordCount(), one->recordCount());
        EXPECT_GT(all->recordCount(), 30000);
        auto texts = [](TextStore& store) {
            std::vector<std::string> v;
            RecordSpan span;
            int32_t failed = -1;
            EXPECT_TRUE(store.ReadEachRecord(0, store.recordCount(), 8 << 20, span,
                                             [&](int32_t, std::string_view t) { v.emplace_back(t); },
                                             failed));
            return v;
        };
        const std::vector<std::string> a = texts(*all), b = texts(*one);
        ASSERT_EQ(a.size(), b.size());
        for (size_t r = 0; r < a.size(); ++r) ASSERT_EQ(a[r], b[r]) << "record " << r;
    }
}

TEST(TextStoreLineTest, LinesThatWriteAsTheyAre) {
    struct Case {
        const char* line;
        int fields;
        bool same;
    };
    const Case cases[] = {
        {"a,b,c", 3, true},
        {"a,,", 3, true},
        {"", 1, true},
        {"", 2, false},           // written as ","
        {"a,b", 3, false},        // a missing field is written
        {"a,b,c,d", 3, false},    // more fields than the table
        {"\"x, y\",z", 2, true},  // a qualified value that needs it
        {"\"say \"\"hi\"\"\",z", 2, true},
        {"\"x\",z", 2, false},         // qualifiers the writer would leave out
        {"\"x, y\"tail,z", 2, false},  // text after the closing qualifier
        {"\"x, y,z", 2, false},        // never closed
        {"a\"b,c", 2, false},          // a qualifier inside a plain value
        {"caf\xE9,c", 2, false},       // not ASCII
        {"a\rb,c", 2, false},          // a line break in a plain value
        {"\"two\nlines\",c", 2, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LineWritesAsItIs(c.line, c.fields, ',', '"'), c.same) << c.line;
        // The same beside plain fields long enough that their bytes are looked at many at a
        // time, wherever the byte that matters falls among them.
        for (size_t pad : {5u, 15u, 16u, 17u, 31u, 40u}) {
            const std::string p(pad, 'p');
            EXPECT_EQ(LineWritesAsItIs(p + "," + c.line, c.fields + 1, ',', '"'), c.same)
                << p << "," << c.line;
            EXPECT_EQ(LineWritesAsItIs(c.line + ("," + p), c.fields + 1, ',', '"'), c.same)
                << c.line << "," << p;
        }
    }
    // Without a qualifier a quote is text like any other.
    EXPECT_TRUE(LineWritesAsItIs("a\"b,c", 2, ',', 0));
    EXPECT_FALSE(LineWritesAsItIs("a\nb,c", 2, ',', 0));
    EXPECT_TRUE(LineWritesAsItIs(std::string(20, 'p') + "a\"b,c", 2, ',', 0));
    EXPECT_FALSE(LineWritesAsItIs(std::string(20, 'p') + "a\nb,c", 2, ',', 0));
}

// A line is split once, up to the last field chosen: each chosen field's text must be what
// reading the fields one by one gives (qualifiers applied, code page 1252 made UTF-8, empty
// past the line's end), for fields short and long (looked at many bytes at a time).
TEST(TextStoreLineTest, ChosenFieldsAreWhatTheFieldsReadOneByOneGive) {
    const std::string longPlain(37, 'L'), longer(70, 'M');
    const std::vector<std::string> pieces = {
        "", "a", "12.5", longPlain, longer, "\"q, \"\"r\"\"\"", "\"" + longPlain + ",x\"", "caf\xE9",
        "mid\"quote", "\"open"};
    const std::vector<int> chosen = {4, 0, 2, 2, 7};  // out of order and twice
    // What the chosen fields are, field by field.
    auto reference = [&](const std::string& line) {
        std::vector<std::string> fields;
        size_t pos = 0;
        bool more = !line.empty();
        std::string raw, text;
        while (more) {
            pos = ExtractField(line, pos, ',', '"', &raw, more);
            FileToUtf8(raw, kCharSetAnsi, text);
            fields.push_back(text);
        }
        std::vector<std::string> out;
        for (int f : chosen) out.push_back(size_t(f) < fields.size() ? fields[size_t(f)] : "");
        return out;
    };
    LineFields split(',', '"', kCharSetAnsi, chosen);
    uint32_t seed = 20270103;
    for (int k = 0; k < 3000; ++k) {
        std::string line;
        const int count = 1 + int((seed = seed * 1103515245 + 12345) >> 16) % 10;
        for (int f = 0; f < count; ++f) {
            if (f > 0) line += ',';
            line += pieces[((seed = seed * 1103515245 + 12345) >> 16) % pieces.size()];
        }
        split.Split(line);
        const std::vector<std::string> want = reference(line);
        for (size_t j = 0; j < chosen.size(); ++j)
            ASSERT_EQ(std::string(split.text(j)), want[j]) << "line " << line << ", choice " << j;
    }
}

TEST(TextStoreJumpTest, RecordsInAnyOrder) {
    test::TempDir dir;
    std::string path = dir / "many.csv", content = "n,pad\n";
    const int n = 3000;
    for (int i = 0; i < n; ++i)
        content += std::to_string(i) + "," + std::string(i % 50, 'p') + "\n";
    test::WriteFile(path, content);
    auto t = DataTable::openFile({path, kTextFile, {1, kCharSetAnsi, ',', '"'}});
    ASSERT_TRUE(t);
    ASSERT_EQ(t->recordCount(), n);
    std::vector<int32_t> order;
    for (int i = 0; i < n; i += 7) order.push_back(static_cast<int32_t>((i * 1237) % n));
    order.push_back(n - 1);
    order.push_back(0);
    for (int32_t r : order) {
        std::string s;
        ASSERT_TRUE(t->getText(r, 0, s));
        ASSERT_EQ(s, std::to_string(r));
        ASSERT_TRUE(t->getText(r, 1, s));
        ASSERT_EQ(s.size(), static_cast<size_t>(r % 50));
    }
    for (int32_t r = n - 1; r >= 0; r -= 3) {  // and backwards
        double v;
        ASSERT_TRUE(t->getNumber(r, 0, v));
        ASSERT_EQ(v, r);
    }
}

// Python's csv module is an independent reader and writer of the same quoting rules.
class TextStoreOracleTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDataDefaults(DataDefaults{});
        if (std::system("python3 -c 'import csv' >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "python3 is not installed: the csv module cross-check is skipped";
    }
    // Runs the Python code with the file path as sys.argv[1]; it prints one line per row,
    // each cell as "x" and its UTF-8 bytes in hex, separated by spaces.
    Rows Python(const std::string& code, const std::string& path) {
        std::string script = dir / "oracle.py", out = dir / "oracle.out";
        test::WriteFile(script, "import csv, random, sys\n" + code);
        std::string cmd = "python3 " + script + " " + path + " > " + out;
        EXPECT_EQ(std::system(cmd.c_str()), 0) << code;
        Rows rows;
        std::string text = test::ReadFile(out);
        for (size_t at = 0; at < text.size();) {
            size_t eol = text.find('\n', at);
            std::string line = text.substr(at, eol - at);
            at = eol == std::string::npos ? text.size() : eol + 1;
            rows.emplace_back();
            for (size_t k = 0; k < line.size();) {
                size_t end = std::min(line.find(' ', k), line.size());
                std::string cell;
                for (size_t h = k + 1; h + 1 < end; h += 2)
                    cell.push_back(static_cast<char>(std::stoi(line.substr(h, 2), nullptr, 16)));
                rows.back().push_back(cell);
                k = end + 1;
            }
        }
        return rows;
    }
    static constexpr const char* kPrintRows =
        "for row in rows: print(' '.join('x' + c.encode().hex() for c in row))\n";
    test::TempDir dir;
};

// Values made of the characters quoting is about.
const char* const kPieces[] = {"x",   ",",    "\"", " ", "y\"z",    "",     "a,b",
                               "\"\"", "q",  "'", "\xC3\xA9", "\n", "\r\n", "a\rb"};

TEST_F(TextStoreOracleTest, PythonReadsWhatTheWriterWrote) {
    FieldList list;
    for (const char* n : {"a", "b", "c"}) list.add(FieldDef{n, "", kText});
    auto t = DataTable::createTable(list);
    uint32_t seed = 12345;
    Rows want{{"a", "b", "c"}};
    for (int r = 0; r < 60; ++r) {
        want.emplace_back();
        for (int f = 0; f < 3; ++f) {
            std::string v;
            for (int k = 0; k < 4; ++k) {
                seed = seed * 1103515245u + 12345u;
                v += kPieces[(seed >> 16) % std::size(kPieces)];
            }
            ASSERT_TRUE(t->setText(r, f, v));
            want.back().push_back(v);
        }
    }
    std::string path = dir / "o.csv";
    auto back = DataTable::saveToFile(t, {path, kTextFile, {1, kCharSetUtf8, ',', '"'}});
    ASSERT_TRUE(back);
    EXPECT_EQ(Python("rows = csv.reader(open(sys.argv[1], newline='', encoding='utf-8'))\n" +
                         std::string(kPrintRows),
                     path),
              want);
    want.erase(want.begin());
    EXPECT_EQ(Cells(*back), want);
}

TEST_F(TextStoreOracleTest, TheReaderReadsWhatPythonWrote) {
    std::string pieces = "pieces = [";
    for (const char* p : kPieces) {
        pieces += "bytes.fromhex('";
        for (const char* c = p; *c; ++c) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(*c));
            pieces += hex;
        }
        pieces += "').decode(), ";
    }
    pieces += "]\n";
    std::string path = dir / "p.csv";
    Rows want =
        Python(pieces +
                   "random.seed(7)\n"
                   "rows = [[''.join(random.choice(pieces) for _ in range(random.randint(0, 4)))"
                   " for _ in range(4)] for _ in range(80)]\n"
                   "csv.writer(open(sys.argv[1], 'w', newline='', encoding='utf-8'))"
                   ".writerows([['a', 'b', 'c', 'd']] + rows)\n" +
                   kPrintRows,
               path);
    ASSERT_EQ(want.size(), 80u);
    std::string error;
    auto t = DataTable::openFile({path, kTextFile, {1, kCharSetUtf8, ',', '"'}}, &error);
    ASSERT_TRUE(t) << error;
    EXPECT_EQ(t->fieldCount(), 4);
    EXPECT_EQ(Cells(*t), want);
}

}  // namespace
}  // namespace orva::data
