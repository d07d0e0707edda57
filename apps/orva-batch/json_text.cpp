/*
 * Builds JSON literals as text, making strings valid UTF-8 before they are escaped.
 */
#include "json_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "common/code_page.h"

namespace orva::batch {

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    // As unsigned char, bytes from 0x80 up fail the c < 0x20 test, so multi-byte characters pass
    // through whole.
    for (unsigned char c : common::SanitizeUtf8(text)) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    return out + "\"";
}

std::string JsonNumber(double value) {
    if (!std::isfinite(value)) return "null";
    char buf[64];
    // Gives the shortest text that reads back as the same double, whatever the locale; it adds no
    // terminator, so r.ptr marks the end.
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

}  // namespace orva::batch
