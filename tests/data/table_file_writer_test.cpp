// Writing a table file record by record: the same file as a save, numbers as the cells would
// hold them, and nothing replaced before the commit.

#include <gtest/gtest.h>

#include "data/data_table.h"
#include "data/table_file_writer.h"
#include "data_test_util.h"

namespace orva::data {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// One field of each kind the tests need, with the default display format, which decides how the
// numbers look as text. Writer and tables each get a fresh list from here, so both sides of the
// comparison start from equal definitions.
FieldList Fields() {
    FieldList fields;
    for (auto [name, type] : {std::pair{"i", kInt}, {"f", kFloat}, {"t", kText}}) {
        FieldDef def;
        def.name = name;
        def.type = type;
        setDefaultDisplayFormat(def);
        EXPECT_GE(fields.add(def), 0);
    }
    return fields;
}

TEST(TableFileWriter, WritesWhatASaveWrites) {
    TempDir dir;
    // The first column goes into field i, the second into both f and t. Here -40000 does not fit
    // the int and 1e31 does not fit the float, so both cells become undefined, but the text field
    // takes 1e31 written out.
    const double rows[][2] = {{3.9, 0.1}, {-40000, 1e31}, {kUndefined, 2.5}};
    auto table = DataTable::createTable(Fields());
    for (int r = 0; r < 3; ++r) {
        ASSERT_TRUE(table->setNumber(r, 0, rows[r][0]));
        ASSERT_TRUE(table->setNumber(r, 1, rows[r][1]));
        ASSERT_TRUE(table->setNumber(r, 2, rows[r][1]));  // a number into a text field
    }
    for (const char* name : {"a.csv", "a.mfd"}) {
        FileSpec fileSpec;
        fileSpec.path = dir / (std::string("w-") + name);
        fileSpec.kind = std::string(name).ends_with("mfd") ? kMfdFile : kTextFile;
        fileSpec.format.charSet = kCharSetUtf8;
        std::string why;
        auto w = TableFileWriter::Begin(fileSpec, Fields(), "", 3, &why);
        ASSERT_TRUE(w) << why;
        for (int r = 0; r < 3; ++r)
            for (int f = 0; f < 3; ++f) ASSERT_TRUE(w->setNumber(r, f, rows[r][f == 0 ? 0 : 1]));
        ASSERT_TRUE(w->Commit(&why)) << why;

        // Same kind and character set, another path: the two files may differ only through the way
        // they were written.
        FileSpec saved = fileSpec;
        saved.path = dir / (std::string("s-") + name);
        // The save is handed the table itself, so its values are copied out first and the copy
        // serves the next format. The text field passes through getNumber as well and is formatted
        // again.
        auto copy = DataTable::createTable(Fields());
        for (int r = 0; r < 3; ++r)
            for (int f = 0; f < 3; ++f) {
                double v;
                ASSERT_TRUE(table->getNumber(r, f, v));
                ASSERT_TRUE(copy->setNumber(r, f, v));
            }
        ASSERT_TRUE(DataTable::saveToFile(table, saved, &why)) << why;
        EXPECT_EQ(ReadFile(fileSpec.path), ReadFile(saved.path)) << name;
        table = std::move(copy);
    }
    // The files could agree and both be wrong, so the CSV text is also spelled out: 3.9 is cut to
    // 3, numbers show two decimals, and undefined cells are empty.
    EXPECT_EQ(ReadFile(dir / "w-a.csv"),
              "i,f,t\r\n3,0.10,0.10\r\n,,9999999999999999635896294965248.00\r\n,2.50,2.50\r\n");
}

TEST(TableFileWriter, NothingReplacedWithoutCommit) {
    TempDir dir;
    FileSpec fileSpec;
    fileSpec.path = dir / "keep.csv";
    fileSpec.kind = kTextFile;
    WriteFile(fileSpec.path, "old\r\n");
    {
        // The writer lives in this block alone, so it is destroyed without a commit before the
        // file is looked at.
        std::string why;
        auto w = TableFileWriter::Begin(fileSpec, Fields(), "", 1, &why);
        ASSERT_TRUE(w) << why;
        ASSERT_TRUE(w->setText(0, 2, "new"));
    }
    EXPECT_EQ(ReadFile(fileSpec.path), "old\r\n");
    // Asks whether the record count passed to Begin must be exact: yes for an MFD file with these
    // fields, no for a text file.
    EXPECT_TRUE(TableFileWriter::NeedsExactCount({fileSpec.path, kMfdFile, {}}, Fields()));
    EXPECT_FALSE(TableFileWriter::NeedsExactCount(fileSpec, Fields()));
}

}  // namespace
}  // namespace orva::data
