/*
 * Keeps long work on the GUI thread visible and stoppable without a nested event loop. The work
 * calls step() with the amount done; step() processes the pending events, and a click on the
 * button, Escape or a close request handled there reaches cancel(), which sets canceled_ and the
 * status text but closes nothing. step() reads the flag right afterwards and answers false, so the
 * work itself has to stop and destroy the dialog. restart() resets the progress state for another
 * pass.
 */
#include "ui/shell/progress_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "resources/strings.h"
#include "ui/shell/dialog_ids.h"
#include "ui/shell/dialogs.h"

namespace orva::shell {
namespace {

constexpr int kProcessing = 731001;  // "processing..."
constexpr int kPercent = 731002;     // "%d%% complete"
constexpr int kCanceled = 731003;    // "Canceled"

QString Text(int id) {
    return QString::fromUtf8(res::String(id));
}

}  // namespace

ProgressDialog::ProgressDialog(QWidget* owner, const QString& caption, const QString& info,
                               int64_t total)
    : QDialog(owner), owner_(owner), total_(total > 0 ? total : 1) {
    NameControl(this, QStringLiteral("ProgressDialog"), 7310);
    setWindowTitle(caption.isEmpty() ? Text(7310) : caption);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setModal(false);
    info_ = new QLabel(info, this);
    NameControl(info_, QStringLiteral("infoLabel"), 260);
    info_->setMinimumWidth(260);
    status_ = new QLabel(Text(kProcessing), this);
    NameControl(status_, QStringLiteral("statusLabel"), 261);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    NameControl(cancel_, QStringLiteral("cancelButton"), 2);
    connect(cancel_, &QPushButton::clicked, this, &ProgressDialog::cancel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info_);
    layout->addWidget(status_);
    layout->addLayout(buttons);
    // The owner takes no input while the work runs; the dialog is shown without a nested
    // loop of its own (the work's steps process the events).
    if (owner_ != nullptr) {
        // Set before show(), because Qt applies a changed modality only when the window is next
        // shown.
        setWindowModality(Qt::WindowModal);
        ownerDisabled_ = true;
    }
    CenterWindowOver(this, owner_ != nullptr ? owner_->window() : nullptr);
    show();
    // Lets the dialog appear before the first unit of work, which may take long.
    QApplication::processEvents();
}

ProgressDialog::~ProgressDialog() {
    closeProgress();
}

void ProgressDialog::closeProgress() {
    ownerDisabled_ = false;
    hide();
}

// A Cancel that step() has not reported yet is dropped here, so check canceled() before starting
// another pass.
void ProgressDialog::restart(int64_t total) {
    total_ = total > 0 ? total : 1;
    lastDone_ = 0;
    lastPercent_ = 100;
    canceled_ = false;
    cancel_->setEnabled(true);
    status_->setText(Text(kProcessing));
}

bool ProgressDialog::step(int64_t done) {
    // Repaints, Cancel and other windows' input are handled between the steps of the work.
    QApplication::processEvents(QEventLoop::AllEvents);
    if (canceled_) return false;
    // step(0) or an unchanged count only processes events and reports Cancel.
    if (done != 0 && done != lastDone_) {
        lastDone_ = done;
        // Rounds to the nearest whole percent: 5 of 8 gives 62.5 + 0.5, cut to 63. Steps that stay
        // within one percent leave the label alone.
        const int percent = static_cast<int>(static_cast<double>(done) / static_cast<double>(total_) * 100.0 + 0.5);
        if (percent != lastPercent_) {
            lastPercent_ = percent;
            status_->setText(Text(kPercent).replace(QStringLiteral("%d%%"), QString::number(percent) + '%'));
        }
    }
    return true;
}

void ProgressDialog::setInfo(std::string_view text) {
    setInfoText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void ProgressDialog::setInfoText(const QString& text) {
    info_->setText(text);
}

QString ProgressDialog::statusText() const {
    return status_->text();
}

void ProgressDialog::cancel() {
    canceled_ = true;
    status_->setText(Text(kCanceled));
}

// QDialog::reject() is not called, as it would hide the dialog while the work still runs.
void ProgressDialog::reject() {
    cancel();
}

void ProgressDialog::closeEvent(QCloseEvent* event) {
    // Closing the window is Cancel; the operation ends it.
    cancel();
    event->ignore();
}

std::unique_ptr<ProgressDialog> ProgressOpen(QWidget* owner, const QString& caption,
                                             const QString& info, int64_t total) {
    // Callers must expect null here; a negative total passes and the constructor counts it as 1.
    if (total == 0) return nullptr;
    return std::make_unique<ProgressDialog>(owner, caption, info, total);
}

}  // namespace orva::shell
