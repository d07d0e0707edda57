#pragma once
// Recovering from floating-point faults without signals: an armed guard clears the
// floating-point exception flags, the guarded code checks its inputs and results, and a fault
// (an invalid operation, a division by zero, an overflow, or a result the code declares bad)
// becomes the failure return of the guarded operation.

namespace orva::common {

// Error codes stored as the last fault.
enum MathFault : int {
    kMathOk = 0,
    kMathInvalid = 0x81,     // invalid operation or domain error
    kMathDivByZero = 0x83,   // division by zero or pole error
    kMathOverflow = 0x84,    // overflow or range error
    kMathBadResult = 0x8C,   // a result declared bad by the guarded code
};

// One owner at a time: arming fails while another owner holds the trap (the caller then runs
// unprotected). Disarming only disarms when the owner matches.
bool ArmMathTrap(const void* owner);
bool DisarmMathTrap(const void* owner);
bool MathTrapArmed();
// The last fault recorded (see MathFault); reading does not clear it.
int MathTrapLastError();

// RAII use of the trap. Faulted() tests the exception flags raised since the guard was made and
// any fault recorded with Check/Fail. A guard that could not arm still detects faults in its own
// scope; the fault flags pending before a guard are restored when it ends, so guards nest.
class MathGuard {
public:
    MathGuard();
    ~MathGuard();
    MathGuard(const MathGuard&) = delete;
    MathGuard& operator=(const MathGuard&) = delete;

    bool Armed() const { return armed_; }
    // Records a fault when v is not finite; answers v.
    double Check(double v);
    // Records a fault of the given kind.
    void Fail(int code = kMathBadResult);
    // True when any fault happened since the guard was made.
    bool Faulted();
    // The fault code (0 when none).
    int Code();
    // The fault code, and the guard's end: the flags are handed back at once, so work after
    // it is no longer watched, and Code answers the same from then on (code that guards every
    // record is spared a look at the flags).
    int Finish();

private:
    void Release(unsigned now);  // hands back the flags, given those raised now

    unsigned saved_;  // flags pending when the guard was made
    bool armed_ = false, finished_ = false;
    int code_ = 0;
};

}  // namespace orva::common
