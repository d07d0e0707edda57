// The rules of the set-up (projection_setup.cpp), each put into words with a value that would
// pass. The set-up itself stays the judge: a set-up it accepts is never explained as refused,
// and one it refuses for a reason not listed here still gets a reason.

#include "projection/projection_refusal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "projection/projection_internal.h"

namespace orva::geo {
using namespace detail;

namespace {

// A latitude or longitude as a user types it: up to four decimals, no trailing zeros, with
// the degree sign.
std::string Deg(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    // The decimal point stops the loop above, so zeros before it survive: 100.0000 becomes "100."
    // and then "100".
    if (s.back() == '.') s.pop_back();
    // Tiny negative values round to zero but keep their sign: -0.00001 prints as -0.0000 and is
    // cut down to "-0".
    if (s == "-0") s = "0";
    return s + "\xC2\xB0";
}

ProjectionRefusal Refuse(ProjectionField field, std::string reason) {
    return {field, std::move(reason)};
}

bool Accepted(const ProjectionParams& p) {
    // This runs the complete set-up and throws the record away, so an offer tested with it has
    // passed the same rules as a real map.
    return ProjectionCreate(p).has_value();
}

// The width rule of the cylindrical geometries: the plane may not reach 360° of longitude.
// Proposes the largest width that fits at this height, and the bottom latitude that fits at
// this width (rounded up to a tenth of a degree), each only when the set-up accepts it.
std::optional<ProjectionRefusal> WidthRule(const ProjectionParams& p, double lonPerPixel) {
    const double span = p.width * lonPerPixel;
    // The comparison is negated so that a span that is not a number also leaves without a refusal
    // from this rule.
    if (!(span >= 360.0)) return std::nullopt;
    std::string reason = "The map would span " + Deg(span) +
                         " of longitude, and a map must span less than 360\xC2\xB0";
    std::string offers;
    // This is the largest whole width strictly below 360 / lonPerPixel. At 0.7° per pixel the
    // quotient is about 514.3, which gives 514 pixels and 359.8°. The span is already at least
    // 360°, so the result cannot exceed p.width by more than rounding.
    long widest = static_cast<long>(std::ceil(360.0 / lonPerPixel)) - 1;
    // Rounding can make the first candidate miss by a pixel, so up to four widths are tried, each
    // one narrower, and never below 1. If none passes, no width is offered.
    for (int tries = 0; tries < 4 && widest >= 1; ++tries, --widest) {
        ProjectionParams q = p;
        // The minimum keeps the value within int16_t and never offers more than the user asked
        // for.
        q.width = static_cast<int16_t>(std::min<long>(widest, p.width));
        if (Accepted(q)) {
            offers = "the width can be at most " + std::to_string(q.width) + " pixels at this height";
            break;
        }
    }
    // lonPerPixel grows with top − bottom: find the smallest span that fits at this width.
    const double fits = (p.top - p.bottom) * 360.0 / span;
    double bottom = std::ceil((p.top - fits) * 10.0) / 10.0;
    // The computed bottom may land exactly on 360°, which the set-up refuses, so further tries go
    // up by a tenth: -30, then -29.9. A bottom that rises above the true latitude is refused too,
    // and then no bottom is offered.
    for (int tries = 0; tries < 4; ++tries, bottom += 0.1) {
        ProjectionParams q = p;
        q.bottom = bottom;
        if (bottom < p.top && Accepted(q)) {
            if (!offers.empty()) offers += ", or ";
            // Rounding to a tenth removes the small error that repeated adding of 0.1 leaves
            // behind.
            offers += "the bottom latitude must be at least " + Deg(std::round(bottom * 10) / 10) +
                      " at this width";
            break;
        }
    }
    reason += offers.empty() ? "." : ": " + offers + ".";
    // The refusal points at the bottom latitude even when the only offer in the text is a width.
    return Refuse(ProjectionField::kBottom, reason);
}

// Returns the first broken rule in a fixed order, so one refusal is shown even when several values
// are wrong. It is called after the set-up has said no, and nullopt here means only that no rule
// below is broken. The parameter set is not among these rules.
std::optional<ProjectionRefusal> Explain(const ProjectionParams& p) {
    if (p.size != kProjectionParamsSize || p.zero != 0)
        return Refuse(ProjectionField::kNone, "The projection parameters are damaged.");
    if (p.geometry < PROJ_EQUIRECTANGULAR || p.geometry > PROJ_POLAR)
        return Refuse(ProjectionField::kNone, "The projection is not one ORVA knows.");
    if (p.width <= 0) return Refuse(ProjectionField::kWidth, "The map must be at least 1 pixel wide.");
    if (p.height <= 0) return Refuse(ProjectionField::kHeight, "The map must be at least 1 pixel high.");
    const double cm = p.centralMeridian, top = p.top, bottom = p.bottom;
    if (!std::isfinite(cm))
        return Refuse(ProjectionField::kCentralMeridian, "The central meridian must be a number.");
    if (!std::isfinite(top)) return Refuse(ProjectionField::kTop, "The top latitude must be a number.");
    if (!std::isfinite(bottom))
        return Refuse(ProjectionField::kBottom, "The bottom latitude must be a number.");
    if (!(cm >= -180.0 && cm <= 180.0))
        return Refuse(ProjectionField::kCentralMeridian,
                      "The central meridian must lie from -180\xC2\xB0 to 180\xC2\xB0.");
    // Same plane height as in SetUp, so the degrees per unit worked out below agree with the ones
    // it tests.
    const double planeH = p.height * WORLD_UNITS_PER_PIXEL;
    const double between = std::min(top, bottom), upto = std::max(top, bottom);
    auto trueBetween = [&](ProjectionField field, const char* which) {
        return Refuse(field, std::string("The ") + which + " must lie between the bottom (" +
                                 Deg(between) + ") and the top (" + Deg(upto) + ") latitude.");
    };
    // The limits in each case repeat those in SetUp and must change with them. If they drift
    // apart, a refusal can name the wrong rule or fall back to the general sentence.
    switch (p.geometry) {
        case PROJ_EQUIRECTANGULAR: {
            const double tr = p.trueLat;
            if (top > 90.0) return Refuse(ProjectionField::kTop, "The top latitude can be at most 90\xC2\xB0.");
            if (bottom < -90.0)
                return Refuse(ProjectionField::kBottom, "The bottom latitude must be at least -90\xC2\xB0.");
            if (!(bottom < top))
                return Refuse(ProjectionField::kBottom, "The bottom latitude must lie below the top latitude.");
            // The negated range also catches a true latitude that is not a number, so this case
            // needs no separate test for it. The ±80 limit keeps the cosine below well away from
            // zero.
            if (!(tr >= -80.0 && tr <= 80.0))
                return Refuse(ProjectionField::kTrue,
                              "The true latitude must lie from -80\xC2\xB0 to 80\xC2\xB0.");
            if (!(tr <= top && bottom <= tr)) return trueBetween(ProjectionField::kTrue, "true latitude");
            // Latitude degrees per unit are divided by the cosine of the true latitude. With top
            // 80, bottom -10, 900 pixels of height and true latitude 60, a pixel is 0.1° high and
            // 0.1 / 0.5 = 0.2° wide, so 1800 pixels would reach 360° and 1799 is the most that
            // fits.
            const double lonPerUnit = (top - bottom) / planeH / std::cos(tr * kD);
            if (auto r = WidthRule(p, lonPerUnit * WORLD_UNITS_PER_PIXEL)) return r;
            break;
        }
        case PROJ_MERCATOR: {
            const double tr = p.trueLat;
            if (top > 80.0)
                return Refuse(ProjectionField::kTop,
                              "On a Mercator map the top latitude can be at most 80\xC2\xB0.");
            if (bottom < -80.0)
                return Refuse(ProjectionField::kBottom,
                              "On a Mercator map the bottom latitude must be at least -80\xC2\xB0.");
            if (!(bottom < top))
                return Refuse(ProjectionField::kBottom, "The bottom latitude must lie below the top latitude.");
            if (!std::isfinite(tr) || !(tr <= top && bottom <= tr))
                return trueBetween(ProjectionField::kTrue, "true latitude");
            const double lonPerUnit = (top - bottom) / (std::cos(tr * kD) * planeH);
            if (auto r = WidthRule(p, lonPerUnit * WORLD_UNITS_PER_PIXEL)) return r;
            break;
        }
        case PROJ_LAMBERT: {
            // The sign of the top latitude alone picks the hemisphere, and 0 counts as south. A
            // map from -5 to 30 is therefore treated as a north map and told to raise its bottom
            // to 10.
            const bool north = top > 0.0;
            if (north && top > 80.0)
                return Refuse(ProjectionField::kTop, "A north Lambert map reaches 80\xC2\xB0 at the most.");
            if (north && bottom < 10.0)
                return Refuse(ProjectionField::kBottom,
                              "A north Lambert map lies north of 10\xC2\xB0: the bottom latitude must be at least 10\xC2\xB0.");
            if (!north && top > -10.0)
                return Refuse(ProjectionField::kTop,
                              "A south Lambert map lies south of -10\xC2\xB0: the top latitude can be at most -10\xC2\xB0.");
            if (!north && bottom < -80.0)
                return Refuse(ProjectionField::kBottom, "A south Lambert map reaches -80\xC2\xB0 at the most.");
            if (!(top > bottom))
                return Refuse(ProjectionField::kBottom, "The bottom latitude must lie below the top latitude.");
            const double t1 = p.trueLat, t2 = p.trueLat2;
            // Each true latitude is tested only against the map's range. Their order doesn't
            // matter, because SetUp sorts them.
            if (!std::isfinite(t1) || !(t1 <= top && t1 >= bottom))
                return trueBetween(ProjectionField::kTrue, "first true latitude");
            if (!std::isfinite(t2) || !(t2 <= top && t2 >= bottom))
                return trueBetween(ProjectionField::kTrue2, "second true latitude");
            break;
        }
        case PROJ_POLAR: {
            const bool north = top > 0.0;
            if (north) {
                if (!(top >= 20.0 && top <= 90.0))
                    return Refuse(ProjectionField::kTop, "On a north polar map the top latitude must lie from 20\xC2\xB0 to 90\xC2\xB0.");
                if (!(bottom >= 20.0 && bottom <= 90.0))
                    return Refuse(ProjectionField::kBottom, "On a north polar map the bottom latitude must lie from 20\xC2\xB0 to 90\xC2\xB0.");
                // One edge at the pole is allowed. With both there, the two edge distances in
                // SetUp would be zero and its scale would divide by zero. Top and bottom need no
                // order on a polar map, so 30 over 60 passes.
                if (top == 90.0 && bottom == 90.0)
                    return Refuse(ProjectionField::kBottom, "The top and bottom latitudes cannot both be the pole.");
            } else {
                if (!(top >= -90.0 && top <= -20.0))
                    return Refuse(ProjectionField::kTop, "On a south polar map the top latitude must lie from -90\xC2\xB0 to -20\xC2\xB0.");
                if (!(bottom >= -90.0 && bottom <= -20.0))
                    return Refuse(ProjectionField::kBottom, "On a south polar map the bottom latitude must lie from -90\xC2\xB0 to -20\xC2\xB0.");
                if (top == -90.0 && bottom == -90.0)
                    return Refuse(ProjectionField::kBottom, "The top and bottom latitudes cannot both be the pole.");
            }
            break;
        }
    }
    return std::nullopt;
}

const char* GeometryWords(const ProjectionChoice& c) {
    // Only polar and Lambert maps have a hemisphere, and the sign of the choice's upper limit
    // tells which.
    switch (c.geometry) {
        case PROJ_POLAR: return c.high > 0 ? "A north polar map" : "A south polar map";
        case PROJ_LAMBERT: return c.high > 0 ? "A north Lambert map" : "A south Lambert map";
        case PROJ_MERCATOR: return "A Mercator map";
        default: return "An equirectangular map";
    }
}

}  // namespace

std::optional<ProjectionRefusal> ProjectionExplainRefusal(const ProjectionParams& params) {
    // The set-up is asked first, so values it accepts never reach the rules below.
    if (Accepted(params)) return std::nullopt;
    if (auto r = Explain(params)) return r;
    // Reached when no listed rule is broken, for example with a parameter set that doesn't belong
    // to the geometry or when the arithmetic faults.
    return Refuse(ProjectionField::kNone,
                  "These values give no map: the projection's constants cannot be worked out "
                  "from them.");
}

std::optional<ProjectionRefusal> ProjectionExplainChoiceRefusal(
    const ProjectionChoice& choice, int16_t width, int16_t height, double centralMeridian,
    double top, double bottom, std::optional<double> true1, std::optional<double> true2) {
    if (ProjectionCreateChoice(choice, width, height, centralMeridian, top, bottom, true1, true2))
        return std::nullopt;
    // With limits of -80 and 80 and a top of 85 the full text reads "A Mercator map lies from -80°
    // to 80°: the top latitude 85° is outside."
    const std::string range = std::string(GeometryWords(choice)) + " lies from " +
                              Deg(choice.low) + " to " + Deg(choice.high) + ": the ";
    // Negated so that a value that is not a number counts as outside.
    auto outside = [&](double v) { return !(v >= choice.low && v <= choice.high); };
    if (outside(top)) return Refuse(ProjectionField::kTop, range + "top latitude " + Deg(top) + " is outside.");
    if (outside(bottom))
        return Refuse(ProjectionField::kBottom, range + "bottom latitude " + Deg(bottom) + " is outside.");
    // A polar choice uses no true latitude, so one that was given is not held against the user. A
    // missing one is left to the fill-in below.
    if (choice.parameterSet != kParamSetPolar && true1 && outside(*true1))
        return Refuse(ProjectionField::kTrue, range + "true latitude " + Deg(*true1) + " is outside.");
    if (choice.parameterSet == kParamSetTwoTrue && true2 && outside(*true2))
        return Refuse(ProjectionField::kTrue2, range + "second true latitude " + Deg(*true2) + " is outside.");
    // The same fill-in of missing true latitudes as the set-up by choice.
    auto within = [&](double v) { return std::clamp(v, std::min(top, bottom), std::max(top, bottom)); };
    // The default is pulled into the map's range: a default of 45 on a map from 10 to 30 becomes
    // 30. The helper sorts top and bottom first, because std::clamp needs its lower bound first
    // and a polar map may have top below bottom.
    const double t1 = true1 ? *true1 : within(choice.true1);
    // A first true latitude the user gave is reused for the second before the choice's own default
    // is considered, so giving one value sets both.
    const double t2 = true2 ? *true2 : (true1 ? *true1 : within(choice.true2));
    auto r = ProjectionExplainRefusal(
        MakeProjectionParams(choice.geometry, width, height, centralMeridian, top, bottom, t1, t2));
    if (r) return r;
    // The choice may be refused although its parameters pass on their own, and then
    // ProjectionExplainRefusal has nothing to say.
    return Refuse(ProjectionField::kNone, "These values give no map.");
}

std::optional<double> MercatorConformalTrueLatitude(double top, double bottom) {
    // The negated tests also turn away values that are not numbers, and the 89.9 limits stay clear
    // of the poles, where the Mercator ordinate grows without bound.
    if (!(bottom < top) || !(top <= 89.9) || !(bottom >= -89.9)) return std::nullopt;
    // (M(top) − M(bottom)) / (top − bottom) is the mean of sec φ over the map's latitudes, so
    // its inverse cosine lies between the smallest and largest |φ| of the map.
    const double ratio = (top - bottom) * kD / (Mercator(top) - Mercator(bottom));
    // On a very thin map near the equator the ratio is almost 1, and rounding could push it past
    // 1, where acos gives no number.
    const double lat = std::acos(std::clamp(ratio, -1.0, 1.0)) * kInvD;
    // The hemisphere of the latitude farther from the equator holds it.
    const double signed_ = std::fabs(top) >= std::fabs(bottom) ? (top < 0 ? -lat : lat)
                                                                : (bottom < 0 ? -lat : lat);
    // Rounding could leave the result just outside a thin map, where the set-up would refuse it.
    // The first test guarantees bottom < top, as std::clamp requires.
    return std::clamp(signed_, bottom, top);
}

}  // namespace orva::geo
