/*
 * Builds a map projection from a geometry name and the command's number options. Names and numbers
 * are checked first and end in a usage error; a projection refused for its values ends in a
 * failure with the reason. `projection` is assigned only after the options have parsed.
 */
#include "projection_options.h"

#include "projection/projection_refusal.h"

#include <cmath>
#include <string>

namespace orva::batch {

int ProjectionFromOptions(const Args& args, std::string_view command, std::string_view geometry,
                          int16_t width, int16_t height,
                          std::optional<geo::MapProjection>& projection) {
    const geo::ProjectionChoice* choice = geo::FindProjectionChoice(geometry);
    if (!choice)
        return Usage(command, "GEOMETRY is one of " + std::string(geo::ProjectionChoiceNames()));
    for (std::string_view name : {"cm", "top", "bottom"})
        if (!args.Has(name)) return Usage(command, "--" + std::string(name) + " is needed");
    auto real = [&](std::string_view name) -> std::optional<double> {
        auto text = args.Value(name);
        if (!text) return std::nullopt;
        auto v = ParseReal(*text);
        // Infinity and NaN count as no number, so they get the same usage error as unreadable
        // text.
        if (!v || !std::isfinite(*v)) return std::nullopt;
        return v;
    };
    auto cm = real("cm"), top = real("top"), bottom = real("bottom");
    auto true1 = real("true"), true2 = real("true2");
    // "--true conformal" on a Mercator map: the true latitude at which shapes come out true.
    const auto trueText = args.Value("true");
    const bool conformal = trueText && *trueText == "conformal";
    if (conformal && choice->geometry != geo::PROJ_MERCATOR)
        return Usage(command, "--true conformal is for mercator maps");
    // An absent --true or --true2 is allowed and stays empty. A given one must have parsed, except
    // "conformal", whose number is worked out below.
    if (!cm || !top || !bottom || (args.Has("true") && !true1 && !conformal) ||
        (args.Has("true2") && !true2))
        return Usage(command, "--cm, --top, --bottom, --true and --true2 take numbers");
    if (conformal) {
        true1 = geo::MercatorConformalTrueLatitude(*top, *bottom);
        if (!true1) {
            // Asked without true latitudes, so that a fault in the other values is named first;
            // the general message below is for when none is found.
            if (auto why = geo::ProjectionExplainChoiceRefusal(*choice, width, height, *cm, *top,
                                                                *bottom, std::nullopt, std::nullopt))
                return Fail(why->reason);
            return Fail("no true latitude gives true shapes between these latitudes");
        }
    }
    projection =
        geo::ProjectionCreateChoice(*choice, width, height, *cm, *top, *bottom, true1, true2);
    if (!projection) {
        // Takes the same arguments as the creation above, so that the reason fits the refusal.
        auto why = geo::ProjectionExplainChoiceRefusal(*choice, width, height, *cm, *top, *bottom,
                                                       true1, true2);
        return Fail(why ? why->reason : std::string("projection refused"));
    }
    return kExitOk;
}

}  // namespace orva::batch
