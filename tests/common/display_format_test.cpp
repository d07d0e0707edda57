#include "common/display_format.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/math_guard.h"

using namespace orva::common;

namespace {

constexpr unsigned kLat = kFmtLatitude;
constexpr unsigned kLon = kFmtLongitude;

struct FormatCase {
    double value;
    int size;
    int decimals;
    unsigned flags;
    int rc;
    const char* text;
};

void CheckFormat(const FormatCase& c) {
    std::string out = "junk";
    int rc = FormatValue(c.value, out, c.size, c.decimals, c.flags);
    EXPECT_EQ(rc, c.rc) << c.value << " flags 0x" << std::hex << c.flags << std::dec << " size "
                        << c.size;
    if (rc == 0) {
        EXPECT_EQ(out, c.text) << c.value << " flags 0x" << std::hex << c.flags;
        // At most size characters; the degree sign is one of them.
        size_t chars = out.size() - (out.find(kDegreeSign) != std::string::npos ? 1 : 0);
        EXPECT_LE(chars, static_cast<size_t>(c.size)) << out;
    } else {
        EXPECT_TRUE(out.empty());
    }
}

struct ParseCase {
    const char* text;
    unsigned flags;
    int code;
    int position;
    double value;  // when code is 0
};

void CheckParse(const ParseCase& c, bool codePage1252 = false) {
    std::string text = c.text;
    // Text from a code-page-1252 file carries the degree sign as the single byte 0xB0; it
    // parses the same, at the same positions.
    if (codePage1252)
        for (size_t at; (at = text.find(kDegreeSign)) != std::string::npos;)
            text.replace(at, 2, "\xB0");
    double v = -12345.0;
    uint32_t r = ParseValue(text, c.flags, v);
    EXPECT_EQ(ParseErrorCode(r), c.code) << "'" << c.text << "' flags 0x" << std::hex << c.flags;
    if (c.code == 0) {
        EXPECT_NEAR(v, c.value, 1e-12) << "'" << c.text << "'";
    } else {
        EXPECT_EQ(ParseErrorPosition(r), c.position) << "'" << c.text << "'";
        EXPECT_EQ(v, -12345.0) << "a failed parse leaves the result alone";
    }
}

}  // namespace

TEST(DisplayFormatTest, AnglesFormat) {
    const double carry = 10.0 + 59.0 / 60.0 + 59.999999 / 3600.0;
    const FormatCase cases[] = {
        // The worked examples.
        {43.774444, 64, 2, kLat | kFmtDms | kFmtLetter, 0, "43°46'28.00\"N"},
        {-79.498611, 64, 2, kLon, 0, "-79.50°"},
        // Range: the limits format, beyond them is an error; NaN is out of range too.
        {90.0, 64, 2, kLat, 0, "90.00°"},
        {-90.0, 64, 0, kLat | kFmtDms | kFmtLetter, 0, "90°00'00\"S"},
        {90.000001, 64, 2, kLat, 3, ""},
        {180.0, 64, 2, kLon, 0, "180.00°"},
        {-180.5, 64, 2, kLon, 4, ""},
        {NAN, 64, 2, kLat, 3, ""},
        {1.0, 64, 2, 0x01, 0, "1.00"},  // no angle bit: a number
        // Seconds that round up carry into the minutes and degrees.
        {carry, 64, 2, kLat | kFmtDms, 0, "11°00'00.00\""},
        {carry, 64, 6, kLat | kFmtDms, 0, "10°59'59.999999\""},
        // Seconds below 10 get a leading zero, decided after rounding.
        {45.0 + 5.0 / 3600.0, 64, 2, kLat | kFmtDms, 0, "45°00'05.00\""},
        {45.0 + 9.996 / 3600.0, 64, 2, kLat | kFmtDms, 0, "45°00'10.00\""},
        {45.0 + 9.996 / 3600.0, 64, 0, kLat | kFmtDms, 0, "45°00'10\""},
        // Letters, first or last; west positive only changes longitudes shown with a sign.
        {-43.5, 64, 2, kLat | kFmtLetter | kFmtLetterFirst, 0, "S43.50°"},
        {-79.498611, 64, 2, kLon | kFmtDms | kFmtLetter | kFmtLetterFirst, 0, "W79°29'55.00\""},
        {79.5, 64, 4, kLon | kFmtLetter, 0, "79.5000°E"},
        {-79.5, 64, 2, kLon | kFmtWestPositive, 0, "79.50°"},
        {79.5, 64, 2, kLon | kFmtWestPositive, 0, "-79.50°"},
        {-79.5, 64, 2, kLon | kFmtWestPositive | kFmtLetter, 0, "79.50°W"},
        {-43.5, 64, 2, kLat | kFmtWestPositive, 0, "-43.50°"},
        {5.25, 64, 2, kLat, 0, "5.25°"},
        // A small buffer gives up decimals, then fails.
        {-79.498611, 7, 2, kLon, 0, "-79.50°"},
        {-79.498611, 6, 2, kLon, 0, "-79.5°"},
        {-79.498611, 5, 2, kLon, 0, "-79°"},
        {-79.498611, 4, 2, kLon, 0, "-79°"},
        {-79.498611, 3, 2, kLon, 2, ""},
        {43.774444, 13, 2, kLat | kFmtDms | kFmtLetter, 0, "43°46'28.00\"N"},
        {43.774444, 11, 2, kLat | kFmtDms | kFmtLetter, 0, "43°46'28\"N"},
        {43.774444, 9, 2, kLat | kFmtDms | kFmtLetter, 2, ""},
        // Rounding that adds an integer digit costs a decimal rather than the room.
        {9.9999, 5, 2, kLat, 0, "10.0°"},
        {9.9999, 6, 2, kLat, 0, "10.00°"},
    };
    for (const auto& c : cases) CheckFormat(c);
}

