// Formatting of latitudes, longitudes and numbers for display.

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "common/display_format.h"

namespace orva::common {

namespace format_detail {

namespace {
// A double carries at most 17 significant decimal digits; further digits are shown as zeros.
constexpr int kMaxSignificant = 17;
}  // namespace

Digits SignificantDigits(double value, int count) {
    Digits d;
    if (!std::isfinite(value)) return d;
    count = std::max(count, 1);
    d.ok = true;
    d.negative = std::signbit(value);
    if (value == 0.0) {
        d.digits.assign(static_cast<size_t>(count), '0');
        d.point = 1;
        return d;
    }
    int n = std::min(count, kMaxSignificant);
    char buf[64];
    // "d.ddde[+-]x": rounded to exactly n digits (as printf's "%.*e"), moving the exponent
    // on a carry.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(value),
                                   std::chars_format::scientific, n - 1);
    *(ec == std::errc() ? end : buf) = '\0';
    const char* e = buf;
    while (*e != 'e' && *e != '\0') {
        if (*e >= '0' && *e <= '9') d.digits.push_back(*e);
        ++e;
    }
    d.point = (*e == 'e' ? std::atoi(e + 1) : 0) + 1;
    d.digits.resize(static_cast<size_t>(count), '0');
    return d;
}

Digits FixedDigits(double value, int decimals) {
    Digits d;
    if (!std::isfinite(value)) return d;
    decimals = std::max(decimals, 0);
    d.ok = true;
    d.negative = std::signbit(value);
    if (value == 0.0) {
        d.digits.assign(static_cast<size_t>(decimals) + 1, '0');
        d.point = 1;
        return d;
    }
    // Convert no more than the significant digits a double holds; pad the rest with zeros.
    // A lower bound of the integer digits from the binary exponent; the cap may let one digit
    // more than 17 through, which is harmless.
    int exponent2 = 0;
    std::frexp(value, &exponent2);
    int integerDigits = static_cast<int>(std::floor((exponent2 - 1) * 0.30102999566398120)) + 1;
    int precision = decimals;
    if (integerDigits + decimals > kMaxSignificant)
        precision = std::min(decimals, std::max(0, kMaxSignificant - integerDigits));
    char buf[800];  // up to 309 integer digits, the point and at most 341 decimals
    // The same digits as printf's "%.*f", several times faster.
    auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed, precision);
    if (ec != std::errc() || end == buf) {
        d.ok = false;
        return d;
    }
    std::string_view text(buf, static_cast<size_t>(end - buf));
    size_t dot = text.find('.');
    std::string_view whole = text.substr(0, dot);
    std::string fraction(dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1));
    fraction.resize(static_cast<size_t>(decimals), '0');
    if (whole == "0") {
        size_t zeros = fraction.find_first_not_of('0');
        if (zeros == std::string::npos) zeros = fraction.size();
        d.digits = fraction.substr(zeros);
        d.point = -static_cast<int>(zeros);
    } else {
        d.digits.assign(whole);
        d.digits += fraction;
        d.point = static_cast<int>(whole.size());
    }
    return d;
}

}  // namespace format_detail

using format_detail::Digits;
using format_detail::FixedDigits;
using format_detail::SignificantDigits;

