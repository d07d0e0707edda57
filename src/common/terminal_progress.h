#pragma once
// Progress as one updating line on standard error; silent when standard error is not a
// terminal, so scripts and logs see only the result. A step answers "stop" once the program
// was asked to stop (see CatchInterrupts).

#include <chrono>
#include <string>

#include "common/progress.h"

namespace orva::common {

class TerminalProgress final : public Progress {
public:
    explicit TerminalProgress(std::string label);
    ~TerminalProgress() override;
    void restart(int64_t total) override;
    bool step(int64_t done) override;
    void setInfo(std::string_view text) override;

private:
    void Draw(bool force);
    std::string label_;
    std::string info_;
    int64_t total_ = 0;
    int64_t done_ = 0;
    bool enabled_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace orva::common
