#pragma once
// Display and parsing of latitudes, longitudes and numbers, driven by a flags word.

#include <cstdint>
#include <string>
#include <string_view>

namespace orva::common {

// The format flags word.
enum FormatFlags : unsigned {
    kFmtFixed = 0x01,         // number: fixed decimal
    kFmtScientific = 0x02,    // number: scientific notation
    kFmtLatitude = 0x04,      // value is a latitude
    kFmtLongitude = 0x08,     // value is a longitude
    kFmtDms = 0x10,           // degrees, minutes, seconds (else decimal degrees)
    kFmtWestPositive = 0x20,  // longitudes with a sign: west shown positive
    kFmtLetter = 0x40,        // hemisphere letter instead of a sign
    kFmtLetterFirst = 0x80,   // the letter comes first (else last)
};

// The degree sign in the program's UTF-8 text.
inline constexpr const char* kDegreeSign = "\xC2\xB0";

struct LatLonFormat {
    int style = 1;       // 0 = degrees, minutes, seconds; 1 = decimal degrees
    int hemisphere = 2;  // 0 = letter first; 1 = letter last; 2 = west negative; 3 = west positive
    int precision = 1;   // index 0..3 = 0, 2, 4, 6 decimals
    bool operator==(const LatLonFormat&) const = default;
};

struct NumberFormat {
    int notation = 1;  // 1 = fixed decimal, 2 = scientific
    int decimals = 2;  // 0, 2, 4 or 6
    bool operator==(const NumberFormat&) const = default;
};

struct ColumnFormat {
    int alignment = 3;    // 1 = left, 2 = center, 3 = right
    double width = 12.0;  // column width in characters, 0..64
    bool operator==(const ColumnFormat&) const = default;
};

struct FlagsAndDecimals {
    unsigned flags;
    int decimals;
};
// Precision indexes outside 0..3 (a hand-edited settings file) give 0 decimals below 0 and 6
// above 3.
FlagsAndDecimals LatLonFormatToFlags(const LatLonFormat& format, bool isLatitude);
LatLonFormat FlagsToLatLonFormat(unsigned flags, int decimals);

// Formatting answers 0 and sets `out`, or answers an error code (then `out` is empty). `size` is
// the number of characters that may be shown (at most `size` characters are produced); the
// degree sign counts as one character. When both kFmtLatitude and
// kFmtLongitude are set the value is taken as a latitude.
//   1 not an angle, 2 no room, 3 latitude beyond 90 (or not finite), 4 longitude beyond 180,
//   5 not a finite number, 7/8 conversion failures.
int FormatValue(double value, std::string& out, int size, int decimals, unsigned flags);
int FormatLatLon(double value, std::string& out, int size, int decimals, unsigned flags);
// `width` is the maximum number of characters; `mode` with kFmtScientific set is scientific
// ("1.23e+003"), otherwise fixed. Shown digits are always rounded, never cut.
int FormatNumber(double value, std::string& out, int width, int decimals, int mode);

// Parsing answers 0 and sets `result`, or answers the error code in the low 16 bits and the
// character position of the problem in the high 16 bits. Flags with kFmtLatitude or
// kFmtLongitude parse an angle, others a number. A trapped math fault answers code 12.
// The degree sign is accepted as UTF-8 "°" and as the single byte 0xB0.
// Positions count characters from 0 in the whole text, leading spaces included; a degree sign
// is one character in either form. Errors found at the end of the text are reported at its
// length in characters; range errors (12xx..16xx) at the first character of the field;
// 12 at the first character after the leading spaces; a too long number (4) at position 63.
// Angles: the degrees (and seconds) need a digit before any "." (".5" is 1005); with both
// kFmtLatitude and kFmtLongitude the range and west-positive rule are a latitude's, while
// letters of both kinds are accepted.
uint32_t ParseValue(std::string_view text, unsigned flags, double& result);
uint32_t ParseNumber(std::string_view text, double& result);
uint32_t ParseLatLon(std::string_view text, unsigned flags, double& result);

inline int ParseErrorCode(uint32_t r) { return static_cast<int>(r & 0xFFFF); }
inline int ParseErrorPosition(uint32_t r) { return static_cast<int>(r >> 16); }

namespace format_detail {
// The digit conversions under the formatter. `digits` holds the digits without a point or
// sign; the point goes after `point` digits (zero or negative: that many zeros come first).
struct Digits {
    bool ok = false;
    bool negative = false;
    int point = 0;
    std::string digits;
};
// `count` significant digits, rounded (at most 17 are converted, the rest are zeros).
// Zero gives `count` zeros with the point after the first.
Digits SignificantDigits(double value, int count);
// Every integer digit and `decimals` fraction digits, rounded, leading zeros dropped (a value
// that rounds to 0 gives no digits and point = -decimals; zero itself gives "0" followed by
// `decimals` zeros with point 1).
Digits FixedDigits(double value, int decimals);
}  // namespace format_detail

// Measurement units of lengths shown to the user. The system is read from section "Intl", key
// "iMeasure" of the settings file (default: the locale's system); 1 = inches, else centimetres.
int ReadMeasureSystem();
const char* UnitShortName();  // "in" or "cm"
const char* UnitLongName();   // "inches" or "centimetres"
double ToInches(double value);
double FromInches(double value);

}  // namespace orva::common
