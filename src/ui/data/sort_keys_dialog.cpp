#include "ui/data/sort_keys_dialog.h"

#include <QEvent>

#include "data/data_table.h"
#include "ui/shell/help.h"
#include "ui_sort_keys_dialog.h"

namespace orva::data::ui {

SortKeysDialog::SortKeysDialog(const DataTable& table, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::SortKeysDialog>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("7352"));
    for (int f = 0; f < table.fieldCount(); ++f) {
        names_.push_back(table.fields()[f].name);
        unused_.push_back(f);
    }
    ui_->c13377->installEventFilter(this);
    ui_->c13378->installEventFilter(this);
    connect(ui_->c13377, &QListWidget::itemPressed, this, [this] { setActive(true); });
    connect(ui_->c13378, &QListWidget::itemPressed, this, [this] { setActive(false); });
    connect(ui_->c13377, &QListWidget::itemDoubleClicked, this, &SortKeysDialog::moveSelected);
    connect(ui_->c13378, &QListWidget::itemDoubleClicked, this, &SortKeysDialog::toggleDirection);
    connect(ui_->c13379, &QPushButton::clicked, this, &SortKeysDialog::moveSelected);
    connect(ui_->c1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->c13380, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->c8, &QPushButton::clicked, this, [] { shell::ShowHelp(13313); });
    refill(0, 0);
    setActive(true);
}

SortKeysDialog::~SortKeysDialog() = default;

bool SortKeysDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == ui_->c13377 && !unused_.empty()) setActive(true);
        if (watched == ui_->c13378 && !keys_.empty()) setActive(false);
    }
    return QDialog::eventFilter(watched, event);
}

void SortKeysDialog::setActive(bool fields) {
    if (fields && unused_.empty()) fields = false;
    if (!fields && keys_.empty()) fields = true;
    fieldsActive_ = fields;
    ui_->c13379->setText(fields ? tr("Add") : tr("Remove"));
    ui_->c13379->setEnabled(fields ? !unused_.empty() : !keys_.empty());
}

void SortKeysDialog::refill(int fieldRow, int keyRow) {
    ui_->c13377->clear();
    for (int f : unused_) ui_->c13377->addItem(QString::fromStdString(names_[static_cast<size_t>(f)]));
    ui_->c13378->clear();
    for (const SortKey& k : keys_)
        ui_->c13378->addItem(QString::fromLatin1(k.ascending ? "Asc   " : "Des   ") +
                             QString::fromStdString(names_[static_cast<size_t>(k.field)]));
    auto place = [](QListWidget* list, int row) {
        if (list->count() == 0) return;
        list->setCurrentRow(row < list->count() ? row : 0);
    };
    place(ui_->c13377, fieldRow);
    place(ui_->c13378, keyRow);
    ui_->c1->setEnabled(!keys_.empty());
}

void SortKeysDialog::moveSelected() {
    if (fieldsActive_) {
        const int row = ui_->c13377->currentRow();
        if (row < 0 || row >= static_cast<int>(unused_.size())) return;
        keys_.push_back({unused_[static_cast<size_t>(row)], true});
        unused_.erase(unused_.begin() + row);
        refill(row, static_cast<int>(keys_.size()) - 1);
    } else {
        const int row = ui_->c13378->currentRow();
        if (row < 0 || row >= static_cast<int>(keys_.size())) return;
        const int field = keys_[static_cast<size_t>(row)].field;
        keys_.erase(keys_.begin() + row);
        // Back into field order.
        auto at = std::lower_bound(unused_.begin(), unused_.end(), field);
        const int fieldRow = static_cast<int>(at - unused_.begin());
        unused_.insert(at, field);
        refill(fieldRow, row);
    }
    setActive(fieldsActive_);
}

void SortKeysDialog::toggleDirection() {
    const int row = ui_->c13378->currentRow();
    if (row < 0 || row >= static_cast<int>(keys_.size())) return;
    keys_[static_cast<size_t>(row)].ascending = !keys_[static_cast<size_t>(row)].ascending;
    refill(ui_->c13377->currentRow(), row);
    setActive(false);
}

}  // namespace orva::data::ui
