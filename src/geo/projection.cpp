/*
 * Converts between latitude/longitude, world-plane coordinates and image pixels for four map
 * geometries, and builds, checks and stores the fixed-layout record holding a map's constants.
 * ProjectionCreate derives the constants through SetUp; ProjectionRead accepts stored bytes only
 * after deriving them again and comparing. The transforms decode the record into a Geo, go from
 * latitude/longitude to plane to pixel or back, and report failure through finiteness tests and a
 * MathGuard. Plane y grows upwards, pixel rows downwards. Boxes whose west exceeds their east
 * cross the 180 degree meridian.
 */
#include "geo/projection.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "common/buffered_file.h"
#include "common/math_guard.h"

namespace orva::geo {
namespace {

using common::MathGuard;
using M = MapProjection;

constexpr double kPi = 3.14159265358979323846;
constexpr double kQuarterPi = kPi / 4.0;
constexpr double kD = kPi / 180.0;     // degrees to radians
constexpr double kInvD = 180.0 / kPi;  // radians to degrees

// Geometry-area offsets, by geometry.
namespace eq {
// Each geometry lays out its own constants from byte 112 on, so one offset has several meanings:
// 136 holds the central meridian here but the bottom latitude for Lambert. Use an offset only with
// the geometry it belongs to.
constexpr std::size_t kTop = 112, kTrue = 120, kBottom = 128, kCm = 136, kLatPerUnit = 144,
                      kLonPerUnit = 152;
}
namespace lam {
// The last constant, at 184, lands in index 9 of Geo::a, the end of that array. One more would
// need a longer array there and in Decode.
constexpr std::size_t kTop = 112, kTrueHigh = 120, kTrueLow = 128, kBottom = 136, kCm = 144,
                      kPhi0 = 152, kRho0 = 160, kS = 168, kYA = 176, kN = 184;
}
namespace mer {
constexpr std::size_t kTop = 112, kTrue = 120, kBottom = 128, kCm = 136, kLonPerUnit = 144,
                      kVScale = 152, kNegMBottom = 160;
}
namespace pol {
constexpr std::size_t kTop = 112, kBottom = 120, kCm = 128, kK = 136, kYPole = 144;
}

// Little-endian loads and stores of the stored bytes.
template <typename T>
T Swap(T v) {
    auto u = std::bit_cast<std::array<uint8_t, sizeof(T)>>(v);
    std::reverse(u.begin(), u.end());
    return std::bit_cast<T>(u);
}
template <typename T>
T Load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = Swap(v);
    return v;
}
// memcpy is used because the doubles need not be aligned: the parameter block has them at bytes
// 12, 20 and so on. On a big-endian host the bytes are swapped while still an integer, so a
// wrongly ordered pattern is never held as a double.
inline double LoadF64(const uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        double v;
        std::memcpy(&v, p, sizeof v);
        return v;
    } else {
        return std::bit_cast<double>(Load<uint64_t>(p));
    }
}
// The argument's type sets how many bytes are written. Callers therefore turn doubles into
// uint64_t first and name the type explicitly where they pass a constant or a literal.
template <typename T>
void Store(uint8_t* p, T v) {
    if constexpr (std::endian::native == std::endian::big) v = Swap(v);
    std::memcpy(p, &v, sizeof v);
}

// A decoded view of the fields the transforms use, read once per operation.
struct Geo {
    int16_t code;
    bool north;
    // y0 is the plane y of the bottom latitude in the equirectangular and Mercator forms; xc is
    // the plane x of the central meridian in all four. SetUp writes 0 and half the plane width.
    double y0, xc;
    double xl, yb, xr, yt;
    int w, h;
    double a[10];  // the geometry area as doubles, a[i] at offset 112 + 8·i
};

// Reads the bytes without judging them. An unknown geometry code is carried along and ends as NaN
// in Forward and Inverse.
Geo Decode(const MapProjection& p) {
    const uint8_t* b = p.Bytes().data();
    Geo g;
    g.code = Load<int16_t>(b + M::kGeometry);
    g.north = Load<int16_t>(b + M::kHemisphere) != 0;
    g.y0 = LoadF64(b + M::kY0);
    g.xc = LoadF64(b + M::kXc);
    g.xl = LoadF64(b + M::kPlaneLeft);
    g.yb = LoadF64(b + M::kPlaneBottom);
    g.xr = LoadF64(b + M::kPlaneRight);
    g.yt = LoadF64(b + M::kPlaneTop);
    g.w = Load<int16_t>(b + M::kImageWidth);
    g.h = Load<int16_t>(b + M::kImageHeight);
    for (int i = 0; i < 10; ++i) g.a[i] = LoadF64(b + M::kGeometryArea + 8 * i);
    return g;
}

// Turns a record offset into an index: 112 gives a[0], 184 gives a[9]. The offset must be 112 plus
// a multiple of 8 within that range.
inline double A(const Geo& g, std::size_t offset) {
    return g.a[(offset - 112) / 8];
}

// M(φ) = sign(φ)·ln(tan(|φ|/2 + 45°)). Away from the poles the equal form
// ½·ln((1 + sin φ)/(1 − sin φ)) costs one sine instead of a tangent; near them it would lose
// precision (and divide by zero at the pole), so the tangent form serves there.
inline double Mercator(double lat) {
    if (lat == 0.0) return 0.0;
    double a = std::fabs(lat);
    double m;
    if (a < 89.0) {
        // For 45 degrees s is 0.7071, so m = ½·ln(1.7071 / 0.2929) = 0.8814. Only the magnitude
        // goes through the logarithm; the sign is put back at the end, which keeps the function
        // exactly odd.
        double s = std::sin(a * kD);
        m = 0.5 * std::log((1.0 + s) / (1.0 - s));
    } else {
        m = std::log(std::tan(a / 2.0 * kD + kQuarterPi));
    }
    return lat < 0.0 ? -m : m;
}

// Signed degrees from meridian m to longitude l, the short way round. With m = 170 and l = -170
// the result is -340 + 360 = 20; with the two exchanged it is -20. Only one turn is ever added or
// removed, so both arguments must already lie within ±180. The meridian exactly opposite gives
// +180 when m is zero or negative and -180 when m is positive.
inline double LongitudeOffsetImpl(double m, double l) {
    if (m <= 0.0) return l <= m + 180.0 ? l - m : l - m - 360.0;
    return l < m - 180.0 ? l - m + 360.0 : l - m;
}

