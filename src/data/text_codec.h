#pragma once
// Moving text between the program's UTF-8 and the character set of a file. Plain ASCII, the
// common case, is copied without a table lookup.

#include <cstdint>
#include <string>
#include <string_view>

namespace orva::data {

// charSet: 1 code page 1252, 2 code page 437, 3 UTF-8 (invalid bytes read as 1252).
void FileToUtf8(std::string_view bytes, int charSet, std::string& out);
void Utf8ToFile(std::string_view text, int charSet, std::string& out);
// The same; answers how many characters the character set could not hold (written as "?").
int64_t Utf8ToFileCounting(std::string_view text, int charSet, std::string& out);
bool IsAscii(std::string_view text);

}  // namespace orva::data
