// Setting up the record of each geometry from the user's parameters, and reading them back.

#include <cmath>

#include "projection/projection.h"
#include "projection/projection_internal.h"

namespace orva::geo {
using namespace detail;

namespace {

bool ParamsHeaderValid(const ProjectionParams& p) {
    return p.size == kProjectionParamsSize && p.zero == 0;
}

}  // namespace

namespace detail {

// On false, rec may be untouched or partly filled, so a caller must drop it. The steps are
// ordered: checks common to all geometries, plane fields, the geometry's own limits and constants,
// and last the image box, which is worked out from the finished record.
bool SetUp(const ProjectionParams& pp, MapProjection& rec, MathGuard& guard) {
    if (!ParamsHeaderValid(pp)) return false;
    if (pp.geometry < PROJ_EQUIRECTANGULAR || pp.geometry > PROJ_POLAR) return false;
    // A negative size would give a mirrored plane that no map can have.
    if (pp.width <= 0 || pp.height <= 0) return false;
    const double cm = pp.centralMeridian, top = pp.top, bottom = pp.bottom;
    if (!(std::isfinite(cm) && std::isfinite(top) && std::isfinite(bottom))) return false;

    // Starting from a fresh record matters beyond tidiness: StoredRecordSound compares slots the
    // geometry never writes, so they must not carry anything over from an earlier use of rec.
    rec = MapProjection();
    rec.SetU16(M::kBlockSize, kProjectionRecordSize);
    rec.SetU16(M::kBlockZero, 0);
    rec.SetI16(M::kImageWidth, pp.width);
    rec.SetI16(M::kImageHeight, pp.height);
    const double planeW = pp.width * WORLD_UNITS_PER_PIXEL;
    const double planeH = pp.height * WORLD_UNITS_PER_PIXEL;
    const double y0 = 0.0;
    rec.SetF64(M::kY0, y0);
    rec.SetF64(M::kPlaneLeft, 0.0);
    rec.SetF64(M::kPlaneBottom, 0.0);
    rec.SetF64(M::kPlaneRight, planeW);
    rec.SetF64(M::kPlaneWidth, planeW);
    rec.SetF64(M::kPlaneTop, planeH);
    rec.SetF64(M::kPlaneHeight, planeH);
    // The plane runs from 0 to planeW, so this is its middle.
    rec.SetF64(M::kXc, planeW / 2.0);

    switch (pp.geometry) {
        case PROJ_EQUIRECTANGULAR: {
            const double tr = pp.trueLat;
            if (pp.parameterSet != kParamSetOneTrue) return false;
            if (!(cm >= -180.0 && cm <= 180.0)) return false;
            // Every comparison has to hold, so a true latitude that is not a number fails here and
            // needs no isfinite test. Keeping it within ±80 keeps the cosine below from reaching
            // zero.
            if (!(bottom < top && top <= 90.0 && tr <= 80.0 && tr <= top && bottom <= tr &&
                  tr >= -80.0 && bottom >= -90.0))
                return false;
            rec.SetF64(eq::kCm, cm);
            rec.SetF64(eq::kTop, top);
            rec.SetF64(eq::kTrue, tr);
            rec.SetF64(eq::kBottom, bottom);
            double latPerUnit = guard.Check((top - bottom) / planeH);
            // Away from the equator a degree of longitude is shorter, so one unit covers more of
            // them: at true latitude 60 the cosine is 0.5 and a unit spans twice as many degrees
            // of longitude as of latitude.
            double lonPerUnit = guard.Check(latPerUnit / std::cos(tr * kD));
            rec.SetF64(eq::kLatPerUnit, latPerUnit);
            rec.SetF64(eq::kLonPerUnit, lonPerUnit);
            // A span of exactly 360° is refused too. WidthRule explains this refusal and relies on
            // the same formula and limit.
            if (planeW * lonPerUnit >= 360.0) return false;
            break;
        }
        case PROJ_LAMBERT: {
            if (pp.parameterSet != kParamSetTwoTrue) return false;
            if (!(cm >= -180.0 && cm <= 180.0)) return false;
            const bool north = top > 0.0;
            if (north) {
                if (!(top <= 80.0 && bottom >= 10.0)) return false;
            } else {
                if (!(top <= -10.0 && bottom >= -80.0)) return false;
            }
            if (!(top - bottom > 0.0)) return false;
            double t1 = pp.trueLat, t2 = pp.trueLat2;
            if (!(std::isfinite(t1) && std::isfinite(t2))) return false;
            double high = t1, low = t2;
            // The higher true latitude is stored first whatever order the user gave. Parameters of
            // 30 and 50 therefore come back from GetParamsImpl as 50 and 30.
            if (t2 > t1) high = t2, low = t1;
            if (!(top >= high && bottom <= low)) return false;
            rec.SetF64(lam::kTrueHigh, high);
            rec.SetF64(lam::kTrueLow, low);
            rec.SetF64(lam::kCm, cm);
            rec.SetF64(lam::kTop, top);
            rec.SetF64(lam::kBottom, bottom);
            rec.SetI16(M::kHemisphere, north ? 1 : 0);
            double phi0 = (high + low) / 2.0;
            // The scale is chosen so that the distances from phi0 up to the top and down to the
            // bottom add up to planeH. Both tangents are zero or more, since bottom <= low <= phi0
            // <= high <= top, and their sum is positive because top > bottom.
            double s = guard.Check(planeH /
                                   (std::tan((top - phi0) * kD) + std::tan((phi0 - bottom) * kD)));
            // The sign is dropped for the south, so r is positive in both hemispheres. The limits
            // above keep it between 10° and 80°, which keeps the division by tan(r) away from
            // zero.
            double r = north ? phi0 * kD : -phi0 * kD;
            double n = guard.Check(std::sin(r));
            double rho0 = guard.Check(s / std::tan(r));
            // The first term is the height of phi0 above the bottom edge. Adding rho0 in the north
            // and subtracting it in the south puts the result on the pole's side of that latitude.
            double yA = s * std::tan((phi0 - bottom) * kD) + (north ? rho0 : -rho0);
            rec.SetF64(lam::kPhi0, phi0);
            rec.SetF64(lam::kS, s);
            rec.SetF64(lam::kN, n);
            rec.SetF64(lam::kRho0, rho0);
            rec.SetF64(lam::kYA, guard.Check(yA));
            break;
        }
        case PROJ_MERCATOR: {
            const double tr = pp.trueLat;
            if (pp.parameterSet != kParamSetOneTrue) return false;
            if (!(cm >= -180.0 && cm <= 180.0)) return false;
            // The ±80 limits keep the Mercator ordinate finite, and a true latitude that is not a
            // number fails the comparisons.
            if (!(top <= 80.0 && bottom >= -80.0 && bottom < top && tr <= top && bottom <= tr))
                return false;
            rec.SetF64(mer::kCm, cm);
            rec.SetF64(mer::kTop, top);
            rec.SetF64(mer::kTrue, tr);
            rec.SetF64(mer::kBottom, bottom);
            // The east-west scale comes from plain degrees of latitude and the true latitude,
            // while the vertical scale below comes from Mercator ordinates. The two agree on
            // average only at the latitude MercatorConformalTrueLatitude returns.
            double lonPerUnit = guard.Check((top - bottom) / (std::cos(tr * kD) * planeH));
            rec.SetF64(mer::kLonPerUnit, lonPerUnit);
            if (planeW * lonPerUnit >= 360.0) return false;
            double mb = Mercator(bottom);
            // Adding kNegMBottom to a latitude's ordinate and multiplying by this scale gives 0 at
            // the bottom and planeH at the top.
            rec.SetF64(mer::kVScale, guard.Check(planeH / (Mercator(top) - mb)));
            rec.SetF64(mer::kNegMBottom, -mb);
            break;
        }
        case PROJ_POLAR: {
            if (pp.parameterSet != kParamSetPolar) return false;
            if (!(cm >= -180.0 && cm <= 180.0)) return false;
            const bool north = top > 0.0;
            if (north) {
                // Top and bottom are not compared with each other: the pole lies between the two
                // edges, and each latitude is measured from it on its own side.
                if (!(bottom >= 20.0 && bottom <= 90.0 && top >= 20.0 && top <= 90.0)) return false;
                if (top == 90.0 && bottom == 90.0) return false;
            } else {
                if (!(bottom >= -90.0 && bottom <= -20.0 && top >= -90.0 && top <= -20.0))
                    return false;
                if (top == -90.0 && bottom == -90.0) return false;
            }
            rec.SetF64(pol::kCm, cm);
            rec.SetF64(pol::kTop, top);
            rec.SetF64(pol::kBottom, bottom);
            rec.SetI16(M::kHemisphere, north ? 1 : 0);
            // The tangent of half the distance from the pole is zero at the pole and grows away
            // from it. With bottom 30 and top 60, tb is 0.577 and tt 0.268, so the pole sits at
            // 0.577 / 0.845, about 68% of the plane's height. The absolute values let the south
            // use the same formula.
            double tb = std::tan((90.0 - std::fabs(bottom)) / 2.0 * kD);
            double tt = std::tan((90.0 - std::fabs(top)) / 2.0 * kD);
            double k = guard.Check(planeH / (tb + tt));
            rec.SetF64(pol::kK, k);
            rec.SetF64(pol::kYPole, k * tb + y0);
            break;
        }
    }
    rec.SetI16(M::kGeometry, pp.geometry);
    // Faulty constants are turned away before the image box is computed from them. The second test
    // further down covers the box's own arithmetic.
    if (guard.Faulted()) return false;

    LatLonBox box;
    // The rectangle is the whole image in pixels. A map whose box can't be worked out is refused
    // even though its constants are good.
    if (!RectToBoxImpl(Decode(rec), {0, 0, pp.width, pp.height}, box)) return false;
    if (guard.Faulted()) return false;
    rec.SetF64(M::kImageBox + 0, box.south);
    rec.SetF64(M::kImageBox + 8, box.west);
    rec.SetF64(M::kImageBox + 16, box.north);
    rec.SetF64(M::kImageBox + 24, box.east);
    // The test is for exact equality, so a box edge that only comes close to a pole leaves the
    // flag at 0.
    rec.SetI16(M::kPoleFlag, (box.north == 90.0 || box.south == -90.0) ? 1 : 0);
    // A box with west 170 and east -170 runs across the date line, which shows as west being
    // greater than east.
    rec.SetI16(M::kDateLineFlag, box.west > box.east ? 1 : 0);
    return true;
}

bool GetParamsImpl(const MapProjection& p, ProjectionParams& out) {
    // The caller must hand in out with its size and zero fields already set. On false, out is left
    // as it was.
    if (!HeaderValid(p) || !ParamsHeaderValid(out)) return false;
    out.geometry = p.Geometry();
    out.width = p.I16(M::kImageWidth);
    out.height = p.I16(M::kImageHeight);
    switch (out.geometry) {
        // Fields a geometry doesn't use are not cleared: trueLat2 keeps its old value here and for
        // Mercator, and polar leaves both true latitudes alone.
        case PROJ_EQUIRECTANGULAR:
            out.parameterSet = kParamSetOneTrue;
            out.top = p.F64(eq::kTop);
            out.trueLat = p.F64(eq::kTrue);
            out.bottom = p.F64(eq::kBottom);
            out.centralMeridian = p.F64(eq::kCm);
            break;
        case PROJ_LAMBERT:
            out.parameterSet = kParamSetTwoTrue;
            out.top = p.F64(lam::kTop);
            out.trueLat = p.F64(lam::kTrueHigh);
            out.trueLat2 = p.F64(lam::kTrueLow);
            out.bottom = p.F64(lam::kBottom);
            out.centralMeridian = p.F64(lam::kCm);
            break;
        case PROJ_MERCATOR:
            out.parameterSet = kParamSetOneTrue;
            out.top = p.F64(mer::kTop);
            out.trueLat = p.F64(mer::kTrue);
            out.bottom = p.F64(mer::kBottom);
            out.centralMeridian = p.F64(mer::kCm);
            break;
        case PROJ_POLAR:
            out.parameterSet = kParamSetPolar;
            out.top = p.F64(pol::kTop);
            out.bottom = p.F64(pol::kBottom);
            out.centralMeridian = p.F64(pol::kCm);
            break;
    }
    return true;
}

}  // namespace detail

// --- Set-up --------------------------------------------------------------------------------

std::optional<MapProjection> ProjectionCreate(const ProjectionParams& params) {
    MathGuard guard;
    MapProjection rec;
    // SetUp may have filled part of rec before refusing, so the record leaves this function only
    // when it succeeded and the guard saw no fault.
    if (!SetUp(params, rec, guard) || guard.Faulted()) return std::nullopt;
    return rec;
}

bool ProjectionGetParams(const MapProjection& projection, ProjectionParams& params) {
    return GetParamsImpl(projection, params);
}

}  // namespace orva::geo
