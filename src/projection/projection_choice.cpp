#include "projection/projection_choice.h"

#include <algorithm>

namespace orva::geo {
namespace {

constexpr ProjectionChoice kChoices[] = {
    {"north-polar", PROJ_POLAR, kParamSetPolar, 90, 20, 0, 0},
    {"north-lambert", PROJ_LAMBERT, kParamSetTwoTrue, 80, 10, 80, 10},
    {"mercator", PROJ_MERCATOR, kParamSetOneTrue, 80, -80, 0, 0},
    {"equirectangular", PROJ_EQUIRECTANGULAR, kParamSetOneTrue, 90, -90, 0, 0},
    {"south-lambert", PROJ_LAMBERT, kParamSetTwoTrue, -10, -80, -10, -80},
    {"south-polar", PROJ_POLAR, kParamSetPolar, -20, -90, 0, 0},
};

}  // namespace

const ProjectionChoice* FindProjectionChoice(std::string_view name) {
    for (const auto& c : kChoices)
        if (c.name == name) return &c;
    return nullptr;
}

std::string_view ProjectionChoiceName(const MapProjection& p) {
    switch (p.Geometry()) {
        case PROJ_EQUIRECTANGULAR: return "equirectangular";
        case PROJ_MERCATOR: return "mercator";
        case PROJ_LAMBERT: return p.North() ? "north-lambert" : "south-lambert";
        case PROJ_POLAR: return p.North() ? "north-polar" : "south-polar";
        default: return "unknown";
    }
}

std::string_view ProjectionChoiceNames() {
    return "equirectangular, mercator, north-lambert, south-lambert, north-polar, south-polar";
}

std::optional<MapProjection> ProjectionCreateChoice(const ProjectionChoice& choice, int16_t width,
                                                    int16_t height, double centralMeridian,
                                                    double top, double bottom,
                                                    std::optional<double> true1,
                                                    std::optional<double> true2) {
    // A true latitude not given is the choice's default moved into the map's own latitudes, so
    // a map that does not reach the default (a Mercator map from 20 to 60) still sets up.
    auto within = [&](double v) { return std::clamp(v, std::min(top, bottom), std::max(top, bottom)); };
    double t1 = true1 ? *true1 : within(choice.true1);
    double t2 = true2 ? *true2 : (true1 ? *true1 : within(choice.true2));
    ProjectionParams params =
        MakeProjectionParams(choice.geometry, width, height, centralMeridian, top, bottom, t1, t2);
    // The range keeps a north map from being set up as a south one.
    auto inRange = [&](double v) { return v >= choice.low && v <= choice.high; };
    bool allowed = inRange(params.top) && inRange(params.bottom);
    if (choice.parameterSet != kParamSetPolar) allowed = allowed && inRange(params.trueLat);
    if (choice.parameterSet == kParamSetTwoTrue) allowed = allowed && inRange(params.trueLat2);
    if (!allowed) return std::nullopt;
    return ProjectionCreate(params);
}

}  // namespace orva::geo
