/*
 * Moves rectangular blocks of table cells to and from two clipboard forms, tab-separated text and
 * a little-endian block of doubles. Copying fills both forms in one pass over the cells. Pasting
 * measures the text, reconciles its size with the selection to get a target block, then writes
 * that block row by row, each cell from the doubles or from the text. The size helpers compute the
 * same target without writing, so a caller can ask about a mismatch first. No state is kept
 * between calls.
 */
#include "data/table_paste.h"

#include <algorithm>
#include <cstring>

namespace orva::data {
namespace {

// Splits text into rows at CR LF (a lone CR or LF too); a line end after the last row starts
// no row.
std::vector<std::string_view> Rows(std::string_view text) {
    // The rows are views into text, so the caller's buffer must outlive them.
    std::vector<std::string_view> rows;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            rows.push_back(text.substr(start));
            break;
        }
        rows.push_back(text.substr(start, end - start));
        start = end + 1;
        // CR LF counts as one line end: in "a\r\nb" the CR is at 1, start becomes 2, finds the LF
        // and moves to 3. Two line ends in a row still give an empty row between them.
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
    return rows;
}

// Cells are separated by tabs, not ended by them, so an empty row counts as one cell and "a\t" as
// two.
int CellCount(std::string_view row) {
    return static_cast<int>(std::count(row.begin(), row.end(), '\t')) + 1;
}

}  // namespace

BlockSize MeasurePasteText(std::string_view text) {
    BlockSize size;
    for (std::string_view row : Rows(text)) {
        ++size.rows;
        size.columns = std::min(kMaxFields, std::max(size.columns, CellCount(row)));
    }
    return size;
}

std::string DescribeBlockSize(const BlockSize& size) {
    // Only 1 is singular; an empty block reads "0 rows by 0 columns".
    return std::to_string(size.rows) + (size.rows == 1 ? " row" : " rows") + " by " +
           std::to_string(size.columns) + (size.columns == 1 ? " column" : " columns");
}

std::string EncodeDataValues(const DataValuesBlock& block) {
    std::string out(6 + block.values.size() * 8, '\0');
    uint32_t rows = static_cast<uint32_t>(block.rows);
    uint16_t cols = static_cast<uint16_t>(block.columns);
    // Shifting fixes the byte order whatever the machine's own: 258 rows give the bytes 2, 1, 0,
    // 0.
    for (int i = 0; i < 4; ++i) out[static_cast<size_t>(i)] = static_cast<char>(rows >> (8 * i));
    out[4] = static_cast<char>(cols & 0xFF);
    out[5] = static_cast<char>(cols >> 8);
    for (size_t i = 0; i < block.values.size(); ++i) {
        // The double travels as its bit pattern, so undefined values and minus zero come back
        // exactly.
        uint64_t u;
        std::memcpy(&u, &block.values[i], 8);
        for (int b = 0; b < 8; ++b)
            out[6 + i * 8 + static_cast<size_t>(b)] = static_cast<char>(u >> (8 * b));
    }
    return out;
}

std::optional<DataValuesBlock> DecodeDataValues(std::string_view bytes) {
    if (bytes.size() < 6) return std::nullopt;
    // Going through unsigned char keeps bytes of 0x80 and above from sign-extending, and the
    // 64-bit result leaves room for shifts of up to 56.
    auto byte = [&](size_t i) {
        return static_cast<uint64_t>(static_cast<unsigned char>(bytes[i]));
    };
    uint32_t rows = static_cast<uint32_t>(byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24);
    unsigned cols = static_cast<unsigned>(byte(4) | byte(5) << 8);
    // The count must fit the signed 32-bit field it is stored in.
    if (rows > 0x7FFFFFFFu) return std::nullopt;
    // 31 bits times 16 bits cannot overflow 64. The check that follows divides the byte count
    // instead of multiplying cells, and it comes before the resize, so a false count never causes
    // a huge allocation.
    uint64_t cells = static_cast<uint64_t>(rows) * cols;
    // The count must be what the bytes really hold (a clipboard may pad the block).
    if (cells > (bytes.size() - 6) / 8) return std::nullopt;
    DataValuesBlock block;
    block.rows = static_cast<int32_t>(rows);
    block.columns = static_cast<int>(cols);
    block.values.resize(static_cast<size_t>(cells));
    for (size_t i = 0; i < block.values.size(); ++i) {
        uint64_t u = 0;
        for (int b = 0; b < 8; ++b) u |= byte(6 + i * 8 + static_cast<size_t>(b)) << (8 * b);
        std::memcpy(&block.values[i], &u, 8);
    }
    return block;
}

namespace {

// The last record may equal the record count, which is the append row, while the last field must
// exist. An inverted block fails too.
bool BlockFits(const DataTable& table, const CellBlock& b) {
    return b.firstRecord >= 0 && b.firstRecord <= b.lastRecord &&
           b.lastRecord <= table.recordCount() && b.firstField >= 0 &&
           b.firstField <= b.lastField && b.lastField < table.fieldCount();
}

}  // namespace

