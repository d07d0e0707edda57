#include "exchange/map_georeference.h"

#include <cmath>
#include <cstdio>

#include "exchange/prj_text.h"

namespace orva::exchange {
namespace {

constexpr double kD = M_PI / 180.0;

std::string Number(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// A .prj's text is made here only for the central meridians of maps the program sets up, and
// where ESRI's text of it reads back (no exponent: GDAL then writes its own form).
bool SetUpMeridian(double cm) {
    return cm >= -180.0 && cm <= 180.0 && EsriNumber(cm).find('E') == std::string::npos;
}

std::string Sphere() { return " +R=" + Number(kSphereRadiusMetres) + " +units=m +no_defs +type=crs"; }

// Plane coordinates (world units, y up) become projected ones as X = sx·(x − x0),
// Y = sy·(y − y0); pixel corner (c, r) lies at plane (10·c, 10·(H − r)).
std::array<double, 6> Affine(const geo::MapProjection& p, double sx, double x0, double sy, double y0) {
    const double unit = geo::WORLD_UNITS_PER_PIXEL;
    const double planeTop = p.F64(geo::MapProjection::kPlaneTop);
    return {sx * (p.F64(geo::MapProjection::kPlaneLeft) - x0), sx * unit, 0.0, sy * (planeTop - y0), 0.0,
            -sy * unit};
}

}  // namespace

std::string SphereLatLonProj() { return "+proj=longlat" + Sphere(); }

std::optional<MapGeoreference> GeoreferenceOf(const geo::MapProjection& p) {
    using M = geo::MapProjection;
    if (geo::ProjectionIsInvalid(p)) return std::nullopt;
    const double r = kSphereRadiusMetres;
    const double xc = p.F64(M::kXc), y0 = p.F64(M::kY0);
    MapGeoreference g;
    switch (p.Geometry()) {
        case geo::PROJ_EQUIRECTANGULAR: {
            // lon = CM + (x − xc)·lonPerUnit, lat = bottom + (y − y0)·latPerUnit.
            const double bottom = p.F64(128), cm = p.F64(136);
            const double latPerUnit = p.F64(144), lonPerUnit = p.F64(152);
            // Longitudes on both sides of the central meridian, past the 180th if the map is.
            g.proj = "+proj=longlat +lon_wrap=" + Number(cm) + Sphere();
            g.geotransform = Affine(p, lonPerUnit, xc - cm / lonPerUnit, latPerUnit, y0 - bottom / latPerUnit);
            if (SetUpMeridian(cm)) g.prj = EsriGeographicPrj();
            break;
        }
        case geo::PROJ_MERCATOR: {
            // X = R·Δ·d = R·d·lonPerUnit·(x − xc); Y = R·M(φ) = R·((y − y0)/scale − (−M(bottom))).
            const double cm = p.F64(136), lonPerUnit = p.F64(144), scale = p.F64(152), minusMb = p.F64(160);
            g.proj = "+proj=merc +lon_0=" + Number(cm) + Sphere();
            g.geotransform = Affine(p, r * kD * lonPerUnit, xc, r / scale, y0 + minusMb * scale);
            if (SetUpMeridian(cm)) g.prj = EsriMercatorPrj(cm);
            break;
        }
        case geo::PROJ_POLAR: {
            // ρ = k·tan(a/2) is PROJ's 2R·tan(a/2): one plane unit is 2R/k metres.
            const double cm = p.F64(128), k = p.F64(136), yPole = p.F64(144);
            g.proj = std::string("+proj=stere +lat_0=") + (p.North() ? "90" : "-90") + " +lon_0=" + Number(cm) +
                     Sphere();
            g.geotransform = Affine(p, 2.0 * r / k, xc, 2.0 * r / k, yPole);
            if (SetUpMeridian(cm)) g.prj = EsriPolarPrj(p.North(), cm);
            break;
        }
        case geo::PROJ_LAMBERT: {
            // ρ = S·(cot φ0 + tan(φ0 − φ)) is PROJ's R·(cot φ1 − tan(φ − φ1)): one plane unit
            // is R/S metres, and PROJ's y is 0 where the record's is yA − ρ0 (north) or, with
            // pconic's origin on φ0, yA + ρ0 (south, where the cone opens upwards).
            const double cm = p.F64(144), phi0 = p.F64(152), rho0 = p.F64(160), s = p.F64(168);
            const double yA = p.F64(176);
            if (p.North()) {
                g.proj = "+proj=ccon +lat_1=" + Number(phi0) + " +lon_0=" + Number(cm) + Sphere();
                g.geotransform = Affine(p, r / s, xc, r / s, yA - rho0);
            } else {
                g.proj = "+proj=pconic +lat_1=" + Number(phi0 - kSouthConeHalfGap) +
                         " +lat_2=" + Number(phi0 + kSouthConeHalfGap) + " +lat_0=" + Number(phi0) +
                         " +lon_0=" + Number(cm) + Sphere();
                g.geotransform = Affine(p, r / s, xc, r / s, yA + rho0);
            }
            // The cone's parallel lies between 10 and 80 degrees, in its hemisphere.
            const double cone = p.North() ? phi0 : -phi0;
            if (SetUpMeridian(cm) && cone >= 10.0 && cone <= 80.0) g.prj = ProjDefinitionPrj(g.proj);
            break;
        }
        default:
            return std::nullopt;
    }
    for (double v : g.geotransform)
        if (!std::isfinite(v)) return std::nullopt;
    return g;
}

}  // namespace orva::exchange