namespace {

// Decimals beyond this are never useful and would only let a caller ask for huge texts.
constexpr int kMaxDecimals = 340;

constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

int FormatScientific(double value, std::string& out, int width, int decimals) {
    int sign = std::signbit(value) ? 1 : 0;
    // The shortest form is "1e+003"; with exactly that room no decimals are shown.
    if (width < sign + 6) return 2;
    decimals = std::clamp(decimals, 0, std::max(0, width - sign - 7));
    // Converted again at the digits shown, so the last one is rounded rather than cut.
    Digits d = SignificantDigits(value, decimals + 1);
    if (!d.ok) return 5;
    if (d.digits.empty()) return 6;
    int exponent = value == 0.0 ? 0 : d.point - 1;
    out.clear();
    if (sign) out.push_back('-');
    out.push_back(d.digits[0]);
    if (decimals > 0) {
        out.push_back('.');
        out.append(d.digits, 1, static_cast<size_t>(decimals));
    }
    char exp[16];
    std::snprintf(exp, sizeof exp, "e%c%03d", exponent < 0 ? '-' : '+', std::abs(exponent));
    out += exp;
    return 0;
}

// The value has integer digits (or rounds up to 1): sign, integer digits, and the point with
// as many decimals as fit; no point when none fits.
int FormatFixedWhole(double value, std::string& out, int width, int decimals, Digits d) {
    int sign = d.negative ? 1 : 0;
    for (;;) {
        if (!d.ok) return 7;
        if (d.digits.empty()) return 8;
        int length = sign + d.point + (decimals > 0 ? decimals + 1 : 0);
        if (length <= width) break;
        // Rounding up at fewer decimals may add an integer digit that leaves no room at all.
        if (decimals == 0)
            return FormatScientific(value, out, width, (width < 7 ? 0 : width - 6) - sign);
        // Converted again at the decimals that fit, so the last one is rounded rather than cut.
        decimals = std::max(0, width - sign - d.point - 1);
        d = FixedDigits(value, decimals);
    }
    out.clear();
    if (sign) out.push_back('-');
    out.append(d.digits, 0, static_cast<size_t>(d.point));
    if (decimals > 0) {
        out.push_back('.');
        out.append(d.digits, static_cast<size_t>(d.point), static_cast<size_t>(decimals));
    }
    return 0;
}

// True when one of the first `decimals` fraction digits of a value below 1 is not zero.
bool ShowsNonZero(const Digits& d, int decimals) {
    int zeros = -d.point;
    if (d.digits.empty() || zeros >= decimals) return false;
    return d.digits.find_first_not_of('0') < static_cast<size_t>(decimals - zeros);
}

int FormatFixed(double value, std::string& out, int width, int decimals) {
    Digits d = FixedDigits(value, decimals);
    if (!d.ok) return 7;
    if (value != 0.0 && d.point > 0) return FormatFixedWhole(value, out, width, decimals, d);

    // Below 1: "0", then the point and the decimals.
    int sign = d.negative ? 1 : 0;
    int wanted = decimals;
    if (width < decimals + sign + 2) {
        decimals = decimals < 3 ? 0 : decimals - 2;
        if (sign) decimals = std::max(0, decimals - 1);
    }
    if (decimals != wanted) d = FixedDigits(value, decimals);
    // Never more than the room, the minus sign included when it shows.
    while (decimals > 0 && 2 + decimals + ((sign && ShowsNonZero(d, decimals)) ? 1 : 0) > width)
        d = FixedDigits(value, --decimals);
    if (!d.ok) return 7;
    // Fewer decimals may round the value up to 1.
    if (value != 0.0 && d.point > 0) return FormatFixedWhole(value, out, width, decimals, d);

    out.clear();
    // The minus sign only when a non-zero digit shows: no "-0.00".
    if (sign && value != 0.0 && ShowsNonZero(d, decimals)) out.push_back('-');
    out.push_back('0');
    if (decimals > 0) {
        out.push_back('.');
        std::string fraction;
        if (value != 0.0) {
            fraction.assign(static_cast<size_t>(std::min(-d.point, decimals)), '0');
            fraction += d.digits;
        }
        fraction.resize(static_cast<size_t>(decimals), '0');
        out += fraction;
    }
    return 0;
}

// The digits of `magnitude` (finite, not negative, below 10^15) with `decimals` (at most 15)
// after the point, as the fixed conversion of the standard library writes them: the exact
// binary value rounded to the nearest, ties to even. Done in integers when the scaled value
// and its remainder fit in 128 bits; nullptr leaves it to that conversion.
char* ExactFixed(double magnitude, int decimals, char* buf) {
#ifdef __SIZEOF_INT128__
    static constexpr uint64_t kTens[] = {1ull,
                                         10ull,
                                         100ull,
                                         1000ull,
                                         10000ull,
                                         100000ull,
                                         1000000ull,
                                         10000000ull,
                                         100000000ull,
                                         1000000000ull,
                                         10000000000ull,
                                         100000000000ull,
                                         1000000000000ull,
                                         10000000000000ull,
                                         100000000000000ull,
                                         1000000000000000ull};
    // magnitude = mantissa / 2^shift exactly, the mantissa an integer of at most 53 bits
    // (zero and numbers below the normal range are left to the library).
    const auto bits = std::bit_cast<uint64_t>(magnitude);
    const int biased = static_cast<int>(bits >> 52) & 0x7FF;
    if (biased == 0) return nullptr;
    const uint64_t mantissa = (bits & ((uint64_t(1) << 52) - 1)) | (uint64_t(1) << 52);
    const int shift = 1075 - biased;
    if (shift < 1 || shift > 120) return nullptr;
    using U128 = unsigned __int128;
    const U128 scaled = static_cast<U128>(mantissa) * kTens[decimals];  // below 2^103
    U128 q = scaled >> shift;
    const U128 rest = scaled - (q << shift), half = static_cast<U128>(1) << (shift - 1);
    if (rest > half || (rest == half && (q & 1))) ++q;
    // Below 10^15 * 10^15 + 1: the digits fit in 64 bits only up to 10^19.
    if (q >= static_cast<U128>(10000000000000000000ull)) return nullptr;
    const auto digits = static_cast<uint64_t>(q);
    const uint64_t whole = digits / kTens[decimals], part = digits % kTens[decimals];
    char* p = std::to_chars(buf, buf + 20, whole).ptr;
    if (decimals > 0) {
        *p++ = '.';
        uint64_t v = part;
        for (int i = decimals - 1; i >= 0; --i) {
            p[i] = static_cast<char>('0' + v % 10);
            v /= 10;
        }
        p += decimals;
    }
    return p;
#else
    (void)magnitude;
    (void)decimals;
    (void)buf;
    return nullptr;
#endif
}

// The common case of a fixed number: the digits the double holds, all of them shown, and room
// for them and the sign. One conversion gives exactly what the general path would build, the
// minus sign dropped when no digit but zero shows; false leaves the case to that path.
bool FormatFixedShort(double value, std::string& out, int width, int decimals, int sign) {
    // Below 10^k, k the room for integer digits beside the sign and a point, the integer part
    // fits however the value rounds (the general path's own test).
    const int k = std::min(width - sign - 1, 15);
    if (decimals > 15 || k < 0 || !(std::fabs(value) < kPowersOfTen[k])) return false;
    int exponent2 = 0;
    std::frexp(value, &exponent2);
    int integerDigits = static_cast<int>(std::floor((exponent2 - 1) * 0.30102999566398120)) + 1;
    if (integerDigits + decimals > format_detail::kMaxSignificant) return false;
    char buf[40];
    char* end = ExactFixed(std::fabs(value), decimals, buf);
    std::errc ec = std::errc();
    if (!end) {
        auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed,
                               decimals);
        end = r.ptr;
        ec = r.ec;
    }
    const int n = static_cast<int>(end - buf);
    if (ec != std::errc() || n + sign > width) return false;
    bool nonZero = false;
    for (const char* p = buf; p < end && !nonZero; ++p) nonZero = *p >= '1' && *p <= '9';
    out.clear();
    if (sign && nonZero) out.push_back('-');
    out.append(buf, static_cast<size_t>(n));
    return true;
}

}  // namespace

