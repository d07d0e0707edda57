/*
 * Drives a contour setup through inserts, removals, colour edits and style changes, and compares
 * the whole level list as a short text after an edit. The level list and the colour list are tied:
 * Lines has as many levels as colours, the other styles one level more. A shared invariant check,
 * called after the edits, verifies that tie, the order of the entries and the fill flags. The last
 * tests cover the text of a single level and the conversion of grid distances to pixels.
 */
#include "contour/contour_setup.h"

#include "common/display_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace orva::contour;

namespace {

// The level list as text: "+", "-", "u" or the number.
std::string Levels(const ContourSetup& s) {
    std::string out;
    for (const LevelEntry& e : s.Levels()) {
        if (!out.empty()) out += ' ';
        switch (e.kind) {
            case LEVEL_ABOVE: out += '+'; break;
            case LEVEL_BELOW: out += '-'; break;
            case LEVEL_UNUSED: out += 'u'; break;
            // The value is cut to a whole number, so 99.5 would print as 99. Tests that compare
            // this text use whole levels.
            default: out += std::to_string(int(e.value)); break;
        }
    }
    return out;
}

// The invariants every edit keeps.
void ExpectInvariants(const ContourSetup& s) {
    // For example "+ 10 5 -" is four levels over three colours in Filled, while "10 5 u" goes with
    // three colours in Lines.
    const int extra = s.Style() == kStyleLines ? 0 : 1;
    EXPECT_EQ(s.LevelCount(), s.ColourCount() + extra) << Levels(s);
    bool plus = false, minus = false;
    for (size_t i = 0; i < s.Levels().size(); ++i) {
        const LevelEntry& e = s.Levels()[i];
        plus |= e.kind == LEVEL_ABOVE;
        minus |= e.kind == LEVEL_BELOW;
        if (e.kind == LEVEL_ABOVE) {
            EXPECT_EQ(i, 0u);
        }
        // Neighbours are enough to prove the order: values must fall strictly, so an equal pair
        // fails too, and after "-" or an unused entry nothing but unused entries may follow. That
        // keeps the free places at the end of the list.
        if (i > 0) {
            const LevelEntry& p = s.Levels()[i - 1];
            if (p.kind == LEVEL_VALUE && e.kind == LEVEL_VALUE) {
                EXPECT_GT(p.value, e.value);
            }
            if (p.kind == LEVEL_UNUSED || p.kind == LEVEL_BELOW) {
                EXPECT_EQ(e.kind, LEVEL_UNUSED);
            }
        }
    }
    if (s.Style() == kStyleLines) {
        EXPECT_FALSE(plus);
        EXPECT_FALSE(minus);
    } else {
        // The flags are compared with the entries outside Lines, because in Lines they can be set
        // while the list holds neither "+" nor "-".
        EXPECT_EQ(plus, s.FillAbove());
        EXPECT_EQ(minus, s.FillBelow());
    }
}

// Values may come in any order but must differ, since a repeated one would return kPresent and
// fail the expectation.
ContourSetup LinesWith(std::vector<double> values) {
    ContourSetup s;
    for (double v : values) EXPECT_EQ(s.InsertLevel(v), ContourSetup::InsertResult::kInserted);
    return s;
}

}  // namespace

TEST(ContourSetup, SeriesBelowOneTwoHundredFiftySixthIsRefusedAndHalfStepsGive201Levels) {
    ContourSetup s;
    // The smallest step allowed is the span divided by 256: 100 / 256 = 0.390625, so 0.1 is
    // refused and 0.5 passes.
    EXPECT_FALSE(ContourSetup::SeriesValid(0, 100, 0.1));
    EXPECT_EQ(s.InsertSeries(0, 100, 0.1), -1);
    EXPECT_EQ(s.LevelCount(), 0);
    // The limits themselves are valid: a step equal to the span (100), and 256 / 256 = 1. Just
    // past them, 100.5 and 1 for a span of 257 are not, nor are equal ends or a step of zero or
    // less.
    for (auto [from, to, by, ok] : std::vector<std::tuple<double, double, double, bool>>{
             {0, 100, 100, true}, {0, 100, 100.5, false}, {5, 5, 1, false}, {0, 100, 0, false},
             {0, 100, -1, false}, {0, 256, 1, true}, {0, 257, 1, false}}) {
        EXPECT_EQ(ContourSetup::SeriesValid(from, to, by), ok) << from << " " << to << " " << by;
    }
    // To below From: swapped.
    EXPECT_EQ(s.InsertSeries(100, 0, 0.5), 201);
    EXPECT_EQ(s.LevelCount(), 201);
    EXPECT_EQ(s.ColourCount(), 201);
    EXPECT_EQ(s.Levels().front().value, 100.0);
    EXPECT_EQ(s.Levels().back().value, 0.0);
    EXPECT_EQ(s.Colours()[7], NewColour());
    ExpectInvariants(s);
}