TEST(DisplayFormatTest, NumbersFormat) {
    const FormatCase cases[] = {
        // size is the number of characters that may be shown.
        {1234.56789, 32, 2, kFmtFixed, 0, "1234.57"},
        {1234.56789, 32, 2, kFmtScientific, 0, "1.23e+003"},
        {1234.56789, 32, 0, kFmtFixed, 0, "1235"},
        {-1234.56789, 32, 6, kFmtFixed, 0, "-1234.567890"},
        {-0.000123, 32, 2, kFmtScientific, 0, "-1.23e-004"},
        {0.0, 32, 2, kFmtScientific, 0, "0.00e+000"},
        {1e-300, 32, 1, kFmtScientific, 0, "1.0e-300"},
        {0.0, 32, 2, kFmtFixed, 0, "0.00"},
        {-0.0, 32, 2, kFmtFixed, 0, "0.00"},
        {1e20, 32, 2, kFmtFixed, 0, "100000000000000000000.00"},
        // Scientific layout with little room: exactly sign + 6 shows no decimals.
        {1234.56789, 9, 2, kFmtScientific, 0, "1.23e+003"},
        {1234.56789, 8, 2, kFmtScientific, 0, "1.2e+003"},
        {1234.56789, 7, 2, kFmtScientific, 0, "1e+003"},
        {1234.56789, 6, 2, kFmtScientific, 0, "1e+003"},
        {-1234.56789, 7, 2, kFmtScientific, 0, "-1e+003"},
        {1960.0, 8, 2, kFmtScientific, 0, "2.0e+003"},  // rounded, not cut
        // Scientific with less room than "1e+003" falls back to fixed when the integer fits.
        {12.5, 5, 2, kFmtScientific, 0, "12.50"},
        {12.5, 4, 2, kFmtScientific, 0, "12.5"},
        {12.5, 3, 2, kFmtScientific, 0, "12"},  // 12.5 rounds to even
        {123456.0, 5, 2, kFmtScientific, 2, ""},
        // Fixed too wide for the width switches to scientific.
        {123456789.0, 8, 2, kFmtFixed, 0, "1.2e+008"},
        {123456789.0, 6, 2, kFmtFixed, 0, "1e+008"},
        {-123456789.0, 7, 2, kFmtFixed, 0, "-1e+008"},
        {123456789.0, 5, 2, kFmtFixed, 2, ""},
        // Fixed, cut to the width: decimals are rounded at the last one shown.
        {1.99, 4, 2, kFmtFixed, 0, "1.99"},
        {1.99, 3, 2, kFmtFixed, 0, "2.0"},
        {99.96, 3, 2, kFmtFixed, 0, "100"},
        {1234.6, 4, 2, kFmtFixed, 0, "1235"},
        {9.6, 1, 2, kFmtFixed, 2, ""},
        // Below 1: the minus sign only with a non-zero digit; decimals drop when short of room.
        {0.05, 9, 2, kFmtFixed, 0, "0.05"},
        {-0.05, 9, 2, kFmtFixed, 0, "-0.05"},
        {-0.001, 9, 2, kFmtFixed, 0, "0.00"},
        {0.04, 3, 2, kFmtFixed, 0, "0"},
        {0.96, 3, 2, kFmtFixed, 0, "1"},
        {-0.4, 4, 2, kFmtFixed, 0, "0"},
        {0.123456, 5, 6, kFmtFixed, 0, "0.123"},
        {0.123456, 7, 6, kFmtFixed, 0, "0.1235"},
        {-0.123456, 7, 6, kFmtFixed, 0, "-0.123"},
        // Errors.
        {1.0, 1, 2, kFmtFixed, 0, "1"},
        {1.0, 0, 2, kFmtFixed, 2, ""},
        {1.0, INT_MIN, 2, kFmtFixed, 2, ""},
        {45.0, INT_MIN, 2, kLat, 2, ""},
        {NAN, 32, 2, kFmtFixed, 5, ""},
        {INFINITY, 32, 2, kFmtScientific, 5, ""},
    };
    for (const auto& c : cases) CheckFormat(c);
    // Asking for everything gives a bounded text.
    const std::string longest = "45°00'00." + std::string(340, '0') + "\"";
    CheckFormat({45.0, INT_MAX, INT_MAX, kLat | kFmtDms, 0, longest.c_str()});
}

