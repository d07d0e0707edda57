#include "ui/data/statistics_dialog.h"

#include "ui/shell/help.h"
#include "ui_statistics_dialog.h"

namespace orva::data::ui {

StatisticsDialog::StatisticsDialog(TableStatistics stats, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::StatisticsDialog>()), stats_(std::move(stats)) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("7351"));
    for (const FieldStatistics& f : stats_.fields) ui_->c13361->addItem(QString::fromStdString(f.name));
    connect(ui_->c13361, &QListWidget::currentRowChanged, this, &StatisticsDialog::show);
    connect(ui_->c1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->c8, &QPushButton::clicked, this, [] { shell::ShowHelp(13316); });
    ui_->c13361->setCurrentRow(0);
    show(0);
}

StatisticsDialog::~StatisticsDialog() = default;

void StatisticsDialog::show(int field) {
    ui_->c13362->setText(QString::number(stats_.records));
    if (field < 0 || field >= static_cast<int>(stats_.fields.size())) return;
    const FieldStatistics& f = stats_.fields[static_cast<size_t>(field)];
    ui_->c13363->setText(QString::number(f.defined));
    ui_->c13364->setText(QString::number(f.undefined));
    auto value = [&](double v) {
        return QString::fromStdString(FormatStatisticsValue(v, f.name)).trimmed();
    };
    ui_->c13365->setText(value(f.minimum));
    ui_->c13366->setText(value(f.maximum));
    ui_->c13367->setText(value(f.mean));
    ui_->c13368->setText(value(f.stddev));
}

}  // namespace orva::data::ui
