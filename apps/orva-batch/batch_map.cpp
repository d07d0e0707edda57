/*
 * Loads maps for the commands and reads their colour and font options. The two loaders differ in
 * what an unknown file means: LoadMap may answer kNotMine so that another command gets its turn,
 * while ReadMapToChange reports a failure. Functions that return an exit code have already printed
 * their message when it is a failure, so callers just pass the code on; IntegerIn, ReadNamedRgb
 * and FontOption print nothing and leave the wording to the caller.
 */
#include "batch_map.h"

#include <string_view>

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>

#include "batch_command.h"
#include "common/buffered_file.h"
#include "map/map_file.h"

namespace orva::batch {

using namespace orva::map;

bool HasMapExtension(std::string_view path) {
    // Kinds outside these three, kMapFilePng for one, answer false even though the extension is
    // known.
    int kind = MapFile_KindForExtension(path);
    return kind == kMapFileO3m || kind == kMapFileImg || kind == kMapFileBmp;
}

int LoadMap(const std::string& path, std::unique_ptr<MapImage>& map, int& kind) {
    // Content decides first. The name counts only when the content is not recognised: with a map
    // extension the file is reported as missing or unreadable, without one it is left to the next
    // command.
    kind = MapFile_Sniff(path);
    if (kind == kMapFileUnknown) {
        if (!HasMapExtension(path)) return kNotMine;
        if (!common::BufferedFile::Open(path, common::BufferedFile::kRead))
            return Fail("cannot open " + path);
        return Fail(path + " is not a map file this program reads");
    }
    map = MapFile_Read(path, kind);
    if (!map) return Fail("cannot read the map " + path);
    return kExitOk;
}

int ReadMapToChange(const std::string& path, std::unique_ptr<MapImage>& map) {
    // Tried before the sniffing so that a file that cannot be opened gets its own message.
    if (!common::BufferedFile::Open(path, common::BufferedFile::kRead)) return Fail("cannot open " + path);
    if (MapFile_Sniff(path) == kMapFileUnknown) return Fail(path + " is not a map file this program reads");
    map = MapFile_Read(path);
    if (!map) return Fail("cannot read the map " + path);
    return kExitOk;
}

bool EnsureGuiApplication() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return true;
    // Qt allows one application object at a time, so a non-GUI one already running cannot be
    // joined by a second.
    if (QCoreApplication::instance()) return false;
    // Fonts need a GUI application; orva-batch never shows a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps referring to argc and argv for as long as it lives, so they are static
    // like the application itself.
    static int argc = 1;
    static char name[] = "orva-batch";
    static char* argv[] = {name, nullptr};
    // The platform's start-up notes are no business of a command-line run.
    QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    qInstallMessageHandler(previous);
    return app != nullptr;
}

int ColourOption(std::string_view command, const Args& args, std::string_view option,
                 MapImage& map, int& index) {
    const std::string name = "--" + std::string(option);
    auto text = args.Value(option);
    if (!text) return Usage(command, name + " is needed");
    if (auto v = ParseInteger(*text)) {
        if (*v < 0 || *v > 255) return Usage(command, name + " takes an index 0 to 255");
        index = int(*v);
        return kExitOk;
    }
    const size_t c = text->find(',');
    // The name ends at the first comma: "Sky,0,128,255" leaves "0,128,255" for the list, and
    // exactly three numbers must follow.
    auto rgb = c == std::string::npos ? std::nullopt : ParseRealList(text->substr(c + 1), 3);
    if (!rgb) return Usage(command, name + " takes INDEX or NAME,R,G,B");
    for (double x : *rgb)
        if (x < 0 || x > 255 || x != int(x)) return Usage(command, "colour components are 0 to 255");
    const int r = int((*rgb)[0]), g = int((*rgb)[1]), b = int((*rgb)[2]);
    DocPalette& palette = map.Palette();
    // Red sits in the low byte, as in the palette's own values: 255,128,0 becomes 0x0080FF. The
    // mask below drops the top byte before comparing.
    const uint32_t want = uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
    // The name plays no part in the match: a used entry of the same colour is taken, the lowest
    // index first, and the palette stays unchanged.
    for (int i = 0; i < kPaletteSize; ++i)
        if (!palette.IsFree(i) && (palette.GetColour(i) & 0xFFFFFF) == want) {
            index = i;
            return kExitOk;
        }
    const int free = palette.FindFree(0);
    if (free < 0) return Fail("the map has no free colour for " + *text);
    palette.SetRgb(free, text->substr(0, c), r, g, b);
    index = free;
    return kExitOk;
}

std::optional<int> IntegerIn(const std::string& text, long long low, long long high) {
    auto v = ParseInteger(text);
    // The bounds must themselves fit an int, or the cast below could change the value.
    if (!v || *v < low || *v > high) return std::nullopt;
    return int(*v);
}

RgbReading ReadNamedRgb(const std::string& text, bool nameless, NamedRgb& out) {
    // Fields are taken from the right so that the name may hold commas: "Red, dark,10,20,30" has
    // its last commas at 9, 12 and 15, which leaves "Red, dark" as the name. The tests for
    // position 0 keep the subtraction from wrapping round to npos, which would search the whole
    // text again.
    const size_t p3 = text.rfind(',');
    const size_t p2 = p3 == std::string::npos || p3 == 0 ? std::string::npos : text.rfind(',', p3 - 1);
    if (p2 == std::string::npos) return RgbReading::kShape;
    const size_t p1 = p2 == 0 ? std::string::npos : text.rfind(',', p2 - 1);
    if (p1 == std::string::npos && !nameless) return RgbReading::kShape;
    const size_t first = p1 == std::string::npos ? 0 : p1 + 1;
    const auto r = IntegerIn(text.substr(first, p2 - first), 0, 255);
    const auto g = IntegerIn(text.substr(p2 + 1, p3 - p2 - 1), 0, 255);
    const auto b = IntegerIn(text.substr(p3 + 1), 0, 255);
    if (!r || !g || !b) return RgbReading::kRange;
    // Reached only with three good components, so a refused text leaves out untouched. ",1,2,3"
    // gives an empty name, "1,2,3" none at all.
    out.name = p1 == std::string::npos ? std::nullopt : std::optional<std::string>(text.substr(0, p1));
    out.r = *r;
    out.g = *g;
    out.b = *b;
    return RgbReading::kOk;
}

bool FontOption(const std::string& text, QFont& font) {
    // The last comma splits the text, so a family list with commas stays whole; font is assigned
    // only once the size has passed.
    const size_t comma = text.rfind(',');
    auto pixels = comma == std::string::npos ? std::nullopt : ParseInteger(text.substr(comma + 1));
    if (!pixels || *pixels < 1 || *pixels > 1000) return false;
    font = QFont(QString::fromStdString(text.substr(0, comma)));
    font.setPixelSize(int(*pixels));
    return true;
}

}  // namespace orva::batch
