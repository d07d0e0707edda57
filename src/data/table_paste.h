#pragma once
// Pasting a block of cells into a table: the tab-separated text form (rows ended by carriage
// return and line feed) and the "ORVA Data Values" block of numbers, with the reconciliation
// of a selection and a clipboard of different sizes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/progress.h"
#include "data/data_operation.h"
#include "data/data_table.h"

namespace orva::data {

// A block of cells; lastRecord may be the record count (the append row of the grid).
struct CellBlock {
    int32_t firstRecord = 0, lastRecord = 0;
    int firstField = 0, lastField = 0;
    int64_t rows() const { return static_cast<int64_t>(lastRecord) - firstRecord + 1; }
    int columns() const { return lastField - firstField + 1; }
    bool operator==(const CellBlock&) const = default;
};

struct BlockSize {
    int64_t rows = 0;
    int columns = 0;
    bool operator==(const BlockSize&) const = default;
};

// The size of a text block: its lines (a line end after the last one starts no row) and the
// largest number of tab-separated cells in a line, at most 32.
BlockSize MeasurePasteText(std::string_view text);
// "%ld row(s) by %d column(s)", singular for 1.
std::string DescribeBlockSize(const BlockSize& size);

// The "ORVA Data Values" block: a 32-bit row count, a 16-bit column count, then rows times
// columns doubles in row order (little-endian).
struct DataValuesBlock {
    int32_t rows = 0;
    int columns = 0;
    std::vector<double> values;
};
inline constexpr const char* kDataValuesFormat = "ORVA Data Values";
std::string EncodeDataValues(const DataValuesBlock& block);
// nullopt for bytes that are no such block (short, negative or oversized counts).
std::optional<DataValuesBlock> DecodeDataValues(std::string_view bytes);
// The text and values forms of a block of the table, as Copy puts them on the clipboard.
bool CopyBlock(DataTable& table, const CellBlock& block, std::string& text, DataValuesBlock& values,
               std::string& why);

enum class PasteRange {
    kSelection,  // fill the selection (missing clipboard cells give undefined values)
    kClipboard,  // a block of the clipboard's size at the selection's first cell
};

// The selection's size as it counts against the clipboard: an append row that makes it one row
// taller than the clipboard does not count.
BlockSize SelectionSize(const DataTable& table, const CellBlock& selection,
                        const BlockSize& clipboard);
// Whether the Paste Data dialog has to ask.
bool PasteNeedsChoice(const DataTable& table, const CellBlock& selection,
                      const BlockSize& clipboard);
// The block that will be written, cut to the fields that exist.
CellBlock PasteTarget(const DataTable& table, const CellBlock& selection,
                      const BlockSize& clipboard, PasteRange range);

// Writes the target block row by row (rows beyond the table's end append records). Number
// fields take their values from `values` when given and of the target's size; every other cell
// takes the next cell of the text. `written` gets the target block. The progress has one step
// per row; a cancel or a failure keeps the rows written before it.
OpResult PasteBlock(DataTable& table, const CellBlock& selection, std::string_view text,
                    const DataValuesBlock* values, PasteRange range, common::Progress& progress,
                    CellBlock* written = nullptr);
// The same without progress.
OpResult PasteBlock(DataTable& table, const CellBlock& selection, std::string_view text,
                    const DataValuesBlock* values, PasteRange range, CellBlock* written = nullptr);

}  // namespace orva::data
