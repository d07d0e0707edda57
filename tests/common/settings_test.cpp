/*
 * Drives the settings calls against real INI text and compares both the parsed values and the raw
 * bytes left behind. The fixture selects a temporary file and the section App; calls that name no
 * section work on that selection, while SettingsSection objects carry a section of their own.
 * Fixture tests put text in place with Content or write it through the calls, and look at the
 * result through typed reads or Stored. The list, window, font and locale parsers are also called
 * directly on strings.
 */
#include "common/settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/measure_units.h"
#include "common/temp_file.h"

using namespace orva::common;

namespace {

// Each test gets a settings file of its own with the given content, section "App" selected.
class SettingsTest : public ::testing::Test {
protected:
    // Both selections must stand before the test body runs, as the calls without a section name
    // depend on them. A failed ASSERT here makes GoogleTest skip the body.
    void SetUp() override {
        temp_ = TempFile::Create("INI");
        ASSERT_TRUE(temp_);
        ASSERT_TRUE(SelectSettingsFile(temp_->Path()));
        ASSERT_TRUE(SelectSettingsSection("App"));
    }
    // Opening truncates, so the text replaces whatever an earlier call in the same test put there.
    // The stream is a temporary that closes at the end of the statement, so the bytes are written
    // out before the next read.
    void Content(const std::string& text) {
        std::ofstream(temp_->Path(), std::ios::binary) << text;
    }
    // Reads the bytes without going through the settings code, so a test can tell CRLF from LF and
    // see blank lines.
    std::string Stored() {
        std::ifstream in(temp_->Path(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::optional<TempFile> temp_;
};

}  // namespace

TEST_F(SettingsTest, IntegersAreClampedAndTruncated) {
    Content(
        "[App]\nNeg=-5\nBig=99\nReal=7.9\nNegReal=-2.7\nEmpty=\nWord=ten\nTrailing=5x\n"
        "Exp=1e3\nHuge=1e300\nSpaced=  4  \n");
    // All rows are read with default 3 and range 0 to 10. Text that is not wholly a number gives
    // the default, so 5x is 3, not 5. Numbers are truncated and clamped: 7.9 gives 7, 1e3 is 1000
    // and gives 10. 1e300 fits no integer type, so the limit has to apply before the conversion to
    // int.
    struct Case {
        const char* key;
        int expected;
    } cases[] = {
        {"Neg", 0},      {"Big", 10}, {"Real", 7},  {"NegReal", 0}, {"Empty", 3},   {"Word", 3},
        {"Trailing", 3}, {"Exp", 10}, {"Huge", 10}, {"Spaced", 4},  {"Missing", 3},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadIntSetting(c.key, 3, 0, 10), c.expected) << c.key;
    // The range reaches below zero here, so truncation shows: -2.7 becomes -2, where rounding down
    // would give -3.
    EXPECT_EQ(ReadIntSetting("NegReal", 0, -10, 10), -2);  // toward zero
    // With a 64-bit long, LONG_MAX rounds up to 2^63 as a double. Clamping in double and
    // converting back would overflow, yet the result must be exactly LONG_MAX.
    EXPECT_EQ(ReadLongSetting("Huge", 1, LONG_MIN, LONG_MAX), LONG_MAX);
    EXPECT_EQ(ReadLongSetting("Neg", 1, LONG_MIN, LONG_MAX), -5);
    // Reals are clamped but not truncated: 7.9 stops at 5, while -2.7 lies inside its range and
    // stays whole.
    EXPECT_DOUBLE_EQ(ReadRealSetting("Real", 1.5, 0, 5), 5.0);
    EXPECT_DOUBLE_EQ(ReadRealSetting("NegReal", 1.5, -5, 5), -2.7);
    EXPECT_DOUBLE_EQ(ReadRealSetting("Word", 1.5, 0, 5), 1.5);
}

TEST_F(SettingsTest, WritersStoreTheirForms) {
    ASSERT_TRUE(WriteIntSetting("I", -42));
    // 3000000000 is above the 32-bit limit of 2147483647, so neither the writer nor the reader may
    // pass it through an int.
    ASSERT_TRUE(WriteLongSetting("L", 3000000000L));
    ASSERT_TRUE(WriteRealSetting("R", 3.14159, 2));
    ASSERT_TRUE(WriteBoolSetting("B", true));
    ASSERT_TRUE(WriteBoolSetting("C", false));
    // The section header comes with the first write and the keys follow in the order written.
    // Lines end in CRLF here; a file that already uses LF keeps it, as the test of named sections
    // shows.
    EXPECT_EQ(Stored(), "[App]\r\nI=-42\r\nL=3000000000\r\nR=3.14\r\nB=YES\r\nC=NO\r\n");
    EXPECT_EQ(ReadIntSetting("I", 0, -100, 100), -42);
    EXPECT_EQ(ReadLongSetting("L", 0, 0, LONG_MAX), 3000000000L);
    EXPECT_DOUBLE_EQ(ReadRealSetting("R", 0, -10, 10), 3.14);
}

TEST_F(SettingsTest, WriteSettingRefusesEmptyLongAndMultiLineValues) {
    // The limit is 512 bytes of formatted text: 512 are stored, 513 are refused and not cut.
    // Reading differs, as ReadSetting cuts a longer value.
    EXPECT_FALSE(WriteSetting("K", "%s", ""));
    EXPECT_TRUE(WriteSetting("K", "%s", std::string(512, 'a').c_str()));
    EXPECT_FALSE(WriteSetting("K", "%s", std::string(513, 'b').c_str()));
    EXPECT_EQ(ReadSetting("K"), std::string(512, 'a'));  // the refused write changed nothing
    // A line break would spill the value onto a second line of the file.
    EXPECT_FALSE(WriteSetting("K", "a\nb"));
    // Stored as K==x this would look like key K with the value =x.
    EXPECT_FALSE(WriteSetting("K=", "x"));
    EXPECT_EQ(ReadSetting("K"), std::string(512, 'a'));
}

TEST_F(SettingsTest, ReadSettingCutsAndCleansValues) {
    // The lone byte E9 is not valid UTF-8 and is taken as a single-byte é. Cut holds 511 + 2 = 513
    // bytes, since é takes two in UTF-8; the limit of 512 falls inside that character, so the
    // result stops at 511.
    Content("[App]\nLong=" + std::string(600, 'x') +
            "\nAnsi=caf\xE9\nCut=" + std::string(511, 'y') + "é\n");
    EXPECT_EQ(ReadSetting("Long"), std::string(512, 'x'));
    EXPECT_EQ(ReadSetting("Ansi"), "café");
    EXPECT_EQ(ReadSetting("Cut"), std::string(511, 'y'));  // no half character at the end
    EXPECT_EQ(ReadSetting("Missing"), "");
}

TEST_F(SettingsTest, NamedSectionsKeepToTheirOwnWhateverIsCurrent) {
    Content("[App]\nI=1\n[Plot grid lines]\nI=2\nLat=45.5\n");
    const SettingsSection grid("Plot grid lines");
    const SettingsSection data(24608);  // "DataDoc", by its string
    EXPECT_EQ(data.Name(), "DataDoc");
    EXPECT_EQ(grid.ReadInt("I", 0, 0, 9), 2);
    EXPECT_DOUBLE_EQ(grid.ReadReal("Lat", 0, -90, 90), 45.5);
    EXPECT_EQ(grid.Keys(), (std::vector<std::string>{"I", "Lat"}));
    ASSERT_TRUE(data.WriteBool("On", true));
    ASSERT_TRUE(grid.Delete("I"));
    // The calls without a name still go to the current section, which the named ones left alone.
    EXPECT_EQ(CurrentSettingsSection(), "App");
    EXPECT_EQ(ReadIntSetting("I", 0, 0, 9), 1);
    EXPECT_EQ(Stored(), "[App]\nI=1\n[Plot grid lines]\nLat=45.5\n\n[DataDoc]\nOn=YES\n");
    // A section without a usable name reads and writes nothing.
    for (const SettingsSection& bad :
         {SettingsSection(""), SettingsSection(std::string("A\0B", 3)), SettingsSection(-12345)}) {
        // The length 3 given for the second name keeps its NUL; as a plain C string it would end
        // after A and be a usable name.
        EXPECT_EQ(bad.Read("I"), std::nullopt);
        EXPECT_FALSE(bad.WriteInt("I", 3));
        EXPECT_FALSE(bad.Delete("I"));
        EXPECT_TRUE(bad.Keys().empty());
    }
    // Comparing the bytes again proves that the refused calls left no header or blank line behind.
    EXPECT_EQ(Stored(), "[App]\nI=1\n[Plot grid lines]\nLat=45.5\n\n[DataDoc]\nOn=YES\n");
}

TEST(SettingsSelectionTest, RefusesBadNames) {
    auto t = TempFile::Create("INI");
    ASSERT_TRUE(t);
    EXPECT_FALSE(SelectSettingsSection(""));
    ASSERT_TRUE(SelectSettingsFile(t->Path()));
    // The explicit length carries the NUL into the call. A refused name leaves the earlier
    // selection in force, which the next check relies on.
    EXPECT_FALSE(SelectSettingsFile(std::string_view("a\0b", 3)));
    EXPECT_EQ(CurrentSettingsFile(), t->Path());
    EXPECT_FALSE(SelectSettingsSection(-12345));  // no such string
    ASSERT_TRUE(SelectSettingsSection(24608));
    EXPECT_EQ(CurrentSettingsSection(), "DataDoc");
}

TEST_F(SettingsTest, Booleans) {
    Content(
        "[App]\na=YES\nb=true\nc=on\nd=1\ne=No\nf=FALSE\ng=off\nh=0\ni=maybe\nj=2\nk=\n"
        "l=yess\n");
    // Each key is read with both defaults. A recognised word must win over either one, in upper or
    // lower case; for other text the two reads must differ, which shows that the default came
    // through.
    for (const char* key : {"a", "b", "c", "d"}) {
        EXPECT_TRUE(ReadBoolSetting(key, false)) << key;
        EXPECT_TRUE(ReadBoolSetting(key, true)) << key;
    }
    for (const char* key : {"e", "f", "g", "h"}) {
        EXPECT_FALSE(ReadBoolSetting(key, true)) << key;
        EXPECT_FALSE(ReadBoolSetting(key, false)) << key;
    }
    for (const char* key : {"i", "j", "k", "l", "missing"}) {
        EXPECT_TRUE(ReadBoolSetting(key, true)) << key;
        EXPECT_FALSE(ReadBoolSetting(key, false)) << key;
    }
}

TEST(SettingsListTest, NextListInt) {
    // Each call takes one item and its comma off the front of the view, so the checks follow the
    // text from left to right and none can be moved or dropped alone. Unlike ReadIntSetting, which
    // rejects 5x, this accepts leading digits.
    std::string_view c = " 12, -3,,x,7y,99999999999999,-,5";
    EXPECT_EQ(NextListInt(c, 0, -100, 100), 12);
    EXPECT_EQ(NextListInt(c, 0, -100, 100), -3);
    EXPECT_EQ(NextListInt(c, 42, -100, 100), 42);    // empty item
    EXPECT_EQ(NextListInt(c, 200, -100, 100), 100);  // the default is clamped too
    EXPECT_EQ(NextListInt(c, 0, -100, 100), 7);      // rest of a bad item skipped
    EXPECT_EQ(NextListInt(c, 0, -100, 100), 100);    // too many digits saturate
    EXPECT_EQ(NextListInt(c, 1, -100, 100), 1);      // a lone minus is no number
    EXPECT_EQ(NextListInt(c, 0, -100, 100), 5);
    EXPECT_TRUE(c.empty());
    EXPECT_EQ(NextListInt(c, 9, 0, 5), 5);  // past the end: the default
    std::string_view d = "3";
    // The upper limit is applied first and the lower one last: 3 passes under 4, then rises to 5.
    // The other order would give 4.
    EXPECT_EQ(NextListInt(d, 0, 5, 4), 5);  // crossed range: min wins
}

TEST(SettingsListTest, NextListStringAndKeyword) {
    // Leading spaces are dropped, while inner and trailing ones stay, hence the space after b.
    std::string_view c = "  Arial Narrow, b ,,Tail";
    EXPECT_EQ(NextListString(c), "Arial Narrow");
    EXPECT_EQ(NextListString(c), "b ");
    EXPECT_EQ(NextListString(c), "");
    EXPECT_EQ(NextListString(c), "Tail");
    // An exhausted list gives the same empty string as an empty item, so the returned value cannot
    // tell them apart.
    EXPECT_EQ(NextListString(c), "");

    std::vector<std::string_view> names = {"Comma", "Tab", "Space"};
    // Case and the spaces on both sides are ignored, and the result is the index in names. An
    // unknown word gives the default but is still consumed, so the comma after semicolon is found
    // as 0.
    std::string_view k = "tab, SPACE ,semicolon,comma";
    EXPECT_EQ(NextListKeyword(k, -1, names), 1);
    EXPECT_EQ(NextListKeyword(k, -1, names), 2);
    EXPECT_EQ(NextListKeyword(k, -1, names), -1);
    EXPECT_EQ(NextListKeyword(k, -1, names), 0);
}

TEST(WindowPlacementTest, ClampsAndFitsToTheScreen) {
    // This placement is 400 wide and 300 high. It fills in unreadable fields and gives a
    // fixed-size window its size.
    WindowPlacement current{1, {10, 20, 410, 320}};
    // The text holds show command, left, top, right and bottom. Moving is preferred to cutting:
    // 1800 to 3000 is 1200 wide and fits 1280, so left becomes 80; 900 to 2000 is 1100 high, more
    // than 1024, so it becomes 0 to 1024. In the fixed-size row 400 by 300 is pushed back to
    // 880,724.
    struct Case {
        const char* text;
        // A callerShow of 2 or 7 replaces the stored show command; 1 and 5 let it through.
        int callerShow, width, height;
        bool sizable;
        WindowPlacement expected;
    } cases[] = {
        // Fits as stored.
        {"3,100,50,900,650", 1, 1920, 1080, true, {3, {100, 50, 900, 650}}},
        // Saved on a larger screen: moved and cut to lie inside.
        {"1,1800,900,3000,2000", 1, 1280, 1024, true, {1, {80, 0, 1280, 1024}}},
        {"1,-50,-40,700,500", 1, 1280, 1024, true, {1, {0, 0, 750, 540}}},
        {"1,1000,800,1400,1000", 1, 1280, 1024, true, {1, {880, 800, 1280, 1000}}},
        // A fixed-size window keeps its current size.
        {"1,1000,900,1100,950", 1, 1280, 1024, false, {1, {880, 724, 1280, 1024}}},
        // Show command clamped; the program's own minimised start wins over the stored one.
        {"12,0,0,100,100", 1, 1280, 1024, true, {9, {0, 0, 100, 100}}},
        {"3,0,0,100,100", 5, 1280, 1024, true, {3, {0, 0, 100, 100}}},
        {"3,0,0,100,100", 7, 1280, 1024, true, {7, {0, 0, 100, 100}}},
        {"1,0,0,100,100", 2, 1280, 1024, true, {2, {0, 0, 100, 100}}},
        // Missing or broken fields take the current placement.
        {"2", 1, 1280, 1024, true, {2, {10, 20, 410, 320}}},
        {"x,y,5,z,400", 1, 1280, 1024, true, {1, {10, 5, 410, 400}}},
        // Right above left in the text: the clamped rectangle.
        {"1,500,500,100,100", 1, 1280, 1024, true, {1, {500, 500, 501, 501}}},
    };
    for (const Case& c : cases) {
        auto p = ParseWindowPlacement(c.text, current, c.callerShow, c.width, c.height, c.sizable);
        ASSERT_TRUE(p) << c.text;
        EXPECT_EQ(*p, c.expected) << c.text << " -> " << FormatWindowPlacement(*p);
    }
    // Empty text and a screen without width give no placement at all, not the current one.
    EXPECT_FALSE(ParseWindowPlacement("", current, 1, 1280, 1024, true));
    EXPECT_FALSE(ParseWindowPlacement("1,0,0,10,10", current, 1, 0, 1024, true));
}

TEST_F(SettingsTest, WindowPlacementThroughTheFile) {
    WindowPlacement p{3, {5, 6, 700, 500}};
    ASSERT_TRUE(WriteWindowPlacement("WindowPosition", p));
    EXPECT_EQ(ReadSetting("WindowPosition"), "3,5,6,700,500");
    EXPECT_EQ(ReadWindowPlacement("WindowPosition", {}, 1, 1920, 1080, true), p);
    EXPECT_FALSE(ReadWindowPlacement("Other", {}, 1, 1920, 1080, true));
}

TEST(FontSpecTest, ChecksumRule) {
    FontSpec f;
    f.height = 16;
    f.width = 7;
    f.escapement = 0;
    f.orientation = 0;
    f.weight = 700;
    f.italic = 1;
    f.charSet = 0;
    f.outPrecision = 3;
    f.clipPrecision = 2;
    f.quality = 1;
    f.pitchAndFamily = 34;
    f.faceName = "Arial";
    EXPECT_EQ(FontChecksum(f), 16 + 7 + 700 + 1 + 3 + 2 + 1 + 34 + 5);
    // The checksum comes first and the face name last; the 5 in the sum is the length of Arial.
    // One 0 stands between width 7 and weight 700, so escapement and orientation do not both have
    // a place in the text.
    EXPECT_EQ(FormatFontSpec(f), "769,16,7,0,700,1,0,0,0,3,2,1,34,Arial");
    EXPECT_EQ(ParseFontSpec(FormatFontSpec(f)), f);

    // The sum wraps at 16 bits and is signed.
    FontSpec big = f;
    big.height = 16384;
    big.width = 16384;
    // The plain sum is 32768 + 746 = 33514, which wraps to 33514 - 65536 = -32022.
    EXPECT_EQ(FontChecksum(big), static_cast<int16_t>(16384 * 2 + 700 + 1 + 3 + 2 + 1 + 34 + 5));
    EXPECT_EQ(ParseFontSpec(FormatFontSpec(big)), big);

    // A negative (character) height keeps its sign.
    FontSpec neg = f;
    neg.height = -13;
    EXPECT_EQ(ParseFontSpec(FormatFontSpec(neg)), neg);

    // A face name with a comma reads back whole; a multi-byte name counts characters.
    FontSpec comma = f;
    // As the last field, the face name can take all the remaining text, comma included.
    comma.faceName = "Foo, Bar";
    EXPECT_EQ(ParseFontSpec(FormatFontSpec(comma)), comma);
    FontSpec wide = f;
    wide.faceName = "Schrift Ä";
    // The name has 9 characters but 10 bytes in UTF-8: 9 - 5 gives 4, where counting bytes would
    // give 5.
    EXPECT_EQ(FontChecksum(wide), FontChecksum(f) + 4);
    EXPECT_EQ(ParseFontSpec(FormatFontSpec(wide)), wide);
}

// With weight 400 the fields add up to 469, not the stored 769. 1069 is the true sum for a weight
// of 1000, so that text fails because the weight is clamped before adding.
TEST(FontSpecTest, HandEditsFailTheChecksum) {
    // Weight changed from 700 to 400 by hand.
    EXPECT_FALSE(ParseFontSpec("769,16,7,0,400,1,0,0,0,3,2,1,34,Arial"));
    // Out-of-range fields are clamped before the sum, so they fail it too.
    EXPECT_FALSE(ParseFontSpec("1069,16,7,0,1000,1,0,0,0,3,2,1,34,Arial"));
    // A face name of 32 characters is dropped, which changes the sum.
    std::string name(32, 'n');
    // The other fields add up to 764, so 796 counts all 32 characters and fails once the name is
    // dropped. With 31 characters the sum is 795 and the name is accepted.
    EXPECT_FALSE(ParseFontSpec("796,16,7,0,700,1,0,0,0,3,2,1,34," + name));
    EXPECT_TRUE(ParseFontSpec("795,16,7,0,700,1,0,0,0,3,2,1,34," + name.substr(1)));
    EXPECT_FALSE(ParseFontSpec(""));
    EXPECT_FALSE(ParseFontSpec("garbage"));
    // Missing fields read as 0: the checksum of the face-name-less font.
    auto shortForm = ParseFontSpec("10,10");
    // Checksum 10 matches height 10, as all the other fields add nothing.
    ASSERT_TRUE(shortForm);
    EXPECT_EQ(shortForm->height, 10);
    EXPECT_EQ(shortForm->weight, 0);
}

TEST_F(SettingsTest, FontThroughTheFile) {
    FontSpec f;
    f.height = -12;
    f.weight = 400;
    f.faceName = "DejaVu Sans";
    ASSERT_TRUE(WriteFontSetting("Font", f));
    // Fields not set above travel with their defaults, so those must survive the round trip too.
    EXPECT_EQ(ReadFontSetting("Font"), f);
    EXPECT_FALSE(ReadFontSetting("Missing"));
}

TEST_F(SettingsTest, FormatRecords) {
    Content(
        "[App]\nLatLon Format=0,3,2\nLL Clamped=5,-1,9\nLL Short=0\nNumber Format=2,4\n"
        "NF Clamped=0,9\nText Format=1,20.50\nTF Clamped=7,99\nTF Bad=2,wide\n");
    LatLonFormat ll;
    ReadLatLonFormat("LatLon Format", ll);
    EXPECT_EQ(ll, (LatLonFormat{0, 3, 2}));
    ReadLatLonFormat("LL Clamped", ll);
    EXPECT_EQ(ll, (LatLonFormat{1, 0, 3}));
    // Fields missing from a value that is present become 2 and 1, not the 0 and 3 that ll still
    // holds from the read before.
    ReadLatLonFormat("LL Short", ll);
    EXPECT_EQ(ll, (LatLonFormat{0, 2, 1}));
    // A missing key leaves the record as the caller set it, so defaults can be put in beforehand.
    LatLonFormat kept{0, 0, 0};
    ReadLatLonFormat("Missing", kept);
    EXPECT_EQ(kept, (LatLonFormat{0, 0, 0}));

    NumberFormat nf;
    ReadNumberFormat("Number Format", nf);
    EXPECT_EQ(nf, (NumberFormat{2, 4}));
    ReadNumberFormat("NF Clamped", nf);
    EXPECT_EQ(nf, (NumberFormat{1, 6}));

    ColumnFormat cf;
    ReadColumnFormat("Text Format", cf);
    EXPECT_EQ(cf, (ColumnFormat{1, 20.5}));
    ReadColumnFormat("TF Clamped", cf);
    EXPECT_EQ(cf, (ColumnFormat{3, 64.0}));
    // A size that is no number gives 12, not the 64 left in cf.
    ReadColumnFormat("TF Bad", cf);
    EXPECT_EQ(cf, (ColumnFormat{2, 12.0}));

    ASSERT_TRUE(WriteLatLonFormat("W1", {0, 1, 3}));
    ASSERT_TRUE(WriteNumberFormat("W2", {2, 6}));
    ASSERT_TRUE(WriteColumnFormat("W3", {2, 7.25}));
    EXPECT_EQ(ReadSetting("W1"), "0,1,3");
    EXPECT_EQ(ReadSetting("W2"), "2,6");
    EXPECT_EQ(ReadSetting("W3"), "2,7.25");
    ColumnFormat back;
    ReadColumnFormat("W3", back);
    EXPECT_EQ(back, (ColumnFormat{2, 7.25}));
}

TEST(MeasureUnitsTest, LocaleDecidesWhenTheFileIsSilent) {
    // The territory after the underscore decides, whatever the language: US, MM and LR give 1, the
    // others here 0. A name without a territory gives 1, so the encoding in C.UTF-8 must not be
    // taken for one.
    struct Case {
        const char* locale;
        int expected;
    } cases[] = {
        {"en_US.UTF-8", 1},
        {"en_US", 1},
        {"es_US.UTF-8", 1},
        {"my_MM", 1},
        {"en_LR.UTF-8", 1},
        {"en_GB.UTF-8", 0},
        {"de_DE@euro", 0},
        {"fr_CA.UTF-8", 0},
        {"C", 1},
        {"POSIX", 1},
        {"", 1},
        {"C.UTF-8", 1},
        {"en", 1},
        {"xx_YY.UTF-8", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(MeasureSystemOfLocale(c.locale), c.expected) << c.locale;
}

TEST_F(SettingsTest, MeasureSystemFromTheFile) {
    // Intl is read although App is selected. The unit calls take no system as argument and follow
    // this setting: 0 converts at 2.54 centimetres to the inch, 1 passes values through.
    Content("[Intl]\niMeasure=0\n");
    EXPECT_EQ(ReadMeasureSystem(), 0);
    EXPECT_STREQ(UnitShortName(), "cm");
    EXPECT_STREQ(UnitLongName(), "centimetres");
    EXPECT_DOUBLE_EQ(ToInches(2.54), 1.0);
    EXPECT_DOUBLE_EQ(FromInches(2.0), 5.08);
    // Section and key names match without regard to case.
    Content("[intl]\nIMEASURE=1\n");
    EXPECT_EQ(ReadMeasureSystem(), 1);
    EXPECT_STREQ(UnitShortName(), "in");
    EXPECT_STREQ(UnitLongName(), "inches");
    EXPECT_DOUBLE_EQ(ToInches(2.54), 2.54);
    EXPECT_DOUBLE_EQ(FromInches(2.0), 2.0);
    // The value 2 gives 0; clamping it to the range 0 to 1 would give 1.
    Content("[Intl]\niMeasure=2\n");
    EXPECT_EQ(ReadMeasureSystem(), 0);
    EXPECT_EQ(CurrentSettingsSection(), "App");  // reading Intl left the section alone
}
