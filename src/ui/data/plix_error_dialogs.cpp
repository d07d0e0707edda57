/*
 * Two modal dialogs for errors of a run: one asks whether to go on after an error, the other lists
 * logged messages. The first gives its answer through the dialog result and suppressWarnings(),
 * which the caller reads after exec().
 */
#include "ui/data/plix_error_dialogs.h"

#include "ui/shell/help.h"
#include "ui_error_list_dialog.h"
#include "ui_runtime_error_dialog.h"

namespace orva::data::ui {

RuntimeErrorDialog::RuntimeErrorDialog(const QString& message, bool suppress, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::RuntimeErrorDialog>()) {
    ui_->setupUi(this);
    ui_->messageLabel->setText(message);
    ui_->suppressWarningsCheck->setChecked(suppress);
    connect(ui_->continueButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->abortButton, &QPushButton::clicked, this, &QDialog::reject);
    setProperty("helpContext", 13315);  // F1 finds the Help button's topic
    connect(ui_->helpButton, &QPushButton::clicked, this, [] { shell::ShowHelp(13315); });
}

RuntimeErrorDialog::~RuntimeErrorDialog() = default;

// Holds whichever button ended the dialog, so a tick made before Abort is reported too.
bool RuntimeErrorDialog::suppressWarnings() const {
    return ui_->suppressWarningsCheck->isChecked();
}

ErrorListDialog::ErrorListDialog(const QStringList& messages, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ErrorListDialog>()) {
    ui_->setupUi(this);
    // Skips the oldest messages: with 250 messages and a limit of 200, listing starts at index 50.
    // With 30 the difference is negative and max() makes it 0.
    const qsizetype first = std::max<qsizetype>(0, messages.size() - kErrorListLimit);
    for (qsizetype i = first; i < messages.size(); ++i)
        ui_->errorList->addItem(messages[i].left(kErrorLineLimit));
    connect(ui_->okButton, &QPushButton::clicked, this, &QDialog::accept);
}

ErrorListDialog::~ErrorListDialog() = default;

}  // namespace orva::data::ui
