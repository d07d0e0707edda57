#include "common/math_guard.h"

#include <cfenv>
#include <cmath>

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#define ORVA_MXCSR_FLAGS 1
#endif

namespace orva::common {
namespace {
// The program runs its numeric work on one thread; each thread gets its own trap all the same.
thread_local const void* g_owner = nullptr;
thread_local int g_lastError = 0;

#ifdef ORVA_MXCSR_FLAGS
// On x86-64 double arithmetic runs on SSE, so its status register alone holds the flags we
// watch; reading and writing it is far cheaper than the full environment calls, which matters
// to code that guards every single transform.
constexpr unsigned kInvalid = 0x01, kDivByZero = 0x04, kOverflow = 0x08;
constexpr unsigned kAllFlags = 0x3F;
inline unsigned ReadFlags() { return _mm_getcsr() & kAllFlags; }
inline void WriteFlags(unsigned flags) { _mm_setcsr((_mm_getcsr() & ~kAllFlags) | (flags & kAllFlags)); }
#else
constexpr unsigned kInvalid = FE_INVALID, kDivByZero = FE_DIVBYZERO, kOverflow = FE_OVERFLOW;
inline unsigned ReadFlags() { return static_cast<unsigned>(std::fetestexcept(FE_ALL_EXCEPT)); }
inline void WriteFlags(unsigned flags) {
    std::feclearexcept(FE_ALL_EXCEPT);
    if (flags) std::feraiseexcept(static_cast<int>(flags));
}
#endif

constexpr unsigned kWatched = kInvalid | kDivByZero | kOverflow;

int FlagsToCode(unsigned flags) {
    if (flags & kInvalid) return kMathInvalid;
    if (flags & kDivByZero) return kMathDivByZero;
    if (flags & kOverflow) return kMathOverflow;
    return 0;
}
}  // namespace

bool ArmMathTrap(const void* owner) {
    if (g_owner != nullptr || owner == nullptr) return false;
    g_owner = owner;
    g_lastError = 0;
    return true;
}

bool DisarmMathTrap(const void* owner) {
    if (owner == nullptr || g_owner != owner) return false;
    g_owner = nullptr;
    return true;
}

bool MathTrapArmed() { return g_owner != nullptr; }
int MathTrapLastError() { return g_lastError; }

// Only the flags of the faults we watch are cleared and handed back: the others (inexact,
// underflow, denormal) are raised by almost every operation and looked at by nobody, and
// leaving them alone spares a write of the status register on most guards.
MathGuard::MathGuard() : saved_(ReadFlags()) {
    armed_ = ArmMathTrap(this);
    if (saved_ & kWatched) WriteFlags(saved_ & ~kWatched);
}

MathGuard::~MathGuard() {
    if (!finished_) Release(ReadFlags());
}

void MathGuard::Release(unsigned now) {
    finished_ = true;
    // A fault inside the guarded operation became its failure return; what was pending before
    // the guard is handed back, so an enclosing guard still sees its own faults.
    const unsigned want = (now & ~kWatched) | (saved_ & kWatched);
    if (want != now) WriteFlags(want);
    if (armed_) DisarmMathTrap(this);
}

int MathGuard::Finish() {
    if (finished_) return code_;
    // One look at the flags both tells the fault and hands them back.
    const unsigned now = ReadFlags();
    if (code_ == 0) {
        if (const int c = FlagsToCode(now); c != 0) Fail(c);
    }
    Release(now);
    return code_;
}

double MathGuard::Check(double v) {
    if (!std::isfinite(v)) Fail(std::isnan(v) ? kMathInvalid : kMathOverflow);
    return v;
}

void MathGuard::Fail(int code) {
    if (code_ == 0) code_ = code;
    g_lastError = code_;
}

bool MathGuard::Faulted() { return Code() != 0; }

int MathGuard::Code() {
    if (code_ == 0 && !finished_) {
        int c = FlagsToCode(ReadFlags());
        if (c != 0) Fail(c);
    }
    return code_;
}

}  // namespace orva::common
