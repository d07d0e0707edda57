/*
 * Converts numbers to text for delimited files and back. Cells go out either exactly or in their
 * field's display format; in the second case each text is parsed again and compared with the
 * value, and differences are counted together with the place of the first. Counters of separately
 * written pieces are joined in record order.
 */
#include "data/file_numbers.h"

#include <charconv>
#include <cmath>

#include "common/display_format.h"
#include "data/record_store.h"

namespace orva::data {

std::string ExactNumberText(double value, bool angle) {
    if (value == kUndefined || !std::isfinite(value)) return {};
    char buf[400];  // a fixed angle of 1e-300 has 300 zeros
    const double magnitude = std::fabs(value);
    // Fixed where it is short and plain; exponents for the very large and the very small.
    const bool fixed = angle || magnitude == 0.0 || (magnitude >= 1e-5 && magnitude < 1e17);
    // Without a precision, to_chars writes the fewest digits that read back as the same value: 0.5
    // gives "0.5", while 1e17 is past the fixed range and gives "1e+17".
    auto r = std::to_chars(buf, buf + sizeof buf, value,
                           fixed ? std::chars_format::fixed : std::chars_format::scientific);
    if (r.ec != std::errc()) return {};
    return std::string(buf, r.ptr);
}

bool ParseLongNumber(std::string_view text, double& value) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    // from_chars accepts a minus sign but no plus sign, so a plus is removed first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v,
                             std::chars_format::general);
    // The whole text must be used up, so "12 m" is refused; `value` is written on success only.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

void FileNumbers::Add(const FileNumbers& later) {
    if (later.rounded_ == 0) return;
    // `later` holds later records, so its first place counts only if none was noted here.
    if (rounded_ == 0) {
        firstRecord_ = later.firstRecord_;
        firstField_ = later.firstField_;
    }
    rounded_ += later.rounded_;
}

void FileNumbers::Text(const FieldDef& def, double value, int32_t r, int f, std::string& out) {
    const bool angle = (def.displayStyle & (common::kFmtLatitude | common::kFmtLongitude)) != 0;
    if (exact_) {
        out = ExactNumberText(value, angle);
        return;
    }
    NumberText(def, value, out);
    if (value == kUndefined) return;
    if (out.empty()) {  // better than losing it
        out = ExactNumberText(value, angle);
        return;
    }
    // With two decimals, 2.345 cannot read back as itself and is counted; 2.5 can and is not.
    if (TextNumber(def, out) == value) return;
    if (rounded_ == 0) {
        firstRecord_ = r;
        firstField_ = f;
    }
    ++rounded_;
}

}  // namespace orva::data
