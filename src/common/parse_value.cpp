// Parsing of latitudes, longitudes and numbers typed by the user or read from files.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "common/display_format.h"
#include "common/math_guard.h"

namespace orva::common {

namespace {

uint32_t Result(int code, size_t position) {
    return static_cast<uint32_t>(code) |
           (static_cast<uint32_t>(std::min<size_t>(position, 0xFFFF)) << 16);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Converts a text already checked to be [sign] digits [. digits] [e [sign] digits] without
// depending on the C locale. A value beyond the range of a double is a math fault; one too
// small for it becomes zero.
double ConvertChecked(std::string_view text, MathGuard& guard) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0.0;
    auto [ptr, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (ec == std::errc() && ptr == text.data() + text.size()) return guard.Check(value);
    if (ec != std::errc::result_out_of_range) {
        guard.Fail(kMathInvalid);
        return 0.0;
    }
    // Out of range: overflow or underflow, told by the decimal magnitude of the text.
    bool negative = !text.empty() && text.front() == '-';
    long magnitude = 0;
    bool found = false, inFraction = false;
    size_t i = negative ? 1 : 0;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        char c = text[i];
        if (c == '.') {
            inFraction = true;
        } else if (!found && c != '0') {
            found = true;  // the value lies in [10^(magnitude-1), 10^magnitude)
            if (!inFraction) magnitude = 1;
        } else if (found && !inFraction) {
            ++magnitude;
        } else if (!found && inFraction) {
            --magnitude;
        }
    }
    long exponent = 0;
    bool exponentNegative = false;
    if (i < text.size()) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            exponentNegative = text[i++] == '-';
        for (; i < text.size(); ++i) exponent = std::min(exponent * 10 + (text[i] - '0'), 1000000L);
    }
    magnitude += exponentNegative ? -exponent : exponent;
    if (found && magnitude > 0) {
        guard.Fail(kMathOverflow);
        return 0.0;
    }
    return negative ? -0.0 : 0.0;
}

// One character of an angle text: the degree sign is two bytes in UTF-8 and one byte (0xB0)
// in code page 1252; everything else is taken a byte at a time.
struct Char {
    char c;
    bool degree;
    size_t bytes;
};

Char CharAt(std::string_view text, size_t i) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xB0)
        return {'\0', true, 2};
    if (b == 0xB0) return {'\0', true, 1};
    return {text[i], false, 1};
}

// The common case of a file's numbers, "[blanks][sign]digits[.digits]" with at most 2^53 as
// the digits read as one integer and at most 22 of them after the point: both that integer and
// the power of ten are exact doubles, so one division gives the correctly rounded value, the
// very value the general conversion finds. False for anything else (nothing is set).
bool ParseSimpleDecimal(std::string_view text, double& result) {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr uint64_t kExact = uint64_t(1) << 53;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end && *p == ' ') ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    uint64_t digits = 0;
    bool any = false;
    for (; p < end && IsDigit(*p); ++p, any = true) {
        digits = digits * 10 + static_cast<uint64_t>(*p - '0');
        if (digits > kExact) return false;
    }
    int fraction = 0;
    if (p < end && *p == '.') {
        for (++p; p < end && IsDigit(*p); ++p, ++fraction, any = true) {
            digits = digits * 10 + static_cast<uint64_t>(*p - '0');
            if (digits > kExact || fraction >= 22) return false;
        }
    }
    if (p != end || !any) return false;
    double value = static_cast<double>(digits) / kPowers[fraction];
    result = negative ? -value : value;
    return true;
}

}  // namespace

uint32_t ParseNumber(std::string_view text, double& result) {
    // The texts the general path refuses as too long are left to it.
    if (text.size() <= 63 && ParseSimpleDecimal(text, result)) return 0;
    MathGuard guard;
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    const size_t start = i;
    enum { kInteger, kFraction, kExponent } state = kInteger;
    bool mantissaSign = false, mantissaDigit = false, exponentSign = false, exponentDigit = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+' || c == '-') {
            if (state == kInteger && !mantissaDigit && !mantissaSign)
                mantissaSign = true;
            else if (state == kExponent && !exponentDigit && !exponentSign)
                exponentSign = true;
            else
                return Result(1, i);
        } else if (c == '.' && state == kInteger) {
            state = kFraction;
        } else if ((c == 'e' || c == 'E') && state != kExponent) {
            if (!mantissaDigit) return Result(2, i);
            state = kExponent;
        } else if (IsDigit(c)) {
            (state == kExponent ? exponentDigit : mantissaDigit) = true;
        } else {
            return Result(1, i);
        }
    }
    if (!mantissaDigit) return Result(2, text.size());
    if (state == kExponent && !exponentDigit) return Result(3, text.size());
    // The text fields this reads were at most 63 characters long.
    if (text.size() > 63) return Result(4, 63);
    double value = ConvertChecked(text.substr(start), guard);
    if (guard.Faulted()) return Result(12, start);
    result = value;
    return 0;
}