TEST(DisplayFormatTest, DigitConversionsMatchTheCLibrary) {
    // The C library's ecvt/fcvt are the reference for digits, point and sign; glibc's ecvt
    // may return one digit too many after a carry, so only the asked count is compared.
    const double values[] = {
        0.0,     -0.0,       1.0,         9.996, 99.4, 0.05, 0.001,       0.0049,           0.005,
        0.0051,  -0.001,     123456789.0, 0.125, 2.5,  0.96, -1234.56789, 3.14159265358979, 1e-7,
        6.02e23, -43.774444, 59.999999};
    for (double v : values) {
        for (int n = 1; n <= 12; ++n) {
            int point = 0, sign = 0;
            const char* ref = ecvt(v, n, &point, &sign);
            auto d = format_detail::SignificantDigits(v, n);
            ASSERT_TRUE(d.ok);
            EXPECT_EQ(d.digits, std::string(ref, static_cast<size_t>(n))) << v << " " << n;
            EXPECT_EQ(d.point, point) << v << " " << n;
            EXPECT_EQ(d.negative, sign != 0) << v;
        }
        for (int decimals = 0; decimals <= 8; ++decimals) {
            int point = 0, sign = 0;
            const char* ref = fcvt(v, decimals, &point, &sign);
            if (point + decimals > 17) continue;  // beyond what a double holds
            // glibc answers "0" at point 1 for a value that rounds to 0 at no decimals; we give
            // no digits, like any other value that rounds to 0, so no "-0" can show.
            if (decimals == 0 && std::fabs(v) < 0.5) continue;
            auto d = format_detail::FixedDigits(v, decimals);
            ASSERT_TRUE(d.ok);
            EXPECT_EQ(d.digits, ref) << v << " " << decimals;
            EXPECT_EQ(d.point, point) << v << " " << decimals;
            EXPECT_EQ(d.negative, sign != 0) << v;
        }
    }
    EXPECT_FALSE(format_detail::SignificantDigits(NAN, 3).ok);
    EXPECT_FALSE(format_detail::FixedDigits(INFINITY, 3).ok);
}

// Fixed numbers with room for every digit take a shorter path; they show what the C library
// prints at the same decimals (the exact binary value rounded, ties to even), the minus sign
// left out when only zeros show.
TEST(DisplayFormatTest, FixedNumbersMatchTheCLibrary) {
    std::vector<double> values = {0.0,   0.125,  0.375, 2.5,    3.5,        1.005,   2.675,
                                  0.005, 0.015,  1e-20, 5e-324, 999999.995, 1035.12, 1e14 + 0.5,
                                  -0.004, -0.125, -2.5, 123456.789, 0.1, 4503599627370497.0};
    std::srand(7);
    for (int i = 0; i < 20000; ++i) {
        double v = std::ldexp(static_cast<double>(std::rand()) * std::rand(), -(std::rand() % 90));
        values.push_back(std::rand() % 3 == 0 ? -v : v);
        values.push_back(std::round(v * 1000) / 1000 + 0.0005);  // near a tie at 3 decimals
    }
    for (double v : values) {
        for (int decimals = 0; decimals <= 15; ++decimals) {
            char want[400];
            std::snprintf(want, sizeof want, "%.*f", decimals, v);
            std::string expected = want;
            if (expected.find_first_of("123456789") == std::string::npos && expected[0] == '-')
                expected.erase(0, 1);
            // Beyond the 17 digits a double holds, zeros are shown (tested elsewhere).
            const size_t whole = expected.find('.') == std::string::npos ? expected.size()
                                                                          : expected.find('.');
            if (static_cast<int>(whole) - (v < 0 ? 1 : 0) + decimals > 17) continue;
            std::string out;
            int rc = FormatNumber(v, out, 60, decimals, kFmtFixed);
            ASSERT_EQ(rc, 0);
            ASSERT_EQ(out, expected) << v << " at " << decimals;
        }
    }
}

