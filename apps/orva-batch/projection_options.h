#pragma once
// The projection options shared by the commands that set up a projection:
// GEOMETRY --cm X --top X --bottom X [--true X] [--true2 X].

#include <optional>
#include <string_view>

#include "batch_command.h"
#include "projection/projection_choice.h"

namespace orva::batch {

// The option names, for Args::Parse.
inline constexpr std::string_view kProjectionOptions[] = {"cm", "top", "bottom", "true", "true2"};

// Sets up the projection named by `geometry` for a map of width × height from the options.
// Answers kExitOk and sets `projection`, or the exit code of the usage error or refusal it
// printed.
int ProjectionFromOptions(const Args& args, std::string_view command, std::string_view geometry,
                          int16_t width, int16_t height,
                          std::optional<geo::MapProjection>& projection);

}  // namespace orva::batch
