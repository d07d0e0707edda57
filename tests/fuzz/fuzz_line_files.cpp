// Whole Lat/Lon/Pen and Lat/Lon/Text files, plotted onto a world map: the first byte chooses
// the kind, the rest is the file. Any bytes must plot or be refused, never crash or hang.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include <QGuiApplication>

#include "geo/line_file.h"
#include "map/canvas.h"
#include "map/drawing_target.h"
#include "map/map_image.h"
#include "projection/projection.h"

using namespace orva;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Labels need fonts, fonts a GUI application (offscreen, made once).
    static int argc = 1;
    static char name[] = "fuzz_line_files";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    if (size < 1) return 0;
    static const std::string path = "/tmp/fuzz_line_" + std::to_string(::getpid()) + ".txt";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);

    auto map = map::MapImage::Create(358, 180);
    auto projection = geo::ProjectionCreate(
        geo::MakeProjectionParams(geo::PROJ_EQUIRECTANGULAR, 358, 180, 0, 90, -90, 0, 0));
    if (!map || !projection || !map->AttachProjection(*projection)) std::abort();
    map::MapDrawingTarget target(*map);
    map::Canvas canvas;
    canvas.SetTarget(&target);
    geo::PlotSetup setup;
    setup.canvas = &canvas;
    setup.flushMilliseconds = 0;
    if (data[0] & 1) {
        geo::LabelStyle style;
        style.fillColour = 1;
        style.textColour = 2;
        geo::PlotTextFile(path, style, setup);
    } else {
        geo::PlotLineFile(path, 9250, 1, setup);
    }
    canvas.ReleaseTarget();
    ::unlink(path.c_str());
    if (map->IsInvalid()) __builtin_trap();
    return 0;
}
