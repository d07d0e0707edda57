/*
 * Picks the world database whose detail suits the scale of a map. WdbChooseForMap finds the area
 * to plot, turns its scale into kilometres per pixel and lets WdbChooseWorld search the table,
 * with WdbWorldPath deciding which files are installed. The search relies on the table running
 * from coarse to fine.
 */
#include "geo/wdb_choice.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "geo/wdb_file.h"
#include "geo/wdb_plot.h"
#include "map/map_image.h"

namespace orva::geo {
namespace {

// The tolerances the shorelines were reduced with, coarse to fine.
constexpr WdbWorld kWorlds[] = {
    {"world-crude", 25.0}, {"world-low", 5.0}, {"world-intermediate", 1.0}, {"world-high", 0.2}, {"world-full", 0.04},
};
// A second of arc along a meridian.
constexpr double kKmPerSecond = 40007.863 / 1296000.0;

}  // namespace

std::span<const WdbWorld> WdbWorlds() { return kWorlds; }

double WdbPixelKm(const MapProjection& projection, const LatLonBox& box) {
    const double v = WdbPixelsPerSecond(projection, box);
    // Zero stands for an unknown scale and makes WdbChooseWorld use its fallback.
    return v > 0.0 ? kKmPerSecond / v : 0.0;
}

const WdbWorld* WdbChooseWorld(double pixelKm, const std::function<bool(const WdbWorld&)>& installed) {
    const WdbWorld* finest = nullptr;
    const WdbWorld* fallback = nullptr;
    for (const WdbWorld& w : kWorlds) {
        if (!installed(w)) continue;
        // The fallback is world-low if installed, otherwise the coarsest one present.
        if (!fallback || std::string_view(w.name) == "world-low") fallback = &w;
        // The first match is the coarsest that suffices: 0.3 km per pixel passes over 1.0 and
        // takes 0.2. The tiny margin absorbs rounding.
        if (pixelKm > 0.0 && w.detailKm <= pixelKm * (1.0 + 1e-9)) return &w;
        finest = &w;
    }
    return pixelKm > 0.0 ? finest : fallback;
}

std::string WdbWorldPath(const WdbWorld& world) {
    const std::string folder = WdbShareFolder();
    if (folder.empty()) return "";
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::path(folder) / (std::string(world.name) + ".wdb");
    return std::filesystem::is_regular_file(p, ec) ? p.string() : "";
}

std::optional<WdbAutomaticChoice> WdbChooseForMap(const map::MapImage& map, const std::optional<QRect>& selection) {
    LatLonBox area;
    if (!WdbPlotArea(map, selection, area)) return std::nullopt;
    WdbAutomaticChoice choice;
    choice.pixelKm = WdbPixelKm(*map.GetProjection(), area);
    choice.world = WdbChooseWorld(choice.pixelKm, [](const WdbWorld& w) { return !WdbWorldPath(w).empty(); });
    if (!choice.world) return std::nullopt;
    choice.path = WdbWorldPath(*choice.world);
    return choice;
}

}  // namespace orva::geo
