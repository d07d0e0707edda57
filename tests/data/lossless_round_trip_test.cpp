/*
 * Tests that numbers and texts survive a save and a reopening, for text and MFD files in three
 * character sets. The first tests work on the text form alone: ExactNumberText writes the shortest
 * text of a double, NumberText the display form, and TextNumber reads either back. FileNumbers
 * chooses between the two forms and counts the values that display writing changes. The last test
 * sends one table through DataTable::saveToFile and openFile in each combination and compares the
 * report with its own count.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/display_format.h"
#include "data/data_table.h"
#include "data/file_numbers.h"
#include "data/record_store.h"
#include "data_test_util.h"

namespace orva::data {
namespace {

const double kU = kUndefined;

// Compares bytes because == takes -0.0 and 0.0 as equal, and the sign of zero has to survive as
// well.
bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

FieldDef Field(const char* name, int type) {
    FieldDef d;
    d.name = name;
    d.type = type;
    setDefaultDisplayFormat(d);
    return d;
}

// The shortest text reads back as the very same double, in a number field and in an angle
// field (whose parser takes no exponent), and is written without a unit sign.
TEST(ExactNumberTextTest, ReadsBackBitForBit) {
    // Field takes its format from the process-wide defaults, so they are reset before a field is
    // made.
    SetDataDefaults(DataDefaults{});
    // Both are text fields; it is the name LATITUDE that makes the second one an angle.
    const FieldDef number = Field("VALUE", kText), angle = Field("LATITUDE", kText);
    // The list takes in both zeros, the smallest positive double, 5e-324, the lowest finite one,
    // and 0.1 + 0.2, which needs 17 digits to be told from 0.3.
    const double values[] = {42.46372, 1e-300, 1e61, 1e308,  -0.0, 0.0,     5e-324, 0.1 + 0.2,
                             -2.5,     1e16,   1e17, 123456789012345678.0, -1.7976931348623157e308};
    for (double v : values) {
        std::string text = ExactNumberText(v, false);
        EXPECT_TRUE(SameBits(TextNumber(number, text), v)) << text;
        EXPECT_EQ(text.find_first_of("\xC2\xB0 "), std::string::npos) << text;
        // A latitude ends at 90 degrees. Without an exponent, 1e-300 has to be written out with
        // some 300 zeros after the point.
        if (std::fabs(v) <= 90) {
            std::string a = ExactNumberText(v, true);
            EXPECT_EQ(a.find_first_of("eE"), std::string::npos) << a;
            EXPECT_TRUE(SameBits(TextNumber(angle, a), v)) << a;
        }
    }
    EXPECT_EQ(ExactNumberText(42.46372, false), "42.46372");
    EXPECT_EQ(ExactNumberText(1e61, false), "1e+61");
    EXPECT_EQ(ExactNumberText(-0.0, false), "-0");
    EXPECT_EQ(ExactNumberText(kU, false), "");
}

// What the display format writes for 1e61 and more is over 63 characters: still a number.
TEST(ExactNumberTextTest, LongDisplayTextsReadAsTheirNumbers) {
    SetDataDefaults(DataDefaults{});
    const FieldDef number = Field("VALUE", kDouble);
    // 1e61 has 62 digits, and with the point and two decimals its text is 65 characters long.
    for (double v : {1e61, 1e63, -1e200, 1e300}) {
        std::string text;
        NumberText(number, v, text);
        ASSERT_GT(text.size(), 63u);
        EXPECT_EQ(TextNumber(number, text), v) << text;
    }
    // A letter after 70 digits makes the whole text undefined; the digits before it are not taken
    // on their own.
    EXPECT_EQ(TextNumber(number, std::string(70, '1') + "x"), kU);
    EXPECT_EQ(TextNumber(number, "1" + std::string(400, '0')), kU);  // beyond a double
}

TEST(FileNumbersTest, DisplayWritesCountWhatReadsBackAsAnotherNumber) {
    SetDataDefaults(DataDefaults{});
    const FieldDef value = Field("VALUE", kDouble), lat = Field("LATITUDE", kDouble);
    FileNumbers display;
    std::string text;
    display.Text(value, 2.5, 0, 0, text);
    EXPECT_EQ(text, "2.50");
    display.Text(value, kU, 0, 1, text);
    EXPECT_EQ(text, "");
    display.Text(lat, 42.46372, 3, 2, text);
    EXPECT_EQ(text, "42.46\xC2\xB0");
    display.Text(value, 1e-300, 4, 0, text);
    EXPECT_EQ(text, "0.00");
    // A latitude the format cannot show is written whole rather than lost.
    display.Text(lat, 95.125, 5, 2, text);
    EXPECT_EQ(text, "95.125");
    // Counted are 42.46372, read back as 42.46, and 1e-300, read back as 0. The undefined value,
    // 2.5 and 95.125 come back as they were.
    EXPECT_EQ(display.rounded(), 2);
    EXPECT_EQ(display.firstRecord(), 3);
    EXPECT_EQ(display.firstField(), 2);

    FileNumbers exact(true);
    exact.Text(lat, 42.46372, 0, 0, text);
    EXPECT_EQ(text, "42.46372");
    EXPECT_EQ(exact.rounded(), 0);
}

struct Kind {
    const char* name;
    int kind;
    int delimiter, qualifier;
};

// Every kind of file, character set and way of writing numbers: exact writes come back bit
// for bit, display writes report every value that comes back otherwise, and nothing defined
// comes back undefined.
TEST(LosslessRoundTripTest, EveryFileKindCharacterSetAndNumberWriting) {
    SetDataDefaults(DataDefaults{});
    FieldList fields;
    fields.add(Field("NAME", kText));
    fields.add(Field("LATITUDE", kDouble));
    fields.add(Field("VALUE", kDouble));
    fields.add(Field("RAW", kText));
    // These letters exist in all three character sets, so no text may be counted as
    // unrepresentable. The split literal ends the hex escape, which would otherwise take the a of
    // al as another digit.
    const std::vector<std::string> names = {"Z\xC3\xBCrich", "M\xC3\xA1laga", "Montr\xC3\xA9" "al",
                                            "\xC3\x91u\xC3\xB1oa", "G\xC3\xA4vle", "",
                                            "Besan\xC3\xA7on", "K\xC3\xB6ln"};
    const std::vector<double> lats = {42.46372, -33.8688, 1e-300, 90, -0.0, kU, 0.000123456789, 45.5};
    const std::vector<double> values = {42.46372, 1e-300, 1e61, 1e300, -0.0, kU, -123456.789012345,
                                        0.1 + 0.2};
    const std::vector<std::string> raws = {"1e308", "-0", "", "x", "1e-300", "", "42.46372", "7"};
    const size_t n = names.size();

    const Kind kinds[] = {{"csv", kTextFile, 44, 34}, {"txt", kTextFile, 59, 39}, {"mfd", kMfdFile, 0, 0}};
    for (const Kind& k : kinds) {
        for (int charSet : {kCharSetAnsi, kCharSetPc8, kCharSetUtf8}) {
            for (bool exact : {false, true}) {
                SCOPED_TRACE(std::string(k.name) + " charset " + std::to_string(charSet) +
                             (exact ? " exact" : " display"));
                test::TempDir dir;
                auto table = DataTable::createTable(fields);
                ASSERT_TRUE(table);
                for (size_t r = 0; r < n; ++r) {
                    const auto i = static_cast<int32_t>(r);
                    ASSERT_TRUE(table->setText(i, 0, names[r]));
                    ASSERT_TRUE(table->setNumber(i, 1, lats[r]));
                    ASSERT_TRUE(table->setNumber(i, 2, values[r]));
                    ASSERT_TRUE(table->setText(i, 3, raws[r]));
                }
                FileSpec where{dir / (std::string("t.") + k.name), k.kind, {}};
                where.format = TextFormat{1, charSet, k.delimiter, k.qualifier};
                where.exactNumbers = exact;
                SaveReport report;
                std::string error;
                auto saved = DataTable::saveToFile(table, where, SaveOptions{}, &report, &error);
                ASSERT_TRUE(saved) << error;
                EXPECT_EQ(report.unrepresentable, 0);
                auto back = DataTable::openFile(where, &error);
                ASSERT_TRUE(back) << error;
                ASSERT_EQ(back->recordCount(), static_cast<int32_t>(n));
                int64_t changed = 0;
                for (size_t r = 0; r < n; ++r) {
                    const auto i = static_cast<int32_t>(r);
                    std::string text;
                    ASSERT_TRUE(back->getText(i, 0, text));
                    EXPECT_EQ(text, names[r]);
                    ASSERT_TRUE(back->getText(i, 3, text));
                    EXPECT_EQ(text, raws[r]);
                    for (int f : {1, 2}) {
                        const double want = (f == 1 ? lats : values)[r];
                        double got;
                        ASSERT_TRUE(back->getNumber(i, f, got));
                        EXPECT_EQ(got == kU, want == kU) << "record " << r << " field " << f;
                        // An MFD file holds the doubles themselves, so its values keep their bits
                        // in display mode too.
                        if (exact || k.kind == kMfdFile)
                            EXPECT_TRUE(SameBits(got, want))
                                << "record " << r << " field " << f << ": " << got;
                        else if (got != want)
                            ++changed;
                    }
                }
                // Exact and MFD saves leave changed at 0, so the report must show no rounding
                // there. A -0.0 read back as 0.0 counts as unchanged, since != sees no difference.
                EXPECT_EQ(report.rounded, changed);
                if (!exact && k.kind == kTextFile) {
                    // Keeps the comparison above from passing with nothing rounded at all.
                    EXPECT_GT(changed, 0);
                    EXPECT_EQ(report.firstRoundedRecord, 0);  // 42.46372 shows as 42.46°
                    // VALUE in record 0 holds 42.46372 too; LATITUDE is named because it comes
                    // first in the record.
                    EXPECT_EQ(report.firstRoundedFieldName, "LATITUDE");
                }
            }
        }
    }
}

}  // namespace
}  // namespace orva::data
