/*
 * Draws the features of a selected source on the map inside one plot job, opened before the loop
 * and closed after it. Pen and brush are worked out first, so a style that cannot be used fails
 * with no job opened. Each pass takes one feature, draws its lines and then its points, and lets
 * the progress call decide whether to go on.
 */
#include "exchange/vector_plot.h"

#include "exchange/vector_file.h"
#include "map/canvas.h"
#include "map/fill_pattern.h"
#include "map/line_style.h"

namespace orva::exchange {

geo::PlotOutcome PlotVectorFile(VectorSource& file, const VectorPlotStyle& style, const geo::PlotSetup& setup,
                                VectorPlotReport* report) {
    map::PenDesc pen;
    if (!map::LineStyle::ToPen(style.lineStyle, pen)) return geo::PlotOutcome::Failed;
    // A style without a pen only leaves the lines out; points are still drawn.
    const bool lines = pen.style != Qt::NoPen;
    pen.colour = style.lineColour;
    map::BrushDesc brush;
    if (!map::FillPattern::ToBrush(style.marker.fillPattern, brush)) return geo::PlotOutcome::Failed;
    brush.colour = style.marker.fillColour;
    const int64_t total = file.SelectedCount();
    // The job's length is kept at 1 or more, even for an empty selection.
    if (!geo::PlotBegin(kVectorFileCaption, file.Path(), total > 0 ? total : 1, setup))
        return geo::PlotOutcome::Failed;
    map::Canvas& canvas = *geo::PlotCanvas();
    if (style.marker.font) canvas.SetFont(*style.marker.font);
    canvas.SetTextColour(style.marker.textColour);
    geo::PlotEndPixelMode(style.lineStyle == map::LineStyle::kSolid1);
    // The tools of the kind drawn last; switched only when the kind changes.
    enum class Tools { None, Lines, Markers } tools = Tools::None;
    VectorFeature feature;
    int64_t done = 0;
    bool go = geo::PlotProgress(0);
    while (go && file.Next(feature)) {
        if (lines && !feature.lines.empty()) {
            if (tools != Tools::Lines) {
                geo::PlotCanvas()->SelectTools(map::Canvas::CreatePen(pen));
                tools = Tools::Lines;
            }
            // The flag is false for a part's first point: four points give one move and three
            // strokes, and separate parts are not joined.
            for (const auto& part : feature.lines)
                for (size_t i = 0; i < part.size(); ++i) geo::PlotPoint(part[i], i > 0);
        }
        if (!feature.points.empty()) {
            if (tools != Tools::Markers) {
                map::Canvas& c = *geo::PlotCanvas();
                c.SelectTools(map::Canvas::CreateBrush(brush));
                // The marker is the brush's alone: the pen of the moment would grow it.
                c.SelectStock(map::StockObject::NullPen);
                tools = Tools::Markers;
            }
            for (const geo::LatLon& p : feature.points) geo::PlotLabel(p, feature.label);
        }
        // Features skipped by Next are not counted, so `done` can end below `total`.
        go = geo::PlotProgress(++done);
    }
    // Read while the job is still open. The report is filled after a cancel too, with the features
    // handled so far.
    const bool cancelled = geo::PlotCancelled();
    geo::PlotEnd();
    if (report) {
        report->features = done;
        report->untransformed = file.Untransformed();
    }
    return cancelled ? geo::PlotOutcome::Cancelled : geo::PlotOutcome::Done;
}

}  // namespace orva::exchange
