/*
 * Shows the two block sizes and lets the user pick which one governs the paste. The constructor
 * fills the labels and preselects the selection's range; range() reads the radio buttons and is
 * meaningful once exec() has returned Accepted.
 */
#include "ui/data/paste_data_dialog.h"

#include "ui/shell/help.h"
#include "ui_paste_data_dialog.h"

namespace orva::data::ui {

PasteDataDialog::PasteDataDialog(const BlockSize& selection, const BlockSize& clipboard,
                                 QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::PasteDataDialog>()) {
    ui_->setupUi(this);
    const QString sel = QString::fromStdString(DescribeBlockSize(selection));
    const QString clip = QString::fromStdString(DescribeBlockSize(clipboard));
    ui_->selectionRangeLabel->setText(sel);
    ui_->clipboardRangeLabel->setText(clip);
    ui_->pasteSelectionRangeLabel->setText(sel);
    ui_->pasteClipboardRangeLabel->setText(clip);
    ui_->pasteSelectionRadio->setChecked(true);
    connect(ui_->okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    setProperty("helpContext", 7358);  // F1 finds the Help button's topic
    connect(ui_->helpButton, &QPushButton::clicked, this, [] { shell::ShowHelp(7358); });
}

PasteDataDialog::~PasteDataDialog() = default;

// Reads the live button state, so it must be called while the dialog object still exists. Anything
// but a checked clipboard button counts as the selection.
PasteRange PasteDataDialog::range() const {
    return ui_->pasteClipboardRadio->isChecked() ? PasteRange::kClipboard : PasteRange::kSelection;
}

}  // namespace orva::data::ui
