/*
 * Shows a table to Qt views and carries their edits back to it. Reads go from data through
 * cellText to the table, with a pending preview taking the place of the stored value. Edits go
 * through commitText, which checks the text, stores it and then tells the views and listeners. The
 * table pointer and the preview cell are the shared state, and a preview record of -1 means there
 * is none. Changes that alter the table's shape as a whole are wrapped in a model reset.
 */
#include "ui/data/data_table_model.h"

#include <algorithm>
#include <limits>
#include <string>

#include "common/display_format.h"
#include "data/data_table.h"
#include "resources/strings.h"

namespace orva::data::ui {

int Utf16Index(const QString& text, int chars) {
    // A character outside the basic plane takes two units, so one emoji followed by a letter puts
    // position 1 at index 2. The final bound matters when the text ends in a lone high surrogate,
    // which steps one past the end.
    int i = 0;
    for (int c = 0; c < chars && i < text.size(); ++c) i += text.at(i).isHighSurrogate() ? 2 : 1;
    return std::min<int>(i, static_cast<int>(text.size()));
}

namespace {
constexpr int32_t kMaxRecords = std::numeric_limits<int32_t>::max();
}

DataTableModel::DataTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void DataTableModel::setTable(DataTable* table) {
    beginResetModel();
    table_ = table;
    clearPreview();
    endResetModel();
}

int32_t DataTableModel::recordCount() const {
    return table_ ? table_->recordCount() : 0;
}

int DataTableModel::fieldCount() const {
    return table_ ? table_->fieldCount() : 0;
}

bool DataTableModel::hasAppendRow() const {
    // At the largest int32_t count there is no append row, which also keeps the sum in rowCount
    // from overflowing.
    return table_ && table_->recordCount() < kMaxRecords;
}

int DataTableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !table_) return 0;
    return table_->recordCount() + (hasAppendRow() ? 1 : 0);
}

int DataTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : fieldCount();
}

QString DataTableModel::cellText(int32_t record, int field) const {
    if (!table_ || record < 0 || field < 0 || field >= table_->fieldCount()) return {};
    // Checked before the record count, so that text being typed into the append row shows as well.
    if (record == previewRecord_ && field == previewField_) return previewText_;
    if (record >= table_->recordCount()) return {};
    std::string text;
    if (!table_->getText(record, field, text)) return {};
    return QString::fromStdString(text);
}

int DataTableModel::fieldAlignment(int field) const {
    FieldDef def;
    if (!table_ || !table_->getFieldDef(field, def)) return 1;
    return def.alignment;
}

QString DataTableModel::fieldName(int field) const {
    FieldDef def;
    if (!table_ || !table_->getFieldDef(field, def)) return {};
    return QString::fromStdString(def.name);
}

QString DataTableModel::fieldTag(int field) const {
    FieldDef def;
    if (!table_ || !table_->getFieldDef(field, def)) return {};
    return QString::fromStdString(def.tag);
}

QVariant DataTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return cellText(index.row(), index.column());
        case Qt::TextAlignmentRole: {
            int a = fieldAlignment(index.column());
            Qt::Alignment h = a == 2 ? Qt::AlignHCenter : a == 3 ? Qt::AlignRight : Qt::AlignLeft;
            return QVariant::fromValue(h | Qt::AlignVCenter);
        }
        default:
            return {};
    }
}

QVariant DataTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) {
        QString name = fieldName(section);
        return showTags_ ? name + '\n' + fieldTag(section) : name;
    }
    // The append row has no number until a record is stored in it.
    if (section >= recordCount()) return QString();
    return QString::number(static_cast<qlonglong>(section) + 1);
}

Qt::ItemFlags DataTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool DataTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    // Only success or failure survives here; a caller that needs the message or error position has
    // to call commitText itself.
    return commitText(index.row(), index.column(), value.toString()).ok;
}