bool CopyBlock(DataTable& table, const CellBlock& block, std::string& text, DataValuesBlock& values,
               std::string& why) {
    // Both results are emptied first, so a refused block leaves nothing of an earlier copy; a read
    // that fails midway leaves the part gathered so far.
    text.clear();
    values = {};
    if (!BlockFits(table, block)) {
        why = "the block lies outside the table";
        return false;
    }
    // The append row holds nothing to copy.
    int32_t last = std::min(block.lastRecord, table.recordCount() - 1);
    // One field that is not text is enough to produce the doubles, and then every column gets one,
    // so that a cell's index stays row * columns + column.
    bool numbers = false;
    for (int f = block.firstField; f <= block.lastField; ++f)
        numbers = numbers || table.fieldType(f) != kText;
    std::string cell;
    for (int32_t r = block.firstRecord; r <= last; ++r) {
        if (r > block.firstRecord) text += "\r\n";
        for (int f = block.firstField; f <= block.lastField; ++f) {
            if (f > block.firstField) text += '\t';
            if (!table.getText(r, f, cell)) {
                why = table.lastError();
                return false;
            }
            text += cell;
            if (numbers) {
                double v;
                values.values.push_back(table.getNumber(r, f, v) ? v : kUndefined);
            }
        }
    }
    if (numbers) {
        // A block of just the append row gives zero rows: with 5 records and a block 5..5, last is
        // 4, the loop does not run and the text stays empty.
        values.rows = last - block.firstRecord + 1;
        values.columns = block.columns();
    }
    return true;
}

BlockSize SelectionSize(const DataTable& table, const CellBlock& selection,
                        const BlockSize& clipboard) {
    BlockSize s{selection.rows(), selection.columns()};
    // With 10 records, a selection 8..10 has 3 rows; against a clipboard of 2 rows it counts as 2.
    // Against any other height the append row is counted.
    if (selection.lastRecord == table.recordCount() && s.rows == clipboard.rows + 1) --s.rows;
    return s;
}

bool PasteNeedsChoice(const DataTable& table, const CellBlock& selection,
                      const BlockSize& clipboard) {
    return SelectionSize(table, selection, clipboard) != clipboard;
}

CellBlock PasteTarget(const DataTable& table, const CellBlock& selection,
                      const BlockSize& clipboard, PasteRange range) {
    CellBlock t = selection;
    if (range == PasteRange::kClipboard) {
        // The sum is taken in 64 bits because a start row plus a tall clipboard can pass the
        // 32-bit range. An empty clipboard still gives a target of one cell.
        int64_t last =
            static_cast<int64_t>(t.firstRecord) + std::max<int64_t>(clipboard.rows, 1) - 1;
        t.lastRecord = static_cast<int32_t>(std::min<int64_t>(last, 0x7FFFFFFE));
        t.lastField =
            std::min(t.firstField + std::max(clipboard.columns, 1) - 1, table.fieldCount() - 1);
    } else {
        BlockSize s = SelectionSize(table, selection, clipboard);
        // The columns stay those of the selection. If only the append row is selected and the
        // clipboard is empty, the size is 0 rows and lastRecord falls one below firstRecord, so a
        // paste writes nothing.
        t.lastRecord = static_cast<int32_t>(t.firstRecord + s.rows - 1);
    }
    return t;
}

OpResult PasteBlock(DataTable& table, const CellBlock& selection, std::string_view text,
                    const DataValuesBlock* values, PasteRange range, CellBlock* written) {
    common::NullProgress none;
    return PasteBlock(table, selection, text, values, range, none, written);
}

OpResult PasteBlock(DataTable& table, const CellBlock& selection, std::string_view text,
                    const DataValuesBlock* values, PasteRange range, common::Progress& progress,
                    CellBlock* written) {
    if (!BlockFits(table, selection))
        return OpResult::Failed("the selection lies outside the table");
    std::vector<std::string_view> rows = Rows(text);
    BlockSize clip = MeasurePasteText(text);
    // Only this mode refuses empty text; filling a selection from it writes empty cells.
    if (range == PasteRange::kClipboard && clip.rows == 0)
        return OpResult::Failed("there is nothing to paste");
    CellBlock target = PasteTarget(table, selection, clip, range);
    if (target.firstRecord > table.recordCount())
        return OpResult::Failed("the selection lies outside the table");
    // The doubles are used only if their shape matches the target exactly, since they are indexed
    // by the target's width; otherwise number fields are set from the text as well.
    bool useValues = values && values->rows == target.rows() &&
                     values->columns == target.columns() &&
                     values->values.size() ==
                         static_cast<size_t>(target.rows()) * static_cast<size_t>(target.columns());
    std::string_view cell;
    progress.restart(target.rows());
    for (int64_t i = 0; i < target.rows(); ++i) {
        // Progress is reported, and a cancel noticed, only once every kProgressStride rows.
        if (i % kProgressStride == 0 && !progress.step(i)) return OpResult::Cancelled();
        int32_t r = static_cast<int32_t>(target.firstRecord + i);
        std::string_view row = i < static_cast<int64_t>(rows.size()) ? rows[static_cast<size_t>(i)]
                                                                     : std::string_view{};
        size_t pos = 0;
        bool more = !row.empty();
        for (int j = 0; j < target.columns(); ++j) {
            // The next cell of the row's text; missing cells are empty.
            if (more) {
                // The text is advanced even for a cell that will take its double, which keeps
                // later text cells in their columns. For "a\t" the second search starts at the
                // row's end, finds no tab and yields an empty cell. Cells beyond the target's
                // width are dropped.
                size_t tab = row.find('\t', pos);
                cell = row.substr(
                    pos, tab == std::string_view::npos ? std::string_view::npos : tab - pos);
                more = tab != std::string_view::npos;
                pos = more ? tab + 1 : row.size();
            } else {
                cell = {};
            }
            int f = target.firstField + j;
            bool ok =
                useValues && table.fieldType(f) != kText
                    ? table.setNumber(r, f,
                                      values->values[static_cast<size_t>(i) *
                                                         static_cast<size_t>(target.columns()) +
                                                     static_cast<size_t>(j)])
                    : table.setText(r, f, cell);
            if (!ok) return OpResult::Failed(table.lastError());
        }
    }
    progress.step(target.rows());
    // Set only after every row is written; a cancel or failure leaves the caller's block
    // untouched.
    if (written) *written = target;
    return OpResult::Done();
}

}  // namespace orva::data
