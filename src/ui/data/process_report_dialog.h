#pragma once
// Dialog 7356 "PLIX Process Report": runs an algorithm over the table while showing the
// records processed, the percentage and the records discarded (refreshed every 500 ms), with
// Abort while it runs, then Accept, Reject and Errors... when errors were logged.

#include <QDialog>
#include <QTimer>
#include <memory>

#include "common/progress.h"

namespace Ui {
class ProcessReportDialog;
}

namespace orva::plix {
class PlixJob;
}

namespace orva::data::ui {

class ProcessReportDialog : public QDialog, public common::Progress {
    Q_OBJECT
public:
    enum class State { kProcessing, kFinishedWithErrors, kAborted };

    // `algorithm` and `data` name the editor's and the data window's captions.
    ProcessReportDialog(plix::PlixJob& job, const QString& algorithm, const QString& data,
                        QWidget* parent = nullptr);
    ~ProcessReportDialog() override;

    // Runs the job now (the dialog does so itself when shown); answers whether processing has
    // ended.
    void process();
    State state() const { return state_; }
    // Ends with Accepted when the result was accepted; the job then holds it for Accept().
    void acceptResult();
    void rejectResult();
    void showErrors();
    // The counters as shown.
    void refreshCounters();

    // common::Progress: the run asks between records; pending events are served here.
    void restart(int64_t) override {}
    bool step(int64_t done) override;
    void setInfo(std::string_view) override {}

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void setState(State s);

    std::unique_ptr<Ui::ProcessReportDialog> ui_;
    plix::PlixJob& job_;
    State state_ = State::kProcessing;
    bool started_ = false;
    bool processing_ = false;
    int32_t shown_ = -1;
    QTimer timer_;
};

}  // namespace orva::data::ui
