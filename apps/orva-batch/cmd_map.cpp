// orva-batch commands on maps: new-map, info and convert of map files, render.

#include <charconv>
#include <functional>
#include <future>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>

#include "batch_command.h"
#include "batch_map.h"
#include "json_text.h"
#include "projection_options.h"
#include "common/buffered_file.h"
#include "common/safe_save.h"
#include "common/parallel.h"
#include "exchange/map_geotiff.h"
#include "projection/projection.h"
#include "projection/projection_choice.h"
#include "map/display_palette.h"
#include "map/map_file.h"
#include "map/rendered_picture.h"
#include "map/map_image.h"

namespace orva::batch {
namespace {

using namespace orva::map;
using namespace orva::geo;

// New maps keep to the sizes the New Map dialog allows; smaller maps can still be read.
constexpr int kMinNewMapSide = 10;


// "a,b" of whole numbers.
std::optional<std::pair<int, int>> IntegerPair(const std::string& text, long long low, long long high) {
    // Splits at the first comma only, so for "3,4,5" the second half handed to IntegerIn is "4,5".
    // Both halves are held to the same low and high, and one bad half makes the whole pair
    // nullopt.
    size_t comma = text.find(',');
    if (comma == std::string::npos) return std::nullopt;
    auto a = IntegerIn(text.substr(0, comma), low, high);
    auto b = IntegerIn(text.substr(comma + 1), low, high);
    if (!a || !b) return std::nullopt;
    return std::make_pair(*a, *b);
}

// Checks the words, builds the whole map in memory and takes the lock on OUT only just before
// writing, so a refusal up to then leaves OUT as it was.
int RunNewMap(const std::vector<std::string>& words) {
    std::string error;
    auto args = Args::Parse(words,
                            {"width", "height", "colour", "projection", "cm", "top", "bottom",
                             "true", "true2"},
                            {}, error);
    if (!args) return Usage("new-map", error);
    if (args->Positional().size() != 1) return Usage("new-map", "one OUT file is needed");
    const std::string& out = args->Positional()[0];
    int kind = MapFile_KindForExtension(out);
    if (kind != kMapFileO3m && kind != kMapFileBmp)
        return Usage("new-map", "OUT must end in .O3M or .BMP");
    if (!args->Has("width") || !args->Has("height"))
        return Usage("new-map", "--width and --height are needed");
    // The message below spells the limits out as text, so it has to change together with
    // kMinNewMapSide or kMaxMapSide.
    auto width = IntegerIn(*args->Value("width"), kMinNewMapSide, kMaxMapSide);
    auto height = IntegerIn(*args->Value("height"), kMinNewMapSide, kMaxMapSide);
    if (!width || !height) return Usage("new-map", "--width and --height take 10 to 9999");

    auto map = MapImage::Create(*width, *height);
    if (!map) return Fail("cannot make a map of that size");
    auto colours = args->Values("colour");
    // The count is checked before the loop because each option's position becomes its palette
    // index: the first --colour goes to entry 0, the third to entry 2.
    if (colours.size() > size_t(kPaletteSize)) return Usage("new-map", "at most 256 colours");
    if (colours.empty()) {
        map->Palette().SetRgb(0, "Background", 255, 255, 255);
    } else {
        for (size_t i = 0; i < colours.size(); ++i) {
            NamedRgb c;
            // The name is dereferenced below without a test, so kOk with false as the second
            // argument has to mean that a name was read. The palette command passes true instead
            // and tests c.name first.
            switch (ReadNamedRgb(colours[i], false, c)) {
                case RgbReading::kShape: return Usage("new-map", "--colour takes NAME,R,G,B");
                case RgbReading::kRange: return Usage("new-map", "--colour components are 0 to 255");
                case RgbReading::kOk: break;
            }
            map->Palette().SetRgb(int(i), *c.name, c.r, c.g, c.b);
        }
    }

    // Any one of these options counts as a wish for a projection, so --cm given alone is refused
    // for want of --projection and not silently ignored.
    bool anyProjection = false;
    for (std::string_view name : {"projection", "cm", "top", "bottom", "true", "true2"})
        anyProjection = anyProjection || args->Has(name);
    if (anyProjection) {
        if (!args->Has("projection")) return Usage("new-map", "a projection needs --projection");
        std::optional<MapProjection> projection;
        // The casts lose nothing: both sides have already been held to at most kMaxMapSide, well
        // below 32767. The projection is dereferenced only after kExitOk.
        int rc = ProjectionFromOptions(*args, "new-map", *args->Value("projection"),
                                       int16_t(*width), int16_t(*height), projection);
        if (rc != kExitOk) return rc;
        if (!map->AttachProjection(*projection)) return Fail("the map refused the projection");
    }
    // Has to follow the last change to the palette and come before the write; a failure here ends
    // the command with nothing written.
    if (!map->RecountColours()) return Fail("cannot count the map's colours");
    // Nothing is read from OUT, so the lock is needed only around the write. RunSetProjection and
    // RunConvert take theirs before they load the map.
    auto lock = LockForChange(out, error);
    if (!lock) return Fail(error);
    if (!MapFile_Write(*map, out, kind)) return Fail("cannot write " + out);
    return kExitOk;
}

// A map given a projection after it was made, as Set Map Projection gives one (a projection it
// had is replaced; its pixels and colours stay).
int RunSetProjection(const std::vector<std::string>& words) {
    std::string error;
    auto args = Args::Parse(words, {"projection", "cm", "top", "bottom", "true", "true2"}, {}, error);
    if (!args) return Usage("set-projection", error);
    if (args->Positional().size() != 2) return Usage("set-projection", "expected MAP and OUT");
    if (!args->Has("projection")) return Usage("set-projection", "--projection is needed");
    const std::string& out = args->Positional()[1];
    // The format written follows OUT's extension alone. The kind that LoadMap reports further down
    // is not used, so a map read in one format can be saved in the other.
    const int outKind = MapFile_KindForExtension(out);
    if (outKind != kMapFileO3m && outKind != kMapFileBmp)
        return Usage("set-projection", "OUT must end in .O3M or .BMP");
    // OUT may be MAP itself: held from reading to saving.
    auto lock = LockForChange(out, error);
    if (!lock) return Fail(error);
    std::unique_ptr<MapImage> map;
    int kind = 0;
    const int loaded = LoadMap(args->Positional()[0], map, kind);
    // RunInfo and RunConvert pass kNotMine on to their caller; here it becomes a plain failure
    // with its own message.
    if (loaded == kNotMine) return Fail(args->Positional()[0] + " is not a map file this program reads");
    if (loaded != kExitOk) return loaded;
    std::optional<MapProjection> projection;
    // The projection is made for the size of the loaded map, so this can only follow LoadMap, and
    // a bad projection value is reported only once the map has been read.
    const int rc = ProjectionFromOptions(*args, "set-projection", *args->Value("projection"),
                                         int16_t(map->Width()), int16_t(map->Height()), projection);
    if (rc != kExitOk) return rc;
    if (!map->AttachProjection(*projection)) return Fail("the map refused the projection");
    if (!MapFile_Write(*map, out, outKind)) return Fail("cannot write " + out);
    return kExitOk;
}

// Gathers the whole object in one string and prints it at the very end, so a map that fails to
// load leaves no half-written JSON on the output.
int RunInfo(const std::vector<std::string>& words) {
    if (words.size() != 1 || words[0].rfind("--", 0) == 0) {
        // Not a form a map understands; another info may.
        return kNotMine;
    }
    std::unique_ptr<MapImage> map;
    int kind = 0;
    int rc = LoadMap(words[0], map, kind);
    if (rc != kExitOk) return rc;
    const DocPalette& palette = map->Palette();
    int64_t masked = 0;
    for (int y = 0; y < map->Height(); ++y) {
        // The mask holds one bit per pixel. Whole bytes are counted at once and the remaining
        // pixels one by one, because the unused bits at the end of a row may hold anything. With a
        // width of 21, full is 2: two bytes cover pixels 0 to 15 and Masked is asked for 16 to 20.
        const uchar* row = map->Mask().constScanLine(y);
        int full = map->Width() / 8;
        for (int i = 0; i < full; ++i) masked += __builtin_popcount(row[i]);
        for (int x = full * 8; x < map->Width(); ++x) masked += map->Masked(x, y);
    }
    std::string json = "{\"kind\":\"map\",\"format\":\"" + std::string(MapFile_KindName(kind)) +
                       "\",\"width\":" + std::to_string(map->Width()) +
                       ",\"height\":" + std::to_string(map->Height()) +
                       ",\"memoryToOpen\":" + std::to_string(MapFile_MemoryToOpen(words[0])) +
                       ",\"kmPerPixel\":" + JsonNumber(map->GetKmPerPixel()) +
                       ",\"maskedPixels\":" + std::to_string(masked) + ",\"projection\":";
    if (const MapProjection* p = map->GetProjection()) {
        ProjectionParams params;
        LatLonBox box;
        // The two calls can fail independently: without parameters "params" stays an empty object,
        // and without a box "box" is null. The geometry name is written in either case.
        bool ok = ProjectionGetParams(*p, params);
        bool boxOk = ProjectionImageBox(*p, box);
        json += "{\"geometry\":\"" + std::string(ProjectionChoiceName(*p)) + "\",\"params\":{";
        if (ok) {
            json += "\"cm\":" + JsonNumber(params.centralMeridian) + ",\"top\":" + JsonNumber(params.top) +
                    ",\"bottom\":" + JsonNumber(params.bottom);
            // A projection with one true latitude gets "true", one with two gets "true" and
            // "true2", and other parameter sets get neither key.
            if (params.parameterSet == kParamSetOneTrue || params.parameterSet == kParamSetTwoTrue)
                json += ",\"true\":" + JsonNumber(params.trueLat);
            if (params.parameterSet == kParamSetTwoTrue) json += ",\"true2\":" + JsonNumber(params.trueLat2);
        }
        json += "},\"box\":";
        if (boxOk) {
            // Piece by piece: one long sum of strings here draws a false -Wrestrict from GCC 12.
            json += '[';
            // The order is south, west, north, east. Each number brings a comma after it, and the
            // last comma is then overwritten by the bracket: "[1,2,3,4," becomes "[1,2,3,4]".
            for (double v : {box.south, box.west, box.north, box.east}) json += JsonNumber(v) + ",";
            json.back() = ']';
        } else
            json += "null";
        json += "}";
    } else {
        json += "null";
    }
    json += ",\"colours\":[";
    bool first = true;
    for (int i = 0; i < kPaletteSize; ++i) {
        // Free entries are left out, so a position in the array is not a palette index; that is
        // why each element carries its own "index". With only entries 0 and 5 in use the array has
        // two elements.
        if (palette.IsFree(i)) continue;
        uint32_t c = palette.GetColour(i);
        char rgb[8];
        // The first component sits in the lowest byte, so 0x336699 is written as "#996633". The
        // masks keep each part to two digits, which with the # and the closing zero fill the 8
        // chars exactly.
        std::snprintf(rgb, sizeof rgb, "#%02x%02x%02x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        const std::string* name = palette.GetName(i);
        // An entry without a name gives a bare null, which a reader can tell from an empty name.
        // JsonString brings its own quotes, while those around the colour are written here.
        json += std::string(first ? "" : ",") + "{\"index\":" + std::to_string(i) +
                ",\"name\":" + (name ? JsonString(*name) : "null") + ",\"rgb\":\"" + rgb +
                "\",\"count\":" + std::to_string(palette.GetCount(i)) + "}";
        first = false;
    }
    json += "]}";
    // Colour names come from the map, so the text is passed as an argument; used as the format
    // itself, a % in a name would be taken as a conversion.
    std::printf("%s\n", json.c_str());
    return kExitOk;
}

int RunConvert(const std::vector<std::string>& words) {
    if (words.size() != 2 || words[0].rfind("--", 0) == 0 || words[1].rfind("--", 0) == 0)
        return kNotMine;
    // Either the content or the extension is enough to claim the file as a map. Only when neither
    // fits is it left to another convert.
    if (MapFile_Sniff(words[0]) == kMapFileUnknown && !HasMapExtension(words[0])) return kNotMine;
    int outKind = MapFile_KindForExtension(words[1]);
    if (outKind != kMapFileO3m && outKind != kMapFileBmp && outKind != kMapFilePng)
        return Usage("convert", "a map converts to .O3M, .BMP or .PNG");
    // OUT may be the map itself: held from reading to saving.
    std::string why;
    auto lock = LockForChange(words[1], why);
    if (!lock) return Fail(why);
    // Where the rows go straight from file to file, a picture's world files are made beside
    // the copy once the projection is known (GDAL loads for them only for a record no map set
    // up by the program has).
    std::promise<std::optional<geo::MapProjection>> known;
    // The order of these locals matters, as they are destroyed in reverse. tellAtEnd goes first
    // and fulfils the promise, then the lane can finish, and only then do the future its job
    // refers to and the promise go. Declared otherwise, an early return could leave the job
    // waiting for ever or using a dead future.
    std::future<std::optional<geo::MapProjection>> knownLater = known.get_future();
    common::Lane<std::optional<exchange::WorldFiles>> worldFiles;
    // A promise takes one value and throws on a second set_value. tell may be called during the
    // copy, after it and again by tellAtEnd, so only the first call counts.
    bool told = false;
    auto tell = [&](const std::optional<geo::MapProjection>& p) {
        if (!told) known.set_value(p);
        told = true;
    };
    // Before the lane waits for its end, the projection (or none) is told.
    struct Tell {
        std::function<void()> fn;
        ~Tell() { fn(); }
    } tellAtEnd{[&] { tell(std::nullopt); }};
    // The job blocks in get until tell is called. It is started only for BMP and PNG, since no
    // world files are written beside an O3M file.
    if (outKind != kMapFileO3m) worldFiles.Start([&knownLater]() -> std::optional<exchange::WorldFiles> {
        const std::optional<geo::MapProjection> p = knownLater.get();
        return p ? exchange::WorldFilesOf(*p) : std::nullopt;
    });
    // Between O3M and bitmap files the rows go straight from one file into the other.
    std::optional<geo::MapProjection> projection;
    // On true OUT is complete and only the world files remain; on false the map is loaded whole
    // further down and written from memory.
    if (MapFile_Copy(words[0], MapFile_Sniff(words[0]), words[1], outKind, projection, tell)) {
        if (outKind == kMapFileO3m || !projection) return kExitOk;
        std::optional<exchange::WorldFiles> files;
        bool made = true;
        try {
            // Wait returns only after the job has ended, so MapFile_Copy must have called tell by
            // the time it returns true with a projection. An exception thrown in the job comes out
            // here.
            files = worldFiles.Wait();
        } catch (const std::exception&) {
            made = false;  // GDAL failed there: it fails here again and says why
        }
        // Three cases: the job threw, so the work is done again on this thread to get its message
        // into why; it made the files, so they are saved; or it found none, and the comma
        // expression sets why and yields false.
        const bool saved = !made ? exchange::WriteWorldFiles(&*projection, words[1], why)
                           : files ? exchange::SaveWorldFiles(*files, words[1], why)
                                   : (why = exchange::NoCoordinateSystem(words[1]), false);
        // The map itself is already saved, so missing world files are worth a warning but do not
        // change the exit code.
        if (!saved) Warn(why);
        return kExitOk;
    }
    // The copy was not made, so the job's result is not wanted. This lets it end now and not wait
    // until the map has been loaded and written; if the copy had already told a projection, the
    // call does nothing.
    tell(std::nullopt);
    std::unique_ptr<MapImage> map;
    int kind = 0;
    int rc = LoadMap(words[0], map, kind);
    if (rc != kExitOk) return rc;
    if (!MapFile_Write(*map, words[1], outKind)) return Fail("cannot write " + words[1]);
    // Pictures carry the map's place to GIS tools beside them: a world file and a .prj.
    if (outKind != kMapFileO3m && !exchange::WriteWorldFiles(*map, words[1], why)) Warn(why);
    return kExitOk;
}

int RunRender(const std::vector<std::string>& words) {
    std::string error;
    auto args = Args::Parse(words, {"zoom", "origin", "size"}, {"mask"}, error);
    if (!args) return Usage("render", error);
    if (args->Positional().size() != 2) return Usage("render", "MAP and OUT.png are needed");
    const std::string& out = args->Positional()[1];
    if (MapFile_KindForExtension(out) != kMapFilePng) return Usage("render", "OUT must end in .png");
    int zoom = 1;
    if (auto z = args->Value("zoom")) {
        // The range alone would let too much through, so the second test keeps 1, 2, 4, 8 and
        // everything from -2 down: 0, -1 and 3 are all refused.
        auto v = IntegerIn(*z, -kMaxMapSide, 8);
        if (!v || !(*v == 1 || *v == 2 || *v == 4 || *v == 8 || *v <= -2))
            return Usage("render", "--zoom is 1, 2, 4, 8, or -M to reduce");
        zoom = *v;
    }
    int ox = 0, oy = 0;
    if (auto o = args->Value("origin")) {
        // The map's size is not known yet, so this is only a coarse bound; the real one is checked
        // after loading. Origins count from 0, so X 100 on a map 100 pixels wide is refused there.
        auto v = IntegerPair(*o, 0, kMaxMapSide);
        if (!v) return Usage("render", "--origin takes X,Y");
        ox = v->first;
        oy = v->second;
    }
    std::optional<std::pair<int, int>> size;
    if (auto s = args->Value("size")) {
        size = IntegerPair(*s, 1, 32767);
        if (!size) return Usage("render", "--size takes W,H (1 to 32767)");
    }
    std::unique_ptr<MapImage> map;
    int kind = 0;
    int rc = LoadMap(args->Positional()[0], map, kind);
    if (rc == kNotMine) return Fail(args->Positional()[0] + " is not a map");
    if (rc != kExitOk) return rc;
    if (ox >= map->Width() || oy >= map->Height()) return Fail("the origin lies outside the map");
    QSize extent = size ? QSize(size->first, size->second)
                        : DisplayPalette_RenderedSize(map->Width(), map->Height(), ox, oy, zoom);
    // The product is taken in 64 bits because a computed extent is not yet bounded and could
    // overflow an int. The limit is 268435456 pixels: 16384 by 16384 just passes, while a --size
    // of 32767,32767 passes its own range check and is refused here.
    if (int64_t(extent.width()) * extent.height() > (int64_t(1) << 28) || extent.width() > 32767 ||
        extent.height() > 32767)
        return Fail("the picture would be too large; give a smaller --size");
    auto lock = LockForChange(out, error);
    if (!lock) return Fail(error);
    auto save = common::SafeSave::Begin(out, "DS");
    if (!save) return Fail("cannot write " + out);
    // Drawn and encoded a band of rows at a time: a picture of any size is never held whole.
    switch (map::WriteRenderedPng(save->File(), map->Palette(), extent, ox, oy, zoom, map->Image(),
                                  args->Has("mask") ? &map->Mask() : nullptr)) {
        // Only kWritten goes on to Commit; every other result returns first and leaves the save
        // uncommitted.
        case map::PictureResult::kWritten: break;
        case map::PictureResult::kNoMemory: return Fail("not enough memory for the picture");
        case map::PictureResult::kRenderFailed: return Fail("cannot render the map");
        case map::PictureResult::kEncodeFailed: return Fail("cannot encode the picture");
        case map::PictureResult::kWriteFailed: return Fail("cannot write " + out);
    }
    if (!save->Commit()) return Fail("cannot write " + out);
    return kExitOk;
}

// These file-scope objects register the commands as they are constructed, at program start. The
// option text is for the user only: a new option must also be added to the Args::Parse call of its
// handler.
BatchRegistrar r1{{"new-map",
                   "OUT --width W --height H [--colour NAME,R,G,B]... [--projection GEOMETRY --cm X "
                   "--top X --bottom X [--true X] [--true2 X]]",
                   "make a new map (O3M or BMP by OUT's extension); colour 0 is a white "
                   "\"Background\" unless colours are given",
                   10, RunNewMap}};
BatchRegistrar r5{{"set-projection",
                   "MAP OUT --projection GEOMETRY --cm X --top X --bottom X [--true X] [--true2 X]",
                   "give a map a projection (replacing the one it has), as Set Map Projection does",
                   10, RunSetProjection}};
BatchRegistrar r2{{"info", "MAP", "describe a map file (O3M, IMG, BMP) as one JSON object", 10,
                   RunInfo}};
// The name can be shared with converters of other files, because RunConvert answers kNotMine for
// words that are not a map's; info works the same way.
BatchRegistrar r3{{"convert", "MAP OUT", "save a map as .O3M, .BMP or .PNG (by OUT's extension)",
                   10, RunConvert}};
BatchRegistrar r4{{"render", "MAP OUT.png [--zoom N] [--origin X,Y] [--size W,H] [--mask]",
                   "draw a map as the screen shows it (zoom 1, 2, 4, 8 or -M to reduce; pixel "
                   "grid above zoom 4; --mask covers masked pixels)",
                   10, RunRender}};

}  // namespace
}  // namespace orva::batch
