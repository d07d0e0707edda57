/*
 * Displays statistics that were computed beforehand; nothing is calculated here. The dialog keeps
 * its own copy in stats_, and a change of row in the field list calls show(), which fills the
 * labels from the entry with the same index.
 */
#include "ui/data/statistics_dialog.h"

#include "ui/shell/help.h"
#include "ui_statistics_dialog.h"

namespace orva::data::ui {

StatisticsDialog::StatisticsDialog(TableStatistics stats, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::StatisticsDialog>()), stats_(std::move(stats)) {
    ui_->setupUi(this);
    for (const FieldStatistics& f : stats_.fields) ui_->fieldList->addItem(QString::fromStdString(f.name));
    connect(ui_->fieldList, &QListWidget::currentRowChanged, this, &StatisticsDialog::show);
    connect(ui_->okButton, &QPushButton::clicked, this, &QDialog::accept);
    setProperty("helpContext", 13316);  // F1 finds the Help button's topic
    connect(ui_->helpButton, &QPushButton::clicked, this, [] { shell::ShowHelp(13316); });
    ui_->fieldList->setCurrentRow(0);
    // With no fields the row change never comes, and this call still fills in the record count.
    show(0);
}

StatisticsDialog::~StatisticsDialog() = default;

void StatisticsDialog::show(int field) {
    ui_->recordsLabel->setText(QString::number(stats_.records));
    // The record count belongs to the whole table and is set before this check; an invalid row
    // leaves the other labels unchanged.
    if (field < 0 || field >= static_cast<int>(stats_.fields.size())) return;
    const FieldStatistics& f = stats_.fields[static_cast<size_t>(field)];
    ui_->definedLabel->setText(QString::number(f.defined));
    ui_->undefinedLabel->setText(QString::number(f.undefined));
    // The field's name goes along because the format depends on it; padding is trimmed for the
    // label.
    auto value = [&](double v) {
        return QString::fromStdString(FormatStatisticsValue(v, f.name)).trimmed();
    };
    ui_->minimumLabel->setText(value(f.minimum));
    ui_->maximumLabel->setText(value(f.maximum));
    ui_->meanLabel->setText(value(f.mean));
    ui_->stdDevLabel->setText(value(f.stddev));
}

}  // namespace orva::data::ui