TEST(ContourSetup, InsertingReusesUnusedPositionsAndFindsPresentValues) {
    ContourSetup s = LinesWith({10, 30, 20});
    EXPECT_EQ(Levels(s), "30 20 10");
    s.SetColour(2, ContourColour{"Blue", 0, 0, 255});
    // Removing a level moves the later values up but leaves the colours where they are, so
    // position 2 becomes unused and keeps "Blue".
    ASSERT_TRUE(s.RemoveLevel(0));
    EXPECT_EQ(Levels(s), "20 10 u");
    EXPECT_FALSE(s.ColourInUse(2));
    int at = -1;
    EXPECT_EQ(s.InsertLevel(10, &at), ContourSetup::InsertResult::kPresent);
    EXPECT_EQ(at, 1);
    // 15 belongs between 20 and 10, so it takes index 1 and pushes 10 into the unused place at the
    // end.
    EXPECT_EQ(s.InsertLevel(15, &at), ContourSetup::InsertResult::kInserted);
    EXPECT_EQ(at, 1);
    EXPECT_EQ(Levels(s), "20 15 10");
    // No colour was added: the unused position's colour serves.
    EXPECT_EQ(s.ColourCount(), 3);
    EXPECT_EQ(s.Colours()[2].name, "Blue");
    // Negative and positive zero compare equal, so the second insert finds the first.
    EXPECT_EQ(s.InsertLevel(-0.0), ContourSetup::InsertResult::kInserted);
    EXPECT_EQ(s.InsertLevel(0.0), ContourSetup::InsertResult::kPresent);
    EXPECT_EQ(s.InsertLevel(2e300), ContourSetup::InsertResult::kOutOfRange);
    ExpectInvariants(s);
}

TEST(ContourSetup, FullColourListRefusesANewLevel) {
    ContourSetup s;
    // Both ends count, so 1 to 256 by 1 gives exactly 256 levels and leaves no room for another
    // colour.
    EXPECT_EQ(s.InsertSeries(1, 256, 1), 256);
    EXPECT_EQ(s.InsertLevel(1000), ContourSetup::InsertResult::kFull);
    EXPECT_FALSE(s.AddColour(NewColour()));
    EXPECT_EQ(s.LevelCount(), 256);
    // Filled keeps one level more than the 256 colours.
    ASSERT_TRUE(s.SetStyle(kStyleFilled));
    EXPECT_EQ(s.LevelCount(), 257);
    ExpectInvariants(s);
}

TEST(ContourSetup, SwitchingStylesAddsAndRemovesTheFillExtensions) {
    ContourSetup s = LinesWith({10, 5});
    s.SetFillAbove(true);  // in Lines only the flag changes
    s.SetFillBelow(true);
    EXPECT_EQ(Levels(s), "10 5");
    ASSERT_TRUE(s.SetStyle(kStyleFilled));
    EXPECT_EQ(Levels(s), "+ 10 5 -");
    // Two values and both extensions make four levels, which need three colours, so one was added
    // to the original two.
    EXPECT_EQ(s.ColourCount(), 3);
    ExpectInvariants(s);
    ASSERT_TRUE(s.SetStyle(kStyleMarkers));
    EXPECT_EQ(Levels(s), "+ 10 5 -");
    EXPECT_EQ(s.ColourCount(), 3);
    ASSERT_TRUE(s.SetStyle(kStyleLines));
    // Three colours remain, so Lines keeps three levels: dropping "+" and "-" leaves two values
    // and one unused entry.
    EXPECT_EQ(Levels(s), "10 5 u");
    EXPECT_TRUE(s.ColourInUse(1));
    EXPECT_FALSE(s.ColourInUse(2));
    ExpectInvariants(s);
    // And back: the free position is taken again, no colour added.
    ASSERT_TRUE(s.SetStyle(kStyleFilled));
    EXPECT_EQ(Levels(s), "+ 10 5 -");
    EXPECT_EQ(s.ColourCount(), 3);
    ExpectInvariants(s);
    EXPECT_FALSE(s.SetStyle(3));
}

