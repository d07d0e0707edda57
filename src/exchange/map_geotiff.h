#pragma once
// Maps leave for GIS tools georeferenced: as an 8-bit GeoTIFF with the map's colour table (the
// colour names as the band's category names), deflate-compressed, with the map's coordinate
// system and geotransform; or, beside a PNG or BMP export, as a world file (.pgw, .bpw) and a
// .prj with the same system. A map without a projection gets neither system nor transform.
//
// Files are built in memory and saved through the program's safe save (the target replaced
// only by a complete file). GeoTIFF keys have no central conic: for Lambert maps GDAL keeps
// the coordinate system in the OUT.aux.xml beside the picture, which is saved the same way
// (the category names go there too).

#include <optional>
#include <string>

#include "exchange/exchange_paths.h"
#include "map/map_image.h"

namespace orva::common {
class Progress;
}

namespace orva::exchange {

// Writes the map as a GeoTIFF (IsGeoTiffPath names them); false with the reason.
bool WriteGeoTiff(const map::MapImage& image, const std::string& path, std::string& why,
                  common::Progress* progress = nullptr);

// The world file name of a picture: "map.png" gives "map.pgw", "map.bmp" "map.bpw", "MAP.PNG"
// "MAP.PGW".
std::string WorldFilePath(const std::string& picturePath);
// "map.png" gives "map.prj".
std::string PrjFilePath(const std::string& picturePath);
// Writes the world file and .prj of the map beside the picture; a map without a projection
// writes nothing (and succeeds).
bool WriteWorldFiles(const map::MapImage& image, const std::string& picturePath, std::string& why);
// The same for a map of that projection (none: nothing to write).
bool WriteWorldFiles(const geo::MapProjection* projection, const std::string& picturePath,
                     std::string& why);
// What those files hold for a map of that projection, to be saved later (the coordinate
// system takes GDAL some tens of milliseconds the first time, which a command can spend
// beside other work); nullopt when the projection has no coordinate system.
struct WorldFiles {
    std::string world, prj;
};
std::optional<WorldFiles> WorldFilesOf(const geo::MapProjection& projection);
// Saves them beside the picture; false with the reason.
bool SaveWorldFiles(const WorldFiles& files, const std::string& picturePath, std::string& why);
// The reason WriteWorldFiles gives for a projection that has no coordinate system.
std::string NoCoordinateSystem(const std::string& picturePath);

// The coordinate system of a PROJ definition as WKT (ESRI's form where it has one, as .prj
// files carry it); empty when PROJ refuses the definition.
std::string WktOf(const std::string& proj, bool esri);

}  // namespace orva::exchange
