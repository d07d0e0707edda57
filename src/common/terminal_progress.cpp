/*
 * Keeps one progress line on standard error up to date: restart, step and setInfo store what
 * changed, and Draw alone prints it. A restart or new text is drawn at once, while steps are
 * thinned out. step also carries a stop request back to its caller.
 */
#include "common/terminal_progress.h"

#include <unistd.h>

#include <cstdio>

#include "common/temp_cleanup.h"
#include "common/terminal_text.h"

namespace orva::common {

TerminalProgress::TerminalProgress(std::string label)
    : label_(std::move(label)), enabled_(::isatty(STDERR_FILENO) == 1) {}

TerminalProgress::~TerminalProgress() {
    // Nothing was printed when standard error is no terminal, so no escape code may go there now
    // either.
    if (drawn_) std::fputs("\r\033[K", stderr);
}

void TerminalProgress::restart(int64_t total) {
    total_ = total;
    done_ = 0;
    Draw(true);
}

bool TerminalProgress::step(int64_t done) {
    // Kept even when Draw skips this redraw, so the next one shows the latest count.
    done_ = done;
    Draw(false);
    return !InterruptRequested();
}

void TerminalProgress::setInfo(std::string_view text) {
    info_ = EscapeControls(text);  // names of files: no control character reaches the terminal
    Draw(true);
}

void TerminalProgress::Draw(bool force) {
    if (!enabled_) return;
    auto now = std::chrono::steady_clock::now();
    // A tenth of a second between redraws keeps the terminal from slowing the work down.
    if (!force && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    if (total_ > 0) {
        std::fprintf(stderr, "\r\033[K%s: %s %lld/%lld (%d%%)", label_.c_str(), info_.c_str(),
                     static_cast<long long>(done_), static_cast<long long>(total_),
                     static_cast<int>(done_ * 100 / total_));
    } else {
        std::fprintf(stderr, "\r\033[K%s: %s %lld", label_.c_str(), info_.c_str(),
                     static_cast<long long>(done_));
    }
    std::fflush(stderr);
    drawn_ = true;
}

}  // namespace orva::common
