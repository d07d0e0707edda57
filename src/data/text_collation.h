#pragma once
// Texts in alphabetical order: letter case folded, then compared by the C library's collation
// for the locale of the environment (LC_ALL, LC_COLLATE, LANG), which is code point order under
// the C locale. The program's own locale settings are left alone.

#include <string>
#include <string_view>

namespace orva::data {

class TextCollator {
public:
    TextCollator();
    ~TextCollator();
    TextCollator(const TextCollator&) = delete;
    TextCollator& operator=(const TextCollator&) = delete;

    // The text (UTF-8) with its letter case folded: lower case, and the few letters whose
    // folding is no single lower-case letter (ß as "ss") as they fold.
    std::string Fold(std::string_view text) const;
    // A key of the folded text whose bytes compare (as unsigned bytes, a shorter key first
    // where one is the start of the other) as the texts collate; no zero byte in it.
    void Key(std::string_view text, std::string& out);

private:
    void* collate_ = nullptr;  // the locale_t of the environment
    void* fold_ = nullptr;     // a UTF-8 locale_t for the letter case, when one exists
    std::string folded_;
};

}  // namespace orva::data
