/*
 * Owns a data table and keeps the grid model pointed at it. Edits reported by the model pass
 * through markChanged, which raises the document's own count and that of an attached record, then
 * signals the change.
 */
#include "data/ui/data_document.h"

#include <QApplication>

#include "data/data_table.h"
#include "shell/document_record.h"

namespace orva::data::ui {

DataDocument::DataDocument(std::unique_ptr<DataTable> table, QObject* parent)
    : QObject(parent), table_(std::move(table)), font_(QApplication::font()) {
    model_.setTable(table_.get());
    connect(&model_, &DataTableModel::tableEdited, this, &DataDocument::markChanged);
}

DataDocument::~DataDocument() {
    // The model holds only a raw pointer, so it lets go before the table is destroyed.
    model_.setTable(nullptr);
}

void DataDocument::replaceTable(std::unique_ptr<DataTable> table) {
    if (!table) return;
    // The model must switch first: the assignment below frees the old table.
    model_.setTable(table.get());
    table_ = std::move(table);
    emit tableReplaced();
}

void DataDocument::setGridFont(const QFont& font) {
    font_ = font;
    emit fontChanged();
}

void DataDocument::setShowTags(bool on) {
    model_.setShowTags(on);
}

void DataDocument::markChanged() {
    ++changes_;
    if (record_) record_->AddChangeCount(1);
    emit changed();
}

void DataDocument::attach(shell::DocumentRecord* record) {
    record_ = record;
}

void DataDocument::clearChanged() {
    // Resets only this count; the attached record's is left alone.
    changes_ = 0;
    emit changed();
}

}  // namespace orva::data::ui
