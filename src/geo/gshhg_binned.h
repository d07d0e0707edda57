#pragma once
// Reading the binned GSHHG files (netCDF, "binned_GSHHS_h.nc", "binned_border_f.nc", …): the
// world in square bins, each bin a list of segments, each segment points as 16-bit fractions of
// the bin from its south-west corner. Shoreline files pack a segment's point count, level and
// bin sides in one word; border and river files keep count and level apart. Segments are open
// pieces cut at the bin edges, or closed polygons that lie inside one bin.

#include <functional>
#include <string>
#include <vector>

#include "common/progress.h"
#include "projection/projection.h"

namespace orva::geo {

struct GshhgSegment {
    // Shorelines: 1 land, 2 lake, 3 island in a lake, 4 pond, 5 and 6 Antarctic ice front and
    // grounding line. Borders: 1 national, 2 internal, 3 maritime. Rivers: 0 river-lakes, 1 to
    // 10 the river and canal classes.
    // Where the two outlines of Antarctica part, the ice front is level 1 and the grounding
    // line level 6.
    int level = 0;
    std::vector<LatLon> points;  // degrees, longitudes 0..360
};

// True when the program was built with netCDF and can read these files.
bool GshhgBinnedReadable();

// Calls `segment` for every segment of the file, bin by bin. False with the reason on a file
// that cannot be read or whose tables do not fit each other (nothing partial is hidden: the
// callback may have seen the segments before the fault).
bool ReadGshhgBinned(const std::string& path, const std::function<void(const GshhgSegment&)>& segment,
                     std::string& error, common::Progress* progress = nullptr);

}  // namespace orva::geo
