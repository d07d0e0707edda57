#include "common/code_page.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace orva::common {
namespace {

// The upper halves; both code pages agree with ASCII below 0x80.
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// 0x80..0x9F; from 0xA0 on 1252 is Latin-1. The five unassigned bytes stand for the C1
// controls of the same value so that every byte survives a round trip.
constexpr char16_t kCp1252C1[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
};

char32_t From1252(unsigned char b) {
    // Outside 0x80..0x9F the byte value is the code point itself: 0xE9 is U+00E9. Inside, the
    // offset picks the entry, so 0x80 takes index 0 and gives U+20AC.
    if (b < 0x80 || b >= 0xA0) return b;
    return kCp1252C1[b - 0x80];
}

char32_t From437(unsigned char b) {
    return b < 0x80 ? b : kCp437High[b - 0x80];
}

// Reverse lookup of the upper half: the few code points are sorted once.
struct Reverse {
    // The code point comes first in the pair, so the default pair order sorts and searches by it.
    std::array<std::pair<char32_t, unsigned char>, 128> entries{};
    explicit Reverse(char32_t (*from)(unsigned char)) {
        for (int i = 0; i < 128; ++i)
            entries[i] = {from(static_cast<unsigned char>(0x80 + i)),
                          static_cast<unsigned char>(0x80 + i)};
        // Byte order is not code point order (in 1252, 0x80 gives U+20AC but 0x81 gives U+0081),
        // and the binary search in Find needs the latter.
        std::sort(entries.begin(), entries.end());
    }
    // The byte, or '?' when the code page has no such character.
    char Find(char32_t cp) const {
        // The entries cover the upper half alone, so ASCII has to be answered before the search.
        if (cp < 0x80) return static_cast<char>(cp);
        // Byte 0 is the smallest second member, so the search cannot step past an entry with this
        // code point. It stops at the next larger one, or at the end, when there is none; hence
        // both tests below.
        auto it = std::lower_bound(entries.begin(), entries.end(),
                                   std::pair<char32_t, unsigned char>{cp, 0});
        return (it != entries.end() && it->first == cp) ? static_cast<char>(it->second) : '?';
    }
};

const Reverse& To1252() {
    // Initialization of a local static runs once even when threads arrive together, and later
    // calls share the sorted table.
    static const Reverse r(From1252);
    return r;
}
const Reverse& To437() {
    static const Reverse r(From437);
    return r;
}

// Does not check for surrogates or values past U+10FFFF; callers pass code points from the byte
// tables. U+20AC takes the three-byte branch and becomes E2 82 AC.
void PutUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one well-formed UTF-8 sequence at text[i]; answers its length, or 0 when the byte
// there does not start one (overlong forms, surrogates and values past U+10FFFF included).
size_t DecodeUtf8(std::string_view text, size_t i, char32_t& cp) {
    // Plain char may be signed; without the cast, bytes from 0x80 up could compare as negative and
    // pass for ASCII.
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    size_t len;
    char32_t min;
    // C0 and C1 are left out because they could start nothing but overlong forms; 80..BF are
    // continuation bytes and cannot start a sequence.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2, min = 0x80, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3, min = 0x800, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4, min = 0x10000, cp = c & 0x07;
    } else {
        return 0;
    }
    // Must come before the loop, which reads up to text[i + len - 1]; a sequence cut off by the
    // end of the text counts as malformed.
    if (i + len > text.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        unsigned char d = static_cast<unsigned char>(text[i + k]);
        if ((d & 0xC0) != 0x80) return 0;
        // cp changes as bytes arrive, so it has no meaning to the caller when a later byte fails
        // and the answer is 0.
        cp = (cp << 6) | (d & 0x3F);
    }
    // E0 80 80 decodes to 0, below its minimum of 0x800, and F4 90 80 80 to 0x110000; the lead
    // byte ranges alone let both through.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

std::string ToUtf8(std::string_view bytes, char32_t (*from)(unsigned char)) {
    std::string out;
    // A guess at the growth, not a limit: an upper-half byte takes two or three bytes in UTF-8,
    // and the string grows further if needed.
    out.reserve(bytes.size() + bytes.size() / 4);
    for (char ch : bytes) {
        unsigned char b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            out += ch;
        else
            PutUtf8(out, from(b));
    }
    return out;
}

std::string FromUtf8(std::string_view text, const Reverse& table) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        char32_t cp;
        size_t len = DecodeUtf8(text, i, cp);
        if (len == 0) {
            out += '?';
            ++i;
        } else {
            out += table.Find(cp);
            i += len;
        }
    }
    return out;
}

