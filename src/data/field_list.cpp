/*
 * Holds the ordered field list of a table and the rules its entries must pass. Names are compared
 * and checked as code points: Decode steps through the UTF-8 text, while IsLetter and FoldCase
 * classify and fold what it returns. FieldList::add and FieldList::set both send a definition
 * through Check, which trims it and tests name, type and uniqueness before the list changes.
 * Lookups by name go through SameName, so letter case makes no difference to them.
 */
#include "data/field_list.h"

#include <array>
#include <cctype>

#include "common/buffered_file.h"
#include "resources/strings.h"

namespace orva::data {
namespace {

// The reserved words of the algorithm language; fields are its variables, so they may not
// take these names.
constexpr std::array<std::string_view, 38> kReserved = {
    "pi",     "record", "records", "true",    "keep",   "false", "delete", "undefined",
    "return", "sin",    "cos",     "tan",     "asin",   "acos",  "atan",   "sinh",
    "cosh",   "tanh",   "degrees", "radians", "sqrt",   "abs",   "floor",  "ceil",
    "ln",     "exp",    "log",     "pow",     "atan2",  "mod",   "hypot",  "if",
    "else",   "int",    "long",    "float",   "double", "local",
};

// Decodes one code point of UTF-8 at s[i]; a malformed byte stands for itself.
char32_t Decode(std::string_view s, size_t& i) {
    // Through unsigned char, because a plain char may be signed and bytes from 0x80 up would then
    // compare as negative.
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    // The lead byte tells how many continuation bytes follow. A sequence cut off by the end of the
    // text takes the one-byte way out below, so s is not read past its end.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra == 0 || i + static_cast<size_t>(extra) >= s.size()) {
        ++i;
        return c;
    }
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 1, 2 or 3 further
    // bytes. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    char32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((d & 0xC0) != 0x80) {
            ++i;
            return c;
        }
        cp = (cp << 6) | (d & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

// Letters of the character set files carry names in (code page 1252), as code points.
bool IsLetter(char32_t cp) {
    if (cp < 0x80) return std::isalpha(static_cast<int>(cp)) != 0;
    // 0xD7 and 0xF7 are the multiplication and division signs, which sit among the accented
    // letters.
    if (cp >= 0xC0 && cp <= 0xFF) return cp != 0xD7 && cp != 0xF7;
    switch (cp) {
        case 0xAA:
        case 0xB5:
        case 0xBA:
        case 0x160:
        case 0x161:
        case 0x152:
        case 0x153:
        case 0x17D:
        case 0x17E:
        case 0x178:
            return true;
        default:
            return false;
    }
}

// The lower-case form of a letter of code page 1252, as a code point.
char32_t FoldCase(char32_t cp) {
    if (cp < 0x80) return static_cast<char32_t>(std::tolower(static_cast<int>(cp)));
    // Capitals and small letters lie 0x20 apart here, so 0xC9 becomes 0xE9. The pairs outside this
    // block need the table below.
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 0x20;
    switch (cp) {
        case 0x152:
            return 0x153;
        case 0x160:
            return 0x161;
        case 0x17D:
            return 0x17E;
        case 0x178:
            return 0xFF;
        default:
            return cp;
    }
}

}  // namespace

int TypeWidth(int type) {
    switch (type) {
        case kInt:
            return 2;
        case kLong:
            return 4;
        case kFloat:
            return 4;
        case kDouble:
            return 8;
        // The record holds a 4-byte offset of the string, not its characters.
        case kText:
            return 4;
        default:
            return 0;
    }
}

const char* TypeName(int type) {
    // The string ids follow the order of FieldType, so renumbering the types would pick wrong
    // names.
    return type >= kInt && type <= kText ? res::String(21007 + type) : "";
}

std::string TrimBlanks(std::string_view text) {
    std::string s(text);
    common::TrimText(s);
    return s;
}

bool SameName(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size())
        if (FoldCase(Decode(a, i)) != FoldCase(Decode(b, j))) return false;
    // Both texts must be used up; otherwise a name would equal any longer one that begins with it.
    return i == a.size() && j == b.size();
}

bool IsReservedWord(std::string_view word) {
    for (auto k : kReserved)
        if (SameName(k, word)) return true;
    return false;
}

