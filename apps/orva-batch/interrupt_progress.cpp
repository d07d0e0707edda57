/*
 * Installs a SIGINT handler for the lifetime of an InterruptProgress and puts the previous handler
 * back when the object goes.
 */
#include "interrupt_progress.h"

#include "batch_command.h"

namespace orva::batch {

namespace {
// A signal handler may portably write this type. Nothing clears the flag, so one interrupt also
// stops a later InterruptProgress in the same process.
volatile std::sig_atomic_t interrupted = 0;
extern "C" void OnInterrupt(int) {
    interrupted = 1;
}
}  // namespace

InterruptProgress::InterruptProgress(std::string label) : line_(std::move(label)) {
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &old_);
}

InterruptProgress::~InterruptProgress() {
    sigaction(SIGINT, &old_, nullptr);
}

bool InterruptProgress::step(int64_t done) {
    line_.step(done);
    return interrupted == 0;
}

bool InterruptProgress::Interrupted() {
    return interrupted != 0;
}

int Cancelled() {
    Fail("cancelled");
    return kExitCancelled;
}

}  // namespace orva::batch