uint32_t ParseLatLon(std::string_view text, unsigned flags, double& result) {
    const bool latitude = (flags & kFmtLatitude) != 0;
    const double maximum = latitude ? 90.0 : 180.0;
    // A plain decimal angle within range, as the general path below reads it: the degrees need
    // a digit before any point there.
    double plain;
    if (text.size() <= 63 && ParseSimpleDecimal(text, plain)) {
        size_t d = text.find_first_not_of(" +-");
        if (d < text.size() && IsDigit(text[d]) && std::fabs(plain) <= maximum) {
            // West positive: a sign given with the number is inverted.
            result = !latitude && (flags & kFmtWestPositive) ? -plain : plain;
            return 0;
        }
    }
    MathGuard guard;
    size_t i = 0, pos = 0;
    while (i < text.size() && text[i] == ' ') ++i, ++pos;
    const size_t start = pos;
    if (i == text.size()) return Result(902, pos);

    int state = 1;
    bool negative = false, signOrLetter = false, letter = false, anyDigit = false;
    int degreeDigits = 0, secondDigits = 0;  // digits before any "." of the field
    std::string degreeText, minuteText, secondText;
    size_t degreePos = 0, minutePos = 0, secondPos = 0;

    for (; i < text.size(); ++pos) {
        const Char ch = CharAt(text, i);
        i += ch.bytes;
        const char c = ch.degree ? '\0' : ch.c;
        if (state == 7) {
            if (c == ' ') continue;
            return Result(701, pos);
        }
        const bool northSouth = c == 'N' || c == 'n' || c == 'S' || c == 's';
        const bool eastWest = c == 'E' || c == 'e' || c == 'W' || c == 'w';
        if (northSouth || eastWest) {
            const unsigned needs = northSouth ? kFmtLatitude : kFmtLongitude;
            if (!(flags & needs) || signOrLetter) return Result(northSouth ? 301 : 201, pos);
            signOrLetter = letter = true;
            if (c == 'S' || c == 's' || c == 'W' || c == 'w') negative = true;
            if (!anyDigit) continue;  // a leading letter
            // A trailing letter ends the number.
            if ((state == 1 || state == 2) && degreeDigits == 0) return Result(405, pos);
            if ((state == 4 || state == 5) && secondDigits == 0) return Result(607, pos);
            state = 7;
            continue;
        }
        if (state == 6) return Result(701, pos);
        if (c == '+' || c == '-') {
            if (anyDigit || signOrLetter) return Result(101, pos);
            signOrLetter = true;
            negative = c == '-';
            continue;
        }
        const bool digit = IsDigit(c);
        switch (state) {
            case 1:
            case 2:
                if (digit || (c == '.' && state == 1)) {
                    if (degreeText.empty()) degreePos = pos;
                    degreeText.push_back(c);
                    if (c == '.')
                        state = 2;
                    else if (state == 1)
                        ++degreeDigits;
                    anyDigit = anyDigit || digit;
                } else if (ch.degree) {
                    if (degreeDigits == 0) return Result(405, pos);
                    state = 3;
                } else {
                    return Result(801, pos);
                }
                break;
            case 3:
                if (digit) {
                    if (minuteText.empty()) minutePos = pos;
                    minuteText.push_back(c);
                } else if (c == '\'') {
                    if (minuteText.empty()) return Result(506, pos);
                    state = 4;
                } else {
                    return Result(801, pos);
                }
                break;
            case 4:
            case 5:
                if (digit || (c == '.' && state == 4)) {
                    if (secondText.empty()) secondPos = pos;
                    secondText.push_back(c);
                    if (c == '.')
                        state = 5;
                    else if (state == 4)
                        ++secondDigits;
                } else if (c == '"') {
                    if (secondDigits == 0) return Result(607, pos);
                    state = 6;
                } else {
                    return Result(801, pos);
                }
                break;
        }
    }

    if (!anyDigit) return Result(902, pos);
    if ((state == 1 || state == 2) && degreeDigits == 0) return Result(1005, pos);
    if ((state == 3 && !minuteText.empty()) || ((state == 4 || state == 5) && secondDigits == 0))
        return Result(1107, pos);

    double total = ConvertChecked(degreeText, guard);
    if (guard.Faulted()) return Result(12, start);
    if (total > maximum) return Result(1209, degreePos);
    if (!minuteText.empty()) {
        double minutes = ConvertChecked(minuteText, guard);
        if (guard.Faulted()) return Result(12, start);
        if (minutes > 60.0) return Result(1310, minutePos);
        total += minutes / 60.0;
        if (total > maximum) return Result(1409, minutePos);
    }
    if (!secondText.empty()) {
        double seconds = ConvertChecked(secondText, guard);
        if (guard.Faulted()) return Result(12, start);
        if (seconds > 60.0) return Result(1511, secondPos);
        total += seconds / 3600.0;
        if (total > maximum) return Result(1609, secondPos);
    }
    // West positive: a sign given with the number is inverted, a letter means what it says.
    // With both angle bits the value is a latitude, as the formatter takes it.
    if (!latitude && (flags & kFmtWestPositive) && !letter) negative = !negative;
    guard.Check(total);
    if (guard.Faulted()) return Result(12, start);
    result = negative ? -total : total;
    return 0;
}

uint32_t ParseValue(std::string_view text, unsigned flags, double& result) {
    if (flags & (kFmtLatitude | kFmtLongitude)) return ParseLatLon(text, flags, result);
    return ParseNumber(text, result);
}

}  // namespace orva::common
