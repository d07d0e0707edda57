#pragma once
// Line and text files plotted through the plot job.
//
// Lat/Lon/Pen files (.LLP): text lines of at most 79 characters (longer lines are read in
// pieces); tokens separated by runs of blanks, commas and tabs: latitude, longitude (any
// notation of the latitude/longitude parser) and an optional pen token ("1" at its start draws,
// anything else moves, none draws). A line that does not give a point breaks the polyline:
// the next good line moves whatever its pen says.
//
// Lat/Lon/Text files (.LLT): lines of at most 255 characters; latitude, longitude, and the
// rest of the line after the separators as the label (code page 1252).

#include <optional>
#include <string>
#include <string_view>

#include <QFont>

#include "geo/plot_job.h"

namespace orva::geo {

constexpr const char* kLineFileCaption = "Plotting Lat/Lon/Pen file";
constexpr const char* kTextFileCaption = "Plotting Lat/Lon/Text file";

// One line of a Lat/Lon/Pen file read into a point: false when token 1 or 2 is missing or
// does not parse. draw is the pen token's verdict.
bool ParseLinePoint(std::string_view line, LatLon& point, bool& draw);
// One line of a Lat/Lon/Text file: false unless latitude, longitude and a label are all there
// and both coordinates parse. label is the rest of the line as it stands (its own bytes).
bool ParseTextPoint(std::string_view line, LatLon& point, std::string& label);

// Plots the file's polylines with the line style and document colour.
PlotOutcome PlotLineFile(const std::string& path, int lineStyle, int colour, const PlotSetup& setup);

struct LabelStyle {
    int fillPattern = 9266;  // a fill pattern command id
    int fillColour = 0;
    int textColour = 0;
    std::optional<QFont> font;  // none: the canvas's font
};
// Plots the file's labelled markers.
PlotOutcome PlotTextFile(const std::string& path, const LabelStyle& style, const PlotSetup& setup);

}  // namespace orva::geo