// Both ends of the range are kept as they are, so -180 and 180 stay distinct. 190 becomes -170,
// and 730 first drops to 10 through fmod. NaN fails every comparison and comes back as NaN, which
// the callers' finiteness tests rely on.
inline double NormalizeLongitudeImpl(double lon) {
    if (lon >= -180.0 && lon <= 180.0) return lon;
    if (lon < -360.0 || lon > 360.0) lon = std::fmod(lon, 360.0);
    if (lon < -180.0)
        lon += 360.0;
    else if (lon > 180.0)
        lon -= 360.0;
    return lon;
}

// Latitude is clamped, not carried over the pole: 95 becomes 90 and the longitude is not turned by
// 180. A NaN longitude counts as changed, since it compares unequal to itself.
inline bool NormalizeImpl(LatLon& p) {
    bool changed = false;
    if (p.lat < -90.0) {
        p.lat = -90.0;
        changed = true;
    } else if (p.lat > 90.0) {
        p.lat = 90.0;
        changed = true;
    }
    double lon = NormalizeLongitudeImpl(p.lon);
    if (lon != p.lon) {
        p.lon = lon;
        changed = true;
    }
    return changed;
}

// Forward transform; the caller checks the result. One instance per geometry, so loops over
// many points test the geometry once.
template <int Code>
inline WorldPoint ForwardT(const Geo& g, LatLon p) {
    WorldPoint w;
    switch (Code) {
        case PROJ_EQUIRECTANGULAR: {
            // The stored factors are degrees per plane unit, hence the divisions here and the
            // multiplications in InverseT.
            double delta = LongitudeOffsetImpl(A(g, eq::kCm), p.lon);
            w.x = delta / A(g, eq::kLonPerUnit) + g.xc;
            w.y = (p.lat - A(g, eq::kBottom)) / A(g, eq::kLatPerUnit) + g.y0;
            break;
        }
        case PROJ_LAMBERT: {
            double delta = LongitudeOffsetImpl(A(g, lam::kCm), p.lon);
            double phi0 = A(g, lam::kPhi0);
            // The angle a is positive on the equator side of phi0 in both hemispheres. So rho, the
            // distance from the point (xc, yA) where the meridians meet, grows away from the pole
            // in both.
            double a = g.north ? phi0 - p.lat : p.lat - phi0;
            double rho = A(g, lam::kS) * std::tan(a * kD) + A(g, lam::kRho0);
            // Longitude differences are shrunk by the factor N, so the map is a fan around the
            // central meridian and not a full circle.
            double theta = delta * A(g, lam::kN) * kD;
            w.x = g.xc + rho * std::sin(theta);
            double c = rho * std::cos(theta);
            // The meeting point lies above the parallels in the north and below them in the south,
            // which is why the cosine part changes sign.
            w.y = g.north ? A(g, lam::kYA) - c : A(g, lam::kYA) + c;
            break;
        }
        case PROJ_MERCATOR: {
            double delta = LongitudeOffsetImpl(A(g, mer::kCm), p.lon);
            w.x = delta / A(g, mer::kLonPerUnit) + g.xc;
            // M(φ) − M(bottom), the stored constant being −M(bottom).
            w.y = (Mercator(p.lat) + A(g, mer::kNegMBottom)) * A(g, mer::kVScale) + g.y0;
            break;
        }
        case PROJ_POLAR: {
            double delta = LongitudeOffsetImpl(A(g, pol::kCm), p.lon) * kD;
            // a is the angular distance from the pole, so rho is 0 at the pole and equals K at the
            // equator, where tan(45°) is 1.
            double a = g.north ? 90.0 - p.lat : p.lat + 90.0;
            double rho = A(g, pol::kK) * std::tan(a / 2.0 * kD);
            w.x = g.xc + rho * std::sin(delta);
            double c = rho * std::cos(delta);
            w.y = g.north ? A(g, pol::kYPole) - c : A(g, pol::kYPole) + c;
            break;
        }
        default:
            w.x = w.y = std::nan("");
            break;
    }
    return w;
}

// Turns the run-time geometry code into the template argument, for single points. The batch
// functions do the same choice once outside their loops.
inline WorldPoint Forward(const Geo& g, LatLon p) {
    switch (g.code) {
        case PROJ_EQUIRECTANGULAR:
            return ForwardT<PROJ_EQUIRECTANGULAR>(g, p);
        case PROJ_LAMBERT:
            return ForwardT<PROJ_LAMBERT>(g, p);
        case PROJ_MERCATOR:
            return ForwardT<PROJ_MERCATOR>(g, p);
        case PROJ_POLAR:
            return ForwardT<PROJ_POLAR>(g, p);
        default:
            return ForwardT<0>(g, p);
    }
}

// Inverse transform ending with NormalizeLatLon; the caller checks the result.
template <int Code>
inline LatLon InverseT(const Geo& g, WorldPoint w) {
    LatLon p;
    switch (Code) {
        case PROJ_EQUIRECTANGULAR:
            p.lat = (w.y - g.y0) * A(g, eq::kLatPerUnit) + A(g, eq::kBottom);
            p.lon = NormalizeLongitudeImpl((w.x - g.xc) * A(g, eq::kLonPerUnit) + A(g, eq::kCm));
            break;
        case PROJ_LAMBERT: {
            double dx = w.x - g.xc;
            // The offsets are taken from the point where the meridians meet, with dy turned by
            // hemisphere so that atan2(dx, dy) is 0 on the central meridian in both.
            double dy = g.north ? A(g, lam::kYA) - w.y : w.y - A(g, lam::kYA);
            p.lon =
                NormalizeLongitudeImpl(std::atan2(dx, dy) / A(g, lam::kN) / kD + A(g, lam::kCm));
            double rho = std::hypot(dx, dy);
            double rho0 = A(g, lam::kRho0);
            // The difference is ordered so that the recovered angle is added to phi0 in both
            // hemispheres. S is positive in every record SetUp builds, so atan2 stays within ±90
            // degrees.
            double a = g.north ? rho0 - rho : rho - rho0;
            p.lat = std::atan2(a, A(g, lam::kS)) / kD + A(g, lam::kPhi0);
            break;
        }
        case PROJ_MERCATOR: {
            // Undo the forward transform: m = (y − y0) / scale + M(bottom).
            double m = (w.y - g.y0) / A(g, mer::kVScale) - A(g, mer::kNegMBottom);
            // Inverts Mercator() on the magnitude and restores the sign afterwards. For m = 0.8814
            // the exponential is 2.414, its arctangent 67.5 degrees, and twice the excess over 45
            // gives back 45.
            double phi = 2.0 * (std::atan(std::exp(std::fabs(m))) - kQuarterPi) * kInvD;
            p.lat = m < 0.0 ? -phi : phi;
            p.lon = NormalizeLongitudeImpl(A(g, mer::kCm) + (w.x - g.xc) * A(g, mer::kLonPerUnit));
            break;
        }
        case PROJ_POLAR: {
            double dx = w.x - g.xc;
            double dy = g.north ? A(g, pol::kYPole) - w.y : w.y - A(g, pol::kYPole);
            double rho = std::hypot(dx, dy);
            // Undoes rho = K·tan(a/2): rho = K gives 90 degrees from the pole, the equator. At the
            // pole itself dx and dy are both 0, so atan2 returns 0 and the longitude comes out as
            // the central meridian.
            double gamma = 2.0 * std::atan2(rho, A(g, pol::kK)) / kD;
            p.lat = g.north ? 90.0 - gamma : gamma - 90.0;
            p.lon = NormalizeLongitudeImpl(std::atan2(dx, dy) / kD + A(g, pol::kCm));
            break;
        }
        default:
            p.lat = p.lon = std::nan("");
            break;
    }
    // A plane point beyond the pole's row comes back as latitude ±90 instead of an impossible
    // value.
    NormalizeImpl(p);
    return p;
}

