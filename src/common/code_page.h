#pragma once
// Character sets of files: code page 1252 (ANSI), code page 437 (PC-8) and UTF-8, the program's
// own. A character a single-byte code page cannot hold is written as "?".

#include <string>
#include <string_view>

namespace orva::common {

std::string Cp1252ToUtf8(std::string_view bytes);
std::string Utf8ToCp1252(std::string_view text);
std::string Cp437ToUtf8(std::string_view bytes);
std::string Utf8ToCp437(std::string_view text);
// Between the two single-byte code pages directly (a character 437 cannot hold becomes "?").
std::string Cp437ToCp1252(std::string_view bytes);
std::string Cp1252ToCp437(std::string_view bytes);
// Replaces bytes that are not valid UTF-8 by reading them as code page 1252.
std::string SanitizeUtf8(std::string_view text);

// Tells whether a text read in pieces is UTF-8: a character may be split between pieces.
class Utf8Check {
public:
    // Takes the next piece; false once the bytes cannot be UTF-8.
    bool Feed(std::string_view bytes);
    // At the end: every byte was part of a well-formed character.
    bool Valid() const { return !bad_ && pending_.empty(); }
    // A character beyond ASCII was seen.
    bool MultiByte() const { return multiByte_; }

private:
    std::string pending_;  // the start of a character the next piece completes
    bool bad_ = false, multiByte_ = false;
};

}  // namespace orva::common
