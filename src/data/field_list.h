#pragma once
// Field types, field definitions and the ordered field list of a table, with the rules for
// field names and the undefined value every type shares.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orva::data {

// The one representation of a missing value, in every type.
inline constexpr double kUndefined = -1e308;

enum FieldType : int {
    kNoField = 0,
    kInt = 1,
    kLong = 2,
    kFloat = 3,
    kDouble = 4,
    kText = 5,
};

inline constexpr int kMaxFields = 32;
inline constexpr int kMaxTextLength = 255;     // characters of a text cell
inline constexpr int kMaxNameLength = 12;      // characters a field name can hold
inline constexpr int kMaxReadNameLength = 11;  // what files and dialogs deliver
inline constexpr int kMaxTagLength = 16;

// Bytes a value of the type takes in a record (0 for no type).
int TypeWidth(int type);
// "int", "long", "float", "double", "text", or "" for no type.
const char* TypeName(int type);

struct FieldDef {
    std::string name;  // UTF-8, at most 12 characters
    std::string tag;   // UTF-8, at most 16 characters
    int type = kNoField;
    unsigned displayStyle = 0;  // flags word of the display format
    int displayDecimals = 0;
    int alignment = 3;  // 1 left, 2 centre, 3 right
    double width = 12.0;
    bool operator==(const FieldDef&) const = default;
};

// Trims leading and trailing blanks (spaces, the no-break space, control characters).
std::string TrimBlanks(std::string_view text);
// True when the name may name a field: not empty, not a reserved word of the algorithm
// language, a letter or underscore followed by letters, digits and underscores.
bool isValidFieldName(std::string_view name);
// True for the reserved words of the algorithm language (letter case ignored).
bool IsReservedWord(std::string_view word);
// The text with every character a field name cannot hold dropped: letters (of code page
// 1252), digits and "_" stay.
std::string KeepNameCharacters(std::string_view text);
// Case-insensitive equality of names (the letters of code page 1252; other characters compared
// as they are).
bool SameName(std::string_view a, std::string_view b);
// The number of characters (code points) of UTF-8 text.
size_t CharCount(std::string_view text);
// The text cut to at most `maxChars` characters, never inside a character.
std::string_view CutChars(std::string_view text, size_t maxChars);

// Why a field list refused an entry.
enum class FieldError {
    kNone,
    kTooMany,
    kInvalidName,
    kDuplicateName,
    kInvalidType,
    kOutOfRange,
};
// A short reason for messages: "has an invalid name", ...
const char* FieldErrorText(FieldError e);

class FieldList {
public:
    int count() const { return static_cast<int>(fields_.size()); }
    // The new index, or -1 (the reason in `why`). The name and tag are trimmed first.
    int add(FieldDef def, FieldError* why = nullptr);
    // 1, or -1 when out of range.
    int remove(int index);
    // Index or -1; letter case ignored.
    int find(std::string_view name) const;
    // Type of entry i, 0 when out of range.
    int type(int index) const;
    bool get(int index, FieldDef& out) const;
    const FieldDef& operator[](int index) const { return fields_[static_cast<size_t>(index)]; }
    // Same checks as add; the name may equal the entry's own.
    bool set(int index, FieldDef def, FieldError* why = nullptr);
    bool hasTextField() const;
    bool operator==(const FieldList&) const = default;

private:
    FieldError Check(FieldDef& def, int self) const;
    std::vector<FieldDef> fields_;
};

}  // namespace orva::data