inline LatLon Inverse(const Geo& g, WorldPoint w) {
    switch (g.code) {
        case PROJ_EQUIRECTANGULAR:
            return InverseT<PROJ_EQUIRECTANGULAR>(g, w);
        case PROJ_LAMBERT:
            return InverseT<PROJ_LAMBERT>(g, w);
        case PROJ_MERCATOR:
            return InverseT<PROJ_MERCATOR>(g, w);
        case PROJ_POLAR:
            return InverseT<PROJ_POLAR>(g, w);
        default:
            return InverseT<0>(g, w);
    }
}

// Plane to pixel, clamped to the 16-bit range so far points stay off the image.
inline bool WorldToPixel(const Geo& g, WorldPoint w, PixelPoint& out) {
    double px = (w.x - g.xl) / (g.xr - g.xl) * g.w;
    double py = (g.yt - w.y) / (g.yt - g.yb) * g.h;
    // Tested before the clamp, which would otherwise turn an infinity into 32767 and let it pass
    // as a pixel. A NaN must not reach the integer cast either. On false, out is untouched.
    if (!(std::isfinite(px) && std::isfinite(py))) return false;
    px = std::clamp(std::trunc(px), -32768.0, 32767.0);
    py = std::clamp(std::trunc(py), -32768.0, 32767.0);
    out.x = static_cast<int>(px);
    out.y = static_cast<int>(py);
    return true;
}

// Gives the upper-left corner of the pixel, not its centre. Row 0 maps to the plane's top and row
// h to its bottom, so an exclusive bottom or right edge can be passed in to get the image's outer
// edge.
inline WorldPoint PixelToWorld(const Geo& g, int px, int py) {
    // Computed in full integers: a 16-bit difference would wrap for rows far off the image.
    WorldPoint w;
    w.x = g.xl + (g.xr - g.xl) / g.w * px;
    w.y = g.yb + static_cast<double>(g.h - py) * (g.yt - g.yb) / g.h;
    return w;
}

inline bool Finite(LatLon p) {
    return std::isfinite(p.lat) && std::isfinite(p.lon);
}

// ProjectionFree zeroes the size word, so a freed record fails here. The range test relies on the
// geometry codes being consecutive from equirectangular to polar; a new code must keep to that or
// this test and the one in SetUp must change.
bool HeaderValid(const MapProjection& p) {
    if (p.U16(M::kBlockSize) != kProjectionRecordSize || p.U16(M::kBlockZero) != 0) return false;
    int16_t code = p.I16(M::kGeometry);
    return code >= PROJ_EQUIRECTANGULAR && code <= PROJ_POLAR;
}

// Written as the negation of the valid condition, so a NaN in any field makes the box invalid.
// West greater than east is allowed, as it marks a box across the 180 degree meridian.
bool BoxIsInvalidImpl(const LatLonBox& b) {
    return !(b.south >= -90.0 && b.south <= 90.0 && b.north >= b.south && b.north <= 90.0 &&
             b.west >= -180.0 && b.west <= 180.0 && b.east >= -180.0 && b.east <= 180.0);
}

bool BoxContainsImpl(LatLon p, const LatLonBox& b) {
    if (!(b.south <= p.lat && p.lat <= b.north)) return false;
    // All edges belong to the box. With west 170 and east -170 the second test takes 175 and -175
    // but not 0.
    if (b.west <= b.east) return b.west <= p.lon && p.lon <= b.east;
    return p.lon >= b.west || p.lon <= b.east;
}

// --- Rectangle to box --------------------------------------------------------------------