TEST(DisplayFormatTest, AnglesParse) {
    const double s15 = 45.0 + 30.0 / 60.0 + 15.0 / 3600.0;
    const ParseCase cases[] = {
        {"45", kLat, 0, 0, 45.0},
        {"45.5", kLat, 0, 0, 45.5},
        {"-45.5", kLat, 0, 0, -45.5},
        {"  +45.5", kLat, 0, 0, 45.5},
        {"45.", kLat, 0, 0, 45.0},
        {"45°", kLat, 0, 0, 45.0},
        {"45°N", kLat, 0, 0, 45.0},
        {"45°30N", kLat, 0, 0, 45.5},
        {"45°30'15\"", kLat, 0, 0, s15},
        {"45°30'15", kLat, 0, 0, s15},
        {"45°30'15.5\"N", kLat, 0, 0, s15 + 0.5 / 3600.0},
        {"45°30'15.5\"S  ", kLat, 0, 0, -(s15 + 0.5 / 3600.0)},
        {"N45.5", kLat, 0, 0, 45.5},
        {"s45.5", kLat, 0, 0, -45.5},
        {"45.5S", kLat, 0, 0, -45.5},
        {"90", kLat, 0, 0, 90.0},
        {"180W", kLon, 0, 0, -180.0},
        {"45°60'60\"", kLat, 0, 0, 46.0 + 1.0 / 60.0},
        {"e10", kLon, 0, 0, 10.0},
        // West positive: a sign given with the number is inverted, a letter means what it says.
        {"79.5", kLon | kFmtWestPositive, 0, 0, -79.5},
        {"-79.5", kLon | kFmtWestPositive, 0, 0, 79.5},
        {"79.5W", kLon | kFmtWestPositive, 0, 0, -79.5},
        {"79.5W", kLon, 0, 0, -79.5},
        {"79.5E", kLon | kFmtWestPositive, 0, 0, 79.5},
        {"45", kLat | kFmtWestPositive, 0, 0, 45.0},
        // Every error with its position (characters from 0, leading spaces and the degree
        // sign counting one each).
        {"", kLat, 902, 0, 0},
        {"   ", kLat, 902, 3, 0},
        {"N", kLat, 902, 1, 0},
        {"-", kLat, 902, 1, 0},
        {"°", kLat, 405, 0, 0},
        {"  .5°", kLat, 405, 4, 0},
        {".5N", kLat, 405, 2, 0},
        {"45°'", kLat, 506, 3, 0},
        {"45°30'N", kLat, 607, 6, 0},
        {"45°30'\"", kLat, 607, 6, 0},
        {"45°30'.5\"", kLat, 607, 8, 0},
        {"45NN", kLat, 701, 3, 0},
        {"45N x", kLat, 701, 4, 0},
        {"45°30'15\"5", kLat, 701, 9, 0},
        {"45 30", kLat, 801, 2, 0},
        {"45 ", kLat, 801, 2, 0},
        {"4x5", kLat, 801, 1, 0},
        {"45°30.5", kLat, 801, 5, 0},
        {"45°30'15\"\"", kLat, 701, 9, 0},
        {"45°3°", kLat, 801, 4, 0},
        {"45-", kLat, 101, 2, 0},
        {"--45", kLat, 101, 1, 0},
        {"N-45", kLat, 101, 1, 0},
        {"45°-30", kLat, 101, 3, 0},
        {"+45N", kLat, 301, 3, 0},
        {"45N", kLon, 301, 2, 0},
        {"N45S", kLat, 301, 3, 0},
        {"45E", kLat, 201, 2, 0},
        {"-45W", kLon, 201, 3, 0},
        {".5", kLat, 1005, 2, 0},
        {"45°30", kLat, 1107, 5, 0},
        {"45°30'", kLat, 1107, 6, 0},
        {"45°30'.5", kLat, 1107, 8, 0},
        {"91", kLat, 1209, 0, 0},
        {"  180.5", kLon, 1209, 2, 0},
        {"45°61N", kLat, 1310, 3, 0},
        {"90°01N", kLat, 1409, 3, 0},
        {"45°30'61\"", kLat, 1511, 6, 0},
        {"90°00'01\"", kLat, 1609, 6, 0},
        {"180°00'00.1\"E", kLon, 1609, 7, 0},
    };
    for (const auto& c : cases) CheckParse(c);
    for (const auto& c : cases) CheckParse(c, true);
}