FlagsAndDecimals LatLonFormatToFlags(const LatLonFormat& format, bool isLatitude) {
    unsigned flags = isLatitude ? kFmtLatitude : kFmtLongitude;
    if (format.style == 0) flags |= kFmtDms;
    switch (format.hemisphere) {
        case 0:
            flags |= kFmtLetter | kFmtLetterFirst;
            break;
        case 1:
            flags |= kFmtLetter;
            break;
        case 3:
            flags |= kFmtWestPositive;
            break;
        default:
            break;
    }
    int decimals = std::clamp(format.precision, 0, 3) * 2;
    return {flags, decimals};
}

LatLonFormat FlagsToLatLonFormat(unsigned flags, int decimals) {
    LatLonFormat f;
    f.style = (flags & kFmtDms) ? 0 : 1;
    if (flags & kFmtLetter)
        f.hemisphere = (flags & kFmtLetterFirst) ? 0 : 1;
    else
        f.hemisphere = (flags & kFmtWestPositive) ? 3 : 2;
    f.precision = decimals == 0 ? 0 : decimals == 4 ? 2 : decimals == 6 ? 3 : 1;
    return f;
}

int FormatNumber(double value, std::string& out, int width, int decimals, int mode) {
    out.clear();
    if (width <= 0) return 2;
    if (!std::isfinite(value)) return 5;
    if (value == 0.0) value = 0.0;  // no "-0"
    decimals = std::clamp(decimals, 0, std::min(width, kMaxDecimals));
    const int sign = std::signbit(value) ? 1 : 0;
    const bool scientific = (mode & kFmtScientific) != 0;
    if (!scientific && FormatFixedShort(value, out, width, decimals, sign)) return 0;
    // The integer digits at decimals + 1 significant digits decide whether the integer part
    // fits. Below 10^k it has at most k + 1 digits however it rounds, which spares the
    // conversion in the common case.
    int integerDigits = 0;
    int k = std::min(width - sign - 1, 15);
    if ((scientific && width >= sign + 6) || (k >= 0 && std::fabs(value) < kPowersOfTen[k])) {
        integerDigits = std::min(width - sign, 16);  // fits; the exact count is not needed
    } else {
        Digits d = SignificantDigits(value, decimals + 1);
        if (!d.ok) return 5;
        if (d.digits.empty()) return 6;
        integerDigits = std::max(d.point, 0);
    }
    int rc;
    if (scientific) {
        if (width < sign + 6) {
            if (sign + std::max(integerDigits, 1) > width) return 2;
            rc = FormatFixed(value, out, width, std::min(width, kMaxDecimals));
        } else {
            rc = FormatScientific(value, out, width, decimals);
        }
    } else if (sign + integerDigits > width) {
        rc = FormatScientific(value, out, width, (width < 7 ? 0 : width - 6) - sign);
    } else {
        rc = FormatFixed(value, out, width, decimals);
    }
    if (rc != 0) out.clear();
    return rc;
}

