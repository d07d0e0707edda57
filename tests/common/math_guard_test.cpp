/*
 * Checks a floating-point trap that one owner at a time may hold, and the scoped guard that arms
 * it. The blocks cause real faults and ask the guard for its code. Nested guards share the same
 * flags, so an inner guard must start without a fault and, once finished, leave the outer guard's
 * own fault in place.
 */
#include "common/math_guard.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orva::common;

namespace {
// Being volatile, it keeps the compiler from working out the results beforehand; the operations
// must run to raise their flags.
volatile double g_zero = 0.0;
}

TEST(MathGuardTest, OneOwnerAtATime) {
    int a = 0, b = 0;
    EXPECT_TRUE(ArmMathTrap(&a));
    EXPECT_FALSE(ArmMathTrap(&b));
    // An owner that was refused cannot release the trap for the one that holds it.
    EXPECT_FALSE(DisarmMathTrap(&b));
    EXPECT_TRUE(DisarmMathTrap(&a));
    EXPECT_TRUE(ArmMathTrap(&b));
    EXPECT_TRUE(DisarmMathTrap(&b));
}

TEST(MathGuardTest, DetectsFaultsAndBadResults) {
    {
        MathGuard g;
        EXPECT_TRUE(g.Armed());
        volatile double x = 1.0 / g_zero;
        (void)x;
        EXPECT_TRUE(g.Faulted());
        EXPECT_EQ(g.Code(), kMathDivByZero);
    }
    {
        MathGuard g;
        volatile double x = std::sqrt(-1.0 + g_zero);
        (void)x;
        EXPECT_EQ(g.Code(), kMathInvalid);
    }
    {
        MathGuard g;
        // e to the power 1000 is about 1e434, far above the largest double of about 1.8e308.
        volatile double x = std::exp(1000.0 + g_zero);
        (void)x;
        EXPECT_EQ(g.Code(), kMathOverflow);
    }
    {
        MathGuard g;
        EXPECT_FALSE(g.Faulted());
        g.Check(2.0);
        EXPECT_FALSE(g.Faulted());
        // No operation faults here: the value alone, an infinity, makes Check record the fault.
        g.Check(HUGE_VAL);
        EXPECT_TRUE(g.Faulted());
    }
    {
        MathGuard outer;
        MathGuard inner;  // cannot arm, still detects
        EXPECT_TRUE(outer.Armed());
        EXPECT_FALSE(inner.Armed());
        inner.Fail();
        EXPECT_TRUE(inner.Faulted());
        EXPECT_FALSE(outer.Faulted());
    }
}

TEST(MathGuardTest, InnerGuardKeepsTheOuterGuardsEarlierFault) {
    MathGuard outer;
    volatile double x = 1.0 / g_zero;  // the outer operation faults first
    (void)x;
    {
        MathGuard inner;
        EXPECT_FALSE(inner.Faulted());  // the inner operation starts clean
        volatile double y = std::sqrt(-1.0 + g_zero);
        (void)y;
        EXPECT_EQ(inner.Code(), kMathInvalid);
    }
    // The invalid operation came later and belonged to the inner guard, so it must not replace the
    // division's code.
    EXPECT_EQ(outer.Code(), kMathDivByZero);
}

// A guard finished early hands the flags back then: a fault after it is its enclosing
// operation's, and it keeps answering the fault it saw.
TEST(MathGuardTest, AFinishedGuardHandsTheFlagsBackAtOnce) {
    MathGuard outer;
    {
        MathGuard clean;
        EXPECT_EQ(clean.Finish(), kMathOk);
    }
    {
        MathGuard inner;
        volatile double y = std::sqrt(-1.0 + g_zero);
        (void)y;
        EXPECT_EQ(inner.Finish(), kMathInvalid);
        EXPECT_FALSE(outer.Faulted());  // the inner fault stayed inside
        volatile double x = 1.0 / g_zero;
        (void)x;
        EXPECT_EQ(inner.Code(), kMathInvalid);
        EXPECT_EQ(inner.Finish(), kMathInvalid);
    }
    EXPECT_EQ(outer.Code(), kMathDivByZero);
}