// A byte-to-byte table between the two code pages.
struct Direct {
    std::array<char, 256> map{};
    Direct(char32_t (*from)(unsigned char), const Reverse& to) {
        // The counter is an int because an unsigned char would wrap before reaching 256. ASCII
        // maps to itself, and a missing character has its '?' stored here. From 437 to 1252, 0x82
        // goes through U+00E9 to 0xE9.
        for (int b = 0; b < 256; ++b) map[b] = to.Find(from(static_cast<unsigned char>(b)));
    }
    std::string Apply(std::string_view bytes) const {
        // One byte in gives one byte out, so the length is final and zero bytes in the input pass
        // through.
        std::string out(bytes.size(), '\0');
        for (size_t i = 0; i < bytes.size(); ++i)
            out[i] = map[static_cast<unsigned char>(bytes[i])];
        return out;
    }
};

}  // namespace

std::string Cp1252ToUtf8(std::string_view bytes) {
    return ToUtf8(bytes, From1252);
}
std::string Utf8ToCp1252(std::string_view text) {
    return FromUtf8(text, To1252());
}
std::string Cp437ToUtf8(std::string_view bytes) {
    return ToUtf8(bytes, From437);
}
std::string Utf8ToCp437(std::string_view text) {
    return FromUtf8(text, To437());
}

std::string Cp437ToCp1252(std::string_view bytes) {
    // The reverse table is needed just while the map is built; later calls do one array lookup per
    // byte.
    static const Direct d(From437, To1252());
    return d.Apply(bytes);
}

std::string Cp1252ToCp437(std::string_view bytes) {
    static const Direct d(From1252, To437());
    return d.Apply(bytes);
}

// Valid sequences are copied unchanged and replacements are themselves valid UTF-8, so a second
// pass changes nothing.
std::string SanitizeUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t cp;
        size_t len = DecodeUtf8(text, i, cp);
        if (len == 0) {
            // Every byte has a 1252 reading here, so nothing is dropped: a lone E9 becomes C3 A9.
            // The output can therefore outgrow the reserved size.
            PutUtf8(out, From1252(static_cast<unsigned char>(text[i])));
            ++i;
        } else {
            out.append(text.substr(i, len));
            i += len;
        }
    }
    return out;
}

bool Utf8Check::Feed(std::string_view bytes) {
    if (bad_) return false;
    std::string joined;
    if (!pending_.empty()) {
        joined = pending_;
        joined.append(bytes);
        pending_.clear();
        bytes = joined;
    }
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        // Runs of ASCII, the common case, 32 bytes and then eight at a time.
        if (i + 32 <= n) {
            uint64_t w[4];
            std::memcpy(w, bytes.data() + i, 32);
            if (((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ull) == 0) {
                i += 32;
                continue;
            }
        }
        if (i + 8 <= n) {
            uint64_t w;
            std::memcpy(&w, bytes.data() + i, 8);
            if ((w & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        char32_t cp;
        const size_t len = DecodeUtf8(bytes, i, cp);
        if (len == 0) {
            // A lead byte whose character goes on in the next piece.
            const size_t want = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3
                                : c >= 0xF0 && c <= 0xF4                      ? 4
                                                                              : 0;
            bool prefix = want > 0 && i + want > n;
            for (size_t k = i + 1; prefix && k < n; ++k)
                prefix = (static_cast<unsigned char>(bytes[k]) & 0xC0) == 0x80;
            if (!prefix) {
                bad_ = true;
                return false;
            }
            pending_.assign(bytes.substr(i));
            return true;
        }
        multiByte_ = true;
        i += len;
    }
    return true;
}

}  // namespace orva::common