TEST(DisplayFormatTest, NumbersParse) {
    const std::string sixtyThree(63, '1');
    const std::string sixtyFour(64, '1');
    const ParseCase cases[] = {
        {"1e5", kFmtFixed, 0, 0, 1e5},
        {"  -1.5", kFmtFixed, 0, 0, -1.5},
        {"+2", kFmtFixed, 0, 0, 2.0},
        {"1.", kFmtFixed, 0, 0, 1.0},
        {".25", kFmtFixed, 0, 0, 0.25},
        {"1.5E+2", kFmtScientific, 0, 0, 150.0},
        {"-2e-3", kFmtFixed, 0, 0, -0.002},
        {"1e-999", kFmtFixed, 0, 0, 0.0},  // too small for a double: zero
        {sixtyThree.c_str(), kFmtFixed, 0, 0, std::strtod(sixtyThree.c_str(), nullptr)},
        {"e5", kFmtFixed, 2, 0, 0},
        {".e5", kFmtFixed, 2, 1, 0},
        {"", kFmtFixed, 2, 0, 0},
        {"  -", kFmtFixed, 2, 3, 0},
        {"1e", kFmtFixed, 3, 2, 0},
        {"1e+", kFmtFixed, 3, 3, 0},
        {"1.2.3", kFmtFixed, 1, 3, 0},
        {"--1", kFmtFixed, 1, 1, 0},
        {"1-", kFmtFixed, 1, 1, 0},
        {"1e5e", kFmtFixed, 1, 3, 0},
        {"1e5.", kFmtFixed, 1, 3, 0},
        {"1 ", kFmtFixed, 1, 1, 0},
        {"1°", kFmtFixed, 1, 1, 0},
        {"45N", kFmtFixed, 1, 2, 0},
        {sixtyFour.c_str(), kFmtFixed, 4, 63, 0},
        {"  1e999", kFmtFixed, 12, 2, 0},
        {"-1e400", kFmtFixed, 12, 0, 0},
    };
    for (const auto& c : cases) CheckParse(c);
}

// Plain decimals take a shorter path than other numbers; both give the correctly rounded
// double, bit for bit (the sign of a zero included), at the edges of the shorter path too.
TEST(DisplayFormatTest, PlainDecimalsParseToTheNearestDouble) {
    std::vector<std::string> texts = {
        "0", "-0", "+0", "-0.000", "5.", "+.5", "-.5", "  42", "  -7.25", "007.50",
        "9007199254740992", "9007199254740993", "-9007199254740993.5", "900719925474099.3",
        "0.1", "0.3", "2.675", "1.005", "0.1234567890123456789012", "0.12345678901234567890123",
        "1.0000000000000000000001", "123456789012345678901234567890", "0.0000000000000000000001",
        "0.00000000000000000000001", "4.35", "732.6721", "999.9999", "1e5", "1.5E-3",
    };
    std::srand(20261223);
    for (int i = 0; i < 20000; ++i) {
        int digits = std::rand() % 18, point = std::rand() % (digits + 2);
        std::string t = (std::rand() % 4 == 0) ? "-" : "";
        for (int d = 0; d <= digits; ++d) {
            if (d == point) t += '.';
            t += static_cast<char>('0' + std::rand() % 10);
        }
        texts.push_back(t);
    }
    for (const auto& t : texts) {
        SCOPED_TRACE(t);
        double v = 1.0, want = std::strtod(t.c_str(), nullptr);
        ASSERT_EQ(ParseNumber(t, v), 0u);
        EXPECT_EQ(std::memcmp(&v, &want, sizeof v), 0) << v << " " << want;
    }
    // Whatever the shorter path does not take is still judged by the general one.
    for (const char* bad : {".", "-", "1.2.3", "1 ", "1-", "+-1", "1.5x", ""}) {
        double v = 0.0;
        EXPECT_NE(ParseNumber(bad, v), 0u) << bad;
    }
}

