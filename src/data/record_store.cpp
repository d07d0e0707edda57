#include "data/record_store.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "common/display_format.h"
#include "data/file_numbers.h"

namespace orva::data {
namespace {

// Each marker lies outside the range NumberToCell accepts, so a real value cannot be mistaken for
// it: the lowest int cell is -32766, one above the marker.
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
            // The range test came before truncation: 32767.5 is refused for an int rather than cut
            // to 32767, while -3.7 becomes -3.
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
        // The result is a view into the caller's bytes and lives only as long as they do. A tab
        // (9) passes the first test but not the second, so it stays in the text.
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
    // Capacity 0 must leave here, since capacity - 1 below would wrap to the largest size_t.
    if (value == kUndefined || capacity == 0) return;
    int size = static_cast<int>(std::min<size_t>(capacity - 1, 4096));
    if (common::FormatValue(value, out, size, def.displayDecimals, def.displayStyle) != 0)
        out.clear();
    if (out.size() >= capacity) out.resize(CutChars(out, capacity - 1).size());
}

double TextNumber(const FieldDef& def, std::string_view text) {
    double value;
    if (text.empty()) return kUndefined;
    const uint32_t rc = common::ParseValue(text, def.displayStyle, value);
    if (rc == 0) return value;
    // The display format writes numbers of 1e61 and more in over 63 characters: still numbers.
    if (common::ParseErrorCode(rc) == 4 && ParseLongNumber(text, value)) return value;
    return kUndefined;
}

void EncodeNumber(int type, double value, uint8_t* dst) {
    // Values outside the type's range are kUndefined after this, which keeps the integer casts
    // below defined: 40000 for an int field is stored as -32767.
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
            // The marker is widened from the same float the cell holds; the double -1e38 is a
            // different number and would not match.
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
    // An index the list does not know leaves the fields as they were.
    if (!fields_.get(f, def)) return;
    def.name = name;
    def.tag = tag;
    fields_.set(f, def);
}

}  // namespace orva::data
