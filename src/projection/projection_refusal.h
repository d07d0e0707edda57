#pragma once
// Why a projection set-up is refused, in words a user can act on: which rule the values break,
// which field to change, and a value that would pass where one can be worked out. The dialogs
// and the command line show the same reason.

#include <optional>
#include <string>

#include "projection/projection.h"
#include "projection/projection_choice.h"

namespace orva::geo {

// The field a refusal asks the user to change.
enum class ProjectionField {
    kNone,
    kWidth,
    kHeight,
    kCentralMeridian,
    kTop,
    kBottom,
    kTrue,
    kTrue2,
};

struct ProjectionRefusal {
    ProjectionField field = ProjectionField::kNone;
    std::string reason;  // one or two sentences, UTF-8
};

// The reason ProjectionCreate refuses these parameters, or nullopt when it accepts them.
std::optional<ProjectionRefusal> ProjectionExplainRefusal(const ProjectionParams& params);

// The same for a choice made by name (its latitude range first, then the geometry's rules);
// true latitudes not given are filled in as ProjectionCreateChoice fills them.
std::optional<ProjectionRefusal> ProjectionExplainChoiceRefusal(
    const ProjectionChoice& choice, int16_t width, int16_t height, double centralMeridian,
    double top, double bottom, std::optional<double> true1, std::optional<double> true2);

// The true latitude at which a Mercator map from bottom to top has the same scale east-west
// as north-south on average, so shapes come out true: cos(true) = (top − bottom)·π/180 /
// (M(top) − M(bottom)). It lies between bottom and top; nullopt when bottom >= top or either
// lies outside −89.9..89.9.
std::optional<double> MercatorConformalTrueLatitude(double top, double bottom);

}  // namespace orva::geo
