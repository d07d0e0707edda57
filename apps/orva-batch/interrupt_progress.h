#pragma once
// The progress line of a long orva-batch command that Ctrl+C (or SIGTERM) stops: main() makes
// the interrupt only set a flag, and the next progress step answers "stop", so the work
// unwinds cleanly (temporary files removed, nothing written).

#include <string>

#include "common/terminal_progress.h"

namespace orva::batch {

class InterruptProgress final : public common::Progress {
public:
    explicit InterruptProgress(std::string label);
    InterruptProgress(const InterruptProgress&) = delete;
    InterruptProgress& operator=(const InterruptProgress&) = delete;

    void restart(int64_t total) override { line_.restart(total); }
    bool step(int64_t done) override;
    void setInfo(std::string_view text) override { line_.setInfo(text); }
    // Whether Ctrl+C was pressed (or SIGTERM or SIGHUP came) since the command started.
    static bool Interrupted();

private:
    common::TerminalProgress line_;
};

// Exit code and message of a cancelled command: "cancelled", said once however often asked.
constexpr int kExitCancelled = 130;
int Cancelled();

}  // namespace orva::batch
