/*
 * Runs compiled postfix code for one record per call and yields 1, 0 or an error. The constructor
 * does the costly work once: it decodes the 16-bit words into fixed-size instructions, turns label
 * numbers into instruction indexes and traces the stack height along the paths. Run then picks the
 * loop with or without underflow checks, and Execute walks program_ with stack_ as operand stack,
 * reading and storing symbols in place. Malformed code becomes failing instructions, which raise
 * their error only when reached. The symbol array is held by pointer and must stay put while the
 * interpreter is used; stack_ is shared, so runs must not overlap.
 */
#include "plix/interpreter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "common/math_guard.h"
#include "plix/messages.h"

namespace orva::plix {

// One decoded instruction. `arg` is the symbol of a push or store, the instruction a jump
// continues at (or minus the error code when its label search fails), or the error code of
// an instruction that can only fail.
struct Interpreter::Instr {
    uint16_t op;
    // Kept beside op because decoding may rewrite op, while the label search must judge the word
    // as the code had it.
    uint16_t raw;    // the opcode word as written
    uint16_t label;  // operand of a label instruction
    int32_t arg;
    double constant;
};

namespace {

// Instructions that exist only in decoded code.
enum : uint16_t {
    // These values must stay outside what IsValidOpcode accepts, or a word in the code could be
    // dispatched as an internal instruction.
    kOpFail = 200,        // fails with the error code in arg
    kOpStoreFail = 201,   // a store into a symbol outside the table: pops, then fails
    kOpPastEnd = 202,     // the program counter has passed the end of the code
    kOpReturnLast = 203,  // a return written as the last word: pops, then passes the end
};

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;

// Words an instruction occupies, as both the run and the label search step over it.
int Length(uint16_t op) {
    // A number takes five words, the opcode and four for its double. An unknown word counts as
    // one, so decoding resumes at the very next word.
    switch (op) {
        case kNumber:
            return 5;
        case kJump:
        case kLabel:
        case kIdentifier:
        case kAssign:
        case kIf:
            return 2;
        default:
            return 1;
    }
}

bool IsValidOpcode(uint16_t op) {
    return op <= kAssign || (op >= kReturn && op <= kNot) || op == kIf;
}

// Stack words popped and pushed; terminal instructions end the straight-line flow.
struct Effect {
    // For straight-line code the next height is height - pop + push: a binary operator at height 2
    // leaves 2 - 2 + 1 = 1.
    int pop, push;
    bool terminal;
};
// Expects the decoded op, not the raw word, so that rewritten instructions count as terminal. The
// range tests rely on the numeric order of the opcodes; a new opcode placed inside a range takes
// on that range's effect.
Effect EffectOf(uint16_t op) {
    if (op >= kNumber && op <= kIdentifier) return {0, 1, false};
    if (op >= kLess && op <= kDivide) return {2, 1, false};
    if (op >= kSin && op <= kLog) return {1, 1, false};
    if (op >= kPow && op <= kHypot) return {2, 1, false};
    switch (op) {
        case kJump:
        case kLabel:
            return {0, 0, false};
        case kAssign:
        case kIf:
            return {1, 0, false};
        case kNegate:
        case kNot:
            return {1, 1, false};
        case kReturn:
        case kOpStoreFail:
        case kOpReturnLast:
            return {1, 0, true};
        default:  // end, failures
            return {0, 0, true};
    }
}

// A run-time failure carried out of the dispatch loop.
struct Fault {
    int code = 0;
    const char* routine = nullptr;  // math errors
    int condition = 0;              // math errors, or the exception code
};

// True for an operation that raises no floating-point flag but for an ordered comparison of a
// value that is not a number: it neither computes nor converts nor stores.
bool QuietOp(int op) {
    // Anything not listed counts as noisy, which costs a guard but loses no error. An opcode may
    // be added here only if it can raise no flag on ordinary numbers.
    switch (op) {
        case kEnd: case kJump: case kLabel: case kNumber: case kPi: case kRecord: case kRecords:
        case kTrue: case kKeep: case kFalse: case kDelete: case kUndefinedWord: case kIdentifier:
        case kLess: case kLessEqual: case kGreaterEqual: case kGreater: case kNotEqual:
        case kEqual: case kAnd: case kOr: case kReturn: case kNegate: case kNot: case kIf:
        case kOpStoreFail: case kOpReturnLast: case kOpPastEnd:
            return true;
        default:
            return false;
    }
}

}  // namespace

Interpreter::Interpreter(const CompiledCode& code, SymbolTable& symbols)
    : reads_(static_cast<size_t>(symbols.count()), false), symbols_(symbols.data()) {
    const auto& w = code.words;
    const size_t length = w.size();
    // Operands cut off by the end of the code read as 0, so a truncated last instruction still
    // decodes without reading outside the vector.
    auto word = [&](size_t i) -> uint16_t { return i < length ? w[i] : 0; };
    std::vector<size_t> starts;
    int pushes = 0;
    for (size_t pc = 0; pc < length;) {
        Instr in{};
        in.raw = w[pc];
        in.op = in.raw;
        const size_t next = pc + static_cast<size_t>(Length(in.raw));
        if (!IsValidOpcode(in.raw)) {
            in.op = kOpFail;
            in.arg = kErrBadCode;
        } else if (in.raw == kNumber) {
            uint64_t bits = 0;
            // The low word comes first: word i supplies bits 16*i to 16*i + 15 of the double.
            for (int i = 0; i < 4; ++i) bits |= static_cast<uint64_t>(word(pc + 1 + i)) << (16 * i);
            std::memcpy(&in.constant, &bits, sizeof bits);
        } else if (in.raw == kIdentifier || in.raw == kAssign) {
            in.arg = word(pc + 1);
            // Checking the index here lets the run use sym[ip->arg] without a range test. A bad
            // store gets its own instruction because it still has to pop its operand before
            // failing.
            if (in.arg >= symbols.count()) {
                in.op = in.raw == kAssign ? kOpStoreFail : kOpFail;
                in.arg = kErrInvalidSymbol;
            } else if (in.raw == kIdentifier) {
                // Marked for reads anywhere in the code, including ones that no path reaches.
                reads_[static_cast<size_t>(in.arg)] = true;
            }
        } else if (in.raw == kLabel || in.raw == kJump || in.raw == kIf) {
            in.label = word(pc + 1);
        } else if (in.raw == kReturn && next >= length) {
            in.op = kOpReturnLast;
        }
        // Counts by raw word, so a push rewritten into a failure is included; the total is an
        // upper bound on the stack that unverified code can need.
        if (in.raw >= kNumber && in.raw <= kIdentifier) ++pushes;
        starts.push_back(pc);
        program_.push_back(in);
        pc = next;
    }
    const size_t n = program_.size();
    // This sentinel gives running off the end an instruction of its own, so the dispatch loop
    // needs no bounds test on ip. Empty code consists of it alone.
    Instr past{};
    past.op = kOpPastEnd;
    program_.push_back(past);

    // Jumps: the forward search for their label, made once.
    for (size_t i = 0; i < n; ++i) {
        Instr& in = program_[i];
        if (in.op != kJump && in.op != kIf) continue;
        // Stays in place if the search finds nothing. Real targets are positive indexes, so the
        // sign alone tells a target from an error, and the error surfaces only if the jump is
        // taken.
        in.arg = -kErrMissingLabel;
        for (size_t j = i + 1; j < n; ++j) {
            const Instr& t = program_[j];
            // The first match after the jump wins, so a label that stands before the jump is not
            // found.
            if (t.raw == kLabel && t.label == in.label) {
                in.arg = static_cast<int32_t>(j + 1);  // n: the end has been passed
                break;
            }
            // The raw word is tested, since op may already have been replaced by a failing
            // instruction. The label test comes first, so a match ends the search before this one
            // applies.
            if (t.raw > kSemicolon) {
                in.arg = -kErrBadCode;
                break;
            }
        }
    }

    // Stack heights along every path; code that cannot underflow or overflow runs unchecked.
    std::vector<int> height(n + 1, -1);
    // -1 marks an instruction that no path has reached yet; the run enters at instruction 0 with
    // an empty stack.
    height[0] = 0;
    int deepest = 0;
    bool ok = true;
    // Paths that meet must agree on the height. If one arrives with 1 value and another with 2, no
    // single height describes the place and the code falls back to checked execution.
    auto reach = [&](size_t to, int h) {
        if (height[to] < 0)
            height[to] = h;
        else if (height[to] != h)
            ok = false;
    };
    // One pass is enough because jumps go only forward: everything that can lead to instruction i
    // has been handled before it. For two numbers and a plus the heights run 0, 1, 2, 1, so
    // deepest is 2.
    for (size_t i = 0; i < n && ok; ++i) {
        if (height[i] < 0) continue;
        const Instr& in = program_[i];
        Effect e = EffectOf(in.op);
        if (e.pop > height[i]) {
            ok = false;
            break;
        }
        int h = height[i] - e.pop + e.push;
        if (h > deepest) deepest = h;
        if (e.terminal) continue;
        if (in.op == kJump || in.op == kIf) {
            // A jump whose search failed ends the run when taken, so that side has no height to
            // pass on. A conditional jump also falls through, with its operand popped on both
            // sides.
            if (in.arg >= 0) reach(static_cast<size_t>(in.arg), h);
            if (in.op == kJump) continue;
        }
        reach(i + 1, h);
    }
    // Verified code gets a stack of the deepest height found, other code one slot for each push
    // instruction; the extra slot keeps the array from being empty.
    verified_ = ok;
    // Jumps only go forward, so a run executes each push at most once.
    stack_.assign(static_cast<size_t>(ok ? deepest : pushes) + 1, 0.0);
    // A constant that is not a number would raise a flag in an ordered comparison, so it makes the
    // code noisy even though pushing it is harmless.
    quiet_ = std::all_of(program_.begin(), program_.end(), [](const Instr& in) {
        return QuietOp(in.op) && !(in.op == kNumber && std::isnan(in.constant));
    });
    for (size_t i = 0; i < reads_.size(); ++i)
        if (reads_[i]) readList_.push_back(static_cast<int>(i));
}

// Asked anew on each run of quiet code, as symbol values may differ between records. Quiet code
// contains no successful store, so the answer holds until that run ends.
bool Interpreter::ReadsNaN() const {
    for (const int i : readList_)
        if (std::isnan(symbols_[i].Read())) return true;
    return false;
}

// Defined here, where Instr is a complete type, because destroying program_ destroys Instr
// objects.
Interpreter::~Interpreter() = default;

// An index outside the table as it was at construction gives false rather than an out-of-range
// access.
bool Interpreter::Reads(int symbol) const {
    return symbol >= 0 && static_cast<size_t>(symbol) < reads_.size() &&
           reads_[static_cast<size_t>(symbol)];
}

// A 0 can mean either a false verdict or a failure. The caller tells them apart through error,
// which is left untouched on success.
int Interpreter::Run(int32_t record, int32_t count, RunError& error) {
    return verified_ ? Execute<false>(record, count, error) : Execute<true>(record, count, error);
}

// With kChecked false the pop checks are constant-false and vanish. Pushes go unchecked in both
// forms, because the constructor sized the stack for them.
template <bool kChecked>
int Interpreter::Execute(int32_t record, int32_t count, RunError& error) {
    constexpr double U = kUndefined;
    // Quiet code raises no floating-point flag while it compares numbers: it needs no guard.
    std::optional<common::MathGuard> guard;
    // The symbols are scanned only when the code is quiet; noisy code takes the guard without
    // looking.
    if (!quiet_ || ReadsNaN()) guard.emplace();
    double* const base = stack_.data();
    double* sp = base;  // next free slot
    const Instr* const code = program_.data();
    const Instr* ip = code;
    Symbol* const sym = symbols_;
    Fault fault;
    // The result when the code reaches kEnd without a return.
    int verdict = 1;

// Must come before the first pop in a case: it compares the values present with the number needed,
// and sp must not drop below base.
#define ORVA_POP_CHECK(n)                \
    if (kChecked && sp - base < (n)) {   \
        fault.code = kErrStackUnderflow; \
        goto failed;                     \
    }
// Wrapped in do/while so that it forms one statement after an unbraced if. It leaves by goto, so
// nothing after it in the case runs.
#define ORVA_MATH(name, cond)   \
    do {                        \
        fault.code = kErrMath;  \
        fault.routine = name;   \
        fault.condition = cond; \
        goto failed;            \
    } while (0)
#define ORVA_FPE(c)                     \
    do {                                \
        fault.code = kErrFloatingPoint; \
        fault.condition = c;            \
        goto failed;                    \
    } while (0)
// Arithmetic on two defined operands; an infinite result is an overflow.
#define ORVA_ARITH(expr)                               \
    {                                                  \
        ORVA_POP_CHECK(2);                             \
        double b = *--sp, a = sp[-1];                  \
        if (a == U || b == U) {                        \
            sp[-1] = U;                                \
        } else {                                       \
            double r = (expr);                         \
            if (std::isinf(r)) ORVA_FPE(kFpeOverflow); \
            sp[-1] = r;                                \
        }                                              \
        ++ip;                                          \
        break;                                         \
    }
// An undefined operand makes the result 0 whichever comparison is asked, so a < b and a >= b can
// both be false. The body is a plain block, not do/while, because its break has to leave the
// switch.
#define ORVA_ORDER(cmp)                                   \
    {                                                     \
        ORVA_POP_CHECK(2);                                \
        double b = *--sp, a = sp[-1];                     \
        sp[-1] = (a != U && b != U && (cmp)) ? 1.0 : 0.0; \
        ++ip;                                             \
        break;                                            \
    }
// An undefined operand stays on the stack as the result and body is skipped. Body is a single
// macro argument, so its commas must sit inside parentheses.
#define ORVA_UNARY(body)   \
    {                      \
        ORVA_POP_CHECK(1); \
        double x = sp[-1]; \
        if (x != U) {      \
            body;          \
        }                  \
        ++ip;              \
        break;             \
    }

    // Each case moves ip itself and breaks back to here; the loop ends only through the jumps to
    // done and failed.
    for (;;) {
        switch (ip->op) {
            case kEnd:
                goto done;
            case kJump:
                // A failed label search is reported now, when the jump is really executed.
                if (ip->arg < 0) {
                    fault.code = -ip->arg;
                    goto failed;
                }
                ip = code + ip->arg;
                break;
            case kLabel:
                ++ip;
                break;
            case kNumber:
                *sp++ = ip->constant;
                ++ip;
                break;
            case kPi:
                *sp++ = 3.141592653589793;
                ++ip;
                break;
            case kRecord:
                *sp++ = static_cast<double>(record) + 1.0;
                ++ip;
                break;
            case kRecords:
                *sp++ = static_cast<double>(count);
                ++ip;
                break;
            case kTrue:
            case kKeep:
                *sp++ = 1.0;
                ++ip;
                break;
            case kFalse:
            case kDelete:
                *sp++ = 0.0;
                ++ip;
                break;
            case kUndefinedWord:
                *sp++ = U;
                ++ip;
                break;
            case kIdentifier:
                *sp++ = sym[ip->arg].Read();
                ++ip;
                break;
            case kLess:
                ORVA_ORDER(a < b)
            case kLessEqual:
                ORVA_ORDER(a <= b)
            case kGreaterEqual:
                ORVA_ORDER(a >= b)
            case kGreater:
                ORVA_ORDER(a > b)
            case kNotEqual: {
                ORVA_POP_CHECK(2);
                double b = *--sp;
                sp[-1] = sp[-1] != b ? 1.0 : 0.0;
                ++ip;
                break;
            }
            case kEqual: {
                ORVA_POP_CHECK(2);
                double b = *--sp;
                sp[-1] = sp[-1] == b ? 1.0 : 0.0;
                ++ip;
                break;
            }
            // Both operands have already been evaluated, so there is no short circuit. An
            // undefined operand gives 0 even for kOr with a true partner.
            case kAnd:
                ORVA_ORDER(a != 0.0 && b != 0.0)
            case kOr:
                ORVA_ORDER(a != 0.0 || b != 0.0)
            case kPlus:
                ORVA_ARITH(a + b)
            case kMinus:
                ORVA_ARITH(a - b)
            case kTimes:
                ORVA_ARITH(a * b)
            case kDivide: {
                ORVA_POP_CHECK(2);
                double b = *--sp, a = sp[-1];
                if (a == U || b == U) {
                    sp[-1] = U;
                } else {
                    // Zero divisors are caught before dividing, to tell the cases apart: 0/0 is
                    // invalid, 1/0 a division by zero. An infinite result after that, as from
                    // 1e308/0.1, is an overflow.
                    if (b == 0.0) ORVA_FPE(a == 0.0 ? kFpeInvalid : kFpeDivideByZero);
                    double r = a / b;
                    if (std::isinf(r)) ORVA_FPE(kFpeOverflow);
                    sp[-1] = r;
                }
                ++ip;
                break;
            }
            case kAssign:
                ORVA_POP_CHECK(1);
                // Takes effect at once; a fault later in the same run does not undo it.
                sym[ip->arg].Store(*--sp);
                ++ip;
                break;
            case kReturn:
                ORVA_POP_CHECK(1);
                // Undefined gets no special case here, in contrast to kIf.
                verdict = *--sp != 0.0 ? 1 : 0;
                goto done;
            case kSin:
                ORVA_UNARY(sp[-1] = std::sin(x))
            case kCos:
                ORVA_UNARY(sp[-1] = std::cos(x))
            case kTan:
                ORVA_UNARY(sp[-1] = std::tan(x))
            case kAsin:
                ORVA_UNARY(if (x < -1.0 || x > 1.0) ORVA_MATH("asin", kDomain);
                           sp[-1] = std::asin(x))
            case kAcos:
                ORVA_UNARY(if (x < -1.0 || x > 1.0) ORVA_MATH("acos", kDomain);
                           sp[-1] = std::acos(x))
            case kAtan:
                ORVA_UNARY(sp[-1] = std::atan(x))
            case kSinh:
                ORVA_UNARY(double r = std::sinh(x);
                           if (std::isinf(r)) ORVA_MATH("sinh", kOverflowCondition); sp[-1] = r)
            case kCosh:
                ORVA_UNARY(double r = std::cosh(x);
                           if (std::isinf(r)) ORVA_MATH("cosh", kOverflowCondition); sp[-1] = r)
            case kTanh:
                ORVA_UNARY(sp[-1] = std::tanh(x))
            case kDegrees:
                // Multiplying by about 57.3 can overflow for x beyond roughly 3.1e306, hence the
                // check; the conversion to radians only shrinks its operand and needs none.
                ORVA_UNARY(double r = x * kDegreesPerRadian;
                           if (std::isinf(r)) ORVA_FPE(kFpeOverflow); sp[-1] = r)
            case kRadians:
                ORVA_UNARY(sp[-1] = x * kRadiansPerDegree)
            case kSqrt:
                ORVA_UNARY(if (x < 0.0) ORVA_MATH("sqrt", kDomain); sp[-1] = std::sqrt(x))
            case kAbs:
                ORVA_UNARY(sp[-1] = std::fabs(x))
            case kFloor:
                ORVA_UNARY(sp[-1] = std::floor(x))
            case kCeil:
                ORVA_UNARY(sp[-1] = std::ceil(x))
            case kLn:
                // Negative operands are a domain error and zero a singularity, so the two get
                // different messages; both are stopped before the library call.
                ORVA_UNARY(if (x < 0.0) ORVA_MATH("log", kDomain);
                           if (x == 0.0) ORVA_MATH("log", kSingularity); sp[-1] = std::log(x))
            case kExp:
                // An underflow gives 0, as underflow does in arithmetic.
                ORVA_UNARY(double r = std::exp(x);
                           if (std::isinf(r)) ORVA_MATH("exp", kOverflowCondition); sp[-1] = r)
            case kLog:
                ORVA_UNARY(if (x < 0.0) ORVA_MATH("log10", kDomain);
                           if (x == 0.0) ORVA_MATH("log10", kSingularity); sp[-1] = std::log10(x))
            case kPow: {
                ORVA_POP_CHECK(2);
                double b = *--sp, a = sp[-1];
                if (a == U || b == U) {
                    sp[-1] = U;
                } else {
                    // A negative base needs a whole exponent: -2 to the power 3 gives -8, while -8
                    // to the power 0.5 is refused. Zero to a negative power is refused too, before
                    // it could turn up as an infinite result.
                    if ((a < 0.0 && b != std::floor(b)) || (a == 0.0 && b < 0.0))
                        ORVA_MATH("pow", kDomain);
                    double r = std::pow(a, b);
                    if (std::isinf(r)) ORVA_MATH("pow", kOverflowCondition);
                    sp[-1] = r;
                }
                ++ip;
                break;
            }
            case kAtan2: {
                ORVA_POP_CHECK(2);
                double b = *--sp, a = sp[-1];
                if (a == U || b == U) {
                    sp[-1] = U;
                } else {
                    // The first operand is the y value. Two zeros are rejected explicitly, because
                    // std::atan2 would return an angle for them without complaint.
                    if (a == 0.0 && b == 0.0) ORVA_MATH("atan2", kDomain);
                    sp[-1] = std::atan2(a, b);
                }
                ++ip;
                break;
            }
            case kMod: {
                ORVA_POP_CHECK(2);
                double b = *--sp, a = sp[-1];
                if (a == U || b == U) {
                    sp[-1] = U;
                } else {
                    // The remainder has no routine of its own to report through: a zero
                    // divisor is the invalid operation it is in IEEE arithmetic.
                    if (b == 0.0) ORVA_FPE(kFpeInvalid);
                    // The result takes the sign of the dividend: -7 and 3 give -1, not 2.
                    sp[-1] = std::fmod(a, b);
                }
                ++ip;
                break;
            }
            case kHypot: {
                ORVA_POP_CHECK(2);
                double b = *--sp, a = sp[-1];
                if (a == U || b == U) {
                    sp[-1] = U;
                } else {
                    double r = std::hypot(a, b);
                    if (std::isinf(r)) ORVA_MATH("hypot", kOverflowCondition);
                    sp[-1] = r;
                }
                ++ip;
                break;
            }
            case kNegate:
                ORVA_UNARY(sp[-1] = -x)
            case kNot: {
                // Written out instead of using ORVA_UNARY, which would pass an undefined operand
                // through; here the result is 0 or 1 whatever the operand.
                ORVA_POP_CHECK(1);
                sp[-1] = sp[-1] == 0.0 ? 1.0 : 0.0;
                ++ip;
                break;
            }
            case kIf: {
                ORVA_POP_CHECK(1);
                double x = *--sp;
                // Zero and undefined both take the jump, any other value runs on into the next
                // instruction. A missing label therefore goes unnoticed while the condition holds.
                if (x == 0.0 || x == U) {
                    if (ip->arg < 0) {
                        fault.code = -ip->arg;
                        goto failed;
                    }
                    ip = code + ip->arg;
                } else {
                    ++ip;
                }
                break;
            }
            case kOpStoreFail:
                // The pop check comes first, so an empty stack is reported as underflow rather
                // than as an invalid symbol.
                ORVA_POP_CHECK(1);
                fault.code = kErrInvalidSymbol;
                goto failed;
            case kOpReturnLast:
                // A return needs another word after it. As the last word it still pops its
                // operand, but the run fails instead of giving a verdict.
                ORVA_POP_CHECK(1);
                fault.code = kErrCodeOverflow;
                goto failed;
            case kOpPastEnd:
                fault.code = kErrCodeOverflow;
                goto failed;
            default:  // kOpFail
                // Holds the code chosen during decoding: kErrBadCode for an unknown opcode,
                // kErrInvalidSymbol for a read outside the table.
                fault.code = ip->arg;
                goto failed;
        }
    }
#undef ORVA_POP_CHECK
#undef ORVA_MATH
#undef ORVA_FPE
#undef ORVA_ARITH
#undef ORVA_ORDER
#undef ORVA_UNARY

// Reached from kEnd and kReturn with verdict set. A nonzero result from the guard discards that
// verdict and turns the run into a floating-point failure.
done:
    // Every fault is caught where it happens; the guard catches what those checks missed.
    if (int c = guard ? guard->Finish() : 0; c != 0) {
        fault.code = kErrFloatingPoint;
        fault.condition = c;
        goto failed;
    }
    return verdict;

// Messages count records from 1. Only math errors carry a routine name, so fault.routine is used
// in that branch alone.
failed:
    error.code = fault.code;
    if (fault.code == kErrMath)
        error.message = MathErrorMessage(record + 1, fault.routine, fault.condition);
    else if (fault.code == kErrFloatingPoint)
        error.message = FpeMessage(record + 1, fault.condition);
    else
        error.message = RecordMessage(record + 1, fault.code);
    return 0;
}

}  // namespace orva::plix
