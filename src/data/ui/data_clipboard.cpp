/*
 * Turns a grid selection into clipboard data. CopySelection first has CopyBlock cut the selection
 * down to existing records and fields, then passes those inclusive bounds to BlockText and, if a
 * non-text field is among them, to BlockValues. Both read the table cell by cell, so the two forms
 * cover the same rows and columns.
 */
#include "data/ui/data_clipboard.h"

#include <QMimeData>
#include <cstring>
#include <string>

#include "data/data_table.h"
#include "data/ui/data_selection.h"

namespace orva::data::ui {

namespace {
// Shifting takes the low byte first whatever the host's byte order: 258 in 2 bytes gives 02 01.
void PutLe(QByteArray& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}
}  // namespace

bool CopyBlock(const DataTable& table, const Selection& sel, int32_t& firstRecord,
               int32_t& lastRecord, int& firstField, int& lastField) {
    firstRecord = sel.firstRecord;
    // An empty table gives -1 here, so the final test fails. The outputs are set even when the
    // answer is false.
    lastRecord = std::min(sel.lastRecord, table.recordCount() - 1);
    firstField = sel.firstField;
    lastField = std::min(sel.lastField, table.fieldCount() - 1);
    return firstRecord <= lastRecord && firstField <= lastField && firstRecord >= 0;
}

QString BlockText(DataTable& table, int32_t firstRecord, int32_t lastRecord, int firstField,
                  int lastField) {
    std::string out;
    std::string cell;
    for (int32_t r = firstRecord; r <= lastRecord; ++r) {
        if (r > firstRecord) out += "\r\n";
        for (int f = firstField; f <= lastField; ++f) {
            if (f > firstField) out += '\t';
            // An unreadable cell stays empty but keeps its tab, so later columns do not shift.
            if (table.getText(r, f, cell)) out += cell;
        }
    }
    return QString::fromStdString(out);
}

QByteArray BlockValues(DataTable& table, int32_t firstRecord, int32_t lastRecord, int firstField,
                       int lastField) {
    QByteArray out;
    const int32_t rows = lastRecord - firstRecord + 1;
    const int cols = lastField - firstField + 1;
    // Widened before multiplying, so large blocks do not overflow 32 bits; 3 rows of 2 columns
    // take 6 + 48 = 54 bytes.
    out.reserve(6 + static_cast<qsizetype>(rows) * cols * 8);
    PutLe(out, static_cast<uint32_t>(rows), 4);
    PutLe(out, static_cast<uint16_t>(cols), 2);
    for (int32_t r = firstRecord; r <= lastRecord; ++r)
        for (int f = firstField; f <= lastField; ++f) {
            double v = kUndefined;
            // Resets whatever a failed read may have left in v.
            if (!table.getNumber(r, f, v)) v = kUndefined;
            uint64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            PutLe(out, bits, 8);
        }
    return out;
}

std::unique_ptr<QMimeData> CopySelection(DataTable& table, const Selection& sel) {
    int32_t r0, r1;
    int f0, f1;
    if (!CopyBlock(table, sel, r0, r1, f0, f1)) return nullptr;
    auto mime = std::make_unique<QMimeData>();
    mime->setText(BlockText(table, r0, r1, f0, f1));
    bool number = false;
    for (int f = f0; f <= f1; ++f) number = number || table.fieldType(f) != kText;
    // One number field is enough; text columns then go in too.
    if (number) mime->setData(QString::fromLatin1(kDataValuesMime), BlockValues(table, r0, r1, f0, f1));
    return mime;
}

}  // namespace orva::data::ui
