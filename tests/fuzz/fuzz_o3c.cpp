// Reads arbitrary bytes as a contour setup file; the lists must still fit the style, also after
// a save and a second read (levels that round to one number in the file may stop that read).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/ini_file.h"
#include "contour/contour_file.h"

using namespace orva::contour;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orva::common::IniFile file;
    file.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    ContourSetup s;
    ReadContourSetup(s, file, {}, size % 2 ? 1.0 : 3.5);
    if (s.LevelCount() != s.ColourCount() + (s.Style() == kStyleLines ? 0 : 1)) std::abort();
    if (s.markerShape < 0 || s.markerShape >= kMarkerShapeCount) std::abort();
    if (s.grid.stepX < 1 || s.grid.stepY < 1 || s.grid.radius < 1) std::abort();
    orva::common::IniFile out;
    WriteContourSetup(s, out);
    ContourSetup back;
    ReadContourSetup(back, out, {}, size % 2 ? 1.0 : 3.5);
    if (back.LevelCount() != back.ColourCount() + (back.Style() == kStyleLines ? 0 : 1)) std::abort();
    return 0;
}
