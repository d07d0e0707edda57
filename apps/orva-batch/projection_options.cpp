/*
 * Turns the command line's projection options into a projection, checking in order the geometry
 * name, the presence of the required options, their values, and last whether the projection can be
 * created.
 */
#include "projection_options.h"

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
    // Answers nullopt both for a missing option and for text that is no finite number, so the
    // check below asks args.Has() to tell a bad --true from one not given.
    auto real = [&](std::string_view name) -> std::optional<double> {
        auto text = args.Value(name);
        if (!text) return std::nullopt;
        auto v = ParseReal(*text);
        if (!v || !std::isfinite(*v)) return std::nullopt;
        return v;
    };
    auto cm = real("cm"), top = real("top"), bottom = real("bottom");
    auto true1 = real("true"), true2 = real("true2");
    if (!cm || !top || !bottom || (args.Has("true") && !true1) || (args.Has("true2") && !true2))
        return Usage(command, "--cm, --top, --bottom, --true and --true2 take numbers");
    // true1 and true2 are passed on as nullopt when their options were left out.
    projection =
        geo::ProjectionCreateChoice(*choice, width, height, *cm, *top, *bottom, true1, true2);
    if (!projection) return Fail("projection refused");
    return kExitOk;
}

}  // namespace orva::batch