TEST(DisplayFormatTest, ParsingTrapsFaultsWhileAnotherOwnerHoldsTheTrap) {
    int owner = 0;
    ASSERT_TRUE(ArmMathTrap(&owner));
    double v = 0.0;
    EXPECT_EQ(ParseErrorCode(ParseNumber("1e400", v)), 12);
    EXPECT_EQ(ParseErrorCode(ParseLatLon(std::string(400, '9'), kLat, v)), 12);
    EXPECT_TRUE(MathTrapArmed());
    // A fault the holder has not looked at yet survives the parse.
    volatile double zero = 0.0;
    volatile double inf = 1.0 / zero;
    (void)inf;
    EXPECT_EQ(ParseNumber("1.5", v), 0u);
    EXPECT_EQ(ParseLatLon("45N", kLat, v), 0u);
    EXPECT_NE(std::fetestexcept(FE_DIVBYZERO), 0);
    EXPECT_TRUE(DisarmMathTrap(&owner));
    EXPECT_EQ(ParseNumber("2.5", v), 0u);
    EXPECT_EQ(v, 2.5);
}

TEST(DisplayFormatTest, FlagConversions) {
    struct Case {
        LatLonFormat format;
        bool latitude;
        unsigned flags;
        int decimals;
    };
    const Case cases[] = {
        {{0, 0, 0}, true, kLat | kFmtDms | kFmtLetter | kFmtLetterFirst, 0},
        {{1, 1, 1}, false, kLon | kFmtLetter, 2},
        {{1, 2, 2}, true, kLat, 4},
        {{0, 3, 3}, false, kLon | kFmtDms | kFmtWestPositive, 6},
    };
    for (const auto& c : cases) {
        auto fd = LatLonFormatToFlags(c.format, c.latitude);
        EXPECT_EQ(fd.flags, c.flags);
        EXPECT_EQ(fd.decimals, c.decimals);
        EXPECT_EQ(FlagsToLatLonFormat(c.flags, c.decimals), c.format);
    }
    // Every dialog setting survives the round trip.
    for (int style = 0; style <= 1; ++style)
        for (int hemisphere = 0; hemisphere <= 3; ++hemisphere)
            for (int precision = 0; precision <= 3; ++precision)
                for (bool latitude : {true, false}) {
                    LatLonFormat f{style, hemisphere, precision};
                    auto fd = LatLonFormatToFlags(f, latitude);
                    EXPECT_EQ(FlagsToLatLonFormat(fd.flags, fd.decimals), f);
                }
    // Odd decimals read as the default precision; out-of-range precisions are clamped.
    EXPECT_EQ(FlagsToLatLonFormat(kLat, 3).precision, 1);
    EXPECT_EQ(FlagsToLatLonFormat(kLat, 8).precision, 1);
    EXPECT_EQ(LatLonFormatToFlags({1, 2, 5}, true).decimals, 6);
    EXPECT_EQ(LatLonFormatToFlags({1, 2, -1}, true).decimals, 0);
}

TEST(DisplayFormatTest, FormattedAnglesParseBack) {
    // What the formatter shows, the parser reads back with the same flags, within the rounding
    // of the last shown digit.
    const double values[] = {0.0,        0.5,   -0.5,       9.99999,   43.774444, -79.498611,
                             89.9999999, -90.0, 123.456789, -179.9999, 180.0,     10.999999999};
    for (unsigned extra = 0; extra < 0x100; extra += 0x10) {
        for (unsigned kind : {kLat, kLon}) {
            unsigned flags = kind | extra;
            for (double v : values) {
                if (kind == kLat && std::fabs(v) > 90.0) continue;
                for (int decimals : {0, 2, 4, 6}) {
                    std::string text;
                    ASSERT_EQ(FormatValue(v, text, 64, decimals, flags), 0);
                    double back = 1e9;
                    uint32_t r = ParseValue(text, flags, back);
                    ASSERT_EQ(r, 0u) << text << " flags 0x" << std::hex << flags << " code "
                                     << std::dec << ParseErrorCode(r);
                    EXPECT_NEAR(back, v, 0.5 * std::pow(10.0, -decimals) + 1e-9)
                        << text << " flags 0x" << std::hex << flags;
                }
            }
        }
    }
}
