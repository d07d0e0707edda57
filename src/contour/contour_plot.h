#pragma once
// The Plot button: contour lines or filled bands drawn cell by cell from the grid, or markers
// at the data points coloured by band, optionally with field values around them. The whole
// plot is one change of the map (Undo takes it back); level colours the map lacks are added
// to its palette and removed again when no pixel uses them.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QFont>
#include <QRect>

#include "common/progress.h"
#include "contour/contour_grid.h"
#include "contour/contour_points.h"
#include "contour/contour_setup.h"

namespace orva::data {
class DataTable;
}
namespace orva::map {
class Canvas;
class MapImage;
}

namespace orva::contour {

struct ContourPlotRequest {
    const ContourSetup* setup = nullptr;
    // The open data tables in document order, and the chosen one (used unless the setup asks
    // for all open datasets).
    std::vector<data::DataTable*> tables;
    data::DataTable* chosen = nullptr;
    // The canvas whose drawing target is plotted on; without one nothing is plotted.
    map::Canvas* canvas = nullptr;
    // The progress dialog or line; null shows nothing and never cancels.
    common::Progress* progress = nullptr;
    // The map's selection when the selection tool is the current map tool: then the plot keeps
    // to it (unless it is empty or the whole image).
    std::optional<QRect> selection;
    // A fill pattern id (the map paint tool's on the desktop); 0 is solid.
    int fillPattern = 0;
    // The map tools' text font and colour, for marker values; a colour below 0 writes each
    // value in its marker's colour.
    QFont textFont;
    int textColour = 0;
    // Makes the map's Text tool the current tool (markers with values); null: nothing to do.
    std::function<bool()> makeTextToolCurrent;
    int flushMilliseconds = 5000;
};

enum class ContourPlotStatus {
    kDone,
    kCancelled,       // stopped by the user; what was drawn stays
    kNoLevels,        // the level list is empty or does not fit the style: nothing drawn
    kNoColours,       // "Insufficient available colours in map"
    kNoBrushPattern,  // "Please choose a brush pattern!"
    kNoBrushes,       // "Unable to create brushes!"
    kNoData,          // no table with LATITUDE, LONGITUDE, the value field and records
    kCannotBegin,     // no drawing target, no projection, or the canvas refuses to draw
    kNoTextTool,      // markers with values: the Text tool cannot be made current
    kNoMemory,        // the grid could not be made
    kFailed,          // a table or the point store failed to read or write (see why)
};

struct ContourPlotResult {
    ContourPlotStatus status = ContourPlotStatus::kDone;
    // The string resource the desktop program shows for this outcome (0: none).
    int messageId = 0;
    std::string why;  // a reason in words, for orva-batch
    ReasonCounts reasons{};
    int64_t cells = 0;  // grid cells done
    int64_t nodesWithValue = 0;  // grid nodes that got a value (lines and filled bands)
    // When a plot that ran drew nothing or little for want of values at the grid nodes, why,
    // and what would draw: the desktop program shows it and orva-batch prints it.
    std::string sparseGrid;
    bool ok() const { return status == ContourPlotStatus::kDone; }
};

// Why a grid from `stations` points over a box of width x height pixels gave a value to only
// `valued` of the `among` nodes inside that box (none, or under a quarter): the radius against
// the distance between stations, and one that would reach. Empty when enough have one.
std::string SparseGridReason(int radius, int64_t stations, int64_t width, int64_t height,
                             int64_t valued, int64_t among);

// Lines or Filled (from the grid) or Markers, as the setup's style says.
ContourPlotResult PlotContours(const ContourPlotRequest& request);

// The gridding alone, over the rectangle the plot would use: onRow gets every completed row
// with its index in the frame (rows 0 and 1 after the first pass, then one by one), and
// answers false to stop. Rows after the last one handed over have no data.
using GridRowSink = std::function<bool(const GridFrame& frame, int index, const GridRow& row)>;
// The request's canvas is not used: the map is given.
ContourPlotResult GridContourData(const ContourPlotRequest& request, map::MapImage& map,
                                  const GridRowSink& onRow);

// The drawing rectangle: the selection when it is non-empty and not the whole image, else the
// whole image.
QRect ContourDrawingRect(const map::MapImage& image, const std::optional<QRect>& selection);

// String ids of the plot's texts.
enum ContourStringId : int {
    kStrLoadSetupTitle = 20630,
    kStrLoadSetupFilter = 20631,
    kStrSaveSetupTitle = 20632,
    kStrSaveSetupFilter = 20633,
    kStrNoSetupInFile = 20634,
    kStrReplaceExisting = 20635,
    kStrPlotContours = 20636,
    kStrPlotContoursOn = 20637,
    kStrNoMap = 20638,
    kStrOrganizing = 20639,
    kStrPlottingFilled = 20640,
    kStrPlottingLines = 20641,
    kStrPlottingMarkersValues = 20642,
    kStrPlottingMarkers = 20643,
    kStrInsufficientColours = 20644,
    kStrChooseBrush = 20645,
    kStrNoBrushes = 20646,
    kStrNewColour = 20647,
    kStrUnused = 20648,
    kStrBadValue = 20649,
    kStrAllDatasets = 20650,
};

}  // namespace orva::contour
