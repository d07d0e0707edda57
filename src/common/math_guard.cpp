#include "common/math_guard.h"

#include <cfenv>
#include <cmath>

namespace orva::common {
namespace {
// The program runs its numeric work on one thread; each thread gets its own trap all the same.
thread_local const void* g_owner = nullptr;
thread_local int g_lastError = 0;

constexpr int kWatched = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

int FlagsToCode(int flags) {
    if (flags & FE_INVALID) return kMathInvalid;
    if (flags & FE_DIVBYZERO) return kMathDivByZero;
    if (flags & FE_OVERFLOW) return kMathOverflow;
    return 0;
}
}  // namespace

bool ArmMathTrap(const void* owner) {
    if (g_owner != nullptr || owner == nullptr) return false;
    g_owner = owner;
    g_lastError = 0;
    std::feclearexcept(FE_ALL_EXCEPT);
    return true;
}

bool DisarmMathTrap(const void* owner) {
    if (owner == nullptr || g_owner != owner) return false;
    g_owner = nullptr;
    return true;
}

bool MathTrapArmed() { return g_owner != nullptr; }
int MathTrapLastError() { return g_lastError; }

MathGuard::MathGuard() {
    armed_ = ArmMathTrap(this);
    if (!armed_) std::feclearexcept(FE_ALL_EXCEPT);
}

MathGuard::~MathGuard() {
    if (armed_) DisarmMathTrap(this);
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
    if (code_ == 0) {
        int c = FlagsToCode(std::fetestexcept(kWatched));
        if (c != 0) Fail(c);
    }
    return code_;
}

}  // namespace orva::common
