// The typed settings above the INI parser: fonts, window placements and the list items of
// values, read from arbitrary text. Any text must give a value or none, never a crash; a font
// that reads is written back as text that reads as the same font.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/settings.h"

using namespace orva::common;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (auto font = ParseFontSpec(text)) {
        auto again = ParseFontSpec(FormatFontSpec(*font));
        if (!again || !(*again == *font)) std::abort();
    }
    WindowPlacement current;
    current.normal = {10, 20, 400, 300};
    const int screen = 1 + data[0] * 16;
    for (bool sizable : {false, true}) {
        auto p = ParseWindowPlacement(text, current, data[0] % 11, screen, screen * 3 / 4 + 1, sizable);
        if (p) FormatWindowPlacement(*p);
    }
    std::string_view cursor = text;
    for (int i = 0; i < 64 && !cursor.empty(); ++i) {
        const size_t before = cursor.size();
        switch ((data[0] + i) % 3) {
            case 0: NextListInt(cursor, 7, -1000, 1000); break;
            case 1: NextListString(cursor); break;
            default: NextListKeyword(cursor, 0, {"Lines", "Filled", "Markers"}); break;
        }
        if (cursor.size() > before) std::abort();
    }
    ParseBool(text);
    return 0;
}
