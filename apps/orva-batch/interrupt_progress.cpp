/*
 * Passes progress steps to the terminal line and gives a cancelled command its message and exit
 * code.
 */
#include "interrupt_progress.h"

#include <cstdio>

#include "batch_command.h"
#include "common/temp_cleanup.h"

namespace orva::batch {

InterruptProgress::InterruptProgress(std::string label) : line_(std::move(label)) {}

bool InterruptProgress::step(int64_t done) { return line_.step(done); }

bool InterruptProgress::Interrupted() { return common::InterruptRequested(); }

int Cancelled() {
    // Kept between calls, so only the first prints.
    static bool said = false;
    if (!said) std::fputs("orva-batch: cancelled\n", stderr);
    said = true;
    return kExitCancelled;
}

}  // namespace orva::batch
