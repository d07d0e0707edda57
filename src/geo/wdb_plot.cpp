/*
 * Draws the selected layers of a database onto the map by walking the cells under the plotting
 * area twice. The availability scan first yields the area, the layers present and the cell count,
 * which becomes the total for progress. WdbPlot then decodes each cell and feeds its points to the
 * plot job. Whatever can fail is checked no later than PlotBegin; after it, every path reaches
 * PlotEnd.
 */
#include "geo/wdb_plot.h"

#include "map/canvas.h"
#include "map/line_style.h"
#include "map/map_image.h"

namespace orva::geo {

bool WdbPlotArea(const map::MapImage& map, const std::optional<QRect>& selection, LatLonBox& area) {
    const MapProjection* projection = map.GetProjection();
    if (!projection) return false;
    QRect rect = map.Bounds();
    if (selection && !selection->isEmpty()) rect = selection->normalized() & map.Bounds();
    if (rect.isEmpty()) return false;
    // QRect's right and bottom are the last pixels inside, so one is added to reach the outer
    // edge: a width of 100 from 0 spans 0 to 100.
    return ProjectionRectToBox(*projection, {rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1}, area);
}

bool WdbAvailabilityScan(const WdbDatabase& database, const map::MapImage& map,
                         const std::optional<QRect>& selection, WdbAvailability& out) {
    out = {};
    if (!WdbPlotArea(map, selection, out.area)) return false;
    uint32_t layers = 0;
    WdbForEachCell(out.area, [&](int cell) {
        layers |= database.CellLayers(cell);
        return true;
    }, &out.totalCells);
    out.layers = layers;
    return true;
}

PlotOutcome WdbPlot(const WdbDatabase& database, uint32_t selectedLayers, int lineStyle, int colour,
                    const PlotSetup& setup) {
    if (!setup.canvas) return PlotOutcome::Failed;
    map::Canvas& canvas = *setup.canvas;
    map::MapImage* image = canvas.TargetImage();
    if (!image || !database.IsOpen()) return PlotOutcome::Failed;
    WdbAvailability avail;
    if (!WdbAvailabilityScan(database, *image, setup.selection, avail) || avail.totalCells == 0)
        return PlotOutcome::Failed;
    map::PenDesc pen;
    if (!map::LineStyle::ToPen(lineStyle, pen) || pen.style == Qt::NoPen) return PlotOutcome::Failed;
    pen.colour = colour;
    WdbCellReader reader(database, selectedLayers & kWdbPlottableLayers);
    if (!PlotBegin(kWdbPlotCaption, database.Path(), avail.totalCells, setup)) return PlotOutcome::Failed;
    PlotCanvas()->SelectTools(map::Canvas::CreatePen(pen));
    PlotEndPixelMode(lineStyle == map::LineStyle::kSolid1);
    int counter = 0;
    const LatLonBox area = avail.area;
    WdbForEachCell(area, [&](int cell) {
        if (!PlotProgress(counter)) return false;
        // A cell that shares only bits 28 to 31 passes here, but StartCell turns it away because
        // the reader's mask lacks them.
        if (!(database.CellLayers(cell) & selectedLayers)) return true;
        LatLonBox meet;
        if (!BoxIntersect(WdbCellBox(cell), area, meet)) return true;
        if (!reader.StartCell(cell)) return true;
        // Set per cell, since the map's scale can differ from place to place, and only over the
        // part of the cell inside the area.
        reader.SetThreshold(WdbDecimationThreshold(*PlotProjection(), meet));
        WdbPoint p;
        while (reader.NextPoint(p)) {
            // Asked at every point too, so a cancel takes effect in the middle of a cell.
            if (!PlotProgress(counter)) return false;
            PlotPoint({p.lat / 3600.0, p.lon / 3600.0}, p.pen != 0);
        }
        return true;
    }, &counter);
    const bool cancelled = PlotCancelled();
    PlotEnd();
    return cancelled ? PlotOutcome::Cancelled : PlotOutcome::Done;
}

}  // namespace orva::geo
