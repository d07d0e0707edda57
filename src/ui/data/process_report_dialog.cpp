/*
 * Runs a job on the dialog's own thread and keeps the window alive meanwhile. The first show
 * queues process(), the job calls step() as it goes, and step() serves pending events so that the
 * timer can refresh the counters and Abort can be clicked. When the job returns, its result either
 * closes the dialog or selects the buttons the user may answer with. processing_ keeps the dialog
 * from closing while the job is still on the call stack.
 */
#include "ui/data/process_report_dialog.h"

#include <QApplication>
#include <QShowEvent>

#include "ui/data/plix_error_dialogs.h"
#include "plix/plix_job.h"
#include "resources/strings.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/help.h"
#include "ui_process_report_dialog.h"

namespace orva::data::ui {

ProcessReportDialog::ProcessReportDialog(plix::PlixJob& job, const QString& algorithm,
                                         const QString& data, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ProcessReportDialog>()), job_(job) {
    ui_->setupUi(this);
    ui_->titleLabel->setText(QString::fromUtf8(res::String(22640)).arg(algorithm.left(18), data.left(18)));
    // Otherwise a focused button would become the Enter default by itself; setState() names the
    // default for each end state instead.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
    connect(ui_->abortButton, &QPushButton::clicked, this, [this] { job_.RequestAbort(); });
    connect(ui_->acceptButton, &QPushButton::clicked, this, &ProcessReportDialog::acceptResult);
    connect(ui_->rejectButton, &QPushButton::clicked, this, &ProcessReportDialog::rejectResult);
    connect(ui_->errorsButton, &QPushButton::clicked, this, &ProcessReportDialog::showErrors);
    setProperty("helpContext", 13315);  // F1 finds the Help button's topic
    connect(ui_->helpButton, &QPushButton::clicked, this, [] { shell::ShowHelp(13315); });
    timer_.setInterval(500);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Labels are rewritten only if the processed count has moved since the last refresh.
        if (job_.counters().processed != shown_) refreshCounters();
    });
    setState(State::kProcessing);
    refreshCounters();
}

ProcessReportDialog::~ProcessReportDialog() = default;

void ProcessReportDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (parentWidget()) shell::CenterWindowOver(this, parentWidget());
    // The zero delay returns to the event loop first, so the run does not start inside the show
    // event.
    if (!started_) QTimer::singleShot(0, this, &ProcessReportDialog::process);
}

void ProcessReportDialog::refreshCounters() {
    const plix::Counters c = job_.counters();
    shown_ = c.processed;
    ui_->processedLabel->setText(QString::number(c.processed));
    ui_->percentLabel->setText(QString::number(c.percent()));
    ui_->discardedByAlgorithmLabel->setText(QString::number(c.discardedByAlgorithm()));
    ui_->discardedByErrorLabel->setText(QString::number(c.errors));
}

// Serving events here can run the dialog's own slots in the middle of the job. Answering false
// tells the job that an abort was requested.
bool ProcessReportDialog::step(int64_t) {
    QApplication::processEvents();
    return !job_.abortRequested();
}

void ProcessReportDialog::process() {
    // A run happens once per dialog, even if process() is called directly and the queued call
    // arrives later.
    if (started_) return;
    started_ = true;
    processing_ = true;
    timer_.start();
    auto onError = [this](const plix::RunTimeErrorReport& error, bool& suppress) {
        // The timer may lag by up to one interval, so the counters are brought up to date before
        // the user is asked.
        refreshCounters();
        RuntimeErrorDialog dialog(QString::fromStdString(error.message), suppress, this);
        shell::CenterWindowOver(&dialog, this);
        const bool go = dialog.exec() == QDialog::Accepted;
        // Taken over for both answers; the job receives it through the reference.
        suppress = dialog.suppressWarnings();
        return go ? plix::ErrorAnswer::kContinue : plix::ErrorAnswer::kAbort;
    };
    const plix::ProcessResult result = job_.Process(*this, onError);
    timer_.stop();
    // Must be cleared before the switch, since acceptResult() would return without closing and
    // rejectResult() would only request another abort.
    processing_ = false;
    refreshCounters();
    switch (result) {
        case plix::ProcessResult::kFinished:
            acceptResult();
            return;
        case plix::ProcessResult::kFinishedWithErrors:
            setState(State::kFinishedWithErrors);
            return;
        case plix::ProcessResult::kRejected:
            rejectResult();
            return;
        case plix::ProcessResult::kAborted:
        case plix::ProcessResult::kFailed:
            setState(State::kAborted);
            return;
    }
}

// Abort shows only during the run; the other buttons appear afterwards, Accept solely for a run
// finished with errors. After an abort or failure there is nothing to choose, so the reject button
// reads OK.
void ProcessReportDialog::setState(State s) {
    state_ = s;
    const bool running = s == State::kProcessing;
    ui_->abortButton->setVisible(running);
    ui_->acceptButton->setVisible(s == State::kFinishedWithErrors);
    ui_->rejectButton->setVisible(!running);
    ui_->rejectButton->setText(s == State::kAborted ? tr("OK") : tr("Reject"));
    ui_->helpButton->setVisible(!running);
    ui_->errorsButton->setVisible(!running);
    ui_->errorsButton->setEnabled(job_.counters().errors > 0);
    if (s == State::kFinishedWithErrors) ui_->acceptButton->setDefault(true);
    else if (s == State::kAborted) ui_->rejectButton->setDefault(true);
}

void ProcessReportDialog::acceptResult() {
    if (processing_) return;
    done(QDialog::Accepted);
}

// During the run this only asks the job to stop; process() then picks the end state. Afterwards
// the job is told to drop its result before the dialog closes.
void ProcessReportDialog::rejectResult() {
    if (processing_) {
        job_.RequestAbort();
        return;
    }
    job_.Reject();
    done(QDialog::Rejected);
}

// Escape and the window's close button arrive here.
void ProcessReportDialog::reject() {
    rejectResult();  // while processing an abort request: the result stays until the run ends
}

void ProcessReportDialog::showErrors() {
    QStringList lines;
    for (const std::string& m : job_.errorMessages(kErrorListLimit, kErrorLineLimit))
        lines << QString::fromStdString(m);
    ErrorListDialog dialog(lines, this);
    dialog.exec();
}

}  // namespace orva::data::ui
