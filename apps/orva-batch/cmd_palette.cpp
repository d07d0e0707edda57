// orva-batch palette: a map's colours changed as its palette pane changes them: an entry's name
// and colour set, an unused entry freed, a colour moved to another place with its pixels.

#include <memory>
#include <string>
#include <vector>

#include "batch_command.h"
#include "batch_map.h"
#include "map/canvas.h"
#include "map/map_file.h"

namespace orva::batch {
namespace {

using namespace orva::map;

// The comma-separated fields of text.
std::vector<std::string> Fields(const std::string& text) {
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == ',')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

// INDEX,NAME,R,G,B (the name may be empty) or INDEX,R,G,B for a colour without a name.
bool SetColour(DocPalette& palette, const std::string& value, std::string& why) {
    const size_t comma = value.find(',');
    NamedRgb c;
    const RgbReading read = comma == std::string::npos ? RgbReading::kShape
                                                       : ReadNamedRgb(value.substr(comma + 1), true, c);
    if (read == RgbReading::kShape) {
        why = "--colour takes INDEX,NAME,R,G,B or INDEX,R,G,B";
        return false;
    }
    const auto index = IntegerIn(value.substr(0, comma), 0, kPaletteSize - 1);
    if (!index || read == RgbReading::kRange) {
        why = "--colour takes an INDEX from 0 to 255 and components from 0 to 255";
        return false;
    }
    palette.SetRgb(*index, c.name ? std::optional<std::string_view>(*c.name) : std::nullopt, c.r, c.g,
                   c.b);
    return true;
}

int RunPalette(const std::vector<std::string>& words) {
    std::string error;
    auto args = Args::Parse(words, {"colour", "free", "move"}, {}, error);
    if (!args) return Usage("palette", error);
    if (args->Positional().size() != 2) return Usage("palette", "expected MAP and OUT");
    const std::string& in = args->Positional()[0];
    const std::string& out = args->Positional()[1];
    const int kind = MapFile_KindForExtension(out);
    if (kind != kMapFileO3m && kind != kMapFileBmp)
        return Usage("palette", "OUT must end in .o3m or .bmp");
    // OUT may be MAP itself: no other program's change may slip in between reading and saving.
    auto lock = LockForChange(out, error);
    if (!lock) return Fail(error);
    std::unique_ptr<MapImage> map;
    if (const int rc = ReadMapToChange(in, map); rc != kExitOk) return rc;
    DocPalette& palette = map->Palette();
    Canvas canvas;
    // In the order given: a later change sees the places an earlier move gave the colours.
    for (const auto& [option, value] : args->Options()) {
        if (option == "colour") {
            if (!SetColour(palette, value, error)) return Usage("palette", error);
        } else if (option == "free") {
            const auto index = IntegerIn(value, 0, kPaletteSize - 1);
            if (!index) return Usage("palette", "--free takes an INDEX from 0 to 255");
            if (palette.GetCount(*index) > 0)
                return Fail("colour " + value + " is used by " +
                            std::to_string(palette.GetCount(*index)) + " pixels");
            palette.ClearEntry(*index);
        } else if (option == "move") {
            const std::vector<std::string> f = Fields(value);
            const auto from = f.size() == 2 ? IntegerIn(f[0], 0, kPaletteSize - 1) : std::nullopt;
            const auto to = f.size() == 2 ? IntegerIn(f[1], 0, kPaletteSize - 1) : std::nullopt;
            if (!from || !to) return Usage("palette", "--move takes FROM,TO, indices from 0 to 255");
            if (!canvas.MoveColour(*map, *from, *to)) return Fail("cannot move colour " + f[0]);
        }
    }
    if (!MapFile_Write(*map, out, kind)) return Fail("cannot write " + out);
    return kExitOk;
}

BatchRegistrar r{{"palette",
                  "MAP OUT [--colour INDEX,NAME,R,G,B | --colour INDEX,R,G,B | --free INDEX | "
                  "--move FROM,TO]...",
                  "change a map's colours in the order given: set an entry's name and colour (a "
                  "colour without a name), free an unused entry, move a colour to another place "
                  "(its pixels follow)",
                  0, RunPalette}};

}  // namespace
}  // namespace orva::batch
