// On the sphere: great-circle distances, normalising positions, longitude offsets and the
// Mercator function.

#include <cmath>

#include "projection/projection.h"
#include "projection/projection_internal.h"

namespace orva::geo {
using namespace detail;

// Writes km only on success, so a failed call leaves the caller's value as it was.
bool ProjectionPixelDistanceKm(const MapProjection& projection, PixelPoint a, PixelPoint b,
                               double& km) {
    // The same pixel is 0 km away by definition, so this answer comes before the header check and
    // needs no valid projection.
    if (a.x == b.x && a.y == b.y) {
        km = 0.0;
        return true;
    }
    if (!HeaderValid(projection)) return false;
    MathGuard guard;
    const Geo g = Decode(projection);
    LatLon pa = Inverse(g, PixelToWorld(g, a.x, a.y));
    LatLon pb = Inverse(g, PixelToWorld(g, b.x, b.y));
    if (!Finite(pa) || !Finite(pb) || guard.Faulted()) return false;
    // The cosine of the angle between the points by the spherical law of cosines; kD turns degrees
    // into radians.
    double s = std::cos((pa.lon - pb.lon) * kD) * std::cos(pb.lat * kD) * std::cos(pa.lat * kD) +
               std::sin(pb.lat * kD) * std::sin(pa.lat * kD);
    // Rounding can carry s just past 1 or -1, where acos gives NaN. A value such as
    // 1.0000000000000002 therefore counts as angle 0, and one below -1 as half a circle.
    double angle = s >= 1.0 ? 0.0 : s <= -1.0 ? kPi : std::acos(s);
    double d = EARTH_RADIUS_KM * angle;
    if (!std::isfinite(d) || guard.Faulted()) return false;
    km = d;
    return true;
}

bool GreatCircleKm(LatLon a, LatLon b, double& km) {
    MathGuard guard;
    double s = std::cos((a.lon - b.lon) * kD) * std::cos(b.lat * kD) * std::cos(a.lat * kD) +
               std::sin(b.lat * kD) * std::sin(a.lat * kD);
    // Infinite or NaN coordinates end up as NaN here. Both comparisons below would be false for
    // it, so it is turned away first.
    if (std::isnan(s)) return false;
    double angle = s >= 1.0 ? 0.0 : s <= -1.0 ? kPi : std::acos(s);
    double d = guard.Check(EARTH_RADIUS_KM * angle);
    if (guard.Faulted()) return false;
    km = d;
    return true;
}

// Works on a copy, so a fault leaves point untouched. False covers both a fault and a point that
// NormalizeImpl reports as unchanged.
bool NormalizeLatLon(LatLon& point) {
    MathGuard guard;
    LatLon p = point;
    bool changed = NormalizeImpl(p);
    if (guard.Faulted()) return false;
    point = p;
    return changed;
}

double NormalizeLongitude(double lon) {
    MathGuard guard;
    return NormalizeLongitudeImpl(lon);
}

double LongitudeOffset(double m, double l) {
    return LongitudeOffsetImpl(m, l);
}

double MercatorFunction(double latDegrees) {
    MathGuard guard;
    return Mercator(latDegrees);
}

}  // namespace orva::geo
