#pragma once
// The state behind the Set Map Projection dialog: the seven choices with their latitude limits,
// the defaults a choice applies, and which edits it shows. Kept apart from the widgets so the
// rules can be checked directly.

#include <array>
#include <optional>

#include "projection/projection.h"

namespace orva::geo {

struct ProjectionFormChoice {
    const char* text;  // the combo text
    int16_t geometry;  // 0: no projection
    double high, low;  // the latitude range of top, bottom and true latitudes
};

// In combo order: No Projection, North Polar, North Lambert, Mercator, Equirectangular,
// South Lambert, South Polar.
const std::array<ProjectionFormChoice, 7>& ProjectionFormChoices();

class ProjectionForm {
public:
    // The parameters remembered from the last use (geometry 0 at first).
    explicit ProjectionForm(const ProjectionParams& params);

    // The choice that fits the parameters' geometry and top latitude.
    static int ChoiceFor(const ProjectionParams& params);

    int choice() const { return choice_; }
    // Switches to choice i, applying its defaults to the latitudes it does not accept.
    void choose(int i);

    const ProjectionFormChoice& current() const { return ProjectionFormChoices()[choice_]; }
    bool showsEdits() const { return current().geometry != 0; }
    bool showsTrue() const { return showsEdits() && current().geometry != PROJ_POLAR; }
    bool showsSecondTrue() const { return current().geometry == PROJ_LAMBERT; }

    // Takes an edited value when it lies in the edit's range; false leaves it unchanged.
    bool setCentralMeridian(double v);
    bool setTop(double v) { return setEdge(params_.top, v); }
    bool setBottom(double v) { return setEdge(params_.bottom, v); }
    // A true latitude typed by the user ends the true-shapes choice.
    bool setTrue(double v);
    bool setSecondTrue(double v) { return setLatitude(params_.trueLat2, v); }

    // Mercator only: the true latitude at which the map from bottom to top has true shapes,
    // kept so as top or bottom change until a true latitude is typed. False (nothing changed)
    // for another geometry or latitudes without such a latitude.
    bool chooseTrueShapes();
    bool showsTrueShapes() const { return current().geometry == PROJ_MERCATOR; }
    bool trueShapes() const { return trueShapes_ && showsTrueShapes(); }

    const ProjectionParams& params() const { return params_; }
    // The parameters for the map's size with the geometry and parameter set of the choice.
    ProjectionParams paramsFor(int width, int height) const;

private:
    bool setLatitude(double& field, double v);
    bool setEdge(double& field, double v);
    bool applyTrueShapes();

    ProjectionParams params_;
    int choice_ = 0;
    bool trueShapes_ = false;
};

}  // namespace orva::geo
