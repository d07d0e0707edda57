#pragma once
// The grid's clipboard forms: plain text (cells separated by tabs, rows by CR LF, no line end
// after the last row) and the "ORVA Data Values" block (a 32-bit row count, a 16-bit column
// count, then the doubles row by row, little-endian), the latter only when the block holds a
// number field.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

class QMimeData;

namespace orva::data {
class DataTable;
}

namespace orva::data::ui {

struct Selection;

// The MIME type the "ORVA Data Values" block travels under.
inline constexpr const char* kDataValuesMime = "application/x-orva-data-values";

// The block a copy takes: the selection without the append row. False when nothing is left.
bool CopyBlock(const DataTable& table, const Selection& sel, int32_t& firstRecord,
               int32_t& lastRecord, int& firstField, int& lastField);
// The clipboard contents of the selection (nullptr when the selection holds no record).
std::unique_ptr<QMimeData> CopySelection(DataTable& table, const Selection& sel);

QString BlockText(DataTable& table, int32_t firstRecord, int32_t lastRecord, int firstField,
                  int lastField);
QByteArray BlockValues(DataTable& table, int32_t firstRecord, int32_t lastRecord, int firstField,
                       int lastField);

}  // namespace orva::data::ui
