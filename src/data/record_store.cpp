#include "data/record_store.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "common/display_format.h"

namespace orva::data {
namespace {

constexpr int16_t kIntMarker = -32767;
constexpr int32_t kLongMarker = -2147483647;
constexpr float kFloatMarker = -1e38f;

template <typename T>
void Put(uint8_t* dst, T v) {
    std::memcpy(dst, &v, sizeof v);  // little-endian hosts only, checked at build time below
}
template <typename T>
T Get(const uint8_t* src) {
    T v;
    std::memcpy(&v, src, sizeof v);
    return v;
}
static_assert(std::endian::native == std::endian::little, "stores are written little-endian");

}  // namespace

double NumberToCell(int type, double v) {
    if (v == kUndefined) return kUndefined;
    double lo, hi;
    switch (type) {
        case kInt:
            lo = -32766;
            hi = 32767;
            break;
        case kLong:
            lo = -2147483646.0;
            hi = 2147483647.0;
            break;
        case kFloat:
            // The single nearest to 1e30 lies a little above it; a float cell holding it must
            // pass these rules again when it is copied (saving, copy on write).
            lo = static_cast<double>(-1e30f);
            hi = static_cast<double>(1e30f);
            break;
        case kDouble:
            lo = -1e300;
            hi = 1e300;
            break;
        default:
            return v;
    }
    // The range check is on the double, before any conversion; NaN fails both comparisons.
    if (!(v >= lo && v <= hi)) return kUndefined;
    switch (type) {
        case kInt:
        case kLong:
            return std::trunc(v);
        case kFloat:
            return static_cast<double>(static_cast<float>(v));
        default:
            return v;
    }
}

std::string_view FileText(std::string_view text) {
    // One comparison for most bytes: this runs for every text cell written.
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c <= '\r' && (c == '\0' || c == '\n' || c == '\r')) return text.substr(0, i);
    }
    return text;
}

bool HasLineBreak(std::string_view text) {
    // One comparison for most bytes, as in FileText.
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c <= '\r' && (c == '\n' || c == '\r')) return true;
    }
    return false;
}

void NumberText(const FieldDef& def, double value, std::string& out, size_t capacity) {
    out.clear();
    if (value == kUndefined || capacity == 0) return;
    int size = static_cast<int>(std::min<size_t>(capacity - 1, 4096));
    if (common::FormatValue(value, out, size, def.displayDecimals, def.displayStyle) != 0)
        out.clear();
    if (out.size() >= capacity) out.resize(CutChars(out, capacity - 1).size());
}

namespace {

// The common plain decimal, [sign] digits [. digits] with at most 15 digits, exactly as the
// parse below reads it: the digits make an integer a double holds exactly, and one division
// by an exact power of ten rounds it correctly, as the full conversion does. False for any
// other text, which takes the full parse.
bool PlainDecimal(std::string_view text, unsigned flags, double& value) {
    static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* p = text.data();
    const char* end = p + text.size();
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    uint64_t m = 0;
    int digits = 0, fraction = 0;
    const char* start = p;
    while (p < end && static_cast<unsigned>(*p - '0') < 10)
        m = m * 10 + static_cast<unsigned>(*p++ - '0');
    digits = static_cast<int>(p - start);
    if (digits == 0) return false;
    if (p < end && *p == '.') {
        const char* f = ++p;
        while (p < end && static_cast<unsigned>(*p - '0') < 10)
            m = m * 10 + static_cast<unsigned>(*p++ - '0');
        fraction = static_cast<int>(p - f);
        if (fraction == 0) return false;
        digits += fraction;
    }
    if (p != end || digits > 15) return false;
    double v = static_cast<double>(m);
    if (fraction > 0) v /= kPow10[fraction];
    if (flags & (common::kFmtLatitude | common::kFmtLongitude)) {
        const bool latitude = (flags & common::kFmtLatitude) != 0;
        if (v > (latitude ? 90.0 : 180.0)) {
            value = kUndefined;  // out of range: the parse refuses it
            return true;
        }
        // West positive: a sign given with the number is inverted.
        if (!latitude && (flags & common::kFmtWestPositive)) negative = !negative;
    }
    value = negative ? -v : v;
    return true;
}

}  // namespace

double TextNumber(const FieldDef& def, std::string_view text) {
    double value;
    if (text.empty()) return kUndefined;
    if (PlainDecimal(text, def.displayStyle, value)) return value;
    if (common::ParseValue(text, def.displayStyle, value) != 0) return kUndefined;
    return value;
}

void EncodeNumber(int type, double value, uint8_t* dst) {
    double v = NumberToCell(type, value);
    bool undef = v == kUndefined;
    switch (type) {
        case kInt:
            Put<int16_t>(dst, undef ? kIntMarker : static_cast<int16_t>(v));
            break;
        case kLong:
            Put<int32_t>(dst, undef ? kLongMarker : static_cast<int32_t>(v));
            break;
        case kFloat:
            Put<float>(dst, undef ? kFloatMarker : static_cast<float>(v));
            break;
        case kDouble:
            Put<double>(dst, undef ? kUndefined : v);
            break;
        case kText:
            Put<uint32_t>(dst, 0);
            break;
        default:
            break;
    }
}

double DecodeNumber(int type, const uint8_t* src) {
    switch (type) {
        case kInt: {
            int16_t v = Get<int16_t>(src);
            return v == kIntMarker ? kUndefined : v;
        }
        case kLong: {
            int32_t v = Get<int32_t>(src);
            return v == kLongMarker ? kUndefined : v;
        }
        case kFloat: {
            double v = Get<float>(src);
            return v == static_cast<double>(kFloatMarker) ? kUndefined : v;
        }
        case kDouble: {
            double v = Get<double>(src);
            return v == kUndefined ? kUndefined : v;
        }
        default:
            return kUndefined;
    }
}

void RecordStore::renameField(int f, const std::string& name, const std::string& tag) {
    FieldDef def;
    if (!fields_.get(f, def)) return;
    def.name = name;
    def.tag = tag;
    fields_.set(f, def);
}

}  // namespace orva::data
