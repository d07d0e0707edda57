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
    setObjectName(QStringLiteral("7356"));
    ui_->c1829->setText(QString::fromUtf8(res::String(22640)).arg(algorithm.left(18), data.left(18)));
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
    connect(ui_->c1825, &QPushButton::clicked, this, [this] { job_.RequestAbort(); });
    connect(ui_->c1826, &QPushButton::clicked, this, &ProcessReportDialog::acceptResult);
    connect(ui_->c1827, &QPushButton::clicked, this, &ProcessReportDialog::rejectResult);
    connect(ui_->c1828, &QPushButton::clicked, this, &ProcessReportDialog::showErrors);
    connect(ui_->c8, &QPushButton::clicked, this, [] { shell::ShowHelp(13315); });
    timer_.setInterval(500);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (job_.counters().processed != shown_) refreshCounters();
    });
    setState(State::kProcessing);
    refreshCounters();
}

ProcessReportDialog::~ProcessReportDialog() = default;

void ProcessReportDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (parentWidget()) shell::CenterWindowOver(this, parentWidget());
    if (!started_) QTimer::singleShot(0, this, &ProcessReportDialog::process);
}

void ProcessReportDialog::refreshCounters() {
    const plix::Counters c = job_.counters();
    shown_ = c.processed;
    ui_->c1830->setText(QString::number(c.processed));
    ui_->c1831->setText(QString::number(c.percent()));
    ui_->c1832->setText(QString::number(c.discardedByAlgorithm()));
    ui_->c1833->setText(QString::number(c.errors));
}

bool ProcessReportDialog::step(int64_t) {
    QApplication::processEvents();
    return !job_.abortRequested();
}

void ProcessReportDialog::process() {
    if (started_) return;
    started_ = true;
    processing_ = true;
    timer_.start();
    auto onError = [this](const plix::RunTimeErrorReport& error, bool& suppress) {
        refreshCounters();
        RuntimeErrorDialog dialog(QString::fromStdString(error.message), suppress, this);
        shell::CenterWindowOver(&dialog, this);
        const bool go = dialog.exec() == QDialog::Accepted;
        suppress = dialog.suppressWarnings();
        return go ? plix::ErrorAnswer::kContinue : plix::ErrorAnswer::kAbort;
    };
    const plix::ProcessResult result = job_.Process(*this, onError);
    timer_.stop();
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

void ProcessReportDialog::setState(State s) {
    state_ = s;
    const bool running = s == State::kProcessing;
    ui_->c1825->setVisible(running);
    ui_->c1826->setVisible(s == State::kFinishedWithErrors);
    ui_->c1827->setVisible(!running);
    ui_->c1827->setText(s == State::kAborted ? tr("OK") : tr("Reject"));
    ui_->c8->setVisible(!running);
    ui_->c1828->setVisible(!running);
    ui_->c1828->setEnabled(job_.counters().errors > 0);
    if (s == State::kFinishedWithErrors) ui_->c1826->setDefault(true);
    else if (s == State::kAborted) ui_->c1827->setDefault(true);
}

void ProcessReportDialog::acceptResult() {
    if (processing_) return;
    done(QDialog::Accepted);
}

void ProcessReportDialog::rejectResult() {
    if (processing_) {
        job_.RequestAbort();
        return;
    }
    job_.Reject();
    done(QDialog::Rejected);
}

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
