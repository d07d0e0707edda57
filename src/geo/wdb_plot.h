#pragma once
// Plotting World Data Bank II geography through the plot job: the availability scan of the
// cells under the map (or its selection) and the plot of the selected layers.

#include <cstdint>
#include <optional>

#include <QRect>

#include "geo/plot_job.h"
#include "geo/wdb_file.h"

namespace orva::map {
class MapImage;
}

namespace orva::geo {

constexpr const char* kWdbPlotCaption = "Plotting CIA WDB-II geography";

// What the cells under the plotting area hold.
struct WdbAvailability {
    LatLonBox area;            // the plotting area
    int totalCells = 0;        // cells visited
    uint32_t layers = 0;       // union of their layer masks
};

// The plotting area: the box of the map's image, or of `selection` (as below). False when the
// map has no projection or the area has no box.
bool WdbPlotArea(const map::MapImage& map, const std::optional<QRect>& selection, LatLonBox& area);

// Scans the cells meeting the map's image (or `selection`, the selection rectangle when the
// selection tool is current; an empty one means the whole image). False when the map has no
// projection or the area has no box.
bool WdbAvailabilityScan(const WdbDatabase& database, const map::MapImage& map,
                         const std::optional<QRect>& selection, WdbAvailability& out);

// Plots the selected layers of the database with the line style (9250..9254 and the other
// drawn styles; "No lines" fails) in the document colour, on the canvas of `setup` (whose
// selection is also the plotting area).
PlotOutcome WdbPlot(const WdbDatabase& database, uint32_t selectedLayers, int lineStyle, int colour,
                    const PlotSetup& setup);

}  // namespace orva::geo
