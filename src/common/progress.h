#pragma once
// How long operations report: the desktop program shows its progress dialog, the
// command-line program a line on standard error.

#include <cstdint>
#include <string_view>

namespace orva::common {

class Progress {
public:
    virtual ~Progress() = default;
    // Starts a new stage of `total` steps (0 = unknown).
    virtual void restart(int64_t total) = 0;
    // Reports `done` steps of the current stage; false means the user asked to stop.
    virtual bool step(int64_t done) = 0;
    // A line of text describing the current stage.
    virtual void setInfo(std::string_view text) = 0;
};

// Progress that shows nothing and never stops.
class NullProgress final : public Progress {
public:
    void restart(int64_t) override {}
    bool step(int64_t) override { return true; }
    void setInfo(std::string_view) override {}
};

// The Progress to use when the caller gave none.
inline Progress& OrNull(Progress* p) {
    static NullProgress none;
    return p ? *p : none;
}

}  // namespace orva::common
