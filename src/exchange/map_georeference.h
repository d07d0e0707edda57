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
//   South Lambert    +proj=pconic +lat_1=φ0−ε +lat_2=φ0+ε +lat_0=φ0 +lon_0=CM: the same cone,
//                    since pconic's ρ = cos δ·(cot σ − tan(φ − σ)) with σ = φ0 and δ = ε is
//                    the central conic once cos δ rounds to 1 (ε = 1e-7°). PROJ's ccon with a
//                    negative φ1 does not invert (it drops the sign of ρ), and a turned-over
//                    north cone (ob_tran) loses its lat_1 when written as WKT; pconic does both.

#include <array>
#include <optional>
#include <string>

#include "projection/projection.h"

namespace orva::exchange {

// The sphere every geometry is defined on, in metres.
constexpr double kSphereRadiusMetres = geo::EARTH_RADIUS_KM * 1000.0;

struct MapGeoreference {
    std::string proj;  // the PROJ definition of the coordinate system
    // X = g[0] + column·g[1] + row·g[2], Y = g[3] + column·g[4] + row·g[5], for pixel corner
    // coordinates (the top-left corner of pixel (0, 0) is column 0, row 0).
    std::array<double, 6> geotransform{};
    // The coordinate system as a .prj beside a picture carries it, made without GDAL; empty
    // where the record's parameters lie outside those of a map set up by the program (a file's
    // record may hold anything valid), and GDAL then makes it from `proj`.
    std::string prj;
};

// Half the gap between the two parallels of the cone that stands for the South Lambert
// geometry, in degrees: small enough that the cosine of its half in radians is exactly 1.
constexpr double kSouthConeHalfGap = 1e-7;

// The georeference of a valid projection record; nullopt for an invalid one.
std::optional<MapGeoreference> GeoreferenceOf(const geo::MapProjection& projection);

// The coordinate system of latitude and longitude on the same sphere (lon, lat order).
std::string SphereLatLonProj();

}  // namespace orva::exchange