int FormatLatLon(double value, std::string& out, int size, int decimals, unsigned flags) {
    out.clear();
    bool latitude = (flags & kFmtLatitude) != 0;
    if (!latitude && !(flags & kFmtLongitude)) return 1;
    double magnitude = std::fabs(value);
    if (!(magnitude <= (latitude ? 90.0 : 180.0))) return latitude ? 3 : 4;
    bool negative = value < 0.0;

    std::string prefix, suffix;
    if (flags & kFmtLetter) {
        char letter = latitude ? (negative ? 'S' : 'N') : (negative ? 'W' : 'E');
        ((flags & kFmtLetterFirst) ? prefix : suffix).push_back(letter);
    } else {
        bool minus = negative;
        if (!latitude && (flags & kFmtWestPositive)) minus = !negative;
        if (minus) prefix = "-";
    }
    bool dms = (flags & kFmtDms) != 0;

    // Room in characters: the width counts what is shown (a string needs no terminator).
    int room = size > 0 ? size : 0;
    int needed = magnitude < 10.0 ? 2 : magnitude < 100.0 ? 3 : 4;
    if (!prefix.empty() || !suffix.empty()) needed += 1;
    if (dms) needed += 6;
    if (room < needed) return 2;
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    if (decimals > 0 && room < decimals + needed + 1) decimals = std::max(0, room - needed - 1);

    // Rounding may add an integer digit (9.999 shows as 10.00); give up decimals then.
    for (;; --decimals) {
        std::string text = prefix;
        int rc;
        if (!dms) {
            std::string number;
            int width = room - static_cast<int>(prefix.size() + suffix.size()) - 1;
            rc = FormatNumber(magnitude, number, width, decimals, kFmtFixed);
            if (rc != 0) return rc;
            text += number;
            text += kDegreeSign;
        } else {
            // Half of the last shown unit of seconds, so that degrees and minutes carry.
            double unit = decimals < 16 ? 1.0 / kPowersOfTen[decimals] : std::pow(10.0, -decimals);
            double term = 0.5 / 3600.0 * unit;
            double shifted = magnitude + term;
            double whole = std::floor(shifted);
            double fraction = shifted - whole;
            unsigned degrees = static_cast<unsigned>(whole);
            unsigned minutes = std::min(59u, static_cast<unsigned>(fraction * 60.0));
            double seconds = (fraction * 60.0 - minutes) * 60.0 - 3600.0 * term;
            seconds = std::max(seconds, 0.0);
            // Rounding error near the carry must not show 60 seconds.
            if (seconds + 0.5 * unit >= 60.0) {
                seconds = 0.0;
                if (++minutes == 60) {
                    minutes = 0;
                    ++degrees;
                }
            }
            char head[32];
            std::snprintf(head, sizeof head, "%u%s%02u'", degrees, kDegreeSign, minutes);
            text += head;
            std::string number;
            rc =
                FormatNumber(seconds, number, decimals > 0 ? decimals + 3 : 2, decimals, kFmtFixed);
            if (rc != 0) return rc;
            // Seconds always show two integer digits; decided on the rounded text.
            if (number.find('.') == 1 || number.size() == 1) text.push_back('0');
            text += number;
            text.push_back('"');
        }
        text += suffix;
        // The degree sign is two bytes but one character.
        int length = static_cast<int>(text.size()) - 1;
        if (length <= room) {
            out = std::move(text);
            return 0;
        }
        if (decimals == 0) return 2;
    }
}

int FormatValue(double value, std::string& out, int size, int decimals, unsigned flags) {
    if (flags & (kFmtLatitude | kFmtLongitude))
        return FormatLatLon(value, out, size, decimals, flags);
    return FormatNumber(value, out, size, decimals,
                        static_cast<int>(flags & 0xFF));
}

}  // namespace orva::common
