/*
 * Turns the selected block of the grid into clipboard data: CopyBlock reads the cells into a text
 * and a value block, and both go into one QMimeData that the caller owns.
 */
#include "ui/data/data_clipboard.h"

#include <QMimeData>

#include "data/data_table.h"
#include "data/table_paste.h"
#include "ui/data/data_selection.h"

namespace orva::data::ui {

std::unique_ptr<QMimeData> CopySelection(DataTable& table, const Selection& sel) {
    if (sel.firstRecord >= table.recordCount()) return nullptr;  // the append row alone
    const CellBlock block{sel.firstRecord, sel.lastRecord, sel.firstField, sel.lastField};
    std::string text, why;
    DataValuesBlock values;
    if (!CopyBlock(table, block, text, values, why)) return nullptr;
    auto mime = std::make_unique<QMimeData>();
    mime->setText(QString::fromStdString(text));
    // A block without value rows offers only the text, so no empty value block is announced.
    if (values.rows > 0) {
        const std::string bytes = EncodeDataValues(values);
        mime->setData(QString::fromLatin1(kDataValuesMime),
                      QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
    return mime;
}

}  // namespace orva::data::ui
