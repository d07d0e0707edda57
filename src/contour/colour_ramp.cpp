#include "contour/colour_ramp.h"

#include <algorithm>
#include <cmath>

namespace orva::contour {

namespace {

// The level's text without the padding of the list.
std::string Trimmed(std::string text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    text.erase(0, first);
    text.erase(text.find_last_not_of(' ') + 1);
    // A comma would end the name in a setup file.
    std::replace(text.begin(), text.end(), ',', ' ');
    return text;
}

// What colour `k` paints: the level itself for lines; for bands, the band below level k down
// to the next level in the list (plus and minus stand for above and below).
std::string ColourName(const ContourSetup& setup, int k) {
    const std::vector<LevelEntry>& levels = setup.Levels();
    const LevelEntry& level = levels[size_t(k)];
    const std::string text = Trimmed(setup.LevelText(level));
    if (setup.Style() == kStyleLines) return text;
    const LevelEntry* next = size_t(k) + 1 < levels.size() ? &levels[size_t(k) + 1] : nullptr;
    const bool nextValue = next && next->kind == LEVEL_VALUE;
    if (level.kind == LEVEL_ABOVE)
        return nextValue ? "above " + Trimmed(setup.LevelText(*next)) : "above";
    if (next && next->kind == LEVEL_BELOW) return "below " + text;
    if (nextValue) return Trimmed(setup.LevelText(*next)) + " to " + text;
    return text;
}

}  // namespace

const std::vector<ColourRamp>& ColourRamps() {
    // Ten even samples of each ramp; between them the steps are close enough to stay even.
    static const std::vector<ColourRamp> ramps = {
        {"Blue to yellow",
         {{{68, 1, 84}},
          {{72, 40, 120}},
          {{62, 73, 137}},
          {{49, 104, 142}},
          {{38, 130, 142}},
          {{31, 158, 137}},
          {{53, 183, 121}},
          {{110, 206, 88}},
          {{181, 222, 43}},
          {{253, 231, 37}}}},
        {"Black to cream",
         {{{0, 0, 4}},
          {{24, 15, 61}},
          {{68, 15, 118}},
          {{114, 31, 129}},
          {{158, 47, 127}},
          {{205, 64, 113}},
          {{241, 96, 93}},
          {{253, 150, 104}},
          {{254, 202, 141}},
          {{252, 253, 191}}}},
        // Told apart with any kind of colour vision.
        {"Navy to gold",
         {{{0, 34, 78}},
          {{18, 53, 112}},
          {{59, 73, 108}},
          {{87, 93, 109}},
          {{112, 113, 115}},
          {{138, 135, 121}},
          {{166, 157, 117}},
          {{196, 181, 108}},
          {{228, 207, 91}},
          {{254, 232, 56}}}},
        // Two hues away from a light middle: for values above and below a mean or zero.
        {"Blue, white and red",
         {{{5, 48, 97}},
          {{33, 102, 172}},
          {{67, 147, 195}},
          {{146, 197, 222}},
          {{209, 229, 240}},
          {{247, 247, 247}},
          {{253, 219, 199}},
          {{244, 165, 130}},
          {{214, 96, 77}},
          {{178, 24, 43}},
          {{103, 0, 31}}}},
    };
    return ramps;
}

std::array<uint8_t, 3> RampColour(const ColourRamp& ramp, double t) {
    if (ramp.stops.empty()) return {0, 0, 0};
    if (!(t > 0.0)) return ramp.stops.front();  // also NaN
    if (t >= 1.0) return ramp.stops.back();
    const double at = t * double(ramp.stops.size() - 1);
    const size_t i = size_t(at);
    const double f = at - double(i);
    std::array<uint8_t, 3> out{};
    for (size_t c = 0; c < 3; ++c) {
        const double a = ramp.stops[i][c], b = ramp.stops[i + 1][c];
        out[c] = uint8_t(std::lround(a + (b - a) * f));
    }
    return out;
}

int ApplyColourRamp(ContourSetup& setup, int ramp, bool reversed) {
    const std::vector<ColourRamp>& ramps = ColourRamps();
    if (ramp < 0 || size_t(ramp) >= ramps.size()) return 0;
    std::vector<int> used;
    for (int k = 0; k < setup.ColourCount(); ++k)
        if (setup.ColourInUse(k)) used.push_back(k);
    const size_t n = used.size();
    for (size_t i = 0; i < n; ++i) {
        const double t = n > 1 ? double(i) / double(n - 1) : 0.5;
        const std::array<uint8_t, 3> rgb = RampColour(ramps[size_t(ramp)], reversed ? 1.0 - t : t);
        ContourColour c;
        c.name = ColourName(setup, used[i]);
        c.red = rgb[0];
        c.green = rgb[1];
        c.blue = rgb[2];
        setup.SetColour(used[i], c);
    }
    return int(n);
}

}  // namespace orva::contour
