#pragma once
// The world databases built with the program, coarse to fine, and the automatic choice among
// the installed ones by the map's scale: the coarsest whose detail is no coarser than a pixel
// of the map (or of its selection), so a country map gets its fjords and a world map stays fast.

#include <functional>
#include <optional>
#include <span>
#include <string>

#include <QRect>

#include "projection/projection.h"

namespace orva::map {
class MapImage;
}

namespace orva::geo {

struct WdbWorld {
    const char* name;  // file name without ".wdb" in the share folder
    double detailKm;   // the size of the finest detail its shorelines keep
};
// world-crude, world-low, world-intermediate, world-high, world-full.
std::span<const WdbWorld> WdbWorlds();

// The size of a pixel of the map (km, in its finest direction) over the box; 0 when it cannot
// be told.
double WdbPixelKm(const MapProjection& projection, const LatLonBox& box);

// The coarsest installed world whose detail is no coarser than a pixel of pixelKm; the finest
// installed one when every installed world is coarser; world-low (or the coarsest installed)
// when the pixel is unknown (0). nullptr when none is installed.
const WdbWorld* WdbChooseWorld(double pixelKm, const std::function<bool(const WdbWorld&)>& installed);

// The world's file in the share folder, or "" when it is not installed.
std::string WdbWorldPath(const WdbWorld& world);

struct WdbAutomaticChoice {
    const WdbWorld* world = nullptr;
    std::string path;
    double pixelKm = 0.0;
};
// The automatic choice for the map's image (or the selection, as WdbPlotArea takes it);
// nullopt when the map has no projection or no world is installed.
std::optional<WdbAutomaticChoice> WdbChooseForMap(const map::MapImage& map, const std::optional<QRect>& selection);

}  // namespace orva::geo
