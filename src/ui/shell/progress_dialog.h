#pragma once
// The progress dialog (dialog 7310, "Process"): modeless, over a disabled owner, with an info
// line (260), a status line (261: "processing...", then "%d%% complete", or "Canceled") and
// Cancel (2). It is the desktop program's common::Progress: long operations call step() after
// each unit of work and stop when it answers false; events are processed inside step(), so the
// window repaints and Cancel is seen at the next step.
//
//     ProgressDialog progress(owner, "Sort", "Sorting records", count);
//     for (...) { ...; if (!progress.step(done)) break; }
//
// The dialog shows itself on construction and closes (re-enabling the owner) on destruction.

#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>

#include "common/progress.h"

class QLabel;
class QPushButton;

namespace orva::shell {

class ProgressDialog : public QDialog, public common::Progress {
    Q_OBJECT
public:
    // A total of 0 counts as 1 (the dialog never divides by zero).
    ProgressDialog(QWidget* owner, const QString& caption, const QString& info, int64_t total);
    ~ProgressDialog() override;

    // common::Progress
    void restart(int64_t total) override;
    bool step(int64_t done) override;
    void setInfo(std::string_view text) override;

    void setInfoText(const QString& text);
    bool canceled() const { return canceled_; }
    // The status line as shown ("62% complete", "Canceled", "processing...").
    QString statusText() const;
    // Re-enables the owner (also done by the destructor).
    void closeProgress();

    // Presses Cancel, as the user would.
    void cancel();

protected:
    void reject() override;  // Escape and the close button are Cancel
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* owner_;
    QLabel* info_;
    QLabel* status_;
    QPushButton* cancel_;
    int64_t total_ = 1;
    int64_t lastDone_ = 0;
    int lastPercent_ = 100;
    bool canceled_ = false;
    bool ownerDisabled_ = false;
};

// ProgressOpen of the old interface: a dialog or none (a total of 0 is refused).
std::unique_ptr<ProgressDialog> ProgressOpen(QWidget* owner, const QString& caption,
                                             const QString& info, int64_t total);

}  // namespace orva::shell
