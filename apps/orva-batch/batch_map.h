#pragma once
// What the map commands of orva-batch share: loading the map named on the command line and
// the GUI application that fonts and paged output need.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "map/map_image.h"

class QFont;

namespace orva::batch {

class Args;

// True for the extensions of the map files the program reads (O3M, IMG, BMP, DIB).
bool HasMapExtension(std::string_view path);

// The map named by the command, or kNotMine when the file is not a map (by content or name);
// a map file that cannot be read fails with its reason.
int LoadMap(const std::string& path, std::unique_ptr<map::MapImage>& map, int& kind);

// The map a command changes, read once it holds OUT's lock, with the messages of every map
// command: missing, not a map, or damaged (each failure printed; kExitFailed).
int ReadMapToChange(const std::string& path, std::unique_ptr<map::MapImage>& map);

// Makes the (offscreen) GUI application once; false when another kind of application runs.
bool EnsureGuiApplication();

// A colour option of a map command: a palette index of the map, or NAME,R,G,B found by colour
// or added to the map. Answers kExitOk with index, or the usage or failure code it printed
// (a missing option is a usage error).
int ColourOption(std::string_view command, const Args& args, std::string_view option,
                 map::MapImage& map, int& index);
// A whole number of text from low to high, or nothing.
std::optional<int> IntegerIn(const std::string& text, long long low, long long high);

// The colour of a NAME,R,G,B option: the name is everything before the last three numbers (it
// may hold commas, or be empty). With nameless, R,G,B alone reads too, as a colour without a
// name. kShape: too few fields; kRange: a component that is not a whole number 0 to 255.
struct NamedRgb {
    std::optional<std::string> name;
    int r = 0, g = 0, b = 0;
};
enum class RgbReading { kOk, kShape, kRange };
RgbReading ReadNamedRgb(const std::string& text, bool nameless, NamedRgb& out);

// A --font FAMILY,PIXELS option into the font; false when it does not read.
bool FontOption(const std::string& text, QFont& font);

}  // namespace orva::batch
