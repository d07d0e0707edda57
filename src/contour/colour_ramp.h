#pragma once
// Colour ramps for the contour levels: a few ramps whose steps look evenly spaced (lightness
// rising steadily, or two hues diverging from a light middle), laid over the levels in list
// order or reversed, each colour named by the level or band it paints.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "contour/contour_setup.h"

namespace orva::contour {

struct ColourRamp {
    const char* name;
    std::vector<std::array<uint8_t, 3>> stops;  // red, green, blue at even steps from 0 to 1
};

// The ramps offered, in the order the dialog lists them.
const std::vector<ColourRamp>& ColourRamps();

// The colour at t (0 to 1, clamped) between the ramp's stops.
std::array<uint8_t, 3> RampColour(const ColourRamp& ramp, double t);

// Gives every colour of the setup that belongs to a level a colour of the ramp, from the first
// in the list to the last (the other way round when reversed), named by its level: the value
// for lines, "from to" for a band, "above" or "below" the outer value. Answers how many were
// set; an unknown ramp sets none.
int ApplyColourRamp(ContourSetup& setup, int ramp, bool reversed);

}  // namespace orva::contour
