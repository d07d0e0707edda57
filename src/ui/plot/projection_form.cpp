/*
 * Holds projection parameters and changes them under the latitude limits of one row of the choice
 * table. choose() moves latitudes that do not fit the new row to its defaults, and the setters
 * refuse values outside it. With Mercator the true latitude can be tied to top and bottom, and is
 * then worked out again when either is set.
 */
#include "ui/plot/projection_form.h"

#include "projection/projection_refusal.h"

namespace orva::geo {

// ChoiceFor() returns positions in this table as plain numbers, so moving a row means changing it
// too.
const std::array<ProjectionFormChoice, 7>& ProjectionFormChoices() {
    static const std::array<ProjectionFormChoice, 7> choices = {{
        {"No Projection", 0, 0, 0},
        {"North Polar", PROJ_POLAR, 90, 20},
        {"North Lambert", PROJ_LAMBERT, 80, 10},
        {"Mercator", PROJ_MERCATOR, 80, -80},
        {"Equirectangular", PROJ_EQUIRECTANGULAR, 90, -90},
        {"South Lambert", PROJ_LAMBERT, -10, -80},
        {"South Polar", PROJ_POLAR, -20, -90},
    }};
    return choices;
}

ProjectionForm::ProjectionForm(const ProjectionParams& params)
    : params_(params), choice_(ChoiceFor(params)) {}

// Lambert and polar have a northern and a southern row each, told apart by the top latitude:
// Lambert with top 60 gives 2, with top -10 gives 5.
int ProjectionForm::ChoiceFor(const ProjectionParams& p) {
    switch (p.geometry) {
        case PROJ_EQUIRECTANGULAR:
            return 4;
        case PROJ_LAMBERT:
            return p.top <= 10 ? 5 : 2;
        case PROJ_MERCATOR:
            return 3;
        case PROJ_POLAR:
            return p.top <= 10 ? 6 : 1;
        default:
            return 0;
    }
}

void ProjectionForm::choose(int i) {
    if (i < 0 || i >= static_cast<int>(ProjectionFormChoices().size())) return;
    const ProjectionFormChoice& c = ProjectionFormChoices()[i];
    const bool hadGeometry = params_.geometry != 0;
    choice_ = i;
    if (c.geometry == 0) return;  // nothing changes until OK removes the projection
    // Without an earlier geometry the held latitudes count as unset and take the defaults.
    // Otherwise fitting values stay: from North Polar with 90 and 20 to Mercator, top becomes 80
    // and bottom stays 20.
    auto outside = [&](double v) { return !hadGeometry || v < c.low || v > c.high; };
    if (outside(params_.top)) params_.top = c.high;
    if (outside(params_.bottom)) params_.bottom = c.low;
    if (c.geometry == PROJ_MERCATOR || c.geometry == PROJ_EQUIRECTANGULAR) {
        if (outside(params_.trueLat)) params_.trueLat = (c.high + c.low) / 2;
    } else if (c.geometry == PROJ_LAMBERT && c.high < 0) {
        // South Lambert puts its true latitudes at the ends of its range; North Lambert keeps
        // them, so a value left outside 10..80 makes OK fail until the user corrects it.
        if (outside(params_.trueLat)) params_.trueLat = c.high;
        if (outside(params_.trueLat2)) params_.trueLat2 = c.low;
    }
    params_.geometry = c.geometry;
    params_.parameterSet = MakeProjectionParams(c.geometry, 0, 0, 0, 0, 0).parameterSet;
}

bool ProjectionForm::setCentralMeridian(double v) {
    // Written as a negated range test so that NaN is refused too.
    if (!(v >= -180 && v <= 180)) return false;
    params_.centralMeridian = v;
    return true;
}

bool ProjectionForm::setLatitude(double& field, double v) {
    const ProjectionFormChoice& c = current();
    if (c.geometry == 0 || !(v >= c.low && v <= c.high)) return false;
    field = v;
    return true;
}

bool ProjectionForm::setTrue(double v) {
    if (!setLatitude(params_.trueLat, v)) return false;
    trueShapes_ = false;
    return true;
}

bool ProjectionForm::setEdge(double& field, double v) {
    if (!setLatitude(field, v)) return false;
    // The edge stays accepted even if no matching true latitude exists; the true latitude then
    // keeps its value.
    if (trueShapes()) applyTrueShapes();
    return true;
}

bool ProjectionForm::applyTrueShapes() {
    const std::optional<double> t = MercatorConformalTrueLatitude(params_.top, params_.bottom);
    if (!t) return false;
    params_.trueLat = *t;
    return true;
}

bool ProjectionForm::chooseTrueShapes() {
    // The flag is set after the calculation succeeds, so a failure leaves the form as it was.
    if (!showsTrueShapes() || !applyTrueShapes()) return false;
    trueShapes_ = true;
    return true;
}

ProjectionParams ProjectionForm::paramsFor(int width, int height) const {
    ProjectionParams p = params_;
    p.width = static_cast<int16_t>(width);
    p.height = static_cast<int16_t>(height);
    return p;
}

}  // namespace orva::geo
