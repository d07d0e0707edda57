// The interpreter: every opcode with defined and undefined operands, the store rules, math
// errors and floating-point exceptions, and hand-made code that breaks the rules.

#include <gtest/gtest.h>

#include <cmath>

#include "common/math_guard.h"
#include "plix/messages.h"
#include "plix/plix_codes.h"
#include "plix_test_util.h"

namespace orva::plix {
namespace {

using test::Evaluate;
using test::SampleFields;
// The undefined marker equals itself, unlike a NaN, so the exact EXPECT_EQ checks against it below
// can hold.
constexpr double U = kUndefined;

// One expression and the number it must yield, with U standing for an undefined result.
struct ValueCase {
    const char* expr;
    double value;
};

// Rows such as 7 - 2 - 1 = 4 and 8 / 4 / 2 = 1 pin left-to-right grouping; grouping from the right
// would give 6 and 4. The result of mod takes the sign of its first operand, so mod(-7, 3) is -1,
// not 2.
TEST(PlixInterpreter, Operators) {
    const double pi = 3.141592653589793;
    // Undefined operands follow three rules. Arithmetic and functions pass undefined on, even for
    // undefined / 0, which does not fault. The == and != operators treat undefined as a value
    // equal only to itself. Ordering and logical operators give 0, so undefined | 1 is 0 and so is
    // !undefined: negating a test does not catch the undefined case.
    const ValueCase cases[] = {
        {"1 < 2", 1},
        {"2 < 2", 0},
        {"2 <= 2", 1},
        {"3 <= 2", 0},
        {"2 != 3", 1},
        {"2 != 2", 0},
        {"2 == 2", 1},
        {"2 == 3", 0},
        {"3 >= 3", 1},
        {"2 >= 3", 0},
        {"3 > 2", 1},
        {"2 > 2", 0},
        {"2 & 3", 1},
        {"0 & 3", 0},
        {"0 | 3", 1},
        {"0 | 0", 0},
        {"7 - 2 - 1", 4},
        {"8 / 4 / 2", 1},
        {"2 + 3 * 4", 14},
        {"-2 * 3", -6},
        {"1 < 2 < 3", 1},
        {"3 > 2 > 1", 0},  // the chain compares the first 0 or 1
        {"!0", 1},
        {"!2", 0},
        {"!0 & 1 | 1", 1},
        {"!1 & 0 | 0", 1},
        {"pi", pi},
        {"true", 1},
        {"keep", 1},
        {"false", 0},
        {"delete", 0},
        {"degrees(pi)", pi * 57.29577951308232},
        {"radians(180)", 180 * 0.017453292519943295},
        {"sin(0)", 0},
        {"cos(0)", 1},
        {"tan(0)", 0},
        {"asin(1)", std::asin(1.0)},
        {"acos(1)", 0},
        {"atan(1)", std::atan(1.0)},
        {"sinh(1)", std::sinh(1.0)},
        {"cosh(1)", std::cosh(1.0)},
        {"tanh(1)", std::tanh(1.0)},
        {"sqrt(16)", 4},
        {"abs(-2.5)", 2.5},
        {"floor(-1.5)", -2},
        {"ceil(-1.5)", -1},
        {"ln(exp(2))", 2},
        {"log(1000)", 3},
        {"pow(2, 10)", 1024},
        {"pow(-2, 3)", -8},
        {"atan2(1, 0)", pi / 2},
        {"mod(-7, 3)", -1},
        {"mod(7.5, 2)", 1.5},
        {"hypot(3, 4)", 5},
        {"exp(-1000)", 0},
        // undefined
        {"undefined == undefined", 1},
        {"undefined != undefined", 0},
        {"undefined == 1", 0},
        {"undefined != 1", 1},
        {"undefined < 1", 0},
        {"1 <= undefined", 0},
        {"undefined >= undefined", 0},
        {"2 > undefined", 0},
        {"1 & undefined", 0},
        {"undefined | 1", 0},
        {"!undefined", 0},
        {"undefined + 1", U},
        {"1 - undefined", U},
        {"undefined * 0", U},
        {"0 / undefined", U},
        {"undefined / 0", U},
        {"pow(undefined, 2)", U},
        {"atan2(1, undefined)", U},
        {"mod(undefined, 0)", U},
        {"hypot(undefined, 1)", U},
        {"-undefined", U},
        {"sqrt(undefined)", U},
        {"ln(undefined)", U},
        {"sin(undefined)", U},
        {"floor(undefined)", U},
        {"degrees(undefined)", U},
        {"undefined", U},
    };
    for (const auto& c : cases) {
        auto r = Evaluate(c.expr);
        EXPECT_EQ(r.error.code, 0) << c.expr << ": " << r.error.message;
        // The verdict stays 1 even for rows whose value is 0 or undefined, because computing a
        // value does not delete the record; only a return of 0 does.
        EXPECT_EQ(r.verdict, 1) << c.expr;
        // The tolerance is relative for large results and absolute below 1: 1024 may be off by
        // about 1e-9, while an expected 0 still allows 1e-12 where a purely relative bound would
        // allow nothing.
        EXPECT_NEAR(r.value, c.value, 1e-12 * std::max(1.0, std::fabs(c.value))) << c.expr;
    }
}

TEST(PlixInterpreter, RecordAndRecords) {
    // The record index passed in counts from 0 but the code sees it from 1, so index 6 reads as 7.
    // The total is passed through unchanged.
    EXPECT_EQ(Evaluate("record", 0, 9).value, 1);
    EXPECT_EQ(Evaluate("record", 6, 9).value, 7);
    EXPECT_EQ(Evaluate("records", 6, 9).value, 9);
}

// A verdict of 1 keeps the record and 0 deletes it. Code that runs off its end keeps it, and so
// does returning any nonzero number tried here, such as -3.
struct Verdict {
    const char* source;
    int verdict;
    double a;  // field a afterwards
};

TEST(PlixInterpreter, VerdictsAndBranches) {
    // Undefined is treated differently in two places: return(undefined) keeps the record, but if
    // (undefined) takes the else branch. A change that makes both use one truth test would break
    // one of these rows.
    const Verdict cases[] = {
        {"a = 1;", 1, 1},
        {"return(undefined);", 1, U},
        {"return(0);", 0, U},
        {"return(delete);", 0, U},
        {"return(-3);", 1, U},
        {"if (undefined) a = 1; else a = 2;", 1, 2},
        {"if (0) a = 1; else a = 2;", 1, 2},
        {"if (5) a = 1; else a = 2;", 1, 1},
        {"if (1) a = 1;", 1, 1},
        {"if (0) { a = 1; }", 1, U},
        {"if (1) return(0); a = 5;", 0, U},
        {"if (0) return(0); a = 5;", 1, 5},
        {"if (1) if (0) a = 1; else a = 2;", 1, 2},  // else takes the nearest if
    };
    for (const auto& c : cases) {
        // Each case needs its own table, since a run stores into it: a value of 1 left in a by one
        // row would spoil a later row that expects a to be undefined.
        SymbolTable s = SampleFields();
        CompiledCode code;
        CompileError e;
        // A failed compile ends the whole test here, because there would be no valid code to run.
        ASSERT_TRUE(Compile(c.source, s, code, e)) << c.source << ": " << e.message;
        Interpreter in(code, s);
        RunError err;
        EXPECT_EQ(in.Run(0, 1, err), c.verdict) << c.source;
        EXPECT_EQ(err.code, 0) << c.source;
        EXPECT_EQ(s[0].Read(), c.a) << c.source;
    }
}

// The number handed to Store and the number Read must then give back.
struct StoreCase {
    const char* variable;
    double stored;
    double read;
};

TEST(PlixInterpreter, StoreRules) {
    // Whole-number variables drop the fraction toward zero and are held to their range. For a,
    // 40000 becomes 32767, while -32767 and anything lower tried here reads as undefined, leaving
    // -32766 as the lowest usable value. Latitude is clamped to 90 either way, but longitude wraps
    // by whole turns: 190 - 360 = -170 and 725 - 720 = 5. Even 1e301 is wrapped rather than cut to
    // 1e300 as b is.
    const StoreCase cases[] = {
        {"a", 40000, 32767},
        {"a", -40000, U},
        {"a", 2.9, 2},
        {"a", -2.9, -2},
        {"a", -32767, U},
        {"a", -32766, -32766},
        {"n", 3e9, 2147483647},
        {"n", -3e9, U},
        {"n", -7.5, -7},
        {"f", 1e31, static_cast<double>(1e30f)},
        {"f", 0.1, static_cast<double>(0.1f)},
        {"f", -1e31, static_cast<double>(-1e30f)},
        {"b", 1e301, 1e300},
        {"b", -1e301, -1e300},
        {"t", 2.5, 2.5},
        {"Latitude", 95, 90},
        {"Latitude", -100, -90},
        {"Latitude", 45.5, 45.5},
        {"LONGITUDE", 190, -170},
        {"LONGITUDE", 725, 5},
        {"LONGITUDE", -190, 170},
        {"LONGITUDE", -725, -5},
        {"LONGITUDE", 1e301, std::fmod(1e301, 360.0)},
        {"b", U, U},
    };
    for (const auto& c : cases) {
        SymbolTable s = SampleFields();
        Symbol& v = s[s.find(c.variable)];
        v.Store(c.stored);
        // Storing undefined also counts as an assignment, as the last row shows; assigned and
        // defined are separate facts.
        EXPECT_TRUE(v.assigned);
        EXPECT_EQ(v.Read(), c.read) << c.variable << " = " << c.stored;
    }
    // Through the code, and for a declared variable named like the field.
    auto r = Evaluate("a");  // undefined field
    EXPECT_EQ(r.value, U);
    SymbolTable s;
    // The field takes index 0, so the declared i and longitude land at 1 and 2, where the checks
    // below read them.
    s.addField("x", 4);
    CompiledCode code;
    CompileError e;
    ASSERT_TRUE(Compile("int i; local longitude; i = 40000; longitude = 190;", s, code, e));
    Interpreter in(code, s);
    RunError err;
    in.Run(0, 1, err);
    EXPECT_EQ(s[1].Read(), 32767);
    // The wrap goes with the name, so it applies to a local that is no field of the table.
    EXPECT_EQ(s[2].Read(), -170);
}

// An expression that must stop the run, with the error code and the full text expected.
struct FaultCase {
    const char* expr;
    int code;
    const char* message;  // for record 5
};

TEST(PlixInterpreter, MathErrorsAndExceptions) {
    // Operators, degrees and mod report a floating-point exception, while the other functions
    // report a math error that names the C library function. That is why ln appears as log() and
    // log as log10().
    const FaultCase cases[] = {
        {"b / 0", kErrFloatingPoint, "Record 5:  Divide by zero"},
        {"0 / 0", kErrFloatingPoint, "Record 5:  Invalid operation"},
        {"1e300 * 1e300", kErrFloatingPoint, "Record 5:  Overflow"},
        {"1e300 / 1e-300", kErrFloatingPoint, "Record 5:  Overflow"},
        {"-1.5e308 - 1e308", kErrFloatingPoint, "Record 5:  Overflow"},
        {"degrees(1e307)", kErrFloatingPoint, "Record 5:  Overflow"},
        {"mod(1, 0)", kErrFloatingPoint, "Record 5:  Invalid operation"},
        {"sqrt(-1)", kErrMath, "Record 5:  sqrt() domain error"},
        {"ln(0)", kErrMath, "Record 5:  log() singularity error"},
        {"ln(-1)", kErrMath, "Record 5:  log() domain error"},
        {"log(0)", kErrMath, "Record 5:  log10() singularity error"},
        {"exp(1000)", kErrMath, "Record 5:  exp() overflow error"},
        {"asin(2)", kErrMath, "Record 5:  asin() domain error"},
        {"acos(-2)", kErrMath, "Record 5:  acos() domain error"},
        {"sinh(1000)", kErrMath, "Record 5:  sinh() overflow error"},
        {"cosh(-1000)", kErrMath, "Record 5:  cosh() overflow error"},
        {"pow(-8, 0.5)", kErrMath, "Record 5:  pow() domain error"},
        {"pow(0, -1)", kErrMath, "Record 5:  pow() domain error"},
        {"pow(10, 400)", kErrMath, "Record 5:  pow() overflow error"},
        {"atan2(0, 0)", kErrMath, "Record 5:  atan2() domain error"},
        {"hypot(1.5e308, 1.5e308)", kErrMath, "Record 5:  hypot() overflow error"},
    };
    for (const auto& c : cases) {
        SymbolTable s = SampleFields();
        // This gives b a defined value. Left undefined, b / 0 would yield undefined instead of
        // faulting.
        s[1].Store(3);
        CompiledCode code;
        CompileError e;
        // The std::string comes first because two plain character pointers cannot be joined with
        // +.
        ASSERT_TRUE(Compile(std::string("local r; a = 7; r = ") + c.expr + "; a = 8;", s, code, e))
            << c.expr;
        Interpreter in(code, s);
        RunError err;
        // A fault returns 0, the same as a deletion, so a caller must look at err.code to tell
        // them apart. Index 4 is reported as record 5.
        EXPECT_EQ(in.Run(4, 10, err), 0) << c.expr;
        EXPECT_EQ(err.code, c.code) << c.expr;
        EXPECT_EQ(err.message, c.message) << c.expr;
        // The run ended at the fault: the store before it happened, the one after did not.
        EXPECT_EQ(s[0].Read(), 7) << c.expr;
    }
}

TEST(PlixInterpreter, MessageForms) {
    // The formatter has a text for underflow although running exp(-1000) simply gives 0 with no
    // error.
    EXPECT_EQ(MathErrorMessage(3, "exp", kUnderflowCondition), "Record 3:  exp() underflow error");
    EXPECT_EQ(MathErrorMessage(3, "sin", kTotalLoss),
              "Record 3:  sin() total loss of significance error");
    EXPECT_EQ(MathErrorMessage(3, "sin", 9), "Record 3:  sin() Unknown (9) error");
    EXPECT_EQ(FpeMessage(12, kFpeSqrtNegative), "Record 12:  Square root of a negative value");
    EXPECT_EQ(FpeMessage(12, kFpeExplicit),
              "Record 12:  Explicitly generated floating-point exception");
    // An unrecognised exception code gives a text without the record prefix and with a line break
    // at its end, unlike the known ones.
    EXPECT_EQ(FpeMessage(12, 137), "Unknown FPE code = 137\n");
    EXPECT_EQ(FpeMessage(12, 200), "Unknown FPE code = 200\n");
    EXPECT_EQ(RecordMessage(2, kErrMissingLabel), "Record 2:  Missing label");
    EXPECT_EQ(ErrorText(21599), "Unknown error!");
}

// Raw code words, given to the interpreter without the compiler, with the verdict and error code
// they must produce.
struct CodeCase {
    std::vector<uint16_t> words;
    int verdict;
    int code;
};

TEST(PlixInterpreter, HandMadeCode) {
    // A jump names a label and the interpreter searches for it, so {1, 5, 2, 4, 0} fails: label 5
    // is wanted and only 4 exists. The search must step over operands too. In {1, 0, 12, 2, 2, 0,
    // 0}, reading word by word would pair the operand 2 with the next word and miss label 0.
    const CodeCase cases[] = {
        {{26, 0}, 0, kErrBadCode},
        {{55, 0}, 0, kErrBadCode},
        {{58, 0}, 0, kErrBadCode},
        {{300, 0}, 0, kErrBadCode},
        {{21, 0}, 0, kErrStackUnderflow},
        {{7, 21, 0}, 0, kErrStackUnderflow},
        {{30, 0}, 0, kErrStackUnderflow},
        {{57, 0, 2, 0, 0}, 0, kErrStackUnderflow},
        {{25, 0, 0}, 0, kErrStackUnderflow},
        {{1, 5, 2, 4, 0}, 0, kErrMissingLabel},
        {{1, 0, 58, 2, 0, 7, 30, 0}, 1, 0},     // the search steps over 58
        {{1, 0, 99, 2, 0, 0}, 0, kErrBadCode},  // but not over 99
        {{1, 0, 12, 2, 2, 0, 0}, 1, 0},         // an operand equal to 2 is no label
        {{9, 57, 0, 7, 2, 0, 0}, 1, 0},         // jump if false
        {{7, 57, 3, 9, 30, 2, 3, 0}, 0, 0},     // taken, not jumping
        {{12, 40, 0}, 0, kErrInvalidSymbol},
        {{7, 25, 40, 0}, 0, kErrInvalidSymbol},
        {{4}, 0, kErrCodeOverflow},           // no end code
        {{7, 30}, 0, kErrCodeOverflow},       // a return as the very last word
        {{1, 0, 2, 0}, 0, kErrCodeOverflow},  // a label as the very last words
        {{}, 0, kErrCodeOverflow},
        {{7, 7, 7, 21, 21, 30, 0}, 1, 0},
    };
    for (const auto& c : cases) {
        SymbolTable s = SampleFields();
        CompiledCode code;
        code.words = c.words;
        // The last row stacks three values and still succeeds, so this figure must not be taken as
        // a limit on what the code may push.
        code.depth = 1;  // deliberately low: hand-made code is checked as it runs
        Interpreter in(code, s);
        RunError err;
        EXPECT_EQ(in.Run(0, 1, err), c.verdict) << ::testing::PrintToString(c.words);
        EXPECT_EQ(err.code, c.code) << ::testing::PrintToString(c.words) << err.message;
        // Only failing rows have a message to compare; index 0 is named as record 1.
        if (c.code) {
            EXPECT_EQ(err.message, RecordMessage(1, c.code));
        }
    }
}

TEST(PlixInterpreter, VariablesKeepTheirValuesBetweenRuns) {
    SymbolTable s = SampleFields();
    CompiledCode code;
    CompileError e;
    ASSERT_TRUE(
        Compile("local w; double seen; if (record == 1) w = 41; seen = w + 1;", s, code, e));
    // Both runs share one interpreter and table. The first sets w to 41; the second skips that
    // branch, yet seen is 42 again because w was kept. Had w been cleared, seen would be
    // undefined.
    Interpreter in(code, s);
    RunError err;
    in.Run(0, 2, err);
    in.Run(1, 2, err);
    EXPECT_EQ(s[s.find("seen")].Read(), 42);
}

// Code that only compares needs no guard while its values are numbers; one that is not a
// number (no store makes one, but a symbol's value is open) still faults its comparison
// exactly as a guarded comparison of it faults.
TEST(PlixInterpreter, ComparingCodeFaultsAsAGuardedComparisonDoes) {
    SymbolTable s = SampleFields();
    CompiledCode code;
    CompileError e;
    ASSERT_TRUE(Compile("if (b <= 20) return(delete);", s, code, e));
    Interpreter in(code, s);
    // One value below the limit, one above it and undefined. Only 3 deletes the record; undefined
    // <= 20 is 0, so that record is kept without an error.
    for (double b : {3.0, 30.0, U}) {
        s[1].Store(b);
        RunError err;
        EXPECT_EQ(in.Run(4, 10, err), b == 3.0 ? 0 : 1) << b;
        EXPECT_EQ(err.code, 0) << b;
    }
    // Volatile makes the comparison happen at run time, inside the guard, instead of being worked
    // out by the compiler.
    volatile double nan = std::nan("");
    // The expected outcome is measured rather than assumed, so the test follows whatever a guarded
    // comparison does on the machine it runs on.
    int fault;
    {
        common::MathGuard guard;
        volatile bool below = nan <= 20.0;
        (void)below;
        fault = guard.Finish();
    }
    // The value is written past Store, so the defined flag must be set by hand as well; the loop
    // above ended by storing undefined.
    s[1].value = nan;
    s[1].defined = true;
    RunError err;
    // Without a fault the comparison is simply false and the record is kept; with one, the run
    // ends with 0 and an error.
    EXPECT_EQ(in.Run(4, 10, err), fault != 0 ? 0 : 1);
    EXPECT_EQ(err.code, fault != 0 ? kErrFloatingPoint : 0);
    if (fault != 0) {
        EXPECT_EQ(err.message, "Record 5:  Invalid operation");
    }
}

}  // namespace
}  // namespace orva::plix
