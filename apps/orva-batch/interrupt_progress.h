#pragma once
// The progress line of a long orva-batch command that Ctrl+C stops: the interrupt only sets a
// flag, and the next progress step answers "stop", so the work unwinds cleanly (temporary
// files removed, nothing written).

#include <csignal>
#include <string>

#include "common/terminal_progress.h"

namespace orva::batch {

class InterruptProgress final : public common::Progress {
public:
    explicit InterruptProgress(std::string label);
    ~InterruptProgress() override;
    InterruptProgress(const InterruptProgress&) = delete;
    InterruptProgress& operator=(const InterruptProgress&) = delete;

    void restart(int64_t total) override { line_.restart(total); }
    bool step(int64_t done) override;
    void setInfo(std::string_view text) override { line_.setInfo(text); }
    // Whether Ctrl+C was pressed since the command started.
    static bool Interrupted();

private:
    common::TerminalProgress line_;
    struct sigaction old_ {};
};

// Exit code and message of a cancelled command.
constexpr int kExitCancelled = 130;
int Cancelled();

}  // namespace orva::batch
