#include "ui/data/plix_error_dialogs.h"

#include "ui/shell/help.h"
#include "ui_error_list_dialog.h"
#include "ui_runtime_error_dialog.h"

namespace orva::data::ui {

RuntimeErrorDialog::RuntimeErrorDialog(const QString& message, bool suppress, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::RuntimeErrorDialog>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("7355"));
    ui_->c1811->setText(message);
    ui_->c1813->setChecked(suppress);
    connect(ui_->c1809, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->c1810, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->c8, &QPushButton::clicked, this, [] { shell::ShowHelp(13315); });
}

RuntimeErrorDialog::~RuntimeErrorDialog() = default;

bool RuntimeErrorDialog::suppressWarnings() const {
    return ui_->c1813->isChecked();
}

ErrorListDialog::ErrorListDialog(const QStringList& messages, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ErrorListDialog>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("7357"));
    const qsizetype first = std::max<qsizetype>(0, messages.size() - kErrorListLimit);
    for (qsizetype i = first; i < messages.size(); ++i)
        ui_->c1841->addItem(messages[i].left(kErrorLineLimit));
    connect(ui_->c1, &QPushButton::clicked, this, &QDialog::accept);
}

ErrorListDialog::~ErrorListDialog() = default;

}  // namespace orva::data::ui
