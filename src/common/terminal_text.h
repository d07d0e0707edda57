#pragma once
// Text from files on its way to a terminal. A name or value read from a file may hold control
// characters (ESC, BEL, NUL, the 8-bit CSI) that would move the cursor, recolour the screen or
// ring; messages show them escaped instead.

#include <string>
#include <string_view>

namespace orva::common {

// The text with every C0 control (also TAB, CR and LF), DEL and byte that is no part of valid
// UTF-8 written as \xHH, and every C1 control (U+0080 to U+009F) as \u00HH; a backslash
// stays as it is. Other text is unchanged.
std::string EscapeControls(std::string_view text);

}  // namespace orva::common
