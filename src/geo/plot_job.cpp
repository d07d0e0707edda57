#include "geo/plot_job.h"

#include <QPoint>
#include <QRegion>

#include "common/progress.h"
#include "map/canvas.h"
#include "map/map_image.h"

namespace orva::geo {
namespace {

struct PlotJob {
    map::Canvas* canvas = nullptr;
    MapProjection projection;
    LatLonBox imageBox;
    common::Progress* progress = nullptr;
    bool penUp = true;
    bool endPixelMode = false;
    bool endPixelPending = false;
    bool cancelled = false;
    int lastX = 0;
    int lastY = 0;
};

std::optional<PlotJob> g_job;
PlotError g_lastError = PlotError::None;

bool Refuse(PlotError why) {
    g_lastError = why;
    return false;
}

void CompleteEndPixel(PlotJob& job) {
    if (!job.endPixelPending) return;
    // A line leaves its end point out: a step one pixel to the right paints it.
    job.canvas->LineTo(job.lastX + 1, job.lastY);
    job.endPixelPending = false;
}

}  // namespace

bool PlotBegin(std::string_view caption, std::string_view fileName, int64_t total,
               const PlotSetup& setup) {
    if (g_job) return Refuse(PlotError::Busy);
    map::Canvas& canvas = setup.canvas ? *setup.canvas : map::Canvas::Instance();
    map::MapImage* image = canvas.TargetImage();
    if (!image) return Refuse(PlotError::NoTarget);
    const MapProjection* projection = image->GetProjection();
    LatLonBox box;
    if (!projection || !ProjectionImageBox(*projection, box)) return Refuse(PlotError::NoProjection);
    if (total == 0) return Refuse(PlotError::NoProgress);

    std::optional<QRegion> region;
    if (setup.selection) {
        const QRect sel = setup.selection->normalized() & image->Bounds();
        if (!sel.isEmpty() && sel != image->Bounds()) region = QRegion(sel);
    }
    // The previous change becomes permanent; this plot is the one Undo takes back.
    canvas.Flush();
    canvas.Commit();
    if (!canvas.BeginDrawing()) return Refuse(PlotError::NoDrawing);
    if (setup.flushMilliseconds > 0) canvas.StartFlushTimer(setup.flushMilliseconds);
    // The pass puts back the clip it found when it ends.
    if (region) canvas.SetClip(region);

    PlotJob job;
    job.canvas = &canvas;
    job.projection = *projection;
    job.imageBox = box;
    job.progress = setup.progress;
    if (job.progress) {
        job.progress->restart(total);
        std::string info(caption);
        if (!fileName.empty()) {
            info += ' ';
            info += fileName;
        }
        job.progress->setInfo(info);
    }
    g_job = job;
    g_lastError = PlotError::None;
    return true;
}

PlotError PlotLastError() { return g_lastError; }
bool PlotIsOpen() { return g_job.has_value(); }

void PlotEndPixelMode(bool on) {
    if (!g_job) return;
    g_job->endPixelMode = on;
    g_job->endPixelPending = false;
}

bool PlotProgress(int64_t position) {
    if (!g_job) return false;
    if (g_job->cancelled) return false;
    if (g_job->progress && !g_job->progress->step(position)) g_job->cancelled = true;
    return !g_job->cancelled;
}

void PlotProgressText(std::string_view text, int64_t position) {
    if (!g_job || !g_job->progress) return;
    g_job->progress->setInfo(text);
    if (!g_job->cancelled && !g_job->progress->step(position)) g_job->cancelled = true;
}

void PlotPoint(LatLon point, bool draw) {
    if (!g_job) return;
    PixelPoint px;
    if (!ProjectionLatLonToPixel(g_job->projection, point, px)) {
        g_job->penUp = true;
        g_job->endPixelPending = false;
        return;
    }
    PlotPixel(px.x, px.y, draw);
}

void PlotPixel(int x, int y, bool draw) {
    if (!g_job) return;
    PlotJob& job = *g_job;
    if (!draw || job.penUp) {
        CompleteEndPixel(job);
        job.canvas->MoveTo(x, y);
        job.penUp = false;
    } else {
        job.canvas->LineTo(x, y);
    }
    if (job.endPixelMode) {
        job.lastX = x;
        job.lastY = y;
        job.endPixelPending = true;
    }
}

void PlotLabel(LatLon point, std::string_view text) {
    if (!g_job) return;
    PlotJob& job = *g_job;
    if (!BoxContains(point, job.imageBox)) return;
    PixelPoint p;
    if (!ProjectionLatLonToPixel(job.projection, point, p)) return;
    map::Canvas& c = *job.canvas;
    if (!c.PtVisible(p.x, p.y)) return;
    if (!text.empty()) {
        const QSize extent = c.GetTextExtent(text);
        const QRect rect(QPoint(p.x + 2, p.y - extent.height()), QPoint(p.x + 1 + extent.width(), p.y - 1));
        c.DrawText(text, rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip);
    }
    const QPoint marker[4] = {{p.x - 1, p.y - 1}, {p.x + 2, p.y - 1}, {p.x + 2, p.y + 2}, {p.x - 1, p.y + 2}};
    c.Polygon(marker, 4);
}

void PlotEnd() {
    if (!g_job) return;
    PlotJob& job = *g_job;
    CompleteEndPixel(job);
    job.canvas->EndDrawing();
    job.canvas->UpdateColourCounts();
    g_job.reset();
}

map::Canvas* PlotCanvas() { return g_job ? g_job->canvas : nullptr; }
const MapProjection* PlotProjection() { return g_job ? &g_job->projection : nullptr; }
LatLonBox PlotImageBox() { return g_job ? g_job->imageBox : LatLonBox{}; }
QRect PlotClipBox() { return g_job ? g_job->canvas->GetClipBox() : QRect(); }
bool PlotCancelled() { return g_job && g_job->cancelled; }

}  // namespace orva::geo