CellEditResult DataTableModel::commitText(int32_t record, int field, const QString& text) {
    CellEditResult result;
    FieldDef def;
    // A record equal to the record count is accepted, as it names the append row.
    if (!table_ || record < 0 || record > table_->recordCount() || !table_->getFieldDef(field, def)) {
        result.ok = false;
        result.message = QString::fromUtf8(res::String(22600));
        return result;
    }
    const std::string utf8 = text.toStdString();
    // Blank text in a number field skips the parser and goes to the table as it is. The parsed
    // value is otherwise used only as a check, since setText receives the original text.
    if (def.type != kText && !TrimBlanks(utf8).empty()) {
        double v;
        uint32_t r = common::ParseValue(utf8, def.displayStyle, v);
        if (r != 0) {
            result.ok = false;
            result.code = common::ParseErrorCode(r);
            result.position = common::ParseErrorPosition(r);
            // The position is kept from 0 for the caret but shown from 1, so position 3 reads as 4
            // in the message.
            result.message = QString::fromUtf8(res::String(22601))
                                 .arg(result.code)
                                 .arg(result.position + 1)
                                 .arg(QString::fromStdString(def.name));
            return result;
        }
    }
    const bool appending = record == table_->recordCount();
    // The inserted row is the new append row, not the record. With 10 records, row 10 is the
    // append row; typing there turns it into a record and row 11 is added. The test for appending
    // has to come before setText, which changes the count.
    if (appending) beginInsertRows({}, record + 1, record + 1);
    const bool stored = table_->setText(record, field, utf8);
    if (appending) endInsertRows();
    if (!stored) {
        result.ok = false;
        result.message = QString::fromStdString(table_->lastError());
        // The views have already been told of a new row, so a reset makes them read the real row
        // count again.
        if (appending) refresh();
        return result;
    }
    // A preview left in place would hide the value just stored.
    clearPreview();
    emit dataChanged(index(record, 0), index(record, table_->fieldCount() - 1));
    if (appending) emit headerDataChanged(Qt::Vertical, record, record);
    emit tableEdited();
    emit cellCommitted(record, field, text);
    return result;
}

void DataTableModel::setPreview(int32_t record, int field, const QString& text) {
    // The old cell is remembered so that it is redrawn too; otherwise it would go on showing the
    // preview. The members change before the signals because views may read the cell while
    // handling them.
    const int32_t oldRecord = previewRecord_;
    const int oldField = previewField_;
    previewRecord_ = record;
    previewField_ = field;
    previewText_ = text;
    if (oldRecord >= 0) emit dataChanged(index(oldRecord, oldField), index(oldRecord, oldField));
    if (record >= 0) emit dataChanged(index(record, field), index(record, field));
}

void DataTableModel::clearPreview() {
    if (previewRecord_ < 0) return;
    const int32_t r = previewRecord_;
    const int f = previewField_;
    previewRecord_ = -1;
    previewField_ = -1;
    previewText_.clear();
    emit dataChanged(index(r, f), index(r, f));
}

void DataTableModel::setShowTags(bool on) {
    if (showTags_ == on) return;
    showTags_ = on;
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, fieldCount() - 1));
}

bool DataTableModel::moveFields(const std::vector<int>& order) {
    if (!table_) return false;
    // The reset is closed on failure as well, since begin and end must pair. It invalidates the
    // views' persistent indexes even if no field moved.
    beginResetModel();
    const bool ok = table_->reorderFields(order);
    endResetModel();
    if (ok) {
        emit tableEdited();
        emit fieldsMoved();
    }
    return ok;
}

bool DataTableModel::setColumnWidthChars(int field, double chars) {
    FieldDef def;
    if (!table_ || !table_->getFieldDef(field, def)) return false;
    chars = std::clamp(chars, 0.0, 256.0);
    // An unchanged width counts as success but emits nothing, so the table is not reported as
    // edited. The comparison follows the clamp, so asking for 300 on a field already 256 wide
    // changes nothing.
    if (def.width == chars) return true;
    def.width = chars;
    if (!table_->setFieldDef(field, def)) return false;
    emit headerDataChanged(Qt::Horizontal, field, field);
    emit tableEdited();
    return true;
}

void DataTableModel::refresh() {
    beginResetModel();
    // The preview is dropped without its own dataChanged, as the reset makes the views read
    // everything again. No tableEdited is emitted here.
    previewRecord_ = -1;
    previewField_ = -1;
    previewText_.clear();
    endResetModel();
}

}  // namespace orva::data::ui
