#pragma once
// The projections a user chooses from by name, with the latitude range each allows and its
// default true latitudes: shared by the projection set-up of new maps and the command line.

#include <optional>
#include <string_view>

#include "projection/projection.h"

namespace orva::geo {

struct ProjectionChoice {
    std::string_view name;  // "equirectangular", "mercator", "north-lambert", …
    int16_t geometry;
    int16_t parameterSet;
    double high, low;  // the latitude range top, bottom and true latitudes must lie in
    double true1, true2;
};

// The choice of that name, or nullptr.
const ProjectionChoice* FindProjectionChoice(std::string_view name);
// The choice's name for a projection ("unknown" for a record of no known geometry).
std::string_view ProjectionChoiceName(const MapProjection& projection);
// "equirectangular, mercator, …" for messages.
std::string_view ProjectionChoiceNames();

// Sets up the chosen projection. A missing true latitude takes the choice's default, moved into
// the range from bottom to top (the second defaults to the first when only that is given). nullopt when a latitude lies outside the
// choice's range or the geometry refuses the set-up.
std::optional<MapProjection> ProjectionCreateChoice(const ProjectionChoice& choice, int16_t width,
                                                    int16_t height, double centralMeridian,
                                                    double top, double bottom,
                                                    std::optional<double> true1,
                                                    std::optional<double> true2);

}  // namespace orva::geo
