// Forward and inverse transforms, between latitude/longitude, the plane and pixels, one point
// at a time and in batches.

#include <algorithm>
#include <cmath>

#include "projection/projection.h"
#include "projection/projection_internal.h"

namespace orva::geo {
using namespace detail;

// Checks the header before decoding it, and sets out only when both coordinates are finite and no
// fault was raised.
bool ProjectionLatLonToWorld(const MapProjection& projection, LatLon point, WorldPoint& out) {
    if (!HeaderValid(projection)) return false;
    MathGuard guard;
    WorldPoint w = Forward(Decode(projection), point);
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

// Does not test the header and has no way to report failure, so the caller must pass a projection
// whose header is valid.
WorldPoint ProjectionPixelToWorld(const MapProjection& projection, int x, int y) {
    return PixelToWorld(Decode(projection), x, y);
}

bool ProjectionLatLonToPixel(const MapProjection& projection, LatLon point, PixelPoint& out) {
    if (!HeaderValid(projection)) return false;
    MathGuard guard;
    const Geo g = Decode(projection);
    PixelPoint px;
    // The pixel goes to a local first, so out keeps its old value when WorldToPixel fails or the
    // guard has seen a fault.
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

namespace {

// Runs point(g, i) → ok for the n points of a batch, compiled once per geometry. Faults show as
// non-finite results point by point (NaN and infinity propagate through every step), so one
// guard serves the whole batch.
template <typename Point>
std::size_t TransformBatch(const MapProjection& projection, std::size_t n, std::span<uint8_t> ok,
                           Point point) {
    // Marking is optional and all or nothing: for 5 points, a span of 4 flags is left alone rather
    // than partly filled.
    const bool mark = ok.size() >= n;
    if (!HeaderValid(projection)) {
        // With a bad header no point is tried, so the flags are cleared here; otherwise the caller
        // would read whatever they held before.
        if (mark) std::fill_n(ok.begin(), n, uint8_t{0});
        return 0;
    }
    MathGuard guard;
    const Geo g = Decode(projection);
    return WithGeometry(g.code, [&]<int Code>() {
        std::size_t done = 0;
        for (std::size_t i = 0; i < n; ++i) {
            // Code appears in no argument and cannot be deduced, so it is passed explicitly; the
            // template keyword is needed because the type of point is itself a template parameter.
            bool good = point.template operator()<Code>(g, i);
            // Counts successes and does not stop at a failure. If only the third of 5 points
            // fails, the result is 4 and the flags read 1 1 0 1 1.
            done += good;
            if (mark) ok[i] = good;
        }
        return done;
    });
}

}  // namespace

std::size_t ProjectionLatLonToPixels(const MapProjection& projection,
                                     std::span<const LatLon> points, std::span<PixelPoint> out,
                                     std::span<uint8_t> ok) {
    // The shorter span sets the batch size: 3 points with room for 2 results transform 2, and the
    // rest is not touched.
    return TransformBatch(projection, std::min(points.size(), out.size()), ok,
                          [&]<int Code>(const Geo& g, std::size_t i) {
                              // Results go straight into out, so the flags, not the values, tell
                              // which entries can be used.
                              return WorldToPixel(g, ForwardT<Code>(g, points[i]), out[i]);
                          });
}

std::size_t ProjectionPixelsToLatLon(const MapProjection& projection,
                                     std::span<const PixelPoint> pixels, std::span<LatLon> out,
                                     std::span<uint8_t> ok) {
    return TransformBatch(projection, std::min(pixels.size(), out.size()), ok,
                          [&]<int Code>(const Geo& g, std::size_t i) {
                              // Unlike the single-point call, this stores the result even when it
                              // is not finite.
                              out[i] = InverseT<Code>(g, PixelToWorld(g, pixels[i].x, pixels[i].y));
                              return Finite(out[i]);
                          });
}

}  // namespace orva::geo
