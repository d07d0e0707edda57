#include "data/ui/data_document.h"

#include <QApplication>

#include "data/data_table.h"

namespace orva::data::ui {

DataDocument::DataDocument(std::unique_ptr<DataTable> table, QObject* parent)
    : QObject(parent), table_(std::move(table)), font_(QApplication::font()) {
    model_.setTable(table_.get());
    connect(&model_, &DataTableModel::tableEdited, this, &DataDocument::markChanged);
}

DataDocument::~DataDocument() {
    model_.setTable(nullptr);
}

void DataDocument::replaceTable(std::unique_ptr<DataTable> table) {
    if (!table) return;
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
    emit changed();
}

void DataDocument::clearChanged() {
    changes_ = 0;
    emit changed();
}

}  // namespace orva::data::ui
