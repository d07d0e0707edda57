/*
 * Turns UTF-8 text into byte keys that sort the way the texts collate. Key folds the text code
 * point by code point, decoding, lowering and encoding again, and passes the result to strxfrm_l.
 * The constructor obtains two separate locales, one for collation and one for letter case, and the
 * destructor frees them. Key overwrites the member folded_, so two threads must not call it on one
 * collator at the same time.
 */
#include "data/text_collation.h"

#include <clocale>
#include <langinfo.h>
#include <cstring>
#include <cwctype>
#include <locale.h>
#include <string.h>
#include <wctype.h>

namespace orva::data {
namespace {

locale_t AsLocale(void* p) {
    return static_cast<locale_t>(p);
}

// One code point of well-formed UTF-8 at text[i] and its length; a byte that starts none is
// taken as itself.
char32_t Decode(std::string_view text, size_t& i) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > text.size()) {
        ++i;
        return c;
    }
    // The mask strips the length bits of the first byte. For C3 A9 it is 0x1F, leaving 3, and the
    // loop then makes (3 << 6) | 0x29 = 0xE9.
    char32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        const auto d = static_cast<unsigned char>(text[i + k]);
        if ((d & 0xC0) != 0x80) {
            // Only the first byte is used up, so the bytes after it are decoded afresh.
            ++i;
            return c;
        }
        cp = (cp << 6) | (d & 0x3F);
    }
    i += len;
    return cp;
}

void Encode(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

TextCollator::TextCollator() {
    collate_ = newlocale(LC_COLLATE_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (!collate_) collate_ = newlocale(LC_COLLATE_MASK | LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    // Letter case is the same in every UTF-8 locale; C.UTF-8 knows it whatever the
    // environment's locale is.
    for (const char* name : {"C.UTF-8", "C.utf8", ""}) {
        fold_ = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0));
        // A locale with another character set is freed and the next name tried. If none is left,
        // fold_ stays null and Fold lowers just A to Z and its special letters.
        if (fold_ && std::strstr(nl_langinfo_l(CODESET, AsLocale(fold_)), "UTF-8")) break;
        if (fold_) freelocale(AsLocale(fold_));
        fold_ = nullptr;
    }
}

TextCollator::~TextCollator() {
    if (collate_) freelocale(AsLocale(collate_));
    if (fold_) freelocale(AsLocale(fold_));
}

std::string TextCollator::Fold(std::string_view text) const {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t cp = Decode(text, i);
        // Handled apart because towlower_l answers a single character.
        if (cp == 0xDF || cp == 0x1E9E) {  // sharp s folds to two letters
            out += "ss";
            continue;
        }
        if (cp == 0x17F) cp = 's';       // long s
        else if (cp == 0x3C2) cp = 0x3C3;  // final sigma
        else if (cp < 0x80) cp = cp >= 'A' && cp <= 'Z' ? cp + 32 : cp;
        else if (fold_) cp = static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), AsLocale(fold_)));
        Encode(cp, out);
    }
    return out;
}

void TextCollator::Key(std::string_view text, std::string& out) {
    folded_ = Fold(text);
    // The collation stops at a zero byte, as the text of a cell would.
    folded_.resize(std::strlen(folded_.c_str()));
    out.resize(folded_.size() * 4 + 16);
    for (;;) {
        size_t n = collate_ ? strxfrm_l(out.data(), folded_.c_str(), out.size(), AsLocale(collate_))
                            : 0;
        if (!collate_) {
            // Without a locale the folded bytes are the key, and UTF-8 bytes sort in code point
            // order.
            out = folded_;
            return;
        }
        if (n < out.size()) {
            out.resize(n);
            return;
        }
        // strxfrm_l answered the full key length without its zero byte. If 56 bytes were offered
        // and 80 are needed, the second call gets 81 and the key is then cut to 80.
        out.resize(n + 1);
    }
}

}  // namespace orva::data
