#pragma once
// The grid's clipboard contents: plain text (cells separated by tabs, rows by CR LF) and, when
// the block holds a number field, the "ORVA Data Values" block under its own MIME type.

#include <memory>

class QMimeData;

namespace orva::data {
class DataTable;
}

namespace orva::data::ui {

struct Selection;

// The MIME type the "ORVA Data Values" block travels under.
inline constexpr const char* kDataValuesMime = "application/x-orva-data-values";

// The clipboard contents of the selection without the append row (nullptr when no record is
// left or a cell cannot be read).
std::unique_ptr<QMimeData> CopySelection(DataTable& table, const Selection& sel);

}  // namespace orva::data::ui
