/*
 * Tests pasting clipboard text into a block of table cells, and copying such a block out. The text
 * is measured in rows and columns, compared with the selection, and PasteRange then decides
 * whether the clipboard or the selection sets the block that is written. A block of exact numbers
 * can travel beside the text and is used for number cells when its size fits. The row behind the
 * last record can be selected too, and writing there appends.
 */
#include <gtest/gtest.h>

#include "data/table_paste.h"
#include "table_ops_util.h"

namespace orva::data {
namespace {

using test::Column;
using test::MakeTable;
using test::Numbers;

constexpr double kU = kUndefined;

// Two records, so record 2 is the append row in the blocks below. A CellBlock gives first record,
// last record, first field and last field, all inclusive.
std::unique_ptr<DataTable> Grid() {
    return MakeTable({{"a", kInt}, {"b", kDouble}, {"t", kText}},
                     {{"1", "1.5", "x"}, {"2", "2.5", "y"}});
}

TEST(TablePasteTest, MeasureAndDescribe) {
    struct Case {
        const char* text;
        BlockSize size;
    };
    const Case cases[] = {
        {"", {0, 0}},
        {"5", {1, 1}},
        {"1\t2\r\n3\t4\t5", {2, 3}},
        {"1\t2\r\n3\t4\r\n", {2, 2}},  // a final line end starts no row
        {"1\n\n2", {3, 1}},
        {"a\rb\r\n", {2, 1}},
    };
    // Any of the three line ends closes a row, an empty line in the middle still counts, and the
    // widest row gives the columns.
    for (const Case& c : cases) EXPECT_EQ(MeasurePasteText(c.text), c.size) << c.text;
    // 40 tabs separate 41 cells, but the measured width stops at 32.
    EXPECT_EQ(MeasurePasteText(std::string(40, '\t')).columns, 32);
    EXPECT_EQ(DescribeBlockSize({1, 1}), "1 row by 1 column");
    EXPECT_EQ(DescribeBlockSize({3, 2}), "3 rows by 2 columns");
}

TEST(TablePasteTest, ClipboardRangeAtOneCellAppendsAndCutsToTheFields) {
    auto t = Grid();
    CellBlock one{1, 1, 1, 1};
    std::string text = "7\tp\tlost\r\n8\tq\r\n9\tr";
    BlockSize clip = MeasurePasteText(text);
    EXPECT_TRUE(PasteNeedsChoice(*t, one, clip));
    CellBlock written;
    ASSERT_TRUE(PasteBlock(*t, one, text, nullptr, PasteRange::kClipboard, &written).ok());
    // The 3 by 3 text starts at record 1 and field 1. Only fields 1 and 2 exist from there, so the
    // third column is dropped, while records 2 and 3 are appended.
    EXPECT_EQ(written, (CellBlock{1, 3, 1, 2}));
    EXPECT_EQ(Numbers(*t, 1), (std::vector<double>{1.5, 7, 8, 9}));
    EXPECT_EQ(Column(*t, 2), (std::vector<std::string>{"x", "p", "q", "r"}));
    EXPECT_EQ(Numbers(*t, 0), (std::vector<double>{1, 2, kU, kU}));
}

TEST(TablePasteTest, SelectionRangeFillsMissingCellsWithUndefined) {
    auto t = Grid();
    CellBlock sel{0, 1, 0, 2};
    ASSERT_TRUE(PasteBlock(*t, sel, "5", nullptr, PasteRange::kSelection).ok());
    // The selection has 2 by 3 cells and the text only one. The cells without a counterpart are
    // cleared, not left as they were.
    EXPECT_EQ(Numbers(*t, 0), (std::vector<double>{5, kU}));
    EXPECT_EQ(Numbers(*t, 1), (std::vector<double>{kU, kU}));
    EXPECT_EQ(Column(*t, 2), (std::vector<std::string>{"", ""}));
    // A larger clipboard into a smaller selection writes only the selection.
    ASSERT_TRUE(PasteBlock(*t, {1, 1, 0, 0}, "3\t4\r\n5\t6", nullptr, PasteRange::kSelection).ok());
    EXPECT_EQ(Numbers(*t, 0), (std::vector<double>{5, 3}));
    EXPECT_EQ(t->recordCount(), 2);
}

TEST(TablePasteTest, TheAppendRowCountsOnlyWhenItMakesTheSizesEqual) {
    auto t = Grid();
    // Records 1..2 and the append row against a 2-row clipboard: the append row does not count.
    CellBlock sel{0, 2, 0, 0};
    BlockSize two{2, 1};
    EXPECT_FALSE(PasteNeedsChoice(*t, sel, two));
    // Three selected rows shrink to records 0 and 1, which matches the two clipboard rows, so
    // there is nothing for the user to choose.
    EXPECT_EQ(PasteTarget(*t, sel, two, PasteRange::kSelection), (CellBlock{0, 1, 0, 0}));
    ASSERT_TRUE(PasteBlock(*t, sel, "10\r\n20", nullptr, PasteRange::kSelection).ok());
    EXPECT_EQ(t->recordCount(), 2);
    EXPECT_EQ(Numbers(*t, 0), (std::vector<double>{10, 20}));
    // Against three rows it counts, and pasting into it appends a record.
    ASSERT_TRUE(PasteBlock(*t, sel, "1\r\n2\r\n3", nullptr, PasteRange::kSelection).ok());
    EXPECT_EQ(Numbers(*t, 0), (std::vector<double>{1, 2, 3}));
}

TEST(TablePasteTest, DataValuesForNumbersAndTextForTextCells) {
    auto src = MakeTable({{"a", kDouble}, {"t", kText}}, {{"0.1234567891", "x"}, {"", "y"}});
    std::string text;
    DataValuesBlock values;
    std::string why;
    ASSERT_TRUE(CopyBlock(*src, {0, 2, 0, 1}, text, values, why)) << why;
    // The text holds the numbers as displayed, an undefined one as an empty cell, with no line end
    // after the last row. The append row in the selection adds nothing.
    EXPECT_EQ(text, "0.12\tx\r\n\ty");
    EXPECT_EQ(values.rows, 2);
    EXPECT_EQ(values.columns, 2);
    auto decoded = DecodeDataValues(EncodeDataValues(values));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->values, values.values);

