#pragma once
// The plot job: the one shared run through which grid lines, geography, line files, text files
// and contour markers draw latitude/longitude data onto the drawing target of the canvas.
//
// It binds the target map's projection and image box, clips to the selection when the
// selection tool is the current map tool, opens one drawing pass on the canvas (so the whole
// plot is one undoable change), converts each point through the projection and breaks the line
// where a point cannot be converted, and reports progress. There is at most one job at a time;
// the operations below act on it.
//
// Order of use: PlotBegin; usually PlotEndPixelMode(style is "Solid lines 1 pixel wide");
// select pen, brush, font or text colour into PlotCanvas(); PlotPoint / PlotPixel / PlotLabel
// with PlotProgress, stopping when PlotProgress answers false; PlotEnd in every case once
// PlotBegin has succeeded (PlotScope does it on leaving a scope).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <QRect>

#include "projection/projection.h"

namespace orva::common {
class Progress;
}
namespace orva::map {
class Canvas;
}

namespace orva::geo {

struct PlotSetup {
    // The canvas whose drawing target is plotted on; without one nothing is plotted.
    map::Canvas* canvas = nullptr;
    // Where progress goes (the progress dialog, a terminal line); null shows none and never
    // cancels. The job calls restart(total) and setInfo(caption, then the file name) at once.
    common::Progress* progress = nullptr;
    // The map's selection rectangle when the selection tool is the current map tool; nullopt
    // when another tool is current. A rectangle equal to the whole image (or empty) clips
    // nothing.
    std::optional<QRect> selection;
    // Period of the view refresh during the run (needs an event loop; 0 for none).
    int flushMilliseconds = 1000;
};

// Why PlotBegin failed (PlotLastError after a false PlotBegin).
enum class PlotError {
    None,
    Busy,          // another job is open
    NoTarget,      // the canvas has no drawing target
    NoProjection,  // the map has no projection, or its image box cannot be computed
    NoDrawing,     // the canvas cannot begin drawing (neither image nor mask painted on)
    NoProgress,    // the total is 0
};

// How a whole plot command ended.
enum class PlotOutcome { Done, Cancelled, Failed };

// Starts the job. caption is the progress caption, fileName the file line (empty for none),
// total the progress total (must not be 0). False leaves nothing drawn and no job open.
bool PlotBegin(std::string_view caption, std::string_view fileName, int64_t total,
               const PlotSetup& setup = {});
PlotError PlotLastError();
bool PlotIsOpen();

// Sets end pixel mode (complete the last pixel of each line) and clears a pending end pixel.
void PlotEndPixelMode(bool on);
// Advances progress; false once the user has asked to stop (callers then stop and PlotEnd).
bool PlotProgress(int64_t position);
// Replaces the progress text line and sets the position.
void PlotProgressText(std::string_view text, int64_t position);
// Converts with ProjectionLatLonToPixel and plots the pixel; a point that cannot be converted
// is not drawn and makes the next point a move (a pending end pixel is dropped).
void PlotPoint(LatLon point, bool draw);
// Moves (draw false, or after a break) or draws a line to the pixel.
void PlotPixel(int x, int y, bool draw);
// A 3 × 3 marker in the current pen and brush with the text (if any) to its right, bottom at
// the point; nothing unless the point lies in the image box, converts, and is visible in the
// clip region.
void PlotLabel(LatLon point, std::string_view text);
// Completes a pending end pixel, closes the drawing pass (the plot becomes the change that
// Undo takes back), brings the colour counts up to date and releases the job.
void PlotEnd();

// While a job is open: the canvas it draws on, the projection and the image box. Lines are
// gathered and drawn as polylines; PlotCanvas() draws what is gathered first, so select tools
// and draw on the canvas through it (not through a canvas reference kept from before).
map::Canvas* PlotCanvas();
const MapProjection* PlotProjection();
LatLonBox PlotImageBox();
// The clip box of the drawing (the selection or the whole image), in pixels.
QRect PlotClipBox();
// True when the user has asked to stop since PlotBegin.
bool PlotCancelled();

// Ends the open job when it leaves scope (if it is still open).
class PlotScope {
public:
    PlotScope() = default;
    ~PlotScope() {
        if (PlotIsOpen()) PlotEnd();
    }
    PlotScope(const PlotScope&) = delete;
    PlotScope& operator=(const PlotScope&) = delete;
};

}  // namespace orva::geo
