#pragma once
// A double in 17 significant digits, exactly as printf's "%.17g" (and std::to_chars with the
// general format and precision 17) writes it, several times faster for the magnitudes data
// files hold: values from 1e-11 up to 1e17 are worked out with integer arithmetic, the others
// go to std::to_chars.

namespace orva::common {

// Room the text may need (more than it takes: digits are copied in whole blocks).
inline constexpr int kDigits17Room = 48;

// Writes v at out (at least kDigits17Room characters) and answers the end of the text.
char* WriteDigits17(char* out, double v);

}  // namespace orva::common
