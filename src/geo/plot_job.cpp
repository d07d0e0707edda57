#include "geo/plot_job.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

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
    // The line being drawn, from its move on: drawn as one polyline when it ends, when it
    // grows long, or before anything else is drawn.
    std::vector<QPoint> path;
    // Points waiting for their transform: they go through the projection in batches.
    std::vector<LatLon> points;
    std::vector<uint8_t> draws;
    std::vector<PixelPoint> pixels;
    std::vector<uint8_t> converted;
    // The clip the job set on the canvas: the selection, or the whole image.
    QRect clip;
};

constexpr std::size_t kPointBatch = 1024;

constexpr std::size_t kPathChunk = 4096;

std::optional<PlotJob> g_job;
PlotError g_lastError = PlotError::None;

bool Refuse(PlotError why) {
    g_lastError = why;
    return false;
}

// Solid lines one pixel wide are the lines of nearly every plot; they go straight into the
// planes (what the canvas's own lines do, without its per-call cost). Each segment paints its
// start and leaves its end, so a polyline's last point stays out unless a segment covers it.
class DirectLines {
public:
    explicit DirectLines(PlotJob& job) : canvas_(*job.canvas), clip_(job.clip) {
        map::MapImage& image = *canvas_.TargetImage();
        const map::PaintingState& st = canvas_.State();
        if (st.paintToImage) image_ = &image.Image();
        if (st.maskMode != 0) mask_ = &image.Mask();
        setMask_ = st.maskMode > 0;
        index_ = uchar(canvas_.Pen().index);
        canvas_.PrepareDirectAccess();
    }
    ~DirectLines() {
        if (right_ < left_) return;
        if (image_) canvas_.NoteImageChanged();
        canvas_.AddBounds(QRect(QPoint(left_, top_), QPoint(right_, bottom_)));
    }
    static bool Applies(const PlotJob& job) {
        const map::CanvasPen& pen = job.canvas->Pen();
        return pen.style == Qt::SolidLine && pen.width <= 1;
    }
    void Segment(QPoint a, QPoint b) {
        int x0 = a.x(), y0 = a.y();
        const int x1 = b.x(), y1 = b.y();
        if (std::max(x0, x1) < clip_.left() || std::min(x0, x1) > clip_.right() ||
            std::max(y0, y1) < clip_.top() || std::min(y0, y1) > clip_.bottom())
            return;
        const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        while (x0 != x1 || y0 != y1) {
            Pixel(x0, y0);
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
    void Pixel(int x, int y) {
        if (!clip_.contains(x, y)) return;
        if (image_) image_->scanLine(y)[x] = index_;
        if (mask_) {
            uchar& byte = mask_->scanLine(y)[x >> 3];
            const uchar bit = uchar(0x80 >> (x & 7));
            byte = setMask_ ? uchar(byte | bit) : uchar(byte & ~bit);
        }
        left_ = std::min(left_, x);
        right_ = std::max(right_, x);
        top_ = std::min(top_, y);
        bottom_ = std::max(bottom_, y);
    }

private:
    map::Canvas& canvas_;
    QRect clip_;
    QImage* image_ = nullptr;
    QImage* mask_ = nullptr;
    bool setMask_ = false;
    uchar index_ = 0;
    int left_ = INT_MAX, right_ = INT_MIN, top_ = INT_MAX, bottom_ = INT_MIN;
};

// Draws the buffered line; a line ending here gets its end pixel when one is pending.
void DrawPath(PlotJob& job, bool lineEnds) {
    if (job.path.empty()) return;
    if (DirectLines::Applies(job)) {
        const QPoint last = job.path.back();
        {
            DirectLines lines(job);
            for (std::size_t i = 1; i < job.path.size(); ++i) lines.Segment(job.path[i - 1], job.path[i]);
            if (lineEnds && job.endPixelPending) lines.Pixel(last.x(), last.y());
        }
        if (lineEnds) job.endPixelPending = false;
        job.canvas->MoveTo(last.x(), last.y());
        job.path.clear();
        if (!lineEnds) job.path.push_back(last);
        return;
    }
    std::vector<QPoint>& path = job.path;
    if (path.empty()) return;
    const QPoint last = path.back();
    // A path ending on a repeated vertex spares the canvas working out whether an earlier
    // segment covers its end point, which would cost it a second drawing of the path.
    bool endPixel = false;
    if (!lineEnds) {
        // The next piece starts on the last point and paints it.
        if (path.size() >= 2) path.push_back(last);
    } else if (job.endPixelPending) {
        if (path.size() >= 2) path.push_back(last);
        endPixel = true;
    }
    if (lineEnds) job.endPixelPending = false;
    if (path.size() >= 2) job.canvas->Polyline(path.data(), int(path.size()));
    if (endPixel) {
        // A line leaves its end point out: a step one pixel to the right paints it (a lone
        // point so becomes one pixel).
        const QPoint step[2] = {last, {last.x() + 1, last.y()}};
        job.canvas->Polyline(step, 2);
    }
    job.canvas->MoveTo(last.x(), last.y());
    path.clear();
    if (!lineEnds) path.push_back(last);
}

void CompleteEndPixel(PlotJob& job) {
    DrawPath(job, true);
    job.endPixelPending = false;
}

void FlushPoints(PlotJob& job);

}  // namespace

bool PlotBegin(std::string_view caption, std::string_view fileName, int64_t total,
               const PlotSetup& setup) {
    if (g_job) return Refuse(PlotError::Busy);
    if (!setup.canvas) return Refuse(PlotError::NoTarget);
    map::Canvas& canvas = *setup.canvas;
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
    canvas.SetClip(region);

    PlotJob job;
    job.canvas = &canvas;
    job.clip = region ? region->boundingRect() : image->Bounds();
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
    FlushPoints(*g_job);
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

namespace {

void PixelStep(PlotJob& job, int x, int y, bool draw) {
    if (!draw || job.penUp) {
        CompleteEndPixel(job);
        job.canvas->MoveTo(x, y);
        job.path.emplace_back(x, y);
        job.penUp = false;
    } else {
        if (job.path.empty()) job.path.push_back(job.canvas->CurrentPosition());
        if (job.path.back() != QPoint(x, y)) job.path.emplace_back(x, y);
        if (job.path.size() >= kPathChunk) DrawPath(job, false);
    }
    if (job.endPixelMode) {
        job.lastX = x;
        job.lastY = y;
        job.endPixelPending = true;
    }
}

// Transforms the waiting points and plots them in order.
void FlushPoints(PlotJob& job) {
    const std::size_t n = job.points.size();
    if (n == 0) return;
    job.pixels.resize(n);
    job.converted.resize(n);
    ProjectionLatLonToPixels(job.projection, job.points, job.pixels, job.converted);
    for (std::size_t i = 0; i < n; ++i) {
        if (job.converted[i]) {
            PixelStep(job, job.pixels[i].x, job.pixels[i].y, job.draws[i] != 0);
            continue;
        }
        // The broken line is drawn without its end pixel; the next point is a move.
        job.endPixelPending = false;
        DrawPath(job, true);
        job.penUp = true;
    }
    job.points.clear();
    job.draws.clear();
}

}  // namespace

void PlotPoint(LatLon point, bool draw) {
    if (!g_job) return;
    g_job->points.push_back(point);
    g_job->draws.push_back(draw ? 1 : 0);
    if (g_job->points.size() >= kPointBatch) FlushPoints(*g_job);
}

void PlotPixel(int x, int y, bool draw) {
    if (!g_job) return;
    FlushPoints(*g_job);
    PixelStep(*g_job, x, y, draw);
}

void PlotLabel(LatLon point, std::string_view text) {
    if (!g_job) return;
    PlotJob& job = *g_job;
    FlushPoints(job);
    if (!BoxContains(point, job.imageBox)) return;
    PixelPoint p;
    if (!ProjectionLatLonToPixel(job.projection, point, p)) return;
    map::Canvas& c = *job.canvas;
    if (!c.PtVisible(p.x, p.y)) return;
    DrawPath(job, false);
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
    FlushPoints(job);
    CompleteEndPixel(job);
    job.canvas->EndDrawing();
    job.canvas->UpdateColourCounts();
    g_job.reset();
}

map::Canvas* PlotCanvas() {
    if (!g_job) return nullptr;
    // Whatever the caller draws or selects comes after the lines plotted so far.
    FlushPoints(*g_job);
    DrawPath(*g_job, false);
    return g_job->canvas;
}
const MapProjection* PlotProjection() { return g_job ? &g_job->projection : nullptr; }
LatLonBox PlotImageBox() { return g_job ? g_job->imageBox : LatLonBox{}; }
QRect PlotClipBox() { return g_job ? g_job->canvas->GetClipBox() : QRect(); }
bool PlotCancelled() { return g_job && g_job->cancelled; }

}  // namespace orva::geo
