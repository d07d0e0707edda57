/*
 * Checks what happens to numbers and texts on their way into and out of table cells of different
 * types. The tests write through the number or text interface and read back through either one, so
 * a value may be cut, rounded by a display format or turned into kUndefined in between. Two tests
 * also go through files, one saving a table and one reading a file built from bytes. The default
 * display formats come from shared data defaults, which therefore have to be set before a table is
 * created.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/display_format.h"

#include "data/data_table.h"
#include "data/mfd_store.h"
#include "data_test_util.h"

namespace orva::data {
namespace {

// The fields are named f0, f1 and so on, names that do not select a latitude or longitude format.
// The display formats are taken from the data defaults in force at the time of the call.
std::unique_ptr<DataTable> TableOf(std::vector<int> types) {
    FieldList list;
    for (size_t i = 0; i < types.size(); ++i) {
        FieldDef d;
        d.name = "f" + std::to_string(i);
        d.type = types[i];
        setDefaultDisplayFormat(d);
        list.add(d);
    }
    return DataTable::createTable(list);
}

class CellConversionTest : public ::testing::Test {
protected:
    // The defaults are shared by the whole process, so they are reset here in case another test
    // has changed them. The expected texts, such as "1.50", depend on this.
    void SetUp() override { SetDataDefaults(DataDefaults{}); }
};

TEST_F(CellConversionTest, NumbersIntoEachTypeWithTheirBoundaries) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // For the whole-number types the range is tested before the fraction is cut: 32767.5 would cut
    // to 32767 but becomes undefined, and so does -32766.5. Within the range the cut goes towards
    // zero, so -3.9 gives -3 and -0.5 gives 0. The lowest values that can be stored are -32766 and
    // -2147483646, because the next lower number is the stored marker for undefined.
    struct Case {
        int type;
        // The float nearest to 1e30 is about 1.000000015e30, slightly more than the double 1e30.
        // The float limit has to admit it, or a value read from a float cell could not be written
        // back, while 1.0000001e30 lies beyond it and becomes undefined.
        double in, out;
    } cases[] = {
        {kInt, 40000, kUndefined},
        {kInt, 32767, 32767},
        {kInt, 32767.5, kUndefined},
        {kInt, -32766, -32766},
        {kInt, -32766.5, kUndefined},
        {kInt, -32767, kUndefined},
        {kInt, 3.9, 3},
        {kInt, -3.9, -3},
        {kInt, nan, kUndefined},
        {kInt, kUndefined, kUndefined},
        {kInt, -0.5, 0},
        {kLong, 2147483647, 2147483647},
        {kLong, 2147483647.5, kUndefined},
        {kLong, -2147483646, -2147483646},
        {kLong, -2147483647, kUndefined},
        {kLong, -2147483646.5, kUndefined},
        {kLong, 1e10, kUndefined},
        {kLong, -7.99, -7},
        {kLong, nan, kUndefined},
        {kFloat, 1e30, static_cast<float>(1e30)},
        {kFloat, static_cast<float>(1e30), static_cast<float>(1e30)},  // as a float cell holds it
        {kFloat, static_cast<float>(-1e30), static_cast<float>(-1e30)},
        {kFloat, 1.0000001e30, kUndefined},
        {kFloat, 1e31, kUndefined},
        {kFloat, -1e30, static_cast<float>(-1e30)},
        {kFloat, -1.5e30, kUndefined},
        {kFloat, 0.1, static_cast<float>(0.1)},
        {kFloat, nan, kUndefined},
        {kFloat, inf, kUndefined},
        {kDouble, 1e300, 1e300},
        {kDouble, -1e300, -1e300},
        {kDouble, 1.5e300, kUndefined},
        {kDouble, 0.1, 0.1},
        {kDouble, inf, kUndefined},
        {kDouble, -inf, kUndefined},
        {kDouble, nan, kUndefined},
        {kDouble, kUndefined, kUndefined},
    };
    for (const auto& c : cases) {
        auto t = TableOf({c.type});
        // The new table is empty, so writing to record 0 appends it. The call succeeds even when
        // the value does not fit: the cell then holds undefined.
        ASSERT_TRUE(t->setNumber(0, 0, c.in));
        double v = 0;
        ASSERT_TRUE(t->getNumber(0, 0, v));
        // The comparison is exact, and it works for kUndefined too because that is an ordinary
        // number and not a NaN, which would be unequal to itself.
        EXPECT_EQ(v, c.out) << TypeName(c.type) << " " << c.in;
    }
}

// The extreme values of each type are copied through the number interface when a table is
// saved and when a file record is edited: they must come through unchanged.
TEST_F(CellConversionTest, ExtremeValuesSurviveSavingAndCopyOnWrite) {
    test::TempDir dir;
    // The fifth field carries no extreme value. It exists to be written after saving, so that a
    // record is edited without touching the four fields under test.
    const int types[] = {kInt, kLong, kFloat, kDouble, kInt};
    auto t = TableOf({types, types + 5});
    // These are the ends of the range for int, long, float and double in turn. A limit that is off
    // by one, or a float limit of plain 1e30, would turn one of them into undefined during a copy.
    const double lows[] = {-32766, -2147483646, static_cast<float>(-1e30), -1e300};
    const double highs[] = {32767, 2147483647, static_cast<float>(1e30), 1e300};
    for (int f = 0; f < 4; ++f) {
        ASSERT_TRUE(t->setNumber(0, f, lows[f]));
        ASSERT_TRUE(t->setNumber(1, f, highs[f]));
    }
    std::string path = dir / "x.mfd";
    auto check = [&](DataTable& table, const char* when) {
        for (int f = 0; f < 4; ++f) {
            double v;
            ASSERT_TRUE(table.getNumber(0, f, v));
            EXPECT_EQ(v, lows[f]) << TypeName(types[f]) << " " << when;
            ASSERT_TRUE(table.getNumber(1, f, v));
            EXPECT_EQ(v, highs[f]) << TypeName(types[f]) << " " << when;
        }
    };
    auto saved = DataTable::saveToFile(t, {path, kMfdFile, {}});
    ASSERT_TRUE(saved);
    check(*saved, "after saving");
    // Writing field 4 of a record that lies in the file makes the table copy the record, and
    // fields 0 to 3 pass through the number interface on the way. Both records are edited because
    // the lows are in one and the highs in the other.
    ASSERT_TRUE(saved->setNumber(0, 4, 1));  // copies the rest of each record
    ASSERT_TRUE(saved->setNumber(1, 4, 1));
    check(*saved, "after copy on write");
}

TEST_F(CellConversionTest, TextCellsThroughTheNumberInterface) {
    auto t = TableOf({kText, kDouble, kInt});
    double v = 0;
    ASSERT_TRUE(t->setNumber(0, 0, 1.5));  // formatted with the field's format: 2 decimals
    std::string s;
    ASSERT_TRUE(t->getText(0, 0, s));
    EXPECT_EQ(s, "1.50");
    ASSERT_TRUE(t->getNumber(0, 0, v));
    EXPECT_EQ(v, 1.5);
    ASSERT_TRUE(t->setNumber(0, 0, kUndefined));
    ASSERT_TRUE(t->getText(0, 0, s));
    EXPECT_EQ(s, "");
    ASSERT_TRUE(t->getNumber(0, 0, v));
    EXPECT_EQ(v, kUndefined);  // the empty text
    ASSERT_TRUE(t->setText(0, 0, "abc"));
    ASSERT_TRUE(t->getNumber(0, 0, v));
    EXPECT_EQ(v, kUndefined);  // does not parse
    // The leading space does not stop the text from being parsed.
    ASSERT_TRUE(t->setText(0, 0, " 12.25"));
    ASSERT_TRUE(t->getNumber(0, 0, v));
    EXPECT_EQ(v, 12.25);

    // Undefined number cells read as the empty text; text into number cells is parsed.
    ASSERT_TRUE(t->getText(0, 1, s));
    EXPECT_EQ(s, "");
    // The text goes through the same conversion as a number: 12.7 is parsed and then cut to 12,
    // which an int field shows without decimals.
    ASSERT_TRUE(t->setText(0, 2, "12.7"));
    ASSERT_TRUE(t->getNumber(0, 2, v));
    EXPECT_EQ(v, 12);
    ASSERT_TRUE(t->getText(0, 2, s));
    EXPECT_EQ(s, "12");
    ASSERT_TRUE(t->setText(0, 2, "twelve"));
    ASSERT_TRUE(t->getNumber(0, 2, v));
    EXPECT_EQ(v, kUndefined);
    ASSERT_TRUE(t->setText(0, 2, "40000"));  // parses, then out of range
    ASSERT_TRUE(t->getNumber(0, 2, v));
    EXPECT_EQ(v, kUndefined);
    // An exponent is accepted, and the cell keeps the number rather than the text, so it reads
    // back in the field's format with two decimals.
    ASSERT_TRUE(t->setText(0, 1, "-2.5e3"));
    ASSERT_TRUE(t->getText(0, 1, s));
    EXPECT_EQ(s, "-2500.00");
}

TEST_F(CellConversionTest, TextIsStoredWholeAndCutOnlyToTheCapacity) {
    auto t = TableOf({kText, kDouble});
    std::string longText(10000, 'x');
    longText += "\xC3\xA9\nline two";
    ASSERT_TRUE(t->setText(0, 0, longText));
    std::string s;
    ASSERT_TRUE(t->getText(0, 0, s));
    EXPECT_EQ(s, longText);
    // This is 256 characters but 258 bytes, since each accented letter takes two bytes in UTF-8.
    ASSERT_TRUE(t->setText(0, 0, std::string(254, 'y') + "\xC3\xA9\xC3\xA9"));
    // One place of the capacity is kept for a terminator, so 256 leaves 255 characters: 254 y and
    // one accented letter. Counting bytes would give the same capacity a different cut.
    ASSERT_TRUE(t->getText(0, 0, s, 256));
    EXPECT_EQ(s, std::string(254, 'y') + "\xC3\xA9");  // characters, not bytes
    ASSERT_TRUE(t->getText(0, 0, s, 4));
    EXPECT_EQ(s, "yyy");
    // A capacity of 0 still empties the string of an existing cell.
    s = "keep";
    EXPECT_TRUE(t->getText(0, 0, s, 0));
    EXPECT_EQ(s, "");
    EXPECT_TRUE(t->getText(99, 0, s, 0));  // capacity 0 succeeds and writes nothing
    ASSERT_TRUE(t->setNumber(0, 1, 1234.5));
    ASSERT_TRUE(t->getText(0, 1, s, 4));
    EXPECT_LE(s.size(), 3u);
}

TEST_F(CellConversionTest, AppendingAtTheEndAndNothingBeyond) {
    auto t = TableOf({kInt, kText});
    EXPECT_EQ(t->recordCount(), 0);
    ASSERT_TRUE(t->setNumber(0, 0, 7));
    EXPECT_EQ(t->recordCount(), 1);
    // A write may address an existing record or the one just after the last. With one record,
    // index 1 would append, but index 2 would leave a gap and is refused.
    EXPECT_FALSE(t->setNumber(2, 0, 7));
    EXPECT_FALSE(t->setText(2, 1, "x"));
    ASSERT_TRUE(t->setText(1, 1, "x"));
    EXPECT_EQ(t->recordCount(), 2);
    double v;
    ASSERT_TRUE(t->getNumber(1, 0, v));
    EXPECT_EQ(v, kUndefined);  // the other fields of an appended record
    // Index 2 equals the record count here. A write there would append, but a read has nothing to
    // return and fails.
    EXPECT_FALSE(t->getNumber(2, 0, v));
    EXPECT_FALSE(t->getNumber(0, 2, v));
    EXPECT_FALSE(t->getNumber(-1, 0, v));
    EXPECT_FALSE(t->setNumber(0, -1, 1));
}

TEST_F(CellConversionTest, StoredMarkersReadAsUndefinedAndNeighboursAsThemselves) {
    test::TempDir dir;
    std::string path = dir / "m.mfd";
    // The first record holds the marker for undefined of each type, and the second holds numbers
    // below it. The limits for writing a cell do not apply when a file is read, so the second
    // record must come back unchanged.
    std::string rec1 = test::I16(-32767) + test::I32(-2147483647) + test::F32(-1e38f);
    // The long is written as a subtraction because 2147483648 does not fit an int, so negating
    // that literal would give a wider type.
    std::string rec2 = test::I16(-32768) + test::I32(-2147483647 - 1) + test::F32(-2e38f);
    test::WriteFile(path,
                    test::MfdFile(test::Chunk("FLDS", test::FieldRecord("i", "", kInt) +
                                                          test::FieldRecord("l", "", kLong) +
                                                          test::FieldRecord("f", "", kFloat)) +
                                  test::Chunk("DATA", rec1 + rec2)));
    std::string error;
    auto t = DataTable::openFile({path, kMfdFile, {}}, &error);
    ASSERT_TRUE(t) << error;
    // A record takes 2 + 4 + 4 = 10 bytes without padding, so the 20 bytes of data are two
    // records.
    ASSERT_EQ(t->recordCount(), 2);
    double v;
    for (int f = 0; f < 3; ++f) {
        ASSERT_TRUE(t->getNumber(0, f, v));
        EXPECT_EQ(v, kUndefined) << f;
    }
    ASSERT_TRUE(t->getNumber(1, 0, v));
    EXPECT_EQ(v, -32768);
    ASSERT_TRUE(t->getNumber(1, 1, v));
    EXPECT_EQ(v, -2147483648.0);
    ASSERT_TRUE(t->getNumber(1, 2, v));
    EXPECT_EQ(v, static_cast<double>(-2e38f));
}

}  // namespace
}  // namespace orva::data

namespace orva::data {
namespace {

// A value the field's display format cannot show gives the empty text, both ways.
// Plain decimal angles take a short way to their number: it must give exactly what the
// general path gives, which the same text with a degree sign takes.
TEST(CellConversionParseTest, PlainDecimalAnglesReadAsTheGeneralPathReadsThem) {
    using namespace orva::common;
    const unsigned styles[] = {kFmtLatitude, kFmtLongitude, kFmtLongitude | kFmtWestPositive,
                               kFmtLatitude | kFmtLongitude};
    // The fixed texts cover signed zeros, 90 and 180 and values just past them, a missing digit on
    // either side of the point, and more digits than a double can hold.
    std::vector<std::string> texts = {"0",          "-0",         "+5",     "-0.0",
                                      "90",         "90.00001",   "-90.0",  "180.00000",
                                      "180.5",      "-180.00001", "007.50", "  12.5",
                                      "5.",         ".5",         "-.5",    "123456789012345.5",
                                      "1.00000000000000000000001"};
    // The fixed seed repeats the same texts on each run, so a failure can be reproduced. The
    // numbers reach 200 to include angles out of range, with 0 to 11 decimals.
    std::mt19937_64 rng(7);
    char buf[64];
    for (int i = 0; i < 4000; ++i) {
        double v = std::uniform_real_distribution<double>(-200.0, 200.0)(rng);
        std::snprintf(buf, sizeof buf, "%.*f", static_cast<int>(rng() % 12), v);
        texts.push_back(buf);
    }
    for (unsigned style : styles) {
        FieldDef def;
        def.type = kText;
        def.displayStyle = style;
        for (const std::string& t : texts) {
            double general;
            // The degree sign, two bytes in UTF-8, keeps the text off the short way. ParseValue
            // reports failure by a nonzero result, which is mapped to kUndefined because that is
            // what TextNumber returns for a text it cannot read.
            if (ParseValue(t + "\xC2\xB0", style, general) != 0) general = kUndefined;
            double got = TextNumber(def, t);
            // Comparing the bytes is stricter than comparing the numbers: it also tells -0.0 from
            // 0.0 and shows a difference in the last bit.
            EXPECT_EQ(std::memcmp(&got, &general, sizeof got), 0)
                << t << " style " << style << ": " << got << " " << general;
        }
    }
}

TEST(CellConversionFormatTest, ValuesTheFormatCannotShow) {
    SetDataDefaults(DataDefaults{});
    FieldList list;
    for (auto [name, type] : {std::pair{"latitude", kText}, {"Longitude", kDouble}}) {
        FieldDef d{name, "", type};
        setDefaultDisplayFormat(d);
        list.add(d);
    }
    auto t = DataTable::createTable(list);
    std::string s;
    double v;
    ASSERT_TRUE(t->setNumber(0, 0, 45.5));
    ASSERT_TRUE(t->getText(0, 0, s));
    EXPECT_FALSE(s.empty());
    ASSERT_TRUE(t->getNumber(0, 0, v));  // read back through the latitude parser
    EXPECT_NEAR(v, 45.5, 1e-9);
    // A text cell stores the formatted text and not the number, so 95 is lost here. The double
    // cell below keeps 200 and merely has no text to show for it.
    ASSERT_TRUE(t->setNumber(0, 0, 95));  // no latitude
    ASSERT_TRUE(t->getText(0, 0, s));
    EXPECT_EQ(s, "");
    ASSERT_TRUE(t->setNumber(0, 1, 200));  // stored: a double holds it
    ASSERT_TRUE(t->getNumber(0, 1, v));
    EXPECT_EQ(v, 200);
    ASSERT_TRUE(t->getText(0, 1, s));  // but no longitude shows it
    EXPECT_EQ(s, "");
    // West is negative under the default format, so the letter turns 12.5 into -12.5.
    ASSERT_TRUE(t->setText(0, 1, "12.5W"));
    ASSERT_TRUE(t->getNumber(0, 1, v));
    EXPECT_EQ(v, -12.5);
}

}  // namespace
}  // namespace orva::data