TEST(ContourSetup, FillExtensionsTakeAnUnusedPlaceOrANewColour) {
    ContourSetup s = LinesWith({10, 5});
    ASSERT_TRUE(s.SetStyle(kStyleFilled));
    // Two colours require three levels in Filled. With both flags off, the third has nothing to
    // show and is unused.
    EXPECT_EQ(Levels(s), "10 5 u");
    EXPECT_EQ(s.ColourCount(), 2);
    s.SetFillBelow(true);  // takes the unused entry
    EXPECT_EQ(Levels(s), "10 5 -");
    EXPECT_EQ(s.ColourCount(), 2);
    s.SetFillAbove(true);  // no unused entry: a "New" colour
    EXPECT_EQ(Levels(s), "+ 10 5 -");
    EXPECT_EQ(s.ColourCount(), 3);
    ExpectInvariants(s);
    s.SetFillAbove(false);
    // The entry given up by "+" returns as an unused one at the end. The colour count stays, so
    // the level count must stay as well.
    EXPECT_EQ(Levels(s), "10 5 - u");
    EXPECT_EQ(s.ColourCount(), 3);
    ExpectInvariants(s);
    s.SetFillBelow(false);
    EXPECT_EQ(Levels(s), "10 5 u u");
    ExpectInvariants(s);
}

TEST(ContourSetup, ColourEditsKeepTheCounts) {
    ContourSetup s = LinesWith({3, 2, 1});
    ASSERT_TRUE(s.DeleteColour(0));
    // Three values need three colours: one came back as "New".
    EXPECT_EQ(Levels(s), "3 2 1");
    EXPECT_EQ(s.ColourCount(), 3);
    ASSERT_TRUE(s.AddColour(ContourColour{"Red", 255, 0, 0}));
    EXPECT_EQ(Levels(s), "3 2 1 u");
    ASSERT_TRUE(s.MoveColour(3, 0));
    EXPECT_EQ(s.Colours()[0].name, "Red");
    // With four colours the last valid index is 3.
    EXPECT_FALSE(s.MoveColour(0, 4));
    ExpectInvariants(s);
}

TEST(ContourSetup, LevelTextsFollowTheLevelNumberFormat) {
    ContourSetup s;
    EXPECT_EQ(s.LevelText({0, LEVEL_UNUSED}), "unused");
    EXPECT_EQ(s.LevelText({0, LEVEL_BELOW}), "-   ");
    EXPECT_EQ(s.LevelText({0, LEVEL_ABOVE}), "+   ");
    EXPECT_EQ(s.LevelText({12.5, LEVEL_VALUE}), "12.50");
    s.levelDecimals = 0;
    EXPECT_EQ(s.LevelText({12.7, LEVEL_VALUE}), "13");
    // A latitude field's format cannot show 95.
    s.levelStyle = orva::common::kFmtLatitude;
    EXPECT_EQ(s.LevelText({95, LEVEL_VALUE}), "#VALUE!");
}

TEST(ContourSetup, GridValuesConvertThroughKilometresPerPixel) {
    ContourSetup s;
    s.radiusUnits = kUnitsKilometres;
    // At 2 km per pixel the steps are 5 / 2 and 20 / 2 and the radius 9.9 / 2 = 4.95, cut to 4.
    // The kilometre fields are computed back from the whole pixels, so stepXKm is 2 * 2.0 and not
    // the 5 passed in.
    ASSERT_TRUE(s.SetGridValues(5, 20, 9.9, 2.0));
    EXPECT_EQ(s.grid.stepX, 2);  // trunc 2.5
    EXPECT_EQ(s.grid.stepY, 10);
    EXPECT_EQ(s.grid.radius, 4);
    EXPECT_DOUBLE_EQ(s.grid.stepXKm, 4.0);
    // One pixel is the least, 999 pixels the most.
    EXPECT_FALSE(s.SetGridValues(1.9, 20, 10, 2.0));
    EXPECT_FALSE(s.SetGridValues(5, 1999, 10, 2.0));
    EXPECT_EQ(s.grid.stepX, 2);
    s.radiusUnits = kUnitsMiles;
    EXPECT_EQ(UnitsToPixels(10, kUnitsMiles, 1.0), 16);  // 10 / 0.62137119
    EXPECT_EQ(UnitsToPixels(7.9, kUnitsPixels, 3.0), 7);
    EXPECT_EQ(UnitsToPixels(0.2, kUnitsNauticalMiles, 1.0), 1);
}
