// Latitude/longitude boxes: the box covering a pixel rectangle, and the box helpers.

#include <algorithm>
#include <cmath>
#include <optional>

#include "projection/projection.h"
#include "projection/projection_internal.h"

namespace orva::geo {
using namespace detail;

namespace {

// Turns a pixel rectangle into the latitude/longitude box that covers it, and makes, tests and
// intersects such boxes. For a rectangle, the record is decoded under a math guard, the corner
// pixels go through the inverse transform, and the geometry decides which corners or extra points
// bound the box. West greater than east means a box across the 180th meridian, so longitude tests
// need two forms while latitude is a plain range. Box edges count as inside.
bool BoxContainsImpl(LatLon p, const LatLonBox& b) {
    if (!(b.south <= p.lat && p.lat <= b.north)) return false;
    if (b.west <= b.east) return b.west <= p.lon && p.lon <= b.east;
    // A box from 170 to -170 holds 175 by the first test and -175 by the second.
    return p.lon >= b.west || p.lon <= b.east;
}

}  // namespace

namespace detail {

bool RectToBoxImpl(const Geo& g, PixelRect r, LatLonBox& box) {
    // Bottom and right are exclusive, so a side from 0 to 100 ends at pixel 99. A side of no
    // length keeps its own coordinate instead of stepping back before its start.
    int ay = r.bottom == r.top ? r.bottom : r.bottom - 1;
    int bx = r.right == r.left ? r.right : r.right - 1;
    // Pixel rows run down and the plane runs up, so a is the lower left corner and b the upper
    // right.
    WorldPoint a = PixelToWorld(g, r.left, ay);
    WorldPoint b = PixelToWorld(g, bx, r.top);
    double x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
    LatLonBox out;
    if (g.code == PROJ_EQUIRECTANGULAR || g.code == PROJ_MERCATOR) {
        LatLon sw = Inverse(g, {x1, y1});
        LatLon ne = Inverse(g, {x2, y2});
        out = {sw.lat, sw.lon, ne.lat, ne.lon};
        // A rectangle reaching beyond the map's sides can span the whole circle; its corners'
        // longitudes then wrap past each other and would make an empty or partial box.
        const double lonPerUnit =
            A(g, g.code == PROJ_EQUIRECTANGULAR ? eq::kLonPerUnit : mer::kLonPerUnit);
        if ((x2 - x1) * lonPerUnit >= 360.0) {
            out.west = -180.0;
            out.east = 180.0;
        }
    } else if (g.code == PROJ_LAMBERT || g.code == PROJ_POLAR) {
        // Corner order is lower left, upper left, upper right, lower right; the west and east
        // indices below select from it.
        LatLon p[4] = {Inverse(g, {x1, y1}), Inverse(g, {x1, y2}), Inverse(g, {x2, y2}),
                       Inverse(g, {x2, y1})};
        out.south = std::min({p[0].lat, p[1].lat, p[2].lat, p[3].lat});
        out.north = std::max({p[0].lat, p[1].lat, p[2].lat, p[3].lat});
        int west = 0, east = 0;
        // Parallels are arcs here, so the point nearest the pole can lie on an edge between two
        // corners. When it does, extra holds it.
        std::optional<WorldPoint> extra;
        bool poleInside = false;
        if (g.code == PROJ_LAMBERT) {
            double xc = g.xc;
            bool within = x1 <= xc && xc <= x2;
            if (g.north) {
                // Meridians converge upwards on a north map, so with the central meridian inside,
                // the upper corners reach furthest west and east. On a south map they converge
                // downwards and the lower corners do.
                if (within)
                    extra = WorldPoint{xc, y2}, west = 1, east = 2;
                else if (xc < x1)
                    west = 0, east = 2;
                else
                    west = 1, east = 3;
            } else {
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
            if (lo.x <= xc && xc <= hi.x && lo.y <= yp && yp <= hi.y) {
                poleInside = true;
            } else {
                // The pole's position relative to the rectangle tells which corners are seen at
                // the extreme angles from it. On a north map longitude grows counterclockwise
                // about the pole; with the pole below, the box can run over the meridian opposite
                // the central one.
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
                // Longitude grows clockwise about the south pole, so the same two corners bound
                // the box with their roles exchanged.
                if (!g.north) std::swap(west, east);
            }
        }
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
                if (g.north)
                    out.north = lat;
                else
                    out.south = lat;
            }
        }
    } else {
        return false;
    }
    // The caller's box is written only after this check, so a failure leaves it as it was.
    if (!std::isfinite(out.south) || !std::isfinite(out.west) || !std::isfinite(out.north) ||
        !std::isfinite(out.east))
        return false;
    box = out;
    return true;
}

}  // namespace detail

// --- Boxes ---------------------------------------------------------------------------------

bool ProjectionRectToBox(const MapProjection& projection, PixelRect rect, LatLonBox& box) {
    if (!HeaderValid(projection)) return false;
    // The guard must be in place before the transforms run, and is asked for faults only after
    // them.
    MathGuard guard;
    LatLonBox out;
    if (!RectToBoxImpl(Decode(projection), rect, out) || guard.Faulted()) return false;
    box = out;
    return true;
}

bool ProjectionImageBox(const MapProjection& projection, LatLonBox& box) {
    return ProjectionRectToBox(projection, {0, 0, projection.Width(), projection.Height()}, box);
}

bool BoxMake(double south, double west, double north, double east, LatLonBox& box) {
    LatLonBox b{south, west, north, east};
    // West greater than east is accepted; a NaN in any field is refused.
    if (BoxIsInvalidImpl(b)) {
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
    // A cleared box counts as empty, but -180 to 180 does not, although both edges are the same
    // meridian.
    return box.west == box.east || box.south == box.north;
}

bool BoxContains(LatLon point, const LatLonBox& box) {
    return BoxContainsImpl(point, box);
}

bool BoxIntersect(const LatLonBox& a, const LatLonBox& b, LatLonBox& result) {
    // The result is cleared before a and b are read, so it must be a separate object from both.
    result = LatLonBox{};
    if (BoxIsEmpty(a) || BoxIsEmpty(b)) return false;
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
    // Boxes such as 10 to 50 and 50 to 10 complete the circle and share only their edges, yet each
    // contains both edges of the other and would reach case 15.
    if (b.east == a.west && b.west == a.east) return false;
    // The middle of the shared latitudes lies in both boxes, so the four tests below depend on
    // longitude alone.
    const double m = (r.south + r.north) / 2.0;
    // One bit for each edge lying in the other box. With a from 0 to 30 and b from 20 to 50, a's
    // east and b's west give 2 + 4 = 6, and the result is 20 to 30.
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
        case 15: {
            // The overlap can be two separate pieces: -100 to 100 and 50 to -50 share -100 to -50
            // and 50 to 100. One box cannot hold just those, so a whole input box covering both is
            // returned.
            const bool aCross = a.west > a.east, bCross = b.west > b.east;
            if (!aCross)
                r.west = a.west, r.east = a.east;
            else if (!bCross)
                r.west = b.west, r.east = b.east;
            else {
                // When both cross the 180th meridian the narrower is the tighter cover: 100 to 50
                // spans 80 + 230 = 310 degrees and wins over 0 to -20 with 340.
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

}  // namespace orva::geo