bool RectToBoxImpl(const Geo& g, PixelRect r, LatLonBox& box) {
    // Right and bottom are exclusive, so the last row and column covered are one less. A rectangle
    // of zero width or height keeps its coordinate, as subtracting would put its edges in the
    // wrong order.
    int ay = r.bottom == r.top ? r.bottom : r.bottom - 1;
    int bx = r.right == r.left ? r.right : r.right - 1;
    WorldPoint a = PixelToWorld(g, r.left, ay);
    WorldPoint b = PixelToWorld(g, bx, r.top);
    double x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
    LatLonBox out;
    // Meridians and parallels are straight and parallel to the axes in these two, so two opposite
    // corners fix the box.
    if (g.code == PROJ_EQUIRECTANGULAR || g.code == PROJ_MERCATOR) {
        LatLon sw = Inverse(g, {x1, y1});
        LatLon ne = Inverse(g, {x2, y2});
        out = {sw.lat, sw.lon, ne.lat, ne.lon};
    } else if (g.code == PROJ_LAMBERT || g.code == PROJ_POLAR) {
        // The corners run clockwise from the lower left: 0 lower left, 1 upper left, 2 upper
        // right, 3 lower right. The west and east indices chosen below refer to this order.
        LatLon p[4] = {Inverse(g, {x1, y1}), Inverse(g, {x1, y2}), Inverse(g, {x2, y2}),
                       Inverse(g, {x2, y1})};
        out.south = std::min({p[0].lat, p[1].lat, p[2].lat, p[3].lat});
        out.north = std::max({p[0].lat, p[1].lat, p[2].lat, p[3].lat});
        int west = 0, east = 0;
        std::optional<WorldPoint> extra;
        bool poleInside = false;
        if (g.code == PROJ_LAMBERT) {
            double xc = g.xc;
            bool within = x1 <= xc && xc <= x2;
            // In the north the meridians meet above the map. A rectangle astride the central
            // meridian is therefore widest in longitude at its top corners, and its highest
            // latitude lies where that meridian cuts the top edge, which is no corner, hence the
            // extra point. A rectangle to one side has its extremes on a diagonal: to the right of
            // the meridian, lower left is the west limit and upper right the east.
            if (g.north) {
                if (within)
                    extra = WorldPoint{xc, y2}, west = 1, east = 2;
                else if (xc < x1)
                    west = 0, east = 2;
                else
                    west = 1, east = 3;
            } else {
                // The southern case is the mirror image: the meridians meet below, so the bottom
                // corners and the bottom edge take these roles.
                if (within)
                    extra = WorldPoint{xc, y1}, west = 0, east = 3;
                else if (xc > x2)
                    west = 0, east = 2;
                else
                    west = 1, east = 3;
            }
        } else {
            double xc = g.xc, yp = A(g, pol::kYPole);
            // The pole decides against the rectangle's full extent, edges included: a pole on
            // the image's bottom or right edge lies outside the corners' pixels but inside the
            // image, and the box must then cover every longitude.
            WorldPoint lo = PixelToWorld(g, r.left, r.bottom);
            WorldPoint hi = PixelToWorld(g, r.right, r.top);
            // With a bottom latitude of 90 the pole sits at plane y 0. Row h maps to exactly 0 and
            // takes it in, while row h - 1 maps one pixel higher and would miss it.
            if (lo.x <= xc && xc <= hi.x && lo.y <= yp && yp <= hi.y) {
                poleInside = true;
            } else {
                // With the pole outside, its position around the rectangle picks the two corners
                // at the extremes of angle seen from it. When the pole is straight above, below or
                // beside the rectangle, the nearest point is on an edge and not at a corner. That
                // point goes into extra, because its latitude is closer to the pole than any
                // corner's.
                bool above = yp > y2, below = yp < y1;
                bool left = xc<x1, right = xc> x2;
                if (above && right)
                    west = 1, east = 3;
                else if (above && !left)
                    extra = WorldPoint{xc, y2}, west = 1, east = 2;
                else if (above)
                    west = 0, east = 2;
                else if (below && right)
                    west = 2, east = 0;
                else if (below && !left)
                    extra = WorldPoint{xc, y1}, west = 3, east = 0;
                else if (below)
                    west = 3, east = 1;
                else if (right)
                    extra = WorldPoint{x2, yp}, west = 2, east = 3;
                else if (left)
                    extra = WorldPoint{x1, yp}, west = 0, east = 1;
                else
                    poleInside = true;  // inside the corners' rectangle
                // The choices above are for the north, where longitude runs counterclockwise
                // around the pole on the plane. In the south it runs clockwise, so the same two
                // corners change places.
                if (!g.north) std::swap(west, east);
            }
        }
        // Every meridian meets the rectangle here. The limit away from the pole still comes from
        // the corners, since the farthest point of a rectangle is always a corner.
        if (poleInside) {
            out.west = -180.0;
            out.east = 180.0;
            if (g.north)
                out.north = 90.0;
            else
                out.south = -90.0;
        } else {
            out.west = p[west].lon;
            out.east = p[east].lon;
            if (extra) {
                double lat = Inverse(g, *extra).lat;
                // Only the limit nearest the pole is replaced; the other one was already right
                // from the corners.
                if (g.north)
                    out.north = lat;
                else
                    out.south = lat;
            }
        }
    } else {
        return false;
    }
    if (!std::isfinite(out.south) || !std::isfinite(out.west) || !std::isfinite(out.north) ||
        !std::isfinite(out.east))
        return false;
    box = out;
    return true;
}

// --- Set-up --------------------------------------------------------------------------------

bool ParamsHeaderValid(const ProjectionParams& p) {
    return p.size == kProjectionParamsSize && p.zero == 0;
}

