#pragma once
// Internals shared by the projection sources: the geometry-area layout of the record, its
// little-endian loads and stores, the decoded view the transforms read and the transforms of
// the four geometries. The transforms stay inline here so each batch loop compiles to one
// tight loop per geometry.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "common/math_guard.h"
#include "projection/projection.h"

namespace orva::geo::detail {

using common::MathGuard;
using M = MapProjection;

constexpr double kPi = 3.14159265358979323846;
constexpr double kQuarterPi = kPi / 4.0;
constexpr double kD = kPi / 180.0;     // degrees to radians
constexpr double kInvD = 180.0 / kPi;  // radians to degrees

// Geometry-area offsets, by geometry.
namespace eq {
constexpr std::size_t kTop = 112, kTrue = 120, kBottom = 128, kCm = 136, kLatPerUnit = 144,
                      kLonPerUnit = 152;
}
namespace lam {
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
inline double LoadF64(const uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        double v;
        std::memcpy(&v, p, sizeof v);
        return v;
    } else {
        return std::bit_cast<double>(Load<uint64_t>(p));
    }
}
template <typename T>
void Store(uint8_t* p, T v) {
    if constexpr (std::endian::native == std::endian::big) v = Swap(v);
    std::memcpy(p, &v, sizeof v);
}

// A decoded view of the fields the transforms use, read once per operation.
struct Geo {
    int16_t code;
    bool north;
    double y0, xc;
    double xl, yb, xr, yt;
    int w, h;
    double a[10];  // the geometry area as doubles, a[i] at offset 112 + 8·i
};

inline Geo Decode(const MapProjection& p) {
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
        double s = std::sin(a * kD);
        m = 0.5 * std::log((1.0 + s) / (1.0 - s));
    } else {
        m = std::log(std::tan(a / 2.0 * kD + kQuarterPi));
    }
    return lat < 0.0 ? -m : m;
}

inline double LongitudeOffsetImpl(double m, double l) {
    if (m <= 0.0) return l <= m + 180.0 ? l - m : l - m - 360.0;
    return l < m - 180.0 ? l - m + 360.0 : l - m;
}

inline double NormalizeLongitudeImpl(double lon) {
    if (lon >= -180.0 && lon <= 180.0) return lon;
    if (lon < -360.0 || lon > 360.0) lon = std::fmod(lon, 360.0);
    if (lon < -180.0)
        lon += 360.0;
    else if (lon > 180.0)
        lon -= 360.0;
    return lon;
}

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
            double delta = LongitudeOffsetImpl(A(g, eq::kCm), p.lon);
            w.x = delta / A(g, eq::kLonPerUnit) + g.xc;
            w.y = (p.lat - A(g, eq::kBottom)) / A(g, eq::kLatPerUnit) + g.y0;
            break;
        }
        case PROJ_LAMBERT: {
            double delta = LongitudeOffsetImpl(A(g, lam::kCm), p.lon);
            double phi0 = A(g, lam::kPhi0);
            double a = g.north ? phi0 - p.lat : p.lat - phi0;
            double rho = A(g, lam::kS) * std::tan(a * kD) + A(g, lam::kRho0);
            double theta = delta * A(g, lam::kN) * kD;
            w.x = g.xc + rho * std::sin(theta);
            double c = rho * std::cos(theta);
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

// Calls f.template operator()<Code>() with the geometry code as a constant, so a body that
// loops over many points is compiled once per geometry and tests the geometry once.
template <typename F>
inline decltype(auto) WithGeometry(int code, F&& f) {
    switch (code) {
        case PROJ_EQUIRECTANGULAR: return f.template operator()<PROJ_EQUIRECTANGULAR>();
        case PROJ_LAMBERT: return f.template operator()<PROJ_LAMBERT>();
        case PROJ_MERCATOR: return f.template operator()<PROJ_MERCATOR>();
        case PROJ_POLAR: return f.template operator()<PROJ_POLAR>();
        default: return f.template operator()<0>();
    }
}

inline WorldPoint Forward(const Geo& g, LatLon p) {
    return WithGeometry(g.code, [&]<int Code>() { return ForwardT<Code>(g, p); });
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
            double dy = g.north ? A(g, lam::kYA) - w.y : w.y - A(g, lam::kYA);
            p.lon =
                NormalizeLongitudeImpl(std::atan2(dx, dy) / A(g, lam::kN) / kD + A(g, lam::kCm));
            double rho = std::hypot(dx, dy);
            double rho0 = A(g, lam::kRho0);
            double a = g.north ? rho0 - rho : rho - rho0;
            p.lat = std::atan2(a, A(g, lam::kS)) / kD + A(g, lam::kPhi0);
            break;
        }
        case PROJ_MERCATOR: {
            // Undo the forward transform: m = (y − y0) / scale + M(bottom).
            double m = (w.y - g.y0) / A(g, mer::kVScale) - A(g, mer::kNegMBottom);
            double phi = 2.0 * (std::atan(std::exp(std::fabs(m))) - kQuarterPi) * kInvD;
            p.lat = m < 0.0 ? -phi : phi;
            p.lon = NormalizeLongitudeImpl(A(g, mer::kCm) + (w.x - g.xc) * A(g, mer::kLonPerUnit));
            break;
        }
        case PROJ_POLAR: {
            double dx = w.x - g.xc;
            double dy = g.north ? A(g, pol::kYPole) - w.y : w.y - A(g, pol::kYPole);
            double rho = std::hypot(dx, dy);
            double gamma = 2.0 * std::atan2(rho, A(g, pol::kK)) / kD;
            p.lat = g.north ? 90.0 - gamma : gamma - 90.0;
            p.lon = NormalizeLongitudeImpl(std::atan2(dx, dy) / kD + A(g, pol::kCm));
            break;
        }
        default:
            p.lat = p.lon = std::nan("");
            break;
    }
    NormalizeImpl(p);
    return p;
}

