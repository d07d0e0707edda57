/*
 * Collects what a merge needs from four controls and keeps it ready in params_ while the dialog is
 * open. Choosing a document refills the field list, and a change of fields, radius or weighting
 * runs update(), which rebuilds params_ and decides whether OK is enabled. The caller reads
 * source() and parameters() after the dialog ends.
 */
#include "ui/data/merge_dialog.h"

#include "common/display_format.h"
#include "data/data_table.h"
#include "ui/shell/help.h"
#include "ui_merge_dialog.h"

namespace orva::data::ui {

MergeDialog::MergeDialog(std::vector<MergeSource> sources, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::MergeDialog>()), sources_(std::move(sources)) {
    ui_->setupUi(this);
    for (const MergeSource& s : sources_) ui_->sourceList->addItem(s.name);
    connect(ui_->sourceList, &QListWidget::currentRowChanged, this, &MergeDialog::chooseSource);
    connect(ui_->fieldList, &QListWidget::itemSelectionChanged, this, &MergeDialog::update);
    connect(ui_->radiusEdit, &QLineEdit::textChanged, this, &MergeDialog::update);
    connect(ui_->weightingList, &QListWidget::currentRowChanged, this, &MergeDialog::update);
    connect(ui_->okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    setProperty("helpContext", 13314);  // F1 finds the Help button's topic
    connect(ui_->helpButton, &QPushButton::clicked, this, [] { shell::ShowHelp(13314); });
    // The first document's fields are offered and Equal weighting is chosen: what is left is
    // the fields and the radius.
    if (!sources_.empty()) ui_->sourceList->setCurrentRow(0);
    ui_->weightingList->setCurrentRow(0);
    update();
}

MergeDialog::~MergeDialog() = default;

// A row outside sources_, such as the -1 of an empty list, becomes source_ -1, which leaves the
// field list empty and OK disabled.
void MergeDialog::chooseSource(int row) {
    source_ = row >= 0 && row < static_cast<int>(sources_.size()) ? row : -1;
    ui_->fieldList->clear();
    fieldIndex_.clear();
    if (source_ >= 0) {
        const DataTable& t = *sources_[static_cast<size_t>(source_)].table;
        for (int f = 0; f < t.fieldCount(); ++f) {
            const std::string& name = t.fields()[f].name;
            // Skipping position fields makes list rows and field numbers differ. If fields 0 and 1
            // are latitude and longitude, list row 0 is field 2, which fieldIndex_ records.
            if (IsLatitudeName(name) || IsLongitudeName(name)) continue;
            ui_->fieldList->addItem(QString::fromStdString(name));
            fieldIndex_.push_back(f);
        }
    }
    update();
}

void MergeDialog::update() {
    params_.fields.clear();
    for (int row = 0; row < ui_->fieldList->count(); ++row)
        if (ui_->fieldList->item(row)->isSelected()) params_.fields.push_back(fieldIndex_[static_cast<size_t>(row)]);
    // No current row gives -1, which keeps OK disabled below.
    params_.weighting = ui_->weightingList->currentRow();
    double radius = 0;
    // ParseNumber answers 0 for success, so an unreadable radius is stored as 0 and disables OK.
    const bool parses =
        common::ParseNumber(ui_->radiusEdit->text().toStdString(), radius) == 0;
    params_.radiusKm = parses ? radius : 0;
    ui_->okButton->setEnabled(source_ >= 0 && !params_.fields.empty() && params_.weighting >= 0 && parses);
}

}  // namespace orva::data::ui