    auto t = Grid();
    ASSERT_TRUE(PasteBlock(*t, {0, 0, 1, 1}, text, &*decoded, PasteRange::kClipboard).ok());
    // The full value, not the shown text; text cells from the text.
    EXPECT_EQ(Numbers(*t, 1), (std::vector<double>{0.1234567891, kU}));
    EXPECT_EQ(Column(*t, 2), (std::vector<std::string>{"x", "y"}));
    // A block of another size is not used.
    DataValuesBlock small{2, 1, {42, 43}};
    // The text is 1 by 1 and the values are 2 by 1, so the cell takes 7 from the text and not 42.
    ASSERT_TRUE(PasteBlock(*t, {0, 0, 1, 1}, "7", &small, PasteRange::kClipboard).ok());
    EXPECT_EQ(Numbers(*t, 1)[0], 7);

    // A text-only block gives no values.
    ASSERT_TRUE(CopyBlock(*t, {0, 1, 2, 2}, text, values, why));
    EXPECT_EQ(values.rows, 0);
}

TEST(TablePasteTest, HostileValueBlocksAndBadSelections) {
    EXPECT_FALSE(DecodeDataValues(""));
    // The length is passed because the bytes contain zeros, at which a plain C string would end.
    EXPECT_FALSE(DecodeDataValues(std::string("\x02\0\0\0\x01\0", 6)));  // 2 cells, no bytes
    EXPECT_FALSE(DecodeDataValues(std::string("\xFF\xFF\xFF\xFF\x01\0", 6) + std::string(8, 0)));
    auto ok = DecodeDataValues(std::string("\0\0\0\0\x20\0", 6));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->values.size(), 0u);

    auto t = Grid();
    // In turn: a record beyond the append row, a field beyond the last, a last record before the
    // first, and a negative record.
    for (CellBlock bad : {CellBlock{3, 3, 0, 0}, CellBlock{0, 0, 0, 3}, CellBlock{1, 0, 0, 0},
                          CellBlock{-1, 0, 0, 0}})
        EXPECT_TRUE(PasteBlock(*t, bad, "1", nullptr, PasteRange::kSelection).failed());
    EXPECT_TRUE(PasteBlock(*t, {0, 0, 0, 0}, "", nullptr, PasteRange::kClipboard).failed());
    // A limit of 0 refuses the first step reported, and the result must say cancelled, not failed.
    test::StopAt stop(0);
    EXPECT_TRUE(
        PasteBlock(*t, {0, 0, 0, 0}, "1", nullptr, PasteRange::kClipboard, stop).cancelled());
}

}  // namespace
}  // namespace orva::data