inline LatLon Inverse(const Geo& g, WorldPoint w) {
    return WithGeometry(g.code, [&]<int Code>() { return InverseT<Code>(g, w); });
}

// Plane to pixel, clamped to the 16-bit range so far points stay off the image.
inline bool WorldToPixel(const Geo& g, WorldPoint w, PixelPoint& out) {
    double px = (w.x - g.xl) / (g.xr - g.xl) * g.w;
    double py = (g.yt - w.y) / (g.yt - g.yb) * g.h;
    if (!(std::isfinite(px) && std::isfinite(py))) return false;
    px = std::clamp(std::trunc(px), -32768.0, 32767.0);
    py = std::clamp(std::trunc(py), -32768.0, 32767.0);
    out.x = static_cast<int>(px);
    out.y = static_cast<int>(py);
    return true;
}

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

// Loads the header words straight from the bytes (they always lie inside the record): the
// checked accessors are compiled elsewhere, and every single-point transform starts here.
inline bool HeaderValid(const MapProjection& p) {
    const uint8_t* b = p.Bytes().data();
    if (Load<uint16_t>(b + M::kBlockSize) != kProjectionRecordSize ||
        Load<uint16_t>(b + M::kBlockZero) != 0)
        return false;
    int16_t code = Load<int16_t>(b + M::kGeometry);
    return code >= PROJ_EQUIRECTANGULAR && code <= PROJ_POLAR;
}

inline bool BoxIsInvalidImpl(const LatLonBox& b) {
    return !(b.south >= -90.0 && b.south <= 90.0 && b.north >= b.south && b.north <= 90.0 &&
             b.west >= -180.0 && b.west <= 180.0 && b.east >= -180.0 && b.east <= 180.0);
}

// The box covering a pixel rectangle; false on a non-finite result or an unknown geometry.
bool RectToBoxImpl(const Geo& g, PixelRect r, LatLonBox& box);

// Runs the set-up into `rec`; false on the first refused condition. The caller guards.
bool SetUp(const ProjectionParams& pp, MapProjection& rec, MathGuard& guard);
bool GetParamsImpl(const MapProjection& p, ProjectionParams& out);

}  // namespace orva::geo::detail
