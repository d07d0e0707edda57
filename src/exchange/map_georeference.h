#pragma once
// Where a map's pixels lie in a GIS coordinate system. Every geometry of the projection record
// is an affine image of a PROJ projection on the sphere of radius EARTH_RADIUS_KM, so a PROJ
// definition and a geotransform (pixel corner to projected coordinates, as GDAL takes it)
// describe the map exactly:
//   Equirectangular  +proj=longlat (degrees; pixel sizes in x and y differ)
//   Mercator         +proj=merc +lon_0=CM (pixel sizes in x and y differ)
//   Polar            +proj=stere +lat_0=±90 +lon_0=CM
//   North Lambert    +proj=ccon +lat_1=φ0 +lon_0=CM (the record's cone is the central conic,
//                    ρ = cot φ0 − tan(φ − φ0))
//   South Lambert    no exact form: PROJ's ccon with a negative φ1 computes the record's forward
//                    transform but does not invert it (and PROJ keeps no lat_1 for the turned-
//                    over north cone, ob_tran), so the map is placed by ground control points:
//                    a grid of pixel corners with their latitude and longitude on the sphere.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "projection/projection.h"

namespace orva::exchange {

// The sphere every geometry is defined on, in metres.
constexpr double kSphereRadiusMetres = geo::EARTH_RADIUS_KM * 1000.0;

// A ground control point: a pixel corner position and its longitude (x) and latitude (y).
struct GroundControlPoint {
    double column = 0.0, row = 0.0;
    double x = 0.0, y = 0.0;
};

struct MapGeoreference {
    std::string proj;  // the PROJ definition of the coordinate system
    // X = g[0] + column·g[1] + row·g[2], Y = g[3] + column·g[4] + row·g[5], for pixel corner
    // coordinates (the top-left corner of pixel (0, 0) is column 0, row 0).
    std::array<double, 6> geotransform{};
    // When not empty, the map is placed by these points (in `proj`) and not by the transform.
    std::vector<GroundControlPoint> controlPoints;
};

// Control points a side of the grid that places maps without an exact form.
constexpr int kControlPointsPerSide = 33;

// The georeference of a valid projection record; nullopt for an invalid one.
std::optional<MapGeoreference> GeoreferenceOf(const geo::MapProjection& projection);

// The coordinate system of latitude and longitude on the same sphere (lon, lat order).
std::string SphereLatLonProj();

}  // namespace orva::exchange
