// A map window over the largest map (9999 x 9999) at 1600 x 1000: one frame of scrolling (the
// view moves what it shows and paints the uncovered strip through the renderer), a full repaint
// at each zoom, and a zoom step (layout change and repaint). Each iteration is one frame, so the
// time per iteration is the frame time.

#include <benchmark/benchmark.h>

#include <QApplication>

#include "map/map_image.h"
#include "ui/map/map_document.h"
#include "ui/map/map_document_type.h"
#include "ui/map/map_view.h"
#include "ui/map/map_window.h"
#include "ui/shell/command_ids.h"
#include "ui/shell/document_record.h"

using namespace orva;
using namespace orva::mapwin;

namespace {

struct Fixture {
    MapDocumentType type;
    std::unique_ptr<shell::DocumentRecord> record;
    MapDocument* doc = nullptr;
    std::unique_ptr<MapWindow> window;

    Fixture() {
        auto image = map::MapImage::Create(map::kMaxMapSide, map::kMaxMapSide);
        for (int y = 0; y < image->Height(); ++y) {
            uint8_t* row = image->Image().scanLine(y);
            for (int x = 0; x < image->Width(); ++x) row[x] = uint8_t((x / 7 + y / 5) % 40);
        }
        for (int i = 0; i < 40; ++i) image->Palette().SetRgb(i, std::nullopt, i * 6, 255 - i * 5, i * 3);
        auto content = std::make_unique<MapDocument>(std::move(image));
        doc = content.get();
        record = std::make_unique<shell::DocumentRecord>(type, std::move(content));
        window = std::make_unique<MapWindow>(*record, *doc, type.Workspace());
        window->resize(1600, 1000);
        window->show();
        QApplication::processEvents();
    }
};

Fixture& Map() {
    static Fixture f;
    return f;
}

void Layout(int layout) {
    Fixture& f = Map();
    if (f.window->Layout() != layout) f.window->doCommand(layout);
    QApplication::processEvents();
}

// Scrolling by a step (image pixels) in the view the scroll bars follow, down and back up.
void ScrollFrame(benchmark::State& state, int layout, int step) {
    Layout(layout);
    MapView* v = Map().window->RulerView();
    int dir = 1;
    for (auto _ : state) {
        if (v->Origin().y() + step > v->MaxOrigin().y()) dir = -1;
        if (v->Origin().y() - step < 0) dir = 1;
        Map().window->ScrollView(v, ScrollAction::Thumb, false, v->Origin().y() + dir * step);
        // Paints what the scroll left to paint, as the event loop would.
        QApplication::processEvents();
    }
    state.counters["paint_ms"] = Map().window->ViewB()->LastPaintNanoseconds() / 1e6;
}

void FullRepaint(benchmark::State& state, int layout) {
    Layout(layout);
    MapView* v = Map().window->ViewB();
    for (auto _ : state) v->repaint();
    state.counters["view_px"] = double(v->width()) * v->height();
}

// One zoom step in and one out: two layouts, each painted.
void ZoomStep(benchmark::State& state) {
    Layout(cmd::kViewNormal);
    for (auto _ : state) {
        Map().window->doCommand(cmd::kViewZoomIn);
        QApplication::processEvents();
        Map().window->doCommand(cmd::kViewZoomOut);
        QApplication::processEvents();
    }
}

}  // namespace

BENCHMARK_CAPTURE(ScrollFrame, normal_line, cmd::kViewNormal, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScrollFrame, normal_page, cmd::kViewNormal, 90)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScrollFrame, quarter, cmd::kViewQuarter, 40)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScrollFrame, x8, cmd::kView8x, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FullRepaint, normal, cmd::kViewNormal)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FullRepaint, x8, cmd::kView8x)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FullRepaint, fit, cmd::kViewFit)->Unit(benchmark::kMillisecond);
BENCHMARK(ZoomStep)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
