// orva-batch format / parse: the display formats and their parsers from the command line.

#include <cstdio>

#include "batch_command.h"
#include "common/display_format.h"

namespace orva::batch {
namespace {

using namespace orva::common;

// Three outcomes: the fallback when the option is absent, the number when it lies within the
// inclusive limits, and nullopt when it is malformed or out of range. The fallback itself is not
// checked against the limits.
std::optional<long long> IntegerOption(const Args& args, std::string_view name, long long fallback,
                                       long long low, long long high) {
    auto text = args.Value(name);
    if (!text) return fallback;
    auto v = ParseInteger(*text);
    if (!v || *v < low || *v > high) return std::nullopt;
    return v;
}

int RunFormat(const std::vector<std::string>& words) {
    std::string error;
    auto args = Args::Parse(words, {"flags", "decimals", "width"}, {}, error);
    if (!args) return Usage("format", error);
    if (args->Positional().size() != 1) return Usage("format", "one VALUE is needed");
    // The flags have no default. Since their absence is refused here, the fallback of 0 passed for
    // them below is not used.
    if (!args->Has("flags")) return Usage("format", "--flags is needed");
    auto value = ParseReal(args->Positional()[0]);
    if (!value) return Usage("format", "VALUE is not a number");
    auto flags = IntegerOption(*args, "flags", 0, 0, 0xFFFF);
    if (!flags) return Usage("format", "--flags takes 0 to 0xFFFF");
    auto decimals = IntegerOption(*args, "decimals", 2, 0, 64);
    if (!decimals) return Usage("format", "--decimals takes 0 to 64");
    auto width = IntegerOption(*args, "width", 64, 0, 4096);
    if (!width) return Usage("format", "--width takes 0 to 4096");

    std::string out;
    int rc = FormatValue(*value, out, static_cast<int>(*width), static_cast<int>(*decimals),
                         static_cast<unsigned>(*flags));
    // A nonzero code is printed to standard output as the command's result, with the failure exit
    // code, and not as a usage error. A script can then compare error codes as it compares
    // formatted text.
    if (rc != 0) {
        std::printf("error %d\n", rc);
        return kExitFailed;
    }
    std::printf("%s\n", out.c_str());
    return kExitOk;
}

int RunParse(const std::vector<std::string>& words) {
    std::string error;
    auto args = Args::Parse(words, {"flags"}, {}, error);
    if (!args) return Usage("parse", error);
    if (args->Positional().size() != 1) return Usage("parse", "one TEXT is needed");
    if (!args->Has("flags")) return Usage("parse", "--flags is needed");
    auto flags = IntegerOption(*args, "flags", 0, 0, 0xFFFF);
    if (!flags) return Usage("parse", "--flags takes 0 to 0xFFFF");

    double value = 0.0;
    uint32_t rc = ParseValue(args->Positional()[0], static_cast<unsigned>(*flags), value);
    // One 32-bit result holds both the error code and the place in the text, and the two helpers
    // take it apart. Zero means value was filled in.
    if (rc != 0) {
        std::printf("error %d at %d\n", ParseErrorCode(rc), ParseErrorPosition(rc));
        return kExitFailed;
    }
    // 17 significant digits are enough to get the same double back on reading, at the cost of
    // output such as 0.10000000000000001 for 0.1.
    std::printf("%.17g\n", value);
    return kExitOk;
}

BatchRegistrar formatCommand{{"format", "VALUE --flags F [--decimals D] [--width W]",
                              "shows a number, latitude or longitude in a display format "
                              "(flags in decimal or 0x hex; width is the buffer size, default 64)",
                              0, RunFormat}};
// The flags mean the same as for format, so text made by one command can be given to the other
// with the same number.
BatchRegistrar parseCommand{{"parse", "TEXT --flags F",
                             "reads a number, latitude or longitude as the display formats "
                             "do; prints it with 17 digits or \"error N at P\"",
                             0, RunParse}};

}  // namespace
}  // namespace orva::batch
