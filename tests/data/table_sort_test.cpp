#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

#include "common/sorter.h"
#include "data/table_sort.h"
#include "data_test_util.h"
#include "table_ops_util.h"

namespace orva::data {
namespace {

using test::Column;
using test::MakeTable;
using test::Numbers;

// The texts in t are all different, so they serve as labels that show where each record went.
std::unique_ptr<DataTable> Sample() {
    return MakeTable(
        {{"a", kInt}, {"x", kDouble}, {"t", kText}},
        {{"2", "5.5", "b"}, {"1", "", "a"}, {"", "1", "c"}, {"2", "0.5", "10"}, {"1", "-3", "9"}});
}

TEST(TableSortTest, KeysInOrderWithUndefinedFirstAscendingAndLastDescending) {
    struct Case {
        SortKeys keys;
        std::vector<std::string> t;  // the text field carried along
    };
    const Case cases[] = {
        {{{0, true}, {1, true}}, {"c", "a", "9", "10", "b"}},
        {{{0, true}, {1, false}}, {"c", "9", "a", "b", "10"}},
        {{{0, false}, {1, true}}, {"10", "b", "a", "9", "c"}},
        {{{1, false}}, {"b", "c", "10", "9", "a"}},
        // A text key orders by its numeric value; "a", "b", "c" are undefined and keep the
        // places the sorter gives them among themselves, so only the numbers are checked.
        {{{2, false}}, {"10", "9"}},
    };
    // First case: "c" has no value in field 0 and leads. Among the 1s, "a" has no x and comes
    // before "9" with -3; among the 2s, 0.5 puts "10" before "b".
    for (const Case& c : cases) {
        auto src = Sample();
        common::NullProgress none;
        TableResult r = SortTable(*src, c.keys, none);
        ASSERT_TRUE(r.ok()) << r.error;
        ASSERT_EQ(r.table->recordCount(), 5);
        auto t = Column(*r.table, 2);
        // Cuts the result to the length of the expected list, so the last case compares only the
        // two records whose keys are numbers.
        t.resize(c.t.size());
        EXPECT_EQ(t, c.t);
        // The source is untouched.
        EXPECT_EQ(Column(*src, 2), (std::vector<std::string>{"b", "a", "c", "10", "9"}));
    }
}

TEST(TableSortTest, RecordsTravelWhole) {
    auto src = Sample();
    common::NullProgress none;
    TableResult r = SortTable(*src, {{2, true}}, none);
    ASSERT_TRUE(r.ok()) << r.error;
    // Undefined text keys come first; the numbers then ascend.
    EXPECT_EQ(Column(*r.table, 2)[3], "9");
    EXPECT_EQ(Column(*r.table, 2)[4], "10");
    EXPECT_EQ(Numbers(*r.table, 0)[3], 1);
    EXPECT_EQ(Numbers(*r.table, 1)[3], -3);
    EXPECT_EQ(Numbers(*r.table, 1)[4], 0.5);
}

TEST(TableSortTest, ManyRecordsThroughTheSorterFile) {
    // More records than the sorter's buffer holds, so runs are spilled and merged.
    const int n = 20000;
    // Field r holds the record's own number, so each sorted record can be traced back to its
    // source.
    auto src = DataTable::createTable(test::Fields({{"k", kLong}, {"r", kLong}}));
    std::mt19937 rng(7);
    for (int i = 0; i < n; ++i) {
        // Only 1000 different keys for 20000 records, so many are equal and the order check below
        // has to allow ties.
        ASSERT_TRUE(src->setNumber(i, 0, static_cast<double>(rng() % 1000)));
        ASSERT_TRUE(src->setNumber(i, 1, i));
    }
    common::NullProgress none;
    // The last argument, 16384, is smaller than the number of records, so the elements cannot all
    // be in the buffer at once.
    TableResult r = SortTable(*src, {{0, false}}, none, 16 << 10);
    ASSERT_TRUE(r.ok()) << r.error;
    auto k = Numbers(*r.table, 0);
    auto rec = Numbers(*r.table, 1);
    std::vector<bool> seen(n, false);
    for (int i = 0; i < n; ++i) {
        if (i > 0) {
            ASSERT_GE(k[i - 1], k[i]) << i;
        }
        double orig;
        ASSERT_TRUE(src->getNumber(static_cast<int32_t>(rec[i]), 0, orig));
        ASSERT_EQ(orig, k[i]);
        seen[static_cast<size_t>(rec[i])] = true;
    }
    // All source numbers were seen in as many output records, so none was lost or written twice.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), n);
}

TEST(TableSortTest, CancelIsToldApartFromFailure) {
    auto src = Sample();
    // With 5 records the first limit stops at the start, the second when the sorting half is done
    // and the copying half begins.
    test::StopAt stopFirst(0), stopSecondHalf(5);
    TableResult a = SortTable(*src, {{0, true}}, stopFirst);
    EXPECT_TRUE(a.cancelled());
    EXPECT_FALSE(a.table);
    EXPECT_EQ(stopFirst.total_, 10);  // 2n steps
    TableResult b = SortTable(*src, {{0, true}}, stopSecondHalf);
    EXPECT_TRUE(b.cancelled());

    common::NullProgress none;
    // Refused are an empty key list, a field beyond the last, and a field named twice, even with
    // opposite directions.
    for (const SortKeys& bad : {SortKeys{}, SortKeys{{3, true}}, SortKeys{{0, true}, {0, false}}}) {
        TableResult c = SortTable(*src, bad, none);
        EXPECT_TRUE(c.failed());
        EXPECT_FALSE(c.error.empty());
        EXPECT_FALSE(c.table);
    }
}

TEST(TableSortTest, OneRecordAndNoRecords) {
    common::NullProgress none;
    auto one = MakeTable({{"a", kInt}, {"t", kText}}, {{"7", "seven"}});
    TableResult r = SortTable(*one, {{0, false}}, none);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(Column(*r.table, 1), std::vector<std::string>{"seven"});
    auto none0 = MakeTable({{"a", kInt}}, {});
    TableResult e = SortTable(*none0, {{0, true}}, none);
    ASSERT_TRUE(e.ok());
    EXPECT_EQ(e.table->recordCount(), 0);
}

TEST(TableSortTest, LatitudeLongitudeKeysAndParsedKeys) {
    auto t = MakeTable({{"Longitude", kDouble}, {"latitude", kDouble}},
                       {{"10", "5"}, {"-10", "5"}, {"0", "-5"}});
    auto keys = LatLonKeys(*t);
    ASSERT_TRUE(keys);
    // Latitude is the first key although it is the second field, and the names are found without
    // regard to case.
    EXPECT_EQ(*keys, (SortKeys{{1, true}, {0, true}}));
    common::NullProgress none;
    TableResult r = SortByLatLon(*t, none);
    ASSERT_TRUE(r.ok());
    // Latitude -5 comes first; the two records at latitude 5 are then ordered by longitude, -10
    // before 10.
    EXPECT_EQ(Numbers(*r.table, 0), (std::vector<double>{0, -10, 10}));
    auto noLat = MakeTable({{"x", kDouble}}, {{"1"}});
    EXPECT_TRUE(SortByLatLon(*noLat, none).failed());

    std::string why;
    // The direction after the colon is optional and ascending by default; an unknown field or
    // direction gives no key.
    auto k = ParseSortKey(*t, "LATITUDE:desc", why);
    ASSERT_TRUE(k);
    EXPECT_EQ(*k, (SortKey{1, false}));
    EXPECT_EQ(ParseSortKey(*t, "longitude", why), (SortKey{0, true}));
    EXPECT_FALSE(ParseSortKey(*t, "depth", why));
    EXPECT_FALSE(ParseSortKey(*t, "latitude:up", why));
}

TEST(TableSortTest, ElementComparison) {
    SortKeys keys{{0, true}, {1, false}};
    auto element = [&](double a, double b) {
        std::vector<unsigned char> e(static_cast<size_t>(SortElementSize(2)));
        PutSortKey(e.data(), 0, a, keys[0].ascending);
        PutSortKey(e.data(), 1, b, keys[1].ascending);
        return e;
    };
    auto x = element(1, 2), y = element(1, 3), z = element(kUndefined, 9);
    // The first keys tie at 1. The second key is descending, so 3 goes before 2 and x belongs
    // after y.
    EXPECT_EQ(CompareSortElements(x.data(), y.data(), &keys), common::kSortAfter);
    EXPECT_EQ(CompareSortElements(y.data(), x.data(), &keys), common::kSortBefore);
    EXPECT_EQ(CompareSortElements(z.data(), x.data(), &keys), common::kSortBefore);
    EXPECT_EQ(CompareSortElements(x.data(), x.data(), &keys), common::kSortEqual);
    // The key bytes order as the values do, across signs, magnitudes and both directions;
    // zero and minus zero are one value, and "not a number" counts as undefined.
    const double values[] = {kUndefined, -1e300, -2.5, -1.0, -1e-300, 0.0,
                             1e-300,     0.5,    1.0,  3.0,  1e300};
    for (bool ascending : {true, false})
        for (double a : values)
            for (double b : values) {
                std::vector<unsigned char> ea(12), eb(12);
                PutSortKey(ea.data(), 0, a, ascending);
                PutSortKey(eb.data(), 0, b, ascending);
                SortKeys one{{0, ascending}};
                // Descending turns the test round: for 1 and 3, a < b is true but ascending is
                // false, so 1 is expected after 3. kUndefined needs no case of its own because it
                // is below -1e300.
                int want = a == b                 ? common::kSortEqual
                           : (a < b) == ascending ? common::kSortBefore
                                                  : common::kSortAfter;
                EXPECT_EQ(CompareSortElements(ea.data(), eb.data(), &one), want) << a << " " << b;
            }
    auto nz = element(-0.0, 0), pz = element(0.0, 0), nan = element(std::nan(""), 0);
    EXPECT_EQ(CompareSortElements(nz.data(), pz.data(), &keys), common::kSortEqual);
    EXPECT_EQ(CompareSortElements(nan.data(), element(kUndefined, 0).data(), &keys),
              common::kSortEqual);
}

// A text file sorts straight from its lines (keys split from the text, lines copied through
// where they write as they are) to exactly what the cell by cell path writes.
TEST(TableSortTest, TextFileSortsAsItsCellsWould) {
    test::TempDir dir;
    // Mixes lines that can be copied with ones that need care: needless or needed qualifiers,
    // doubled quotes, a line break inside a cell, a short and an empty line, mixed line ends, a
    // byte outside ASCII, a key that is no number and a last line without an end.
    const std::string content =
        "name,lat,note\n"
        "b,10,plain\n"
        "\"a\",5,\"needs, quote\"\n"
        "c,\"7\",x\r\n"
        "d,3\n"
        "\n"
        "e,-2,\"say \"\"hi\"\"\"\n"
        "f,8,caf\xE9\n"
        "g,1,\"two\nlines\"\n"
        "h,10,dup\n"
        "k,N/A,none\n"
        "i,4,end";
    FileSpec in{dir / "in.csv", kTextFile, {}};
    test::WriteFile(in.path, content);
    std::string why;
    common::NullProgress none;
    for (bool ascending : {true, false}) {
        SCOPED_TRACE(ascending ? "ascending" : "descending");
        auto plain = DataTable::openFile(in, &why);
        ASSERT_TRUE(plain) << why;
        // This store is what tells the two paths apart: the untouched table has it, the edited one
        // must not, or both sorts would run the same way.
        ASSERT_NE(plain->plainTextStore(), nullptr);
        auto edited = DataTable::openFile(in, &why);
        ASSERT_TRUE(edited) << why;
        ASSERT_TRUE(edited->setText(0, 0, "b"));  // the same value, but no longer the file's
        ASSERT_EQ(edited->plainTextStore(), nullptr);
        FileSpec fast{dir / "fast.csv", kTextFile, {}}, cells{dir / "cells.csv", kTextFile, {}};
        ASSERT_TRUE(SortToFile(*plain, {{1, ascending}}, fast, none).ok());
        ASSERT_TRUE(SortToFile(*edited, {{1, ascending}}, cells, none).ok());
        std::string got = test::ReadFile(fast.path);
        EXPECT_EQ(got, test::ReadFile(cells.path));
        // Undefined keys (the empty record, N/A) first ascending and last descending, ties in
        // file order.
        const std::string head = ascending ? "name,lat,note\r\n,,\r\nk,N/A,none\r\ne,-2,"
                                           : "name,lat,note\r\nb,10,plain\r\nh,10,dup\r\nf,8,";
        const std::string tail = ascending ? "h,10,dup\r\n" : ",,\r\nk,N/A,none\r\n";
        // The empty record stands before k in the file and keeps that place in both directions, as
        // b does before h. Short lines come out filled up to three fields.
        EXPECT_EQ(got.substr(0, head.size()), head);
        EXPECT_EQ(got.substr(got.size() - tail.size()), tail);
    }
}

// The same over many records: pieces on several threads, runs merged from the sorter file,
// blocks of lines read on several threads, with lines that do not write as they are and
// equal keys among them.
TEST(TableSortTest, ManyTextRecordsSortAsTheirCellsWould) {
    test::TempDir dir;
    std::mt19937 rng(11);
    std::string content = "id,key,note\n";
    for (int i = 0; i < 30000; ++i) {
        std::string key = std::to_string(static_cast<int>(rng() % 5000) - 2500) + "." +
                          std::to_string(rng() % 10);
        // One line in eight has qualifiers it does not need, one in eight lacks the last field,
        // and the rest have a comma inside a qualified text. Both tables read the same file, so
        // the comparison does not rest on particular values.
        switch (rng() % 8) {
            case 0:
                content += std::to_string(i) + ",\"" + key + "\",\"x\"\n";  // needless qualifiers
                break;
            case 1:
                content += std::to_string(i) + "," + key + "\n";  // a short line
                break;
            default:
                content += std::to_string(i) + "," + key + ",\"a, b\"\n";
        }
    }
    FileSpec in{dir / "in.csv", kTextFile, {}};
    test::WriteFile(in.path, content);
    std::string why;
    common::NullProgress none;
    auto plain = DataTable::openFile(in, &why);
    ASSERT_TRUE(plain) << why;
    auto edited = DataTable::openFile(in, &why);
    ASSERT_TRUE(edited) << why;
    // Record 0 already has the id 0, so this changes no content and only sends the table down the
    // cell by cell path.
    ASSERT_TRUE(edited->setText(0, 0, "0"));
    FileSpec fast{dir / "fast.csv", kTextFile, {}}, cells{dir / "cells.csv", kTextFile, {}};
    ASSERT_TRUE(SortToFile(*plain, {{1, false}}, fast, none, nullptr, 16 * 1024).ok());
    ASSERT_TRUE(SortToFile(*edited, {{1, false}}, cells, none, nullptr, 16 * 1024).ok());
    EXPECT_EQ(test::ReadFile(fast.path), test::ReadFile(cells.path));
}

TEST(TableSortTest, StraightIntoAFileEvenTheSourceOwn) {
    test::TempDir dir;
    auto t = Sample();
    FileSpec mfd{dir / "t.mfd", kMfdFile, {}};
    std::string why;
    auto saved = DataTable::saveToFile(t, mfd, &why);
    ASSERT_TRUE(saved) << why;
    common::NullProgress none;
    // A cancel leaves the file as it was.
    test::StopAt stop(5);  // the first step of the copy
    // The target is the file the table was read from, and the cancel comes after the sorting, when
    // records would be written.
    EXPECT_TRUE(SortToFile(*saved, {{1, false}}, mfd, stop).cancelled());
    auto same = DataTable::openFile(mfd, &why);
    ASSERT_TRUE(same) << why;
    EXPECT_EQ(Column(*same, 2), (std::vector<std::string>{"b", "a", "c", "10", "9"}));
    // Sorted over its own file; as text with every field written as text.
    ASSERT_TRUE(SortToFile(*saved, {{1, false}}, mfd, none).ok());
    FileSpec csv{dir / "t.csv", kTextFile, {}};
    csv.format.charSet = kCharSetUtf8;
    SaveReport report;
    // The table is used again after its file was replaced by the sorted one, and must still give
    // its records.
    ASSERT_TRUE(SortToFile(*saved, {{0, true}, {1, true}}, csv, none, &report).ok());
    EXPECT_EQ(report.unrepresentable, 0);
    // Closes the table first, so that what is read next comes from the file alone.
    saved.reset();
    auto back = DataTable::openFile(mfd, &why);
    ASSERT_TRUE(back) << why;
    // Descending by x: 5.5, 1, 0.5, -3, and the record without a value last.
    EXPECT_EQ(Column(*back, 2), (std::vector<std::string>{"b", "c", "10", "9", "a"}));
    EXPECT_EQ(test::ReadFile(dir / "t.csv"),
              "a,x,t\r\n,1.00,c\r\n1,,a\r\n1,-3.00,9\r\n2,0.50,10\r\n2,5.50,b\r\n");
    EXPECT_EQ(dir.Files().size(), 2u) << "no temporary file is left";
}

// Sets LC_ALL for the life of the object (the collator reads the environment's locale).
class ScopedLocale {
public:
    explicit ScopedLocale(const char* name) {
        if (const char* old = std::getenv("LC_ALL")) old_ = old;
        ::setenv("LC_ALL", name, 1);
    }
    ~ScopedLocale() {
        if (old_.empty())
            ::unsetenv("LC_ALL");
        else
            ::setenv("LC_ALL", old_.c_str(), 1);
    }

private:
    std::string old_;
};

// Alphabetical keys under the C locale: letter case folded, then code point order; empty texts
// are undefined (first ascending, last descending); equal texts keep their order; a number
// key after a text key still orders the records the text leaves equal.
TEST(TableSortTest, TextKeysOrderAlphabeticallyWithCaseFoldedAndEqualTextsInTheirOrder) {
    ScopedLocale c("C");
    test::TempDir dir;
    const std::string csv = dir / "n.csv";
    test::WriteFile(csv, "name,n\nb,1\nA,2\n,3\na,4\n\xC3\x89mile,5\ne,6\nStra\xC3\x9F" "e,7\n"
                         "strasse,8\n10,9\n9,10\na,0\n");
    FileSpec csvFile{csv, kTextFile, {}};
    csvFile.format = TextFormat{1, kCharSetUtf8, 44, 34};
    std::string error;
    auto file = DataTable::openFile(csvFile, &error);
    ASSERT_TRUE(file) << error;
    auto made = MakeTable({{"name", kText}, {"n", kDouble}}, {});
    for (int32_t r = 0; r < file->recordCount(); ++r)
        for (int f = 0; f < 2; ++f) {
            std::string text;
            ASSERT_TRUE(file->getText(r, f, text));
            ASSERT_TRUE(made->setText(r, f, text));
        }
    struct Case {
        SortKeys keys;
        std::vector<std::string> n;
    } cases[] = {
        {{{0, true, true}}, {"3", "9", "10", "2", "4", "0", "1", "6", "7", "8", "5"}},
        {{{0, false, true}}, {"5", "7", "8", "6", "1", "2", "4", "0", "10", "9", "3"}},
        {{{0, true, true}, {1, true}}, {"3", "9", "10", "0", "2", "4", "1", "6", "7", "8", "5"}},
    };
    std::string why;
    EXPECT_EQ(ParseSortKey(*made, "NAME:desc:text", why), (SortKey{0, false, true}));
    EXPECT_EQ(ParseSortKey(*made, "name:text", why), (SortKey{0, true, true}));
    EXPECT_FALSE(ParseSortKey(*made, "name:text:up", why));
    EXPECT_EQ(why, "a key ends in :asc or :desc, not :up");
    common::NullProgress none;
    for (DataTable* source : {file.get(), made.get()}) {
        for (const Case& k : cases) {
            TableResult r = SortTable(*source, k.keys, none, 1024);  // spills to disk
            ASSERT_TRUE(r.ok()) << r.error;
            std::vector<std::string> n;
            for (double v : Numbers(*r.table, 1)) n.push_back(std::to_string(static_cast<int>(v)));
            EXPECT_EQ(n, k.n) << (source == file.get() ? "file" : "table") << " key "
                              << (k.keys[0].ascending ? "asc" : "desc");
        }
    }
    // Without the choice the text orders by its number, as before: 9 before 10.
    TableResult numeric = SortTable(*made, {{0, true}}, none);
    ASSERT_TRUE(numeric.ok());
    auto names = Column(*numeric.table, 0);
    EXPECT_EQ(std::vector<std::string>(names.end() - 2, names.end()),
              (std::vector<std::string>{"9", "10"}));
}

}  // namespace
}  // namespace orva::data
