#include <gtest/gtest.h>

#include "data/data_file_kind.h"
#include "data/data_table.h"
#include "data_test_util.h"

namespace orva::data {
namespace {

TextFormat Semicolons() {
    TextFormat f;
    f.delimiter = ';';
    f.qualifier = '\'';
    f.namesFlag = 1;
    return f;
}

// Both programs decide a file's kind and punctuation here: a .CSV name means comma and double
// quote over whatever the stored format says, other text keeps it, MFD goes by content first.
TEST(DataFileKind, ReadKindAndPunctuationByNameAndContent) {
    test::TempDir dir;
    const std::string mfdAsTxt = dir / "binary.txt";
    test::WriteFile(mfdAsTxt, std::string("MFD ") + std::string(12, '\0'));
    struct Case {
        std::string path;
        int kind;
        int delimiter, qualifier;
    } cases[] = {
        {dir / "towns.csv", kTextFile, 44, 34},
        {dir / "TOWNS.CSV", kTextFile, 44, 34},
        {dir / "towns.txt", kTextFile, ';', '\''},
        {dir / "towns.csv.txt", kTextFile, ';', '\''},
        {dir / "noext", kTextFile, ';', '\''},
        {dir / "towns.mfd", kMfdFile, 0, 0},  // missing, but named MFD
        {mfdAsTxt, kMfdFile, 0, 0},           // MFD by its content
    };
    for (const Case& c : cases) {
        const FileSpec found = DataFileToRead(c.path, Semicolons());
        EXPECT_EQ(found.path, c.path);
        EXPECT_EQ(found.kind, c.kind) << c.path;
        if (c.kind != kTextFile) continue;
        EXPECT_EQ(found.format.delimiter, c.delimiter) << c.path;
        EXPECT_EQ(found.format.qualifier, c.qualifier) << c.path;
        EXPECT_EQ(found.format.namesFlag, 1) << "the rest of the stored format stays: " << c.path;
    }
}

TEST(DataFileKind, WriteKindGoesByNameOnly) {
    test::TempDir dir;
    const std::string mfdAsTxt = dir / "binary.txt";
    test::WriteFile(mfdAsTxt, std::string("MFD ") + std::string(12, '\0'));
    EXPECT_EQ(DataFileToWrite(mfdAsTxt, Semicolons()).kind, kTextFile);
    EXPECT_EQ(DataFileToWrite(dir / "out.Mfd", Semicolons()).kind, kMfdFile);
    const FileSpec csv = DataFileToWrite(dir / "out.csv", Semicolons());
    EXPECT_EQ(csv.kind, kTextFile);
    EXPECT_TRUE(HasCsvPunctuation(csv.format));
    EXPECT_FALSE(HasCsvPunctuation(DataFileToWrite(dir / "out.txt", Semicolons()).format));
}

TEST(DataFileKind, DataFileNames) {
    for (const char* yes : {"a.mfd", "A.CSV", "dir.x/a.Txt"}) EXPECT_TRUE(IsDataFileName(yes)) << yes;
    for (const char* no : {"a.o3m", "a.csv/x", "csv", "a.", ""}) EXPECT_FALSE(IsDataFileName(no)) << no;
}

// A map or a file of no text is never read as delimited text: both programs refuse it with the
// reason, before any dialog; a text file of any punctuation or character set passes.
TEST(DataFileKind, MapsAndFilesOfNoTextAreNoDelimitedText) {
    test::TempDir dir;
    const std::string o3mHead = std::string("\x1C\0\0\0\x14\x0C\0\0", 8) + std::string(40, 'x');
    std::string bmp = "BM" + std::string(4, '\x7F') + std::string(4, '\0') + std::string(4, '\x36') +
                      std::string("\x28\0\0\0", 4) + std::string(40, '\x01');
    std::string controls;
    for (int i = 0; i < 200; ++i) controls += (i % 4 == 0 ? '\x01' : 'a');
    struct Case {
        std::string name, bytes;
        std::string why;  // empty: read as text
    } cases[] = {
        {"towns.csv", "NAME,DEPTH\r\nA,1\r\n", ""},
        {"utf8.txt", "NAME\n\xC3\xA9t\xC3\xA9\n", ""},
        {"pc8.txt", "NAME\n\x82t\x82\n", ""},                      // PC-8 letters are bytes above 127
        {"dos.txt", "NAME\r\nA\r\n\x1A", ""},                        // the old end-of-file mark
        {"random.o3m", "NAME,DEPTH\r\nA,1\r\n", "its name says it is a map"},
        {"MAP.IMG", "text", "its name says it is a map"},
        {"picture.Bmp", "text", "its name says it is a map"},
        {"renamed.csv", o3mHead, "its first bytes are those of a map file"},
        {"renamed.txt", bmp, "its first bytes are those of a map file"},
        {"nul.csv", std::string("A,B\r\n1,\0", 8), "it is not text (byte 8 is a NUL byte)"},
        {"control.txt", controls, "it is not text (50 of its first 200 bytes are control characters)"},
    };
    for (const Case& c : cases) {
        test::WriteFile(dir / c.name, c.bytes);
        EXPECT_EQ(WhyNotDelimitedText(dir / c.name), c.why) << c.name;
    }
    // "BM" starting a line of text is no bitmap.
    EXPECT_FALSE(StartsLikeMap("BMI,HEIGHT\r\n22.5,1.80\r\n"));
    EXPECT_TRUE(LooksLikeMapFile(dir / "renamed.csv"));
    EXPECT_FALSE(LooksLikeMapFile(dir / "towns.csv"));
}

// The text reader itself refuses a NUL byte anywhere, not only in the first bytes looked at.
TEST(DataFileKind, TextReaderRefusesANulBytePastTheFirstBlocks) {
    test::TempDir dir;
    std::string text = "NAME,DEPTH\r\n";
    while (text.size() < 3 * 256 * 1024) text += "station,12.5\r\n";
    const size_t at = text.size();
    text += std::string("x,\0\r\n", 5);
    test::WriteFile(dir / "late.csv", text);
    EXPECT_EQ(WhyNotDelimitedText(dir / "late.csv"), "");
    std::string why;
    EXPECT_EQ(DataTable::openFile(DataFileToRead(dir / "late.csv", TextFormat{}), &why), nullptr);
    EXPECT_EQ(why, "byte " + std::to_string(at + 3) + " is a NUL byte: the file is not text");
}

}  // namespace
}  // namespace orva::data
