#include <gtest/gtest.h>

#include <string>

#include "common/terminal_text.h"

namespace orva::common {
namespace {

TEST(TerminalTextTest, ControlCharactersAreEscapedAndOtherTextKept) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain text, 100%", "plain text, 100%"},
        {"a\x1b[2Jb", "a\\x1B[2Jb"},                       // ESC
        {std::string("n\0l\x07", 4), "n\\x00l\\x07"},      // NUL, BEL
        {"tab\there\r\n", "tab\\x09here\\x0D\\x0A"},
        {"del\x7f", "del\\x7F"},
        {"\xc2\x9b" "1m", "\\u009B1m"},                     // the 8-bit CSI in UTF-8
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x97\xba", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x97\xba"},
        {"raw \x9b byte", "raw \\x9B byte"},                 // no valid UTF-8
        {"\xe2\x82", "\\xE2\\x82"},                          // a cut sequence
        {"\xc0\xaf", "\\xC0\\xAF"},                          // an overlong form
        {"back\\slash", "back\\slash"},
    };
    for (const Case& c : cases) EXPECT_EQ(EscapeControls(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace orva::common