size_t CharCount(std::string_view text) {
    size_t n = 0;
    for (size_t i = 0; i < text.size();) {
        Decode(text, i);
        ++n;
    }
    return n;
}

std::string_view CutChars(std::string_view text, size_t maxChars) {
    // A character takes at least one byte, so text of no more bytes than maxChars needs no cut.
    if (text.size() <= maxChars) return text;
    size_t i = 0, n = 0;
    while (i < text.size() && n < maxChars) {
        Decode(text, i);
        ++n;
    }
    // The result points into the caller's text and must not outlive it.
    return text.substr(0, i);
}

// Length is not tested here; Check does that for list entries.
bool isValidFieldName(std::string_view name) {
    if (name.empty() || IsReservedWord(name)) return false;
    size_t i = 0;
    bool first = true;
    while (i < name.size()) {
        char32_t cp = Decode(name, i);
        bool ok = cp == '_' || IsLetter(cp) || (!first && cp >= '0' && cp <= '9');
        if (!ok) return false;
        first = false;
    }
    return true;
}

std::string KeepNameCharacters(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        size_t start = i;
        char32_t cp = Decode(text, i);
        // The source bytes are copied unchanged, so a result of equal size means that nothing was
        // dropped. It may still be empty, begin with a digit or be a reserved word.
        if (cp == '_' || IsLetter(cp) || (cp >= '0' && cp <= '9')) out.append(text.substr(start, i - start));
    }
    return out;
}

// The phrases continue a sentence that begins with the field, as in "field 3 has an invalid type".
const char* FieldErrorText(FieldError e) {
    switch (e) {
        case FieldError::kNone:
            return "is accepted";
        case FieldError::kTooMany:
            return "is more than 32 fields";
        case FieldError::kInvalidName:
            return "has an invalid name";
        case FieldError::kDuplicateName:
            return "has a duplicate name";
        case FieldError::kInvalidType:
            return "has an invalid type";
        case FieldError::kOutOfRange:
            return "does not exist";
    }
    return "is refused";
}

// Tidies `def` in place, even when it is then refused. `self` is the entry being replaced, or -1
// for a new one, so that an entry does not clash with its own name.
FieldError FieldList::Check(FieldDef& def, int self) const {
    def.name = TrimBlanks(def.name);
    def.tag = std::string(CutChars(TrimBlanks(def.tag), kMaxTagLength));
    if (!isValidFieldName(def.name) || CharCount(def.name) > kMaxNameLength)
        return FieldError::kInvalidName;
    if (def.type < kInt || def.type > kText) return FieldError::kInvalidType;
    int other = find(def.name);
    if (other >= 0 && other != self) return FieldError::kDuplicateName;
    return FieldError::kNone;
}

int FieldList::add(FieldDef def, FieldError* why) {
    // A full list is reported before the definition is looked at. `why` is also set on success, to
    // kNone.
    FieldError e = count() >= kMaxFields ? FieldError::kTooMany : Check(def, -1);
    if (why) *why = e;
    if (e != FieldError::kNone) return -1;
    fields_.push_back(std::move(def));
    return count() - 1;
}

int FieldList::remove(int index) {
    if (index < 0 || index >= count()) return -1;
    // Later fields move down by one, so indexes held by callers shift.
    fields_.erase(fields_.begin() + index);
    return 1;
}

int FieldList::find(std::string_view name) const {
    for (int i = 0; i < count(); ++i)
        if (SameName(fields_[static_cast<size_t>(i)].name, name)) return i;
    return -1;
}

int FieldList::type(int index) const {
    return index >= 0 && index < count() ? fields_[static_cast<size_t>(index)].type : kNoField;
}

bool FieldList::get(int index, FieldDef& out) const {
    if (index < 0 || index >= count()) return false;
    out = fields_[static_cast<size_t>(index)];
    return true;
}

bool FieldList::set(int index, FieldDef def, FieldError* why) {
    FieldError e = index < 0 || index >= count() ? FieldError::kOutOfRange : Check(def, index);
    if (why) *why = e;
    if (e != FieldError::kNone) return false;
    fields_[static_cast<size_t>(index)] = std::move(def);
    return true;
}

bool FieldList::hasTextField() const {
    for (const auto& f : fields_)
        if (f.type == kText) return true;
    return false;
}

}  // namespace orva::data
