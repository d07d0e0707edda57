/*
 * Draws latitude and longitude lines into the open plot job. PlotGridLines opens the job, selects
 * the pen and runs PlotGridFamily for each selected family; that turns the clip box into a
 * latitude/longitude box held in a WorkArea, picks straight or traced parallels by projection
 * geometry, and feeds PlotPoint and PlotPixel. The line helpers return false only when the user
 * has stopped, so a line that misses the box counts as success and the loops go on. GridParallels
 * and GridMeridians work out the values and need no open job.
 */
#include "geo/grid_lines.h"

#include <algorithm>
#include <cmath>

#include "common/math_guard.h"
#include "map/canvas.h"
#include "map/line_style.h"

namespace orva::geo {
namespace {

// The part of the map being drawn on, for one family.
struct WorkArea {
    QRect rect;  // clip box grown by 1
    LatLonBox box;
    bool crossing = false;
    // 0 means no cap. A real cap is 90 - v/2 with v dividing 90, so it lies at least 45° from the
    // equator and cannot be mistaken for 0.
    double cap = 0.0;
};

bool MakeWorkArea(WorkArea& w) {
    w.rect = PlotClipBox().adjusted(-1, -1, 1, 1);
    // QRect counts its right and bottom pixels as inside, hence the + 1: a clip from 0 to 99 gives
    // a rect from -1 to 100 and edges of -1 and 101 here.
    const PixelRect r{w.rect.left(), w.rect.top(), w.rect.right() + 1, w.rect.bottom() + 1};
    if (!ProjectionRectToBox(*PlotProjection(), r, w.box)) return false;
    w.crossing = w.box.west > w.box.east;
    w.cap = 0.0;
    return true;
}

// Smallest multiple of v from the south edge up, moved off the pole: south -90 with v 10 gives
// -80. When no multiple lies inside, first ends above last (south 11 and north 19 give 20 and 10)
// and Steps adds nothing.
double FirstParallel(const LatLonBox& b, double v) {
    double f = v * std::ceil(b.south / v);
    if (f <= -90.0) f += v;
    return f;
}
double LastParallel(const LatLonBox& b, double v) {
    double l = v * std::floor(b.north / v);
    if (l >= 90.0) l -= v;
    return l;
}
// Stepping back from beyond 180 can leave the box: west 175 with v 50 gives 200, then 150.
// Meridian drops such a value by its own range test.
double FirstMeridian(const LatLonBox& b, double v) {
    double f = v * std::ceil(b.west / v);
    if (f > 180.0) f -= v;
    return f;
}
double LastMeridian(const LatLonBox& b, double v) {
    double l = v * std::floor(b.east / v);
    if (l < -180.0) l += v;
    return l;
}

bool StraightParallel(const WorkArea& w, double lat) {
    if (lat < w.box.south || lat > w.box.north) return true;
    if (!PlotProgress(0)) return false;
    PixelPoint p;
    if (!ProjectionLatLonToPixel(*PlotProjection(), {lat, w.box.west}, p)) return true;
    PlotPixel(w.rect.left(), p.y, false);
    // A line leaves out its end point. This one lies a pixel beyond the clip box, so the last
    // visible pixel is still painted.
    PlotPixel(w.rect.right(), p.y, true);
    return true;
}

// The longitude change of about two pixels along the parallel at the middle longitude.
double TraceStep(double lat, double from, double to) {
    const MapProjection& proj = *PlotProjection();
    PixelPoint c;
    LatLon centre;
    if (!ProjectionLatLonToPixel(proj, {lat, (from + to) / 2.0}, c) ||
        !ProjectionPixelToLatLon(proj, c.x, c.y, centre))
        return 0.01;
    const PixelPoint around[4] = {{c.x - 2, c.y}, {c.x + 2, c.y}, {c.x, c.y + 2}, {c.x, c.y - 2}};
    LatLon best;
    double bestGap = 0.0;
    // The neighbour whose latitude differs least from the centre's lies nearest along the
    // parallel, whichever way the curve runs on the map.
    for (int i = 0; i < 4; ++i) {
        LatLon n;
        if (!ProjectionPixelToLatLon(proj, around[i].x, around[i].y, n)) return 0.01;
        const double gap = std::fabs(n.lat - centre.lat);
        if (i == 0 || gap < bestGap) {
            best = n;
            bestGap = gap;
        }
    }
    // The floor keeps the step above zero; with a zero step the loops in Trace would never
    // advance.
    return std::max(std::fabs(LongitudeOffset(centre.lon, best.lon)), 0.0001);
}

// Walks the parallel in pieces of 30 steps and tests each piece against the box before plotting
// it. With a step of 0.5, -20 to 20 is cut into -20 to -5, -5 to 10 and 10 to 20.
bool Trace(const WorkArea& w, double lat, double from, double to) {
    const double s = TraceStep(lat, from, to);
    if (to <= from) return true;
    const double piece = 30.0 * s;
    bool inLine = false;
    for (double start = from; start < to; start += piece) {
        const double end = std::min(start + piece, to);
        if (!PlotProgress(0)) return false;
        LatLonBox thin, meet;
        if (!BoxMake(lat - 0.1, start, lat + 0.1, end, thin) || !BoxIntersect(thin, w.box, meet)) {
            // The next visible piece must start with a move, or a stroke would cross the gap.
            inLine = false;
            continue;
        }
        if (!inLine) {
            PlotPoint({lat, meet.west}, false);
            inLine = true;
        }
        for (double lon = meet.west; lon < meet.east;) {
            lon = std::min(lon + s, meet.east);
            if (!PlotProgress(0)) return false;
            PlotPoint({lat, lon}, true);
        }
    }
    return true;
}

bool TracedParallel(const WorkArea& w, double lat) {
    if (lat < w.box.south || lat > w.box.north) return true;
    if (!w.crossing) return Trace(w, lat, w.box.west, w.box.east);
    // Trace does nothing unless from is below to, so a box from 170 to -170 is walked as 170 to
    // 180 and then -180 to -170.
    return Trace(w, lat, w.box.west, 180.0) && Trace(w, lat, -180.0, w.box.east);
}

bool Meridian(const WorkArea& w, double lon, double a, double b) {
    // In a box across the 180th meridian only longitudes strictly between east and west are
    // outside: for 170 to -170, 175 is drawn and 0 is not.
    const bool outside = w.crossing ? (lon < w.box.west && lon > w.box.east)
                                    : (lon < w.box.west || lon > w.box.east);
    if (outside) return true;
    if (!PlotProgress(0)) return false;
    PlotPoint({a, lon}, false);
    PlotPoint({b, lon}, true);
    return true;
}

template <class F>
bool EachMeridian(const WorkArea& w, double v, F&& f) {
    for (double lon : GridMeridians(w.box, v))
        if (!f(lon)) return false;
    return true;
}

bool Parallels(const WorkArea& w, double v, bool traced) {
    for (double lat : GridParallels(w.box, v))
        if (!(traced ? TracedParallel(w, lat) : StraightParallel(w, lat))) return false;
    // The cap lies half an interval off the regular parallels, so GridParallels does not yield it.
    if (w.cap != 0.0) return TracedParallel(w, w.cap);
    return true;
}

bool Meridians(const WorkArea& w, double v) {
    if (w.cap == 0.0)
        return EachMeridian(w, v, [&](double lon) { return Meridian(w, lon, w.box.south, w.box.north); });
    const bool north = PlotProjection()->North();
    double e;
    if (north) {
        e = LastParallel(w.box, v);
        if (e > w.cap) e -= v;
    } else {
        e = FirstParallel(w.box, v);
        if (e < w.cap) e += v;
    }
    const double from = north ? w.box.south : w.box.north;
    return EachMeridian(w, v, [&](double lon) {
        // Odd multiples stop at the last regular parallel, even ones reach the cap: with v 10 near
        // the north pole, 10 and 30 end at 80, while 0 and 20 end at 85. Testing against 0 also
        // catches negative odd multiples, whose remainder is -1.
        const bool odd = (long long)std::trunc(lon / v) % 2 != 0;
        return Meridian(w, lon, from, odd ? e : w.cap);
    });
}

}  // namespace

// first, first + v, ... up to last, each computed from its index so that sums do not drift.
void Steps(double first, double last, double v, std::vector<double>& out) {
    for (long long i = 0;; ++i) {
        const double x = first + double(i) * v;
        // The tolerance keeps the last line when rounding puts it just above last. The loop ends
        // only for v above zero, which both callers check first.
        if (x > last + 1e-9) break;
        out.push_back(x);
    }
}

std::vector<double> GridParallels(const LatLonBox& box, double v) {
    std::vector<double> out;
    if (v > 0.0) Steps(FirstParallel(box, v), LastParallel(box, v), v, out);
    return out;
}

std::vector<double> GridMeridians(const LatLonBox& box, double v) {
    std::vector<double> out;
    // Written as a negation so that NaN is turned away along with zero and negative intervals.
    if (!(v > 0.0)) return out;
    const double first = FirstMeridian(box, v);
    double last = LastMeridian(box, v);
    if (box.west > box.east) {
        // The east part from its last meridian down, then the west part up to 180.
        for (long long i = 0;; ++i) {
            const double x = last - double(i) * v;
            // -180 is left out because the west part, which runs up to 180, covers that meridian.
            // For west 165, east -165 and v 10 the result is -170, 170, 180.
            if (x <= -180.0 + 1e-9) break;
            out.push_back(x);
        }
        Steps(first, 180.0, v, out);
        return out;
    }
    // The meridian at ±180 is drawn once.
    if (first == -180.0 && last == 180.0) last -= v;
    Steps(first, last, v, out);
    return out;
}

bool GridValuesValid(const GridSettings& g, double r, std::string& why) {
    struct Check {
        unsigned bit;
        double value, low, high;
        const char* name;
    } checks[] = {{kGridOneLatitude, g.lat, -(90 - r), 90 - r, "the latitude"},
                  {kGridLatitudes, g.latInt, r, 90 - r, "the latitude interval"},
                  {kGridOneLongitude, g.lon, -(180 - r), 180 - r, "the longitude"},
                  {kGridLongitudes, g.lonInt, r, 180 - r, "the longitude interval"}};
    for (const Check& c : checks) {
        if (!(g.select & c.bit)) continue;
        // NaN fails both comparisons and so is reported as out of range. The tolerance lets a
        // value typed at the limit pass although r, such as 1/3600, is inexact.
        if (!(c.value >= c.low - 1e-9 && c.value <= c.high + 1e-9)) {
            why = std::string(c.name) + " must lie from " + std::to_string(c.low) + " to " + std::to_string(c.high);
            return false;
        }
    }
    return true;
}

// Clamps unselected values too. Infinities and NaN go to the lower bound, which for an interval is
// r and so never zero. r must not exceed 45, or the latitude interval's bounds would cross.
void GridClampValues(GridSettings& g, double r) {
    auto clamp = [](double v, double lo, double hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : lo; };
    g.lat = clamp(g.lat, -(90 - r), 90 - r);
    g.latInt = clamp(g.latInt, r, 90 - r);
    g.lon = clamp(g.lon, -(180 - r), 180 - r);
    g.lonInt = clamp(g.lonInt, r, 180 - r);
}

bool PlotGridFamily(int kind, double value) {
    if (!PlotIsOpen()) return false;
    common::MathGuard guard;
    WorkArea w;
    if (!MakeWorkArea(w)) return false;
    const int16_t geometry = PlotProjection()->Geometry();
    const bool traced = geometry == PROJ_LAMBERT || geometry == PROJ_POLAR;
    // Thinning needs the interval to divide 90 exactly: 10 gives a cap at 85, while 7 leaves a
    // remainder of 6 and gets none. The cap is set only if the box reaches past it.
    if (geometry == PROJ_POLAR && (kind == 3 || kind == 4) && value > 0.0 && std::fmod(90.0, value) == 0.0) {
        const double cap = 90.0 - value / 2.0;
        if (PlotProjection()->North()) {
            if (w.box.north > cap) w.cap = cap;
        } else if (w.box.south < -cap) {
            w.cap = -cap;
        }
    }
    bool ok = true;
    switch (kind) {
        case 1: ok = traced ? TracedParallel(w, value) : StraightParallel(w, value); break;
        case 2: ok = Meridian(w, value, w.box.south, w.box.north); break;
        case 3: ok = value > 0.0 && Parallels(w, value, traced); break;
        case 4: ok = value > 0.0 && Meridians(w, value); break;
        default: ok = false;
    }
    return ok && !guard.Faulted();
}

PlotOutcome PlotGridLines(const GridSettings& g, const PlotSetup& setup) {
    map::PenDesc pen;
    // Checked before PlotBegin, so this return leaves no job open.
    if (!map::LineStyle::ToPen(g.lineStyle, pen) || pen.style == Qt::NoPen) return PlotOutcome::Failed;
    pen.colour = g.colour;
    if (!PlotBegin(kGridPlotCaption, "", 100, setup)) return PlotOutcome::Failed;
    PlotCanvas()->SelectTools(map::Canvas::CreatePen(pen));
    PlotEndPixelMode(g.lineStyle == map::LineStyle::kSolid1);
    struct Family {
        unsigned bit;
        int kind;
        double value;
        const char* text;
    } families[] = {{kGridOneLatitude, 1, g.lat, "Single latitude line..."},
                    {kGridLatitudes, 3, g.latInt, "Latitude lines..."},
                    {kGridOneLongitude, 2, g.lon, "Single longitude line..."},
                    {kGridLongitudes, 4, g.lonInt, "Longitude lines..."}};
    for (const Family& f : families) {
        if (!(g.select & f.bit)) continue;
        PlotProgressText(f.text, 0);
        // The result is not needed here: after a stop, the remaining families end at their first
        // PlotProgress call.
        PlotGridFamily(f.kind, f.value);
    }
    // Must be read before PlotEnd, which releases the job and with it the cancelled flag.
    const bool cancelled = PlotCancelled();
    PlotEnd();
    return cancelled ? PlotOutcome::Cancelled : PlotOutcome::Done;
}

}  // namespace orva::geo
