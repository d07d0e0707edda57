/*
 * Holds WriteDigits17 to the exact text that std::to_chars gives in general format with 17 digits.
 * Got and Want turn the same double into strings, and the tests compare them over hand-picked edge
 * values, the neighbours of powers of ten and a large seeded random sample.
 */
#include "common/digits17.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

using orva::common::WriteDigits17;

namespace {

std::string Want(double v) {
    char b[64];
    // The longest result has 24 characters (sign, 17 digits, point and an exponent such as e-308),
    // so 64 is ample and the error code can be ignored.
    return std::string(b, std::to_chars(b, b + sizeof b, v, std::chars_format::general, 17).ptr);
}

std::string Got(double v) {
    char b[orva::common::kDigits17Room];
    // The returned pointer marks the end of the text, so no terminating NUL is needed.
    return std::string(b, WriteDigits17(b, v));
}

}  // namespace

TEST(Digits17, AsPrintfWritesThemAtTheEdges) {
    const double cases[] = {
        0.0, -0.0, 1.0, -1.0, 0.1, 0.5, 2.5, 100.0, 14.835273181029503, 1e16, 1e17, 1e-11,
        9.9999999999999995e-5, 1e-4, 1e-5, 0.00012345, 99999999999999999.0, 12345678901234567.0,
        // Exact ties at the 17th digit round to even.
        1234567890123456.75, 1234567890123456.25, -1234567890123456.75, 4503599627370495.5,
        std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
        std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
        -1e308,
    };
    for (double v : cases) EXPECT_EQ(Got(v), Want(v)) << Want(v);
    // Neighbours of the powers of ten, where the exponent and the style change.
    for (int e = -13; e <= 18; ++e) {
        const double t = std::pow(10.0, e);
        double v = t;
        // Four steps down, then eight values going up, cover the power itself, four doubles below
        // it and three above.
        for (int i = 0; i < 4; ++i) v = std::nextafter(v, 0.0);
        for (int i = 0; i < 8; ++i, v = std::nextafter(v, 1e300)) {
            ASSERT_EQ(Got(v), Want(v)) << Want(v);
            ASSERT_EQ(Got(-v), Want(-v)) << Want(-v);
        }
    }
}

TEST(Digits17, AsPrintfWritesRandomValues) {
    // The fixed seed makes a failing value come up again on the next run.
    std::mt19937_64 rng(17);
    std::uniform_real_distribution<double> data(-200.0, 200.0);
    std::uniform_int_distribution<int> exponent(-40, 40);
    for (int i = 0; i < 100000; ++i) {
        const double v = data(rng);
        ASSERT_EQ(Got(v), Want(v)) << Want(v);
        const double scaled = std::ldexp(v, exponent(rng));
        ASSERT_EQ(Got(scaled), Want(scaled)) << Want(scaled);
        // Raw bit patterns also reach subnormals, infinities and NaNs, which scaling values within
        // 200 cannot produce.
        uint64_t bits = rng();
        double any;
        std::memcpy(&any, &bits, sizeof any);
        ASSERT_EQ(Got(any), Want(any)) << Want(any);
        const double whole = double(int64_t(rng() >> (rng() % 64)));  // integers of every size
        ASSERT_EQ(Got(whole), Want(whole)) << Want(whole);
    }
}
