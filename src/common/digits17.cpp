#include "common/digits17.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace orva::common {
namespace {

using u128 = unsigned __int128;

constexpr uint64_t kTen16 = 10000000000000000ull;
constexpr uint64_t kTen17 = 100000000000000000ull;

constexpr uint64_t Pow5(int n) {
    uint64_t v = 1;
    for (int i = 0; i < n; ++i) v *= 5;
    return v;
}
// 5^27 is the largest power of five below 2^63.
constexpr int kMaxPow5 = 27;
struct Pow5Table {
    uint64_t v[kMaxPow5 + 1];
    constexpr Pow5Table() : v() {
        for (int i = 0; i <= kMaxPow5; ++i) v[i] = Pow5(i);
    }
};
constexpr Pow5Table kPow5;

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

char* Fallback(char* out, double v) {
    return std::to_chars(out, out + kDigits17Room, v, std::chars_format::general, 17).ptr;
}

// The 17 digits of |v| = m·2^e rounded half to even, scaled by 10^(16 - k); false when the
// digits do not fit [10^16, 10^17) or the numbers leave the exact range.
enum class Fit { kOk, kTooSmall, kTooLarge, kOutside };
Fit Digits(uint64_t m, int e, int k, uint64_t& digits) {
    const int p = 16 - k;
    if (p < 0 || p > kMaxPow5) return Fit::kOutside;
    const u128 n = u128(m) * kPow5.v[p];  // below 2^116
    const int s = e + p;                   // |v|·10^p = n·2^s
    uint64_t d;
    if (s >= 0) {
        if (s > 64) return Fit::kOutside;
        const u128 whole = n << s;
        if (s > 10 && (whole >> s) != n) return Fit::kOutside;
        if (whole >= kTen17) return Fit::kTooLarge;
        d = uint64_t(whole);
    } else {
        const int shift = -s;
        if (shift >= 127) return Fit::kOutside;
        const u128 q = n >> shift;
        if (q >= kTen17) return Fit::kTooLarge;
        const u128 rest = n - (q << shift);
        const u128 half = u128(1) << (shift - 1);
        d = uint64_t(q);
        if (d < kTen16) return Fit::kTooSmall;
        if (rest > half || (rest == half && (d & 1))) ++d;
    }
    if (d < kTen16) return Fit::kTooSmall;
    digits = d;
    return Fit::kOk;
}

}  // namespace

char* WriteDigits17(char* out, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const int biased = int((bits >> 52) & 0x7FF);
    if (biased == 0 || biased == 0x7FF) return Fallback(out, v);  // zero, subnormal, inf, nan
    const double a = std::fabs(v);
    if (!(a >= 1e-11 && a < 1e17)) return Fallback(out, v);
    const uint64_t m = (bits & ((uint64_t(1) << 52) - 1)) | (uint64_t(1) << 52);
    const int e = biased - 1075;  // |v| = m·2^e
    // floor(log10 of 2^(e + 52)): k or one below it.
    int k = int((int64_t(e + 52) * 78913) >> 18);
    uint64_t d = 0;
    for (int tries = 0;; ++tries) {
        if (tries == 3) return Fallback(out, v);
        const Fit fit = Digits(m, e, k, d);
        if (fit == Fit::kOk) break;
        if (fit == Fit::kOutside) return Fallback(out, v);
        k += fit == Fit::kTooLarge ? 1 : -1;
    }
    if (d == kTen17) {  // rounded up to the next power of ten
        d = kTen16;
        ++k;
    }
    if (k > 16) return Fallback(out, v);
    // Two digits at a time; the copies below move whole blocks, the ends are then set.
    char digits[34];
    std::memset(digits + 17, '0', 17);
    for (int i = 15; i >= 1; i -= 2) {
        std::memcpy(digits + i, kPairs + 2 * (d % 100), 2);
        d /= 100;
    }
    digits[0] = char('0' + d);
    int used = 17;  // the significant digits left once trailing zeros go
    while (used > 1 && digits[used - 1] == '0') --used;
    char* p = out;
    if (bits >> 63) *p++ = '-';
    if (k < -4) {  // d.ddde-XX
        *p++ = digits[0];
        if (used > 1) {
            *p++ = '.';
            std::memcpy(p, digits + 1, 16);
            p += used - 1;
        }
        *p++ = 'e';
        *p++ = '-';
        *p++ = char('0' + (-k) / 10);
        *p++ = char('0' + (-k) % 10);
        return p;
    }
    if (k >= 0) {
        const int whole = k + 1;
        std::memcpy(p, digits, 17);
        p += whole;
        if (used > whole) {
            *p++ = '.';
            std::memcpy(p, digits + whole, 16);
            p += used - whole;
        }
        return p;
    }
    *p++ = '0';
    *p++ = '.';
    std::memset(p, '0', 4);  // k is -1 .. -4
    p += -k - 1;
    std::memcpy(p, digits, 17);
    return p + used;
}

}  // namespace orva::common
