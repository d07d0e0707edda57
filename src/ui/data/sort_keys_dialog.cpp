/*
 * Builds an ordered list of sort keys by moving fields between two lists. unused_ and keys_ hold
 * the truth, each field number being in exactly one of them, and the list widgets are refilled
 * from them after a move or a change of direction. fieldsActive_ records which list was used last
 * and so whether the single button adds or removes. Changes made by code to the key list or the
 * check box must not come back as user edits, which is why signals are blocked or clicked is used.
 */
#include "ui/data/sort_keys_dialog.h"

#include <QEvent>
#include <QSignalBlocker>

#include "data/data_table.h"
#include "ui/shell/help.h"
#include "ui_sort_keys_dialog.h"

namespace orva::data::ui {

SortKeysDialog::SortKeysDialog(const DataTable& table, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::SortKeysDialog>()) {
    ui_->setupUi(this);
    for (int f = 0; f < table.fieldCount(); ++f) {
        names_.push_back(table.fields()[f].name);
        // Fields enter in rising order; moveSelected() relies on this for its binary search.
        unused_.push_back(f);
    }
    // Reaching a list by keyboard raises no itemPressed, so focus is watched as well.
    ui_->fieldList->installEventFilter(this);
    ui_->keyList->installEventFilter(this);
    connect(ui_->fieldList, &QListWidget::itemPressed, this, [this] { setActive(true); });
    connect(ui_->keyList, &QListWidget::itemPressed, this, [this] { setActive(false); });
    connect(ui_->fieldList, &QListWidget::itemDoubleClicked, this, &SortKeysDialog::moveSelected);
    connect(ui_->keyList, &QListWidget::itemDoubleClicked, this, &SortKeysDialog::toggleDirection);
    connect(ui_->moveButton, &QPushButton::clicked, this, &SortKeysDialog::moveSelected);
    connect(ui_->keyList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        setAlphabetical(ui_->keyList->row(item), item->checkState() == Qt::Checked);
    });
    connect(ui_->keyList, &QListWidget::currentRowChanged, this, &SortKeysDialog::showAlphabetical);
    // clicked, unlike toggled, stays silent when showAlphabetical() sets the box from code.
    connect(ui_->alphabeticalCheck, &QCheckBox::clicked, this,
            [this](bool on) { setAlphabetical(ui_->keyList->currentRow(), on); });
    connect(ui_->okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    setProperty("helpContext", 13313);  // F1 finds the Help button's topic
    connect(ui_->helpButton, &QPushButton::clicked, this, [] { shell::ShowHelp(13313); });
    refill(0, 0);
    setActive(true);
}

SortKeysDialog::~SortKeysDialog() = default;

bool SortKeysDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        // An empty list taking focus leaves the button as it was.
        if (watched == ui_->fieldList && !unused_.empty()) setActive(true);
        if (watched == ui_->keyList && !keys_.empty()) setActive(false);
    }
    return QDialog::eventFilter(watched, event);
}

// A request for an empty list falls back to the other one. With both empty the result is the field
// list and a disabled button.
void SortKeysDialog::setActive(bool fields) {
    if (fields && unused_.empty()) fields = false;
    if (!fields && keys_.empty()) fields = true;
    fieldsActive_ = fields;
    ui_->moveButton->setText(fields ? tr("Add") : tr("Remove"));
    ui_->moveButton->setEnabled(fields ? !unused_.empty() : !keys_.empty());
}

void SortKeysDialog::refill(int fieldRow, int keyRow) {
    ui_->fieldList->clear();
    for (int f : unused_) ui_->fieldList->addItem(QString::fromStdString(names_[static_cast<size_t>(f)]));
    {
        // Without the blocker, setting up items would raise itemChanged and write half-built rows
        // back into keys_.
        const QSignalBlocker quiet(ui_->keyList);
        ui_->keyList->clear();
        for (const SortKey& k : keys_) {
            auto* item = new QListWidgetItem(
                QString::fromLatin1(k.ascending ? "Asc   " : "Des   ") +
                QString::fromStdString(names_[static_cast<size_t>(k.field)]));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(k.text ? Qt::Checked : Qt::Unchecked);
            ui_->keyList->addItem(item);
        }
    }
    // A row past the end goes to the first: removing row 2 of three keys leaves two, so row 0
    // becomes current.
    auto place = [](QListWidget* list, int row) {
        if (list->count() == 0) return;
        list->setCurrentRow(row < list->count() ? row : 0);
    };
    place(ui_->fieldList, fieldRow);
    place(ui_->keyList, keyRow);
    ui_->okButton->setEnabled(!keys_.empty());
    // Needed even after placing the rows, because an empty key list raises no row change to
    // disable the box.
    showAlphabetical();
}

void SortKeysDialog::moveSelected() {
    if (fieldsActive_) {
        const int row = ui_->fieldList->currentRow();
        if (row < 0 || row >= static_cast<int>(unused_.size())) return;
        keys_.push_back({unused_[static_cast<size_t>(row)], true});
        unused_.erase(unused_.begin() + row);
        // The same row now holds the next field, so repeated Add walks down the list; the new key,
        // at the end, becomes current.
        refill(row, static_cast<int>(keys_.size()) - 1);
    } else {
        const int row = ui_->keyList->currentRow();
        if (row < 0 || row >= static_cast<int>(keys_.size())) return;
        const int field = keys_[static_cast<size_t>(row)].field;
        keys_.erase(keys_.begin() + row);
        // Back into field order.
        auto at = std::lower_bound(unused_.begin(), unused_.end(), field);
        // Worked out before the insert, which may invalidate the iterator. Returning field 1 to
        // {0, 2} gives position 1 and the list {0, 1, 2}.
        const int fieldRow = static_cast<int>(at - unused_.begin());
        unused_.insert(at, field);
        refill(fieldRow, row);
    }
    // Emptying one list by the move switches the button to the other.
    setActive(fieldsActive_);
}

// Both the box in the list and the separate check box end here, so each is brought in line with
// keys_. The range check covers the -1 of no current row.
void SortKeysDialog::setAlphabetical(int row, bool on) {
    if (row < 0 || row >= static_cast<int>(keys_.size())) return;
    keys_[static_cast<size_t>(row)].text = on;
    // setCheckState() would otherwise raise itemChanged and enter this method again.
    const QSignalBlocker quiet(ui_->keyList);
    ui_->keyList->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    showAlphabetical();
}

void SortKeysDialog::showAlphabetical() {
    const int row = ui_->keyList->currentRow();
    const bool any = row >= 0 && row < static_cast<int>(keys_.size());
    ui_->alphabeticalCheck->setEnabled(any);
    ui_->alphabeticalCheck->setChecked(any && keys_[static_cast<size_t>(row)].text);
}

void SortKeysDialog::toggleDirection() {
    const int row = ui_->keyList->currentRow();
    if (row < 0 || row >= static_cast<int>(keys_.size())) return;
    keys_[static_cast<size_t>(row)].ascending = !keys_[static_cast<size_t>(row)].ascending;
    // The text prefix shows the direction, so the rows are rebuilt, with both current rows kept.
    refill(ui_->fieldList->currentRow(), row);
    setActive(false);
}

}  // namespace orva::data::ui
