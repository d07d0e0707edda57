#include "ui/data/paste_data_dialog.h"

#include "ui/shell/help.h"
#include "ui_paste_data_dialog.h"

namespace orva::data::ui {

PasteDataDialog::PasteDataDialog(const BlockSize& selection, const BlockSize& clipboard,
                                 QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::PasteDataDialog>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("7358"));
    const QString sel = QString::fromStdString(DescribeBlockSize(selection));
    const QString clip = QString::fromStdString(DescribeBlockSize(clipboard));
    ui_->c1004->setText(sel);
    ui_->c1005->setText(clip);
    ui_->c1006->setText(sel);
    ui_->c1007->setText(clip);
    ui_->c1002->setChecked(true);
    connect(ui_->c1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->c2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->c8, &QPushButton::clicked, this, [] { shell::ShowHelp(7358); });
}

PasteDataDialog::~PasteDataDialog() = default;

PasteRange PasteDataDialog::range() const {
    return ui_->c1003->isChecked() ? PasteRange::kClipboard : PasteRange::kSelection;
}

}  // namespace orva::data::ui
