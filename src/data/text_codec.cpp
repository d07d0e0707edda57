/*
 * Converts text between UTF-8 and a file's character set, replacing the caller's output string
 * each time. Both directions first test for pure ASCII, whose bytes are the same in all three
 * sets, and only other text reaches the conversion chosen by charSet.
 */
#include "data/text_codec.h"

#include <cstdint>
#include <cstring>

#include "common/code_page.h"

namespace orva::data {

bool IsAscii(std::string_view text) {
    const char* p = text.data();
    size_t n = text.size(), i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        // Copying into w avoids a misaligned read, as p + i may have any address.
        std::memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ull) return false;
    }
    // Takes the up to seven bytes left: of 19, the words cover 0 to 15 and this loop 16 to 18.
    for (; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) & 0x80) return false;
    return true;
}

void FileToUtf8(std::string_view bytes, int charSet, std::string& out) {
    if (IsAscii(bytes)) {
        out.assign(bytes);
        return;
    }
    switch (charSet) {
        case 2:
            out = common::Cp437ToUtf8(bytes);
            break;
        case 3:
            out = common::SanitizeUtf8(bytes);
            break;
        // Code 1 and any unknown code land here.
        default:
            out = common::Cp1252ToUtf8(bytes);
            break;
    }
}

void Utf8ToFile(std::string_view text, int charSet, std::string& out) {
    if (IsAscii(text)) {
        out.assign(text);
        return;
    }
    switch (charSet) {
        case 2:
            out = common::Utf8ToCp437(text);
            break;
        case 3:
            out.assign(text);
            break;
        default:
            out = common::Utf8ToCp1252(text);
            break;
    }
}

}  // namespace orva::data

namespace orva::data {

int64_t Utf8ToFileCounting(std::string_view text, int charSet, std::string& out) {
    Utf8ToFile(text, charSet, out);
    if (charSet == 3 || IsAscii(text)) return 0;
    // Every character that stays is written as itself, so the question marks beyond those of
    // the text are the characters the set could not hold.
    auto marks = [](std::string_view s) {
        int64_t n = 0;
        for (char c : s) n += c == '?';
        return n;
    };
    // With one mark in text and three in out, two characters were lost.
    return marks(out) - marks(text);
}

}  // namespace orva::data
