/*
 * Tests the rules for naming, typing and tagging the fields of a data table, and the defaults that
 * decide how values are shown. Field definitions go through a FieldList, which
 * DataTable::createTable takes to find the latitude and longitude fields. The display defaults are
 * held for the whole process, so a test that changes them puts a fresh DataDefaults back at its
 * end. The last tests follow such settings into an ini file and through their text form.
 */
#include <gtest/gtest.h>

#include "data/data_defaults.h"
#include "data/data_table.h"
#include "data/field_list.h"

#include <unistd.h>

#include <filesystem>

#include "common/settings.h"

namespace orva::data {
namespace {

// Leaves the tag and the display settings as FieldDef makes them, so a test states only what it is
// about.
FieldDef Def(std::string name, int type = kDouble) {
    FieldDef d;
    d.name = std::move(name);
    d.type = type;
    return d;
}

TEST(FieldListTest, NamesAreCheckedAsTheyWouldBeInAnAlgorithm) {
    struct Case {
        const char* name;
        bool valid;
    } cases[] = {
        {"depth", true},      {"_x1", true},      {"Temp_2", true}, {"\xC3\xA9t\xC3\xA9", true},
        {"", false},          {"2x", false},      {"sin", false},   {"SIN", false},
        {"Undefined", false}, {"records", false}, {"local", false}, {"atan2", false},
        {"a b", false},       {"a-b", false},     {"x.y", false},   {"recordz", true},
    };
    // Reserved words are matched whole and without regard to letter case: sin and SIN both fail,
    // while recordz passes although records does not.
    for (const auto& c : cases) EXPECT_EQ(isValidFieldName(c.name), c.valid) << c.name;
}

TEST(FieldListTest, AddRefusesAndSaysWhy) {
    FieldList list;
    EXPECT_EQ(list.add(Def("  depth \t")), 0);
    EXPECT_EQ(list[0].name, "depth");  // trimmed before it is checked and kept
    FieldError why;
    EXPECT_EQ(list.add(Def("DEPTH"), &why), -1);
    EXPECT_EQ(why, FieldError::kDuplicateName);
    // Letter case is ignored for accented letters too.
    EXPECT_EQ(list.add(Def("\xC3\x89t\xC3\xA9")), 1);  // Été
    EXPECT_EQ(list.add(Def("\xC3\xA9T\xC3\x89"), &why), -1);
    EXPECT_EQ(why, FieldError::kDuplicateName);
    EXPECT_EQ(list.find("\xC3\xA9t\xC3\xA9"), 1);
    EXPECT_EQ(list.find("\xC3\xA9t"), -1);
    // Frees index 1, which the 12-character name below then takes.
    EXPECT_EQ(list.remove(1), 1);
    EXPECT_EQ(list.add(Def("sin"), &why), -1);
    EXPECT_EQ(why, FieldError::kInvalidName);
    EXPECT_EQ(list.add(Def("9lives"), &why), -1);
    EXPECT_EQ(why, FieldError::kInvalidName);
    EXPECT_EQ(list.add(Def("abcdefghijklm"), &why), -1);  // 13 characters do not fit
    EXPECT_EQ(list.add(Def("abcdefghijkl")), 1);
    EXPECT_EQ(list.add(Def("ok", 0), &why), -1);
    EXPECT_EQ(why, FieldError::kInvalidType);
    EXPECT_EQ(list.add(Def("ok", 6), &why), -1);
    // Two fields are kept by now, so this adds f2 to f31, 30 names, and fills the list.
    for (int i = list.count(); i < kMaxFields; ++i)
        EXPECT_GE(list.add(Def("f" + std::to_string(i))), 0);
    EXPECT_EQ(list.count(), 32);
    EXPECT_EQ(list.add(Def("one_more"), &why), -1);
    EXPECT_EQ(why, FieldError::kTooMany);

    EXPECT_EQ(list.find("Depth"), 0);
    EXPECT_EQ(list.find("nothing"), -1);
    EXPECT_EQ(list.type(1), kDouble);
    // Type 0 stands for no such field, which works because add refuses 0 as a type.
    EXPECT_EQ(list.type(32), 0);
    EXPECT_EQ(list.type(-1), 0);
    EXPECT_TRUE(list.set(0, Def("Depth")));  // its own name in another case
    EXPECT_FALSE(list.set(0, Def("abcdefghijkl")));
    EXPECT_FALSE(list.set(40, Def("zz")));
    // The result is 1 with 31 fields left, so it marks success and is no count. The highest index
    // is now 30, which is why the next call fails.
    EXPECT_EQ(list.remove(0), 1);
    EXPECT_EQ(list.remove(31), -1);
    EXPECT_EQ(list.count(), 31);
}

TEST(FieldListTest, TagsAreTrimmedAndCut) {
    FieldList list;
    FieldDef d = Def("a");
    // Trimming comes before the cut to 16 characters. The other way round, the leading blank would
    // use up a place and the final f would be lost.
    d.tag = " 0123456789abcdefXYZ ";
    ASSERT_EQ(list.add(d), 0);
    EXPECT_EQ(list[0].tag, "0123456789abcdef");
}

TEST(FieldListTest, LatitudeAndLongitudeFieldsGoByTheWholeName) {
    FieldList list;
    list.add(Def("LAT"));
    list.add(Def("latitude"));
    list.add(Def("LongItude"));
    auto t = DataTable::createTable(list);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->latitudeField(), 1);
    EXPECT_EQ(t->longitudeField(), 2);
    FieldList none;
    none.add(Def("LAT"));
    none.add(Def("longitudes"));
    EXPECT_EQ(DataTable::createTable(none)->latitudeField(), -1);
    EXPECT_EQ(DataTable::createTable(none)->longitudeField(), -1);
    EXPECT_FALSE(DataTable::createTable(FieldList{}));
}

TEST(FieldListTest, DefaultDisplayFormatFollowsNameAndType) {
    DataDefaults d;
    d.latLon = {0, 0, 2};  // degrees-minutes-seconds, letter first, 4 decimals
    // The four decimals reach x but not n, which gets 0 as an integer field.
    d.number = {2, 4};
    d.column = {1, 20.0};
    SetDataDefaults(d);
    FieldDef lat = Def("Latitude"), lon = Def("LONGITUDE"), i = Def("n", kInt), l = Def("m", kLong),
             x = Def("x"), t = Def("t", kText);
    // Goes through pointers so that the fields themselves change, not copies in the list.
    for (FieldDef* f : {&lat, &lon, &i, &l, &x, &t}) setDefaultDisplayFormat(*f);
    EXPECT_EQ(lat.displayStyle, common::kFmtLatitude | common::kFmtDms | common::kFmtLetter |
                                    common::kFmtLetterFirst);
    EXPECT_EQ(lat.displayDecimals, 4);
    EXPECT_EQ(lon.displayStyle, common::kFmtLongitude | common::kFmtDms | common::kFmtLetter |
                                    common::kFmtLetterFirst);
    EXPECT_EQ(i.displayStyle, 1u);
    EXPECT_EQ(i.displayDecimals, 0);
    EXPECT_EQ(l.displayStyle, 1u);
    EXPECT_EQ(x.displayStyle, 2u);
    EXPECT_EQ(x.displayDecimals, 4);
    EXPECT_EQ(t.displayStyle, 2u);
    EXPECT_EQ(t.alignment, 1);
    EXPECT_EQ(t.width, 20.0);
    SetDataDefaults(DataDefaults{});
}

TEST(FieldListTest, MakingAFormatTheDefaultAlsoWritesIt) {
    // The process id keeps test runs at the same time from sharing one file.
    const auto ini = std::filesystem::temp_directory_path() /
                     ("orva_defaults_" + std::to_string(::getpid()) + ".ini");
    // Must come first, so that the writes below land in the temporary file.
    ASSERT_TRUE(common::SelectSettingsFile(ini.string()));
    MakeDefaultFormat(common::NumberFormat{2, 4});
    MakeDefaultFormat(common::ColumnFormat{1, 12.5});
    EXPECT_EQ(GetDataDefaults().number.notation, 2);
    EXPECT_EQ(GetDataDefaults().number.decimals, 4);
    EXPECT_EQ(GetDataDefaults().column.alignment, 1);
    // Filled through the settings functions and not from the defaults in memory, which shows that
    // the values were written as settings too.
    common::NumberFormat number;
    common::ColumnFormat column;
    ASSERT_TRUE(common::SelectSettingsSection("App"));
    common::ReadNumberFormat("Number Format", number);
    common::ReadColumnFormat("Text Format", column);
    EXPECT_EQ(number.notation, 2);
    EXPECT_EQ(number.decimals, 4);
    EXPECT_EQ(column.alignment, 1);
    EXPECT_EQ(column.width, 12.5);
    SetDataDefaults(DataDefaults{});
    std::filesystem::remove(ini);
}

TEST(FieldListTest, TextFormatSettingClampsEachNumber) {
    // Each number is judged on its own: 5,9,300,-1 becomes 1,3,255,0, and in x,1,59 the unreadable
    // first number and the missing fourth keep their defaults 1 and 34.
    struct Case {
        const char* text;
        TextFormat expected;
    } cases[] = {
        {"1,2,44,34", {1, 2, 44, 34}},
        {"0,1,9,0", {0, 1, 9, 0}},
        {"0,3,59,39", {0, 3, 59, 39}},
        {"5,9,300,-1", {1, 3, 255, 0}},
        {"  0, 1, -89, -89", {0, 1, 0, 0}},  // codes above 127 were stored negative
        {"0", {0, 2, 44, 34}},               // missing numbers keep their defaults
        {"", {1, 2, 44, 34}},
        {"x,1,59", {1, 1, 59, 34}},
        {"1,0,44,34", {1, 1, 44, 34}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseTextFormatSetting(c.text), c.expected) << c.text;
    // 0xA7 is 167, written as the signed byte 167 - 256 = -89.
    EXPECT_EQ(FormatTextFormatSetting({1, 2, 0xA7, 34}), "1,2,-89,34");
    EXPECT_EQ(FormatTextFormatSetting({0, 3, 9, 0}), "0,3,9,0");
}

}  // namespace
}  // namespace orva::data
