/*
 * Reads text files line by line and plots each usable line through the plot job, as polylines in
 * PlotLineFile and as labelled markers in PlotTextFile. Both check the style and open the file
 * before PlotBegin, so an early failure leaves no job to close, and both then select their tools,
 * loop until the file ends or the user stops, and call PlotEnd. The parsers share
 * ParseCoordinates, which passes on the position after the longitude for reading the pen or label.
 */
#include "geo/line_file.h"

#include "common/buffered_file.h"
#include "common/code_page.h"
#include "common/display_format.h"
#include "map/canvas.h"
#include "map/fill_pattern.h"
#include "map/line_style.h"

namespace orva::geo {
namespace {

constexpr std::string_view kSeparators = " ,\t";

// The next token from pos (skipping separators); empty at the end. pos ends after the token.
std::string_view NextToken(std::string_view line, std::size_t& pos) {
    // Runs of separators are skipped whole, so "10,,20" yields two tokens, not an empty one
    // between them. An empty result therefore means the line is used up.
    const std::size_t start = line.find_first_not_of(kSeparators, pos);
    if (start == std::string_view::npos) {
        pos = line.size();
        return {};
    }
    std::size_t end = line.find_first_of(kSeparators, start);
    if (end == std::string_view::npos) end = line.size();
    pos = end;
    return line.substr(start, end - start);
}

// On failure point may be half filled, so callers must not use it.
bool ParseCoordinates(std::string_view line, std::size_t& pos, LatLon& point) {
    const std::string_view lat = NextToken(line, pos);
    const std::string_view lon = NextToken(line, pos);
    if (lat.empty() || lon.empty()) return false;
    return common::ParseValue(lat, common::kFmtLatitude, point.lat) == 0 &&
           common::ParseValue(lon, common::kFmtLongitude, point.lon) == 0;
}

}  // namespace

bool ParseLinePoint(std::string_view line, LatLon& point, bool& draw) {
    std::size_t pos = 0;
    if (!ParseCoordinates(line, pos, point)) return false;
    const std::string_view pen = NextToken(line, pos);
    // The empty test comes first because pen[0] may not be read on an empty view.
    draw = pen.empty() || pen[0] == '1';
    return true;
}

bool ParseTextPoint(std::string_view line, LatLon& point, std::string& label) {
    std::size_t pos = 0;
    if (!ParseCoordinates(line, pos, point)) return false;
    // The label is not taken with NextToken, which would stop at its first blank: "10 20 New York,
    // NY" gives "New York, NY".
    const std::size_t start = line.find_first_not_of(kSeparators, pos);
    if (start == std::string_view::npos) return false;
    label = std::string(line.substr(start));
    return true;
}

PlotOutcome PlotLineFile(const std::string& path, int lineStyle, int colour, const PlotSetup& setup) {
    map::PenDesc pen;
    if (!map::LineStyle::ToPen(lineStyle, pen) || pen.style == Qt::NoPen) return PlotOutcome::Failed;
    pen.colour = colour;
    auto file = common::BufferedFile::Open(path, common::BufferedFile::kRead);
    if (!file) return PlotOutcome::Failed;
    const int64_t size = file->Size();
    // An empty file still runs (and plots nothing): the progress needs a total.
    if (!PlotBegin(kLineFileCaption, path, size > 0 ? size : 1, setup)) return PlotOutcome::Failed;
    PlotCanvas()->SelectTools(map::Canvas::CreatePen(pen));
    PlotEndPixelMode(lineStyle == map::LineStyle::kSolid1);
    // Starts true so that the first point is a move even if its pen token says draw.
    bool pendingMove = true;
    std::string line;
    bool go = PlotProgress(0);
    while (go && file->ReadLine(line, 80) > 0) {
        LatLon p;
        bool draw = true;
        if (!ParseLinePoint(line, p, draw)) {
            pendingMove = true;
        } else {
            if (pendingMove) {
                pendingMove = false;
                draw = false;
            }
            PlotPoint(p, draw);
        }
        // Progress follows the file position, so lines that give no point count as well.
        go = PlotProgress(file->Position());
    }
    const bool cancelled = PlotCancelled();
    PlotEnd();
    return cancelled ? PlotOutcome::Cancelled : PlotOutcome::Done;
}

PlotOutcome PlotTextFile(const std::string& path, const LabelStyle& style, const PlotSetup& setup) {
    map::BrushDesc brush;
    if (!map::FillPattern::ToBrush(style.fillPattern, brush)) return PlotOutcome::Failed;
    brush.colour = style.fillColour;
    auto file = common::BufferedFile::Open(path, common::BufferedFile::kRead);
    if (!file) return PlotOutcome::Failed;
    const int64_t size = file->Size();
    if (!PlotBegin(kTextFileCaption, path, size > 0 ? size : 1, setup)) return PlotOutcome::Failed;
    // Fetched once, ahead of the first label, since PlotCanvas gives null until PlotBegin has
    // succeeded.
    map::Canvas& canvas = *PlotCanvas();
    canvas.SelectTools(map::Canvas::CreateBrush(brush));
    // The marker is the brush's alone: the pen of the moment would grow it.
    canvas.SelectStock(map::StockObject::NullPen);
    if (style.font) canvas.SetFont(*style.font);
    canvas.SetTextColour(style.textColour);
    std::string line, label;
    bool go = PlotProgress(0);
    while (go && file->ReadLine(line, 256) > 0) {
        LatLon p;
        // A line that does not parse is skipped and has no effect on later ones, as labels are
        // independent. The label stays in its file bytes until this conversion to UTF-8.
        if (ParseTextPoint(line, p, label)) PlotLabel(p, common::Cp1252ToUtf8(label));
        go = PlotProgress(file->Position());
    }
    // Taken while the job is still open; after PlotEnd the answer would be false even for a
    // stopped run.
    const bool cancelled = PlotCancelled();
    PlotEnd();
    return cancelled ? PlotOutcome::Cancelled : PlotOutcome::Done;
}

}  // namespace orva::geo
