#include "contour/colour_ramp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace orva::contour;

namespace {

// CIE lightness L* of an sRGB colour.
double Lightness(const std::array<uint8_t, 3>& c) {
    const auto linear = [](uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    const double y = 0.2126 * linear(c[0]) + 0.7152 * linear(c[1]) + 0.0722 * linear(c[2]);
    return y > 0.008856 ? 116.0 * std::cbrt(y) - 16.0 : 903.3 * y;
}

std::vector<std::string> Names(const ContourSetup& s) {
    std::vector<std::string> out;
    for (const ContourColour& c : s.Colours()) out.push_back(c.name);
    return out;
}

std::array<uint8_t, 3> Rgb(const ContourColour& c) {
    return {c.red, c.green, c.blue};
}

}  // namespace

// Even to the eye: the sequential ramps rise in lightness in steps of about one size; the
// diverging one rises to a light middle and falls again as much on the other side.
TEST(ColourRamp, StepsLookEven) {
    const std::vector<ColourRamp>& ramps = ColourRamps();
    ASSERT_GE(ramps.size(), 4u);
    for (const ColourRamp& ramp : ramps) {
        std::vector<double> l;
        for (int i = 0; i <= 20; ++i) l.push_back(Lightness(RampColour(ramp, i / 20.0)));
        const bool diverging = l[10] > l.front() + 30 && l[10] > l.back() + 30;
        if (diverging) {
            for (int i = 0; i < 10; ++i) {
                EXPECT_LT(l[size_t(i)], l[size_t(i) + 1]) << ramp.name << " " << i;
                EXPECT_NEAR(l[size_t(i)], l[size_t(20 - i)], 5.0) << ramp.name << " " << i;
            }
            continue;
        }
        double least = 1e9, most = 0;
        for (size_t i = 0; i + 1 < l.size(); ++i) {
            const double step = l[i + 1] - l[i];
            EXPECT_GT(step, 0.0) << ramp.name << " " << i;
            least = std::min(least, step);
            most = std::max(most, step);
        }
        EXPECT_LT(most, 2.5 * least) << ramp.name;
        EXPECT_GT(l.back() - l.front(), 70.0) << ramp.name;
    }
}

TEST(ColourRamp, EndsAreTheStopsAndTheMiddleLiesBetween) {
    const ColourRamp ramp{"test", {{{0, 0, 0}}, {{100, 200, 50}}}};
    EXPECT_EQ(RampColour(ramp, 0.0), (std::array<uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(RampColour(ramp, 1.0), (std::array<uint8_t, 3>{100, 200, 50}));
    EXPECT_EQ(RampColour(ramp, 0.5), (std::array<uint8_t, 3>{50, 100, 25}));
    EXPECT_EQ(RampColour(ramp, -3.0), RampColour(ramp, 0.0));
    EXPECT_EQ(RampColour(ramp, 7.0), RampColour(ramp, 1.0));
    EXPECT_EQ(RampColour(ramp, std::nan("")), RampColour(ramp, 0.0));
}

// Lines: each level its colour, named by its value, from the top of the list to the bottom;
// reversed the other way round. An unused position keeps its colour.
TEST(ColourRamp, LinesTakeTheRampInListOrderNamedByTheirLevels) {
    ContourSetup s;
    s.levelDecimals = 0;
    ASSERT_EQ(s.InsertSeries(0, 60, 20), 4);
    ASSERT_TRUE(s.RemoveLevel(1));  // 40 becomes unused and goes to the end of the list
    ASSERT_EQ(s.Levels()[3].kind, LEVEL_UNUSED);
    const ContourColour kept = s.Colours()[3];
    const ColourRamp& ramp = ColourRamps()[0];
    EXPECT_EQ(ApplyColourRamp(s, 0, false), 3);
    EXPECT_EQ(Names(s), (std::vector<std::string>{"60", "20", "0", kept.name}));
    EXPECT_EQ(Rgb(s.Colours()[0]), RampColour(ramp, 0.0));
    EXPECT_EQ(Rgb(s.Colours()[1]), RampColour(ramp, 0.5));
    EXPECT_EQ(Rgb(s.Colours()[2]), RampColour(ramp, 1.0));
    EXPECT_EQ(s.Colours()[3], kept);
    EXPECT_EQ(ApplyColourRamp(s, 0, true), 3);
    EXPECT_EQ(Rgb(s.Colours()[0]), RampColour(ramp, 1.0));
    EXPECT_EQ(Rgb(s.Colours()[2]), RampColour(ramp, 0.0));
    EXPECT_EQ(ApplyColourRamp(s, int(ColourRamps().size()), false), 0);
    EXPECT_EQ(ApplyColourRamp(s, -1, false), 0);
}

// Bands: each colour is named by the band it fills, the outer ones by what lies beyond.
TEST(ColourRamp, BandsAreNamedByTheirBounds) {
    ContourSetup s;
    s.levelDecimals = 0;
    ASSERT_TRUE(s.SetStyle(kStyleFilled));
    ASSERT_EQ(s.InsertSeries(0, 50, 25), 3);
    s.SetFillAbove(true);
    s.SetFillBelow(true);
    ASSERT_EQ(ApplyColourRamp(s, 1, false), 4);
    EXPECT_EQ(Names(s), (std::vector<std::string>{"above 50", "25 to 50", "0 to 25", "below 0"}));
}
