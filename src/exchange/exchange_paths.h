#pragma once
// Which files the exchange with GIS tools takes, by name alone. Header-only and free of GDAL,
// so orva-batch can tell its exchange commands from the others before it loads the module that
// links GDAL and PROJ.

#include <string>

namespace orva::exchange {

// The extension of a file name in lower case, without the dot ("" for none).
inline std::string LowerExtension(const std::string& path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext;
}

// .tif, .tiff: maps saved as georeferenced GeoTIFF.
inline bool IsGeoTiffPath(const std::string& path) {
    const std::string ext = LowerExtension(path);
    return ext == "tif" || ext == "tiff";
}

// .gpkg, .geojson, .json, .shp, .kml, .gpx, .fgb, .gml, .sqlite: files opened as point layers.
inline bool IsVectorPath(const std::string& path) {
    const std::string ext = LowerExtension(path);
    for (const char* e : {"gpkg", "geojson", "json", "shp", "kml", "gpx", "fgb", "gml", "sqlite"})
        if (ext == e) return true;
    return false;
}

// .gpkg, .geojson, .json: the point layers a table is written as.
inline bool IsPointLayerTarget(const std::string& path) {
    const std::string ext = LowerExtension(path);
    return ext == "gpkg" || ext == "geojson" || ext == "json";
}

}  // namespace orva::exchange
