#pragma once
// Grid lines: one parallel, parallels at an interval, one meridian and meridians at an interval,
// plotted through the plot job over the part of the map being drawn on. Parallels are straight
// rows on Equirectangular and Mercator maps and traced curves on Lambert and Polar maps;
// meridians are straight lines. On Polar maps whose interval divides 90° the lines near the
// pole are thinned: meridians end alternately at the last regular parallel and at a cap
// parallel half an interval nearer the pole, which is drawn too.

#include <string>
#include <vector>

#include "geo/plot_job.h"

namespace orva::geo {

constexpr const char* kGridPlotCaption = "Plotting Grid Lines...";

// The selection mask bits of the four families.
enum GridFamilyBit : unsigned {
    kGridOneLatitude = 1,
    kGridLatitudes = 2,
    kGridOneLongitude = 4,
    kGridLongitudes = 8,
};

struct GridSettings {
    unsigned select = 0;  // GridFamilyBit
    double lat = 10.0;
    double latInt = 10.0;
    double lon = 10.0;
    double lonInt = 10.0;
    int lineStyle = 9250;  // a line style command id
    int colour = 0;        // document colour
};

// The range checks of the selected values at display resolution r (1/3600 for degrees,
// minutes and seconds; 1/1000 .. 1 for 3 .. 0 decimals); why names the first value out of range.
bool GridValuesValid(const GridSettings& settings, double r, std::string& why);
// Clamps the four values into their ranges at resolution r.
void GridClampValues(GridSettings& settings, double r);

// Plots the selected families in the order one latitude, latitudes every, one longitude,
// longitudes every. Cancelled when the user stopped; Failed for "No lines" or a map the plot
// job refuses.
PlotOutcome PlotGridLines(const GridSettings& settings, const PlotSetup& setup);

// The parallels of "latitudes every v" over a box (the poles never), and the meridians of
// "longitudes every v" in the order they are drawn (a box across the 180th meridian from its
// east part down, then its west part up; the meridian at ±180 once).
std::vector<double> GridParallels(const LatLonBox& box, double v);
std::vector<double> GridMeridians(const LatLonBox& box, double v);

// One family inside an open plot job: kind 1 one latitude, 2 one longitude, 3 latitudes every
// value, 4 longitudes every value. False when cancelled or on a floating-point fault.
bool PlotGridFamily(int kind, double value);

}  // namespace orva::geo