// Runs the set-up into `rec`; false on the first refused condition. The caller guards.
bool SetUp(const ProjectionParams& pp, MapProjection& rec, MathGuard& guard) {
    if (!ParamsHeaderValid(pp)) return false;
    if (pp.geometry < PROJ_EQUIRECTANGULAR || pp.geometry > PROJ_POLAR) return false;
    // A negative size would give a mirrored plane that no map can have.
    if (pp.width <= 0 || pp.height <= 0) return false;
    const double cm = pp.centralMeridian, top = pp.top, bottom = pp.bottom;
    // The true latitudes are not tested here, as the polar form uses none. The equirectangular and
    // Mercator range tests refuse a NaN by failing, and the Lambert case tests its two explicitly.
    if (!(std::isfinite(cm) && std::isfinite(top) && std::isfinite(bottom))) return false;

    // From here on rec is overwritten, so after a false return it may be half built. Callers pass
    // a scratch record and drop it on failure.
    rec = MapProjection();
    rec.SetU16(M::kBlockSize, kProjectionRecordSize);
    rec.SetU16(M::kBlockZero, 0);
    rec.SetI16(M::kImageWidth, pp.width);
    rec.SetI16(M::kImageHeight, pp.height);
    // The plane's origin is the lower left corner of the image and the central meridian runs up
    // its middle, whatever the geometry.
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
    rec.SetF64(M::kXc, planeW / 2.0);

    switch (pp.geometry) {
        case PROJ_EQUIRECTANGULAR: {
            const double tr = pp.trueLat;
            if (pp.parameterSet != kParamSetOneTrue) return false;
            if (!(cm >= -180.0 && cm <= 180.0)) return false;
            if (!(bottom < top && top <= 90.0 && tr <= 80.0 && tr <= top && bottom <= tr &&
                  tr >= -80.0 && bottom >= -90.0))
                return false;
            rec.SetF64(eq::kCm, cm);
            rec.SetF64(eq::kTop, top);
            rec.SetF64(eq::kTrue, tr);
            rec.SetF64(eq::kBottom, bottom);
            // The latitude scale makes top to bottom fill the plane height; dividing by the cosine
            // makes both scales agree at the true latitude. From 20 to 60 degrees over 400 units
            // gives 0.1 degree per unit, and with a true latitude of 40 the longitude factor is
            // 0.1 / 0.766 = 0.1305.
            double latPerUnit = guard.Check((top - bottom) / planeH);
            double lonPerUnit = guard.Check(latPerUnit / std::cos(tr * kD));
            rec.SetF64(eq::kLatPerUnit, latPerUnit);
            rec.SetF64(eq::kLonPerUnit, lonPerUnit);
            // A plane a full turn wide would show a meridian twice, and LongitudeOffset gives only
            // one place for it. At 0.1305 degrees per unit, 2000 units make 261 degrees and pass,
            // while 3000 make 391 and are refused.
            if (planeW * lonPerUnit >= 360.0) return false;
            break;
        }
        case PROJ_LAMBERT: {
            if (pp.parameterSet != kParamSetTwoTrue) return false;
            if (!(cm >= -180.0 && cm <= 180.0)) return false;
            // The sign of the top latitude alone picks the hemisphere. The limits that follow put
            // the bottom on the same side, so a range such as -10 to 40 is refused.
            const bool north = top > 0.0;
            if (north) {
                if (!(top <= 80.0 && bottom >= 10.0)) return false;
            } else {
                if (!(top <= -10.0 && bottom >= -80.0)) return false;
            }
            if (!(top - bottom > 0.0)) return false;
            double t1 = pp.trueLat, t2 = pp.trueLat2;
            if (!(std::isfinite(t1) && std::isfinite(t2))) return false;
            // The true latitudes may come in either order. They are stored with the higher first,
            // so ProjectionGetParams can return them exchanged.
            double high = t1, low = t2;
            if (t2 > t1) high = t2, low = t1;
            if (!(top >= high && bottom <= low)) return false;
            rec.SetF64(lam::kTrueHigh, high);
            rec.SetF64(lam::kTrueLow, low);
            rec.SetF64(lam::kCm, cm);
            rec.SetF64(lam::kTop, top);
            rec.SetF64(lam::kBottom, bottom);
            rec.SetI16(M::kHemisphere, north ? 1 : 0);
            // S makes the top and bottom latitudes span the plane height H along the central
            // meridian. For 30 to 60 degrees with true latitudes 40 and 50, phi0 is 45, S = H /
            // (2·tan 15°) = 1.866 H, N = sin 45° = 0.7071 and rho0 = 1.866 H. Then yA = 0.5 H +
            // 1.866 H = 2.366 H, and the forward transform puts latitude 30 at y = 0 and 60 at y =
            // H.
            double phi0 = (high + low) / 2.0;
            double s = guard.Check(planeH /
                                   (std::tan((top - phi0) * kD) + std::tan((phi0 - bottom) * kD)));
            // The southern phi0 is negated so that N and rho0 are positive in both hemispheres;
            // the sign of the hemisphere then enters only through yA and the transforms.
            double r = north ? phi0 * kD : -phi0 * kD;
            double n = guard.Check(std::sin(r));
            double rho0 = guard.Check(s / std::tan(r));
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
            if (!(top <= 80.0 && bottom >= -80.0 && bottom < top && tr <= top && bottom <= tr))
                return false;
            rec.SetF64(mer::kCm, cm);
            rec.SetF64(mer::kTop, top);
            rec.SetF64(mer::kTrue, tr);
            rec.SetF64(mer::kBottom, bottom);
            double lonPerUnit = guard.Check((top - bottom) / (std::cos(tr * kD) * planeH));
            rec.SetF64(mer::kLonPerUnit, lonPerUnit);
            if (planeW * lonPerUnit >= 360.0) return false;
            // The vertical scale sends the bottom latitude to 0 and the top to the plane height.
            // For 0 to 60 degrees over 400 units, M(60) is 1.317 and the scale 303.7, so latitude
            // 30, with M = 0.5493, lies at y = 166.8, below the middle.
            double mb = Mercator(bottom);
            rec.SetF64(mer::kVScale, guard.Check(planeH / (Mercator(top) - mb)));
            rec.SetF64(mer::kNegMBottom, -mb);
            break;
        }
        case PROJ_POLAR: {
            if (pp.parameterSet != kParamSetPolar) return false;
            if (!(cm >= -180.0 && cm <= 180.0)) return false;
            // Top and bottom are the latitudes where the plane's vertical centre line meets the
            // two image edges, with the pole between them. They need no order between them, so 60
            // at the bottom and 30 at the top is fine.
            const bool north = top > 0.0;
            if (north) {
                if (!(bottom >= 20.0 && bottom <= 90.0 && top >= 20.0 && top <= 90.0)) return false;
                // One edge at the pole is allowed, but both there would leave tb + tt at 0 and no
                // scale to divide by.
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
            // tb and tt are the distances from the pole to the two edges in units of K. With
            // bottom 60 and top 30 they are 0.2679 and 0.5774, so over 400 units K is 473.2 and
            // the pole lies at y = 126.8.
            double tb = std::tan((90.0 - std::fabs(bottom)) / 2.0 * kD);
            double tt = std::tan((90.0 - std::fabs(top)) / 2.0 * kD);
            double k = guard.Check(planeH / (tb + tt));
            rec.SetF64(pol::kK, k);
            rec.SetF64(pol::kYPole, k * tb + y0);
            break;
        }
    }
    // Must be written before the image box is computed, since RectToBoxImpl chooses its method by
    // this code.
    rec.SetI16(M::kGeometry, pp.geometry);
    if (guard.Faulted()) return false;

    LatLonBox box;
    // Uses the finished record through the same path as later queries, so the stored box agrees
    // with what ProjectionImageBox returns for it.
    if (!RectToBoxImpl(Decode(rec), {0, 0, pp.width, pp.height}, box)) return false;
    if (guard.Faulted()) return false;
    rec.SetF64(M::kImageBox + 0, box.south);
    rec.SetF64(M::kImageBox + 8, box.west);
    rec.SetF64(M::kImageBox + 16, box.north);
    rec.SetF64(M::kImageBox + 24, box.east);
    // A pole inside a polar image sets the limit to exactly 90 or -90, so plain equality finds it.
    rec.SetI16(M::kPoleFlag, (box.north == 90.0 || box.south == -90.0) ? 1 : 0);
    rec.SetI16(M::kDateLineFlag, box.west > box.east ? 1 : 0);
    return true;
}

// The caller must hand in params whose size and zero words are already set; they are tested, not
// written. Fields the geometry does not use, such as trueLat for the polar form, keep the caller's
// values.
bool GetParamsImpl(const MapProjection& p, ProjectionParams& out) {
    if (!HeaderValid(p) || !ParamsHeaderValid(out)) return false;
    out.geometry = p.Geometry();
    out.width = p.I16(M::kImageWidth);
    out.height = p.I16(M::kImageHeight);
    switch (out.geometry) {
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

bool Close(double stored, double expected) {
    if (!std::isfinite(stored)) return false;
    // The tolerance is relative, with a floor of 1 so that values near 0 are compared absolutely:
    // 500 may differ by 5e-7, and 0.001 by 1e-9.
    double scale = std::max({1.0, std::fabs(stored), std::fabs(expected)});
    return std::fabs(stored - expected) <= 1e-9 * scale;
}

// A stored record is accepted only when its parameters pass the set-up and every field the
// transforms divide by or add matches what the set-up derives from them (within rounding of
// another math library). The stored bytes themselves are kept, so a record round-trips.
bool StoredRecordSound(const MapProjection& p) {
    if (!HeaderValid(p)) return false;
    ProjectionParams params;
    if (!GetParamsImpl(p, params)) return false;
    MapProjection ref;
    {
        MathGuard guard;
        if (!SetUp(params, ref, guard) || guard.Faulted()) return false;
    }
    if (p.I16(M::kHemisphere) != ref.I16(M::kHemisphere)) return false;
    static constexpr std::size_t kDoubles[] = {M::kY0,          M::kXc,        M::kPlaneWidth,
                                               M::kPlaneHeight, M::kPlaneLeft, M::kPlaneBottom,
                                               M::kPlaneRight,  M::kPlaneTop};
    for (std::size_t off : kDoubles)
        if (!Close(p.F64(off), ref.F64(off))) return false;
    // Covers the whole geometry area, including slots this geometry leaves unused, which must
    // therefore match those of a freshly built record.
    for (std::size_t off = M::kGeometryArea; off < kProjectionRecordSize; off += 8)
        if (!Close(p.F64(off), ref.F64(off))) return false;
    // The stored image box and its flags are kept as written; they only need to be sane.
    LatLonBox box = p.StoredBox();
    if (!std::isfinite(box.south) || !std::isfinite(box.west) || !std::isfinite(box.north) ||
        !std::isfinite(box.east) || BoxIsInvalidImpl(box))
        return false;
    int16_t pole = p.I16(M::kPoleFlag), dateLine = p.I16(M::kDateLineFlag);
    return (pole == 0 || pole == 1) && (dateLine == 0 || dateLine == 1);
}

}  // namespace

// --- ProjectionParams ----------------------------------------------------------------------

std::array<uint8_t, kProjectionParamsSize> ProjectionParams::ToBytes() const {
    // Written field by field because the stored layout is packed: the doubles start at byte 12,
    // where a struct would usually pad to 16. FromBytes uses the same offsets, so the two must
    // change together.
    std::array<uint8_t, kProjectionParamsSize> b{};
    Store(b.data() + 0, size);
    Store(b.data() + 2, zero);
    Store(b.data() + 4, geometry);
    Store(b.data() + 6, width);
    Store(b.data() + 8, height);
    Store(b.data() + 10, parameterSet);
    Store(b.data() + 12, std::bit_cast<uint64_t>(centralMeridian));
    Store(b.data() + 20, std::bit_cast<uint64_t>(top));
    Store(b.data() + 28, std::bit_cast<uint64_t>(trueLat));
    Store(b.data() + 36, std::bit_cast<uint64_t>(trueLat2));
    Store(b.data() + 44, std::bit_cast<uint64_t>(bottom));
    return b;
}

std::optional<ProjectionParams> ProjectionParams::FromBytes(std::span<const uint8_t> bytes) {
    // Only the length is checked. The header words, the geometry and the ranges are left to SetUp.
    if (bytes.size() < kProjectionParamsSize) return std::nullopt;
    const uint8_t* b = bytes.data();
    ProjectionParams p;
    p.size = Load<uint16_t>(b + 0);
    p.zero = Load<uint16_t>(b + 2);
    p.geometry = Load<int16_t>(b + 4);
    p.width = Load<int16_t>(b + 6);
    p.height = Load<int16_t>(b + 8);
    p.parameterSet = Load<int16_t>(b + 10);
    p.centralMeridian = LoadF64(b + 12);
    p.top = LoadF64(b + 20);
    p.trueLat = LoadF64(b + 28);
    p.trueLat2 = LoadF64(b + 36);
    p.bottom = LoadF64(b + 44);
    return p;
}

// --- MapProjection -------------------------------------------------------------------------

uint16_t MapProjection::U16(std::size_t offset) const {
    // An offset that does not fit reads as 0, and the setters below drop such a write silently, so
    // a wrong offset shows up as a missing value.
    return offset + 2 <= bytes_.size() ? Load<uint16_t>(bytes_.data() + offset) : 0;
}
int16_t MapProjection::I16(std::size_t offset) const {
    return offset + 2 <= bytes_.size() ? Load<int16_t>(bytes_.data() + offset) : 0;
}
double MapProjection::F64(std::size_t offset) const {
    return offset + 8 <= bytes_.size() ? LoadF64(bytes_.data() + offset) : 0.0;
}
void MapProjection::SetU16(std::size_t offset, uint16_t v) {
    if (offset + 2 <= bytes_.size()) Store(bytes_.data() + offset, v);
}
void MapProjection::SetI16(std::size_t offset, int16_t v) {
    if (offset + 2 <= bytes_.size()) Store(bytes_.data() + offset, v);
}
void MapProjection::SetF64(std::size_t offset, double v) {
    if (offset + 8 <= bytes_.size()) Store(bytes_.data() + offset, std::bit_cast<uint64_t>(v));
}
// The order is south, west, north, east, as SetUp writes it.
LatLonBox MapProjection::StoredBox() const {
    return {F64(kImageBox), F64(kImageBox + 8), F64(kImageBox + 16), F64(kImageBox + 24)};
}

// --- Set-up and the record ---------------------------------------------------------------

std::optional<MapProjection> ProjectionCreate(const ProjectionParams& params) {
    MathGuard guard;
    MapProjection rec;
    if (!SetUp(params, rec, guard) || guard.Faulted()) return std::nullopt;
    return rec;
}

bool ProjectionGetParams(const MapProjection& projection, ProjectionParams& params) {
    return GetParamsImpl(projection, params);
}

void ProjectionImageSize(const MapProjection& projection, int& width, int& height) {
    width = projection.Width();
    height = projection.Height();
}

bool ProjectionIsInvalid(const MapProjection& projection) {
    return !HeaderValid(projection);
}

// Releases no memory. Clearing the size word makes HeaderValid refuse the record, so the checked
// calls fail on it from then on; the other bytes stay.
void ProjectionFree(MapProjection& projection) {
    projection.SetU16(MapProjection::kBlockSize, 0);
    projection.SetU16(MapProjection::kBlockZero, 0);
}

void ProjectionFree(std::optional<MapProjection>& projection) {
    if (projection) ProjectionFree(*projection);
    projection.reset();
}

std::size_t ProjectionStoredSize(const MapProjection& projection) {
    return HeaderValid(projection) ? kProjectionRecordSize : 0;
}

std::optional<std::array<uint8_t, kProjectionRecordSize>> ProjectionWrite(
    const MapProjection& projection) {
    if (!HeaderValid(projection)) return std::nullopt;
    return projection.Bytes();
}

bool ProjectionWrite(const MapProjection& projection, std::span<uint8_t> out) {
    if (!HeaderValid(projection) || out.size() < kProjectionRecordSize) return false;
    std::memcpy(out.data(), projection.Bytes().data(), kProjectionRecordSize);
    return true;
}

bool ProjectionWrite(common::BufferedFile& file, const MapProjection& projection) {
    if (!HeaderValid(projection)) return false;
    // A short count is reported as failure.
    return file.Write(projection.Bytes().data(), kProjectionRecordSize) ==
           static_cast<int64_t>(kProjectionRecordSize);
}

std::optional<MapProjection> ProjectionRead(std::span<const uint8_t> bytes) {
    if (bytes.size() < kProjectionRecordSize) return std::nullopt;
    MapProjection p;
    // Copies by 16-bit words, loaded and stored in the same byte order, so the bytes arrive
    // unchanged on either kind of host. This needs an even record size.
    for (std::size_t i = 0; i < kProjectionRecordSize; i += 2)
        p.SetU16(i, Load<uint16_t>(bytes.data() + i));
    if (!StoredRecordSound(p)) return std::nullopt;
    return p;
}

std::optional<MapProjection> ProjectionRead(common::BufferedFile& file) {
    std::array<uint8_t, kProjectionRecordSize> buf{};
    if (file.Read(buf.data(), kProjectionRecordSize) != static_cast<int64_t>(kProjectionRecordSize))
        return std::nullopt;
    return ProjectionRead(std::span<const uint8_t>(buf));
}

std::optional<MapProjection> ProjectionFromBody(std::span<const uint8_t> body) {
    if (body.size() < kProjectionBodySize) return std::nullopt;
    // The body is a record without its first two words. They are put back here so that it passes
    // the same checks as a full record; the body size must not exceed the record size less 4.
    std::array<uint8_t, kProjectionRecordSize> buf{};
    Store<uint16_t>(buf.data(), kProjectionRecordSize);
    Store<uint16_t>(buf.data() + 2, 0);
    std::memcpy(buf.data() + 4, body.data(), kProjectionBodySize);
    return ProjectionRead(std::span<const uint8_t>(buf));
}

// --- Transforms ----------------------------------------------------------------------------

bool ProjectionLatLonToWorld(const MapProjection& projection, LatLon point, WorldPoint& out) {
    if (!HeaderValid(projection)) return false;
    MathGuard guard;
    WorldPoint w = Forward(Decode(projection), point);
    // out is written only after both tests pass, so a failed call leaves the caller's point as it
    // was. The other single-point transforms keep the same rule.
    if (!std::isfinite(w.x) || !std::isfinite(w.y) || guard.Faulted()) return false;
    out = w;
    return true;
}

bool ProjectionWorldToLatLon(const MapProjection& projection, WorldPoint point, LatLon& out) {
    if (!HeaderValid(projection)) return false;
    MathGuard guard;
    LatLon p = Inverse(Decode(projection), point);
    if (!Finite(p) || guard.Faulted()) return false;
    out = p;
    return true;
}

WorldPoint ProjectionPixelToWorld(const MapProjection& projection, int x, int y) {
    return PixelToWorld(Decode(projection), x, y);
}

// True does not mean that the pixel is inside the image: far points are only clamped to the 16-bit
// range, so callers must compare with the width and height.
bool ProjectionLatLonToPixel(const MapProjection& projection, LatLon point, PixelPoint& out) {
    if (!HeaderValid(projection)) return false;
    MathGuard guard;
    const Geo g = Decode(projection);
    PixelPoint px;
    if (!WorldToPixel(g, Forward(g, point), px) || guard.Faulted()) return false;
    out = px;
    return true;
}

bool ProjectionPixelToLatLon(const MapProjection& projection, int x, int y, LatLon& out) {
    if (!HeaderValid(projection)) return false;
    MathGuard guard;
    const Geo g = Decode(projection);
    LatLon p = Inverse(g, PixelToWorld(g, x, y));
    if (!Finite(p) || guard.Faulted()) return false;
    out = p;
    return true;
}

std::size_t ProjectionLatLonToPixels(const MapProjection& projection,
                                     std::span<const LatLon> points, std::span<PixelPoint> out,
                                     std::span<uint8_t> ok) {
    const std::size_t n = std::min(points.size(), out.size());
    // The marks are optional. A span too short for all n results is ignored as a whole, not filled
    // in part.
    const bool mark = ok.size() >= n;
    if (!HeaderValid(projection)) {
        if (mark) std::fill_n(ok.begin(), n, uint8_t{0});
        return 0;
    }
    MathGuard guard;
    const Geo g = Decode(projection);
    // Faults show as non-finite results point by point (NaN and infinity propagate through
    // every step), so one guard serves the whole batch.
    auto run = [&]<int Code>() {
        std::size_t done = 0;
        for (std::size_t i = 0; i < n; ++i) {
            // A point that fails leaves its out entry as it was, so the marks are what tells a new
            // pixel from an old one.
            bool good = WorldToPixel(g, ForwardT<Code>(g, points[i]), out[i]);
            done += good;
            if (mark) ok[i] = good;
        }
        return done;
    };
    switch (g.code) {
        case PROJ_EQUIRECTANGULAR:
            return run.template operator()<PROJ_EQUIRECTANGULAR>();
        case PROJ_LAMBERT:
            return run.template operator()<PROJ_LAMBERT>();
        case PROJ_MERCATOR:
            return run.template operator()<PROJ_MERCATOR>();
        // HeaderValid has already limited the code to the four geometries, so only the polar one
        // is left here.
        default:
            return run.template operator()<PROJ_POLAR>();
    }
}

std::size_t ProjectionPixelsToLatLon(const MapProjection& projection,
                                     std::span<const PixelPoint> pixels, std::span<LatLon> out,
                                     std::span<uint8_t> ok) {
    const std::size_t n = std::min(pixels.size(), out.size());
    const bool mark = ok.size() >= n;
    if (!HeaderValid(projection)) {
        if (mark) std::fill_n(ok.begin(), n, uint8_t{0});
        return 0;
    }
    MathGuard guard;
    const Geo g = Decode(projection);
    auto run = [&]<int Code>() {
        std::size_t done = 0;
        for (std::size_t i = 0; i < n; ++i) {
            // Unlike in ProjectionLatLonToPixels, the entry is written even when the result is not
            // finite; the mark and the returned count leave it out.
            out[i] = InverseT<Code>(g, PixelToWorld(g, pixels[i].x, pixels[i].y));
            bool good = Finite(out[i]);
            done += good;
            if (mark) ok[i] = good;
        }
        return done;
    };
    switch (g.code) {
        case PROJ_EQUIRECTANGULAR:
            return run.template operator()<PROJ_EQUIRECTANGULAR>();
        case PROJ_LAMBERT:
            return run.template operator()<PROJ_LAMBERT>();
        case PROJ_MERCATOR:
            return run.template operator()<PROJ_MERCATOR>();
        default:
            return run.template operator()<PROJ_POLAR>();
    }
}

bool ProjectionRectToBox(const MapProjection& projection, PixelRect rect, LatLonBox& box) {
    if (!HeaderValid(projection)) return false;
    MathGuard guard;
    LatLonBox out;
    if (!RectToBoxImpl(Decode(projection), rect, out) || guard.Faulted()) return false;
    box = out;
    return true;
}

bool ProjectionImageBox(const MapProjection& projection, LatLonBox& box) {
    // Computes the box afresh and does not use the stored one, so a record from a file gives the
    // box of its constants, not the one written in its bytes.
    return ProjectionRectToBox(projection, {0, 0, projection.Width(), projection.Height()}, box);
}

bool ProjectionPixelDistanceKm(const MapProjection& projection, PixelPoint a, PixelPoint b,
                               double& km) {
    // Answered before anything else, so equal pixels give exactly 0 even where the transforms
    // would fail.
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
    // The spherical law of cosines. Two points on the equator 90 degrees apart give s = 0, an
    // angle of π/2 and so a quarter of the circumference.
    double s = std::cos((pa.lon - pb.lon) * kD) * std::cos(pb.lat * kD) * std::cos(pa.lat * kD) +
               std::sin(pb.lat * kD) * std::sin(pa.lat * kD);
    // Rounding can push s just past ±1, where acos would return NaN, so both ends are answered
    // directly.
    double angle = s >= 1.0 ? 0.0 : s <= -1.0 ? kPi : std::acos(s);
    double d = EARTH_RADIUS_KM * angle;
    if (!std::isfinite(d) || guard.Faulted()) return false;
    km = d;
    return true;
}

// --- Helpers -----------------------------------------------------------------------------

bool GreatCircleKm(LatLon a, LatLon b, double& km) {
    MathGuard guard;
    // Only sines and cosines are taken, so longitudes need not be normalized: 190 and -170 mean
    // the same place, up to rounding.
    double s = std::cos((a.lon - b.lon) * kD) * std::cos(b.lat * kD) * std::cos(a.lat * kD) +
               std::sin(b.lat * kD) * std::sin(a.lat * kD);
    if (std::isnan(s)) return false;
    double angle = s >= 1.0 ? 0.0 : s <= -1.0 ? kPi : std::acos(s);
    double d = guard.Check(EARTH_RADIUS_KM * angle);
    if (guard.Faulted()) return false;
    km = d;
    return true;
}

// The result says whether the point was changed, not whether the call succeeded. False also covers
// a fault, in which case the point is left as it was.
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

bool BoxMake(double south, double west, double north, double east, LatLonBox& box) {
    LatLonBox b{south, west, north, east};
    if (BoxIsInvalidImpl(b)) {
        // A refused box is cleared, not left as it was, so the caller does not go on with an
        // earlier one.
        BoxClear(box);
        return false;
    }
    box = b;
    return true;
}

void BoxClear(LatLonBox& box) {
    box = LatLonBox{};
}

bool BoxIsInvalid(const LatLonBox& box) {
    return BoxIsInvalidImpl(box);
}

bool BoxIsEmpty(const LatLonBox& box) {
    return box.west == box.east || box.south == box.north;
}

bool BoxContains(LatLon point, const LatLonBox& box) {
    return BoxContainsImpl(point, box);
}

bool BoxIntersect(const LatLonBox& a, const LatLonBox& b, LatLonBox& result) {
    // Cleared before the inputs are read, so result must not be the same object as a or b.
    result = LatLonBox{};
    if (BoxIsEmpty(a) || BoxIsEmpty(b)) return false;
    // Boxes that share only a parallel do not intersect.
    if (b.south >= a.north || b.north <= a.south) return false;
    LatLonBox r;
    r.north = std::min(a.north, b.north);
    r.south = std::max(a.south, b.south);
    if (a.west == b.west && a.east == b.east) {
        r.west = a.west;
        r.east = a.east;
        result = r;
        return true;
    }
    // Two boxes that together make up the full circle meet only along their two common meridians,
    // as 10 to 50 does with 50 to 10.
    if (b.east == a.west && b.west == a.east) return false;
    // A latitude inside both boxes, so the four tests below depend on longitude alone.
    const double m = (r.south + r.north) / 2.0;
    // Each bit records one edge lying in the other box. For a from 10 to 50 and b from 30 to 70,
    // a's east (2) and b's west (4) do, which gives 6 and the result 30 to 50. With 3 a lies
    // within b and with 12 b within a; the values with one more bit arise when an edge is shared
    // as well.
    int code = 0;
    if (BoxContainsImpl({m, a.west}, b)) code += 1;
    if (BoxContainsImpl({m, a.east}, b)) code += 2;
    if (BoxContainsImpl({m, b.west}, a)) code += 4;
    if (BoxContainsImpl({m, b.east}, a)) code += 8;
    switch (code) {
        case 3:
        case 7:
        case 11:
            r.west = a.west, r.east = a.east;
            break;
        case 6:
            r.west = b.west, r.east = a.east;
            break;
        case 9:
            r.west = a.west, r.east = b.east;
            break;
        case 12:
        case 13:
        case 14:
            r.west = b.west, r.east = b.east;
            break;
        // All four edges lie in the other box, as when two wide boxes overlap at both ends: -100
        // to 100 and 90 to -90 share 90 to 100 and -100 to -90. One box cannot hold two pieces, so
        // a whole input box that covers both is returned: one that does not cross the 180 degree
        // meridian if there is one, otherwise the narrower.
        case 15: {
            const bool aCross = a.west > a.east, bCross = b.west > b.east;
            if (!aCross)
                r.west = a.west, r.east = a.east;
            else if (!bCross)
                r.west = b.west, r.east = b.east;
            else {
                // The width is summed on both sides of the 180 degree meridian: 170 to -170 gives
                // 10 + 10 = 20.
                double spanA = (180.0 - a.west) + (a.east + 180.0);
                double spanB = (180.0 - b.west) + (b.east + 180.0);
                if (spanA <= spanB)
                    r.west = a.west, r.east = a.east;
                else
                    r.west = b.west, r.east = b.east;
            }
            break;
        }
        default:
            return false;
    }
    result = r;
    return true;
}

double MercatorFunction(double latDegrees) {
    MathGuard guard;
    return Mercator(latDegrees);
}

}  // namespace orva::geo
