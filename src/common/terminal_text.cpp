/*
 * Copies text in one pass, keeping printable ASCII and the sequences SequenceLength accepts, and
 * writing other bytes and the C1 controls as escapes.
 */
#include "common/terminal_text.h"

#include <cstdio>

namespace orva::common {
namespace {

// The length of the valid UTF-8 sequence at s[i], 0 when none starts there.
size_t SequenceLength(std::string_view s, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    // A sequence cut off by the end of the text counts as none, which also keeps the reads below
    // inside the text.
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // No overlong forms, surrogates or code points beyond U+10FFFF.
    if (c == 0xE0 && byte(i + 1) < 0xA0) return 0;
    if (c == 0xED && byte(i + 1) >= 0xA0) return 0;
    if (c == 0xF0 && byte(i + 1) < 0x90) return 0;
    if (c == 0xF4 && byte(i + 1) >= 0x90) return 0;
    return n;
}

}  // namespace

std::string EscapeControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char code[8];
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        const size_t n = c >= 0x80 ? SequenceLength(text, i) : 0;
        if (n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned char>(text[i + 1]));
            out += code;
        } else if (n > 0) {
            out.append(text.substr(i, n));
        } else {
            std::snprintf(code, sizeof code, "\\x%02X", c);
            out += code;
        }
        // After a rejected byte the scan resumes at the very next one: C3 41 gives \xC3, then A.
        i += n > 0 ? n : 1;
    }
    return out;
}

}  // namespace orva::common
