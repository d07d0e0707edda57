// Fuzzes the number and angle parsers with the flags word taken from the first byte, and
// formats what they accept. Whatever the formatter shows must parse back to nearly the same
// value.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/display_format.h"

using namespace orva::common;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const unsigned flags = data[0];
    const int decimals = (data[1] & 0x0F) % 8;
    const int room = 1 + (data[1] >> 4) * 4;  // 1..61
    std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

    double value = 0.0;
    uint32_t r = ParseValue(text, flags, value);
    if (r != 0) {
        if (ParseErrorCode(r) == 0) std::abort();  // a failure must carry a code
        if (static_cast<size_t>(ParseErrorPosition(r)) > text.size()) std::abort();
        return 0;
    }
    if (!std::isfinite(value)) std::abort();
    const bool angle = (flags & (kFmtLatitude | kFmtLongitude)) != 0;
    if (angle && std::fabs(value) > ((flags & kFmtLatitude) ? 90.0 : 180.0)) std::abort();

    for (int size : {room, 64}) {
        std::string out;
        if (FormatValue(value, out, size, decimals, flags) != 0) continue;
        size_t chars = out.size() - (out.find(kDegreeSign) != std::string::npos ? 1 : 0);
        if (chars > static_cast<size_t>(size)) std::abort();  // at most `size` characters
        if (size != 64) continue;
        // With room enough, the shown value is off by at most half of its last digit: fixed
        // decimals for angles and fixed numbers, significant digits for scientific numbers.
        double back = 0.0;
        const uint32_t rc = ParseValue(out, flags, back);
        // The parser reads at most 63 characters: the formatter's 64 are refused at 63.
        if (out.size() > 63) {
            if (ParseErrorCode(rc) != 4 || ParseErrorPosition(rc) != 63) std::abort();
            continue;
        }
        if (rc != 0) std::abort();
        double half = 0.5 * std::pow(10.0, -decimals);
        double allowed =
            angle ? half + 1e-9 : half * (1.0 + std::fabs(value)) + 1e-15 * std::fabs(value);
        if (std::fabs(back - value) > allowed) std::abort();
    }
    return 0;
}
