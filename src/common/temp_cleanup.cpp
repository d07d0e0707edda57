#include "common/temp_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>

namespace orva::common {
namespace {

constexpr int kSlots = 128;

// A slot is free (0), being written (1) or holds a path to remove (2). The handler reads only
// slots in state 2, whose text is complete, so it needs no lock.
struct Slot {
    std::atomic<int> state{0};
    pid_t owner = 0;  // a child made by fork() without exec must not remove its parent's files
    char path[PATH_MAX];
};
Slot g_slots[kSlots];

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RemoveAll(int sig) {
    pid_t self = ::getpid();
    for (Slot& s : g_slots)
        if (s.state.load(std::memory_order_acquire) == 2 && s.owner == self) ::unlink(s.path);
    // Let the signal end the process as it would have without us.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);
}

volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int sig) {
    if (g_interrupted) RemoveAll(sig);  // asked twice: stop now
    g_interrupted = 1;
}

void InstallHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int sig : kSignals) {
            struct sigaction old {};
            if (::sigaction(sig, nullptr, &old) != 0) continue;
            // A program with its own handling (or one that ignores the signal) keeps it; its
            // owners' destructors remove the files then.
            if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
            struct sigaction act {};
            act.sa_handler = RemoveAll;
            sigemptyset(&act.sa_mask);
            for (int other : kSignals) sigaddset(&act.sa_mask, other);
            act.sa_flags = SA_RESETHAND;
            ::sigaction(sig, &act, nullptr);
        }
    });
}

}  // namespace

int RegisterTempPath(const std::string& path) {
    if (path.empty() || path.size() >= PATH_MAX) return -1;
    InstallHandlers();
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (g_slots[i].state.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
            std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
            g_slots[i].owner = ::getpid();
            g_slots[i].state.store(2, std::memory_order_release);
            return i;
        }
    }
    return -1;
}

void UnregisterTempPath(int token) {
    if (token < 0 || token >= kSlots) return;
    g_slots[token].state.store(0, std::memory_order_release);
}

void CatchInterrupts() {
    for (int sig : kSignals) {
        struct sigaction act {};
        act.sa_handler = OnInterrupt;
        sigemptyset(&act.sa_mask);
        for (int other : kSignals) sigaddset(&act.sa_mask, other);
        act.sa_flags = SA_RESTART;  // the work goes on to its next check, no read fails
        ::sigaction(sig, &act, nullptr);
    }
}

bool InterruptRequested() { return g_interrupted != 0; }

}  // namespace orva::common
