#include <gtest/gtest.h>

#include "data/data_file_kind.h"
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

}  // namespace
}  // namespace orva::data
