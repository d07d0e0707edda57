#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/progress.h"
#include "geo/plot_job.h"
#include "geo_test_support.h"
#include "map/fill_pattern.h"

using namespace orva;
using namespace orva::geo;
using namespace orva::test;

namespace {

// Progress that records what it was told and stops after `limit` steps.
struct RecordingProgress : common::Progress {
    int64_t total = -1;
    std::string info;
    int steps = 0;
    int limit = 1 << 30;
    void restart(int64_t t) override { total = t; }
    bool step(int64_t) override { return ++steps <= limit; }
    void setInfo(std::string_view text) override { info = std::string(text); }
};

struct PlotJobTest : ::testing::Test {
    MapCanvas pc{WorldMap()};
    PlotSetup setup;
    void SetUp() override {
        ASSERT_TRUE(pc.map);
        setup.canvas = &pc.canvas;
        pc.Pen(map::LineStyle::kSolid1, 5);
    }
    void TearDown() override {
        if (PlotIsOpen()) PlotEnd();
    }
    void Begin(bool endPixel) {
        ASSERT_TRUE(PlotBegin("Plotting", "", 100, setup));
        PlotEndPixelMode(endPixel);
    }
    int Count(int value = 5) { return CountPixels(*pc.map, value); }
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST_F(PlotJobTest, BeginRefusesWhatCannotBePlotted) {
    MapCanvas plain{NewMap(20, 10)};
    PlotSetup s;
    s.canvas = &plain.canvas;
    EXPECT_FALSE(PlotBegin("x", "", 10, s));
    EXPECT_EQ(PlotLastError(), PlotError::NoProjection);
    map::Canvas none;
    s.canvas = &none;
    EXPECT_FALSE(PlotBegin("x", "", 10, s));
    EXPECT_EQ(PlotLastError(), PlotError::NoTarget);
    EXPECT_FALSE(PlotBegin("x", "", 0, setup));
    EXPECT_EQ(PlotLastError(), PlotError::NoProgress);
    EXPECT_FALSE(PlotIsOpen());

    ASSERT_TRUE(PlotBegin("x", "", 10, setup));
    EXPECT_FALSE(PlotBegin("y", "", 10, setup));
    EXPECT_EQ(PlotLastError(), PlotError::Busy);
    PlotEnd();
    EXPECT_FALSE(PlotIsOpen());
    EXPECT_EQ(Count(), 0);
}

TEST_F(PlotJobTest, BeginTellsTheProgressCaptionFileAndTotal) {
    RecordingProgress progress;
    setup.progress = &progress;
    ASSERT_TRUE(PlotBegin("Plotting Lat/Lon/Pen file", "/tmp/a.llp", 1234, setup));
    EXPECT_EQ(progress.total, 1234);
    EXPECT_EQ(progress.info, "Plotting Lat/Lon/Pen file /tmp/a.llp");
    PlotProgressText("Latitude lines...", 0);
    EXPECT_EQ(progress.info, "Latitude lines...");
    PlotEnd();
}

// A row of pixels: the line from (10, 20) to (30, 20) leaves its end out unless end pixel mode
// completes it at the next move or at the end.
TEST_F(PlotJobTest, EndPixelModeCompletesEachLine) {
    for (bool endPixel : {false, true}) {
        pc.canvas.UndoRedo();  // the previous round's plot goes
        ASSERT_EQ(Count(), 0);
        Begin(endPixel);
        PlotPixel(10, 20, false);
        PlotPixel(30, 20, true);
        PlotPixel(10, 40, false);  // second line, ended by PlotEnd
        PlotPixel(10, 50, true);
        PlotEnd();
        EXPECT_EQ(CountPixels(*pc.map, 5, QRect(0, 20, 358, 1)), endPixel ? 21 : 20);
        EXPECT_EQ(pc.map->Pixel(30, 20), endPixel ? 5 : 0);
        EXPECT_EQ(pc.map->Pixel(10, 50), endPixel ? 5 : 0);
        EXPECT_EQ(pc.map->Pixel(11, 20 /*not a stray*/), 5);
        EXPECT_EQ(pc.map->Pixel(31, 20), 0);
    }
}

// Points that are all moves plot nothing, or single pixels in end pixel mode.
TEST_F(PlotJobTest, LonePointsAreSinglePixelsOnlyInEndPixelMode) {
    for (bool endPixel : {false, true}) {
        pc.canvas.UndoRedo();
        Begin(endPixel);
        PlotPoint({0, 0}, false);
        PlotPoint({10, 10}, false);
        PlotPoint({-20, 30}, false);
        PlotEnd();
        EXPECT_EQ(PixelsOf(*pc.map, 5), endPixel ? "189,80 179,90 209,110 " : "");
    }
}

TEST_F(PlotJobTest, PointsGoThroughTheProjection) {
    Begin(true);
    PlotPoint({0, -10}, false);
    PlotPoint({0, 10}, true);
    PlotEnd();
    // Latitude 0 is row 90, longitude -10..10 columns 169..189.
    EXPECT_EQ(CountPixels(*pc.map, 5, QRect(169, 90, 21, 1)), 21);
    EXPECT_EQ(Count(), 21);
}

// A point that cannot be converted breaks the line; the broken line's end pixel is dropped.
TEST_F(PlotJobTest, UnconvertiblePointBreaksTheLine) {
    Begin(true);
    PlotPoint({0, 0}, false);
    PlotPoint({0, 5}, true);
    PlotPoint({kNaN, 7}, true);
    PlotPoint({0, 10}, true);  // a move now
    PlotPoint({0, 12}, true);
    PlotEnd();
    EXPECT_EQ(PixelsOf(*pc.map, 5),
              "179,90 180,90 181,90 182,90 183,90 189,90 190,90 191,90 ");
}

TEST_F(PlotJobTest, LinesBeyondTheImageAreClipped) {
    Begin(false);
    PlotPixel(-1000, 10, false);
    PlotPixel(5000, 10, true);
    PlotEnd();
    EXPECT_EQ(CountPixels(*pc.map, 5, QRect(0, 10, 358, 1)), 358);
    EXPECT_EQ(Count(), 358);
}

// With the selection tool current, only the selection is drawn on; a selection of the whole
// image, or no selection tool, clips nothing.
TEST_F(PlotJobTest, ClipsToTheSelectionOfTheSelectionTool) {
    struct Case {
        std::optional<QRect> selection;
        int expected;
    } cases[] = {{QRect(100, 0, 50, 180), 50}, {QRect(0, 0, 358, 180), 358}, {std::nullopt, 358},
                 {QRect(), 358}};
    for (const Case& c : cases) {
        pc.canvas.UndoRedo();
        ASSERT_EQ(Count(), 0);
        setup.selection = c.selection;
        Begin(true);
        PlotPixel(0, 30, false);
        PlotPixel(357, 30, true);
        PlotEnd();
        EXPECT_EQ(Count(), c.expected);
        if (c.expected == 50) {
            EXPECT_EQ(pc.map->Pixel(99, 30), 0);
            EXPECT_EQ(pc.map->Pixel(100, 30), 5);
            EXPECT_EQ(pc.map->Pixel(149, 30), 5);
            EXPECT_EQ(pc.map->Pixel(150, 30), 0);
        }
        // The clip belongs to the plot only.
        EXPECT_EQ(pc.canvas.GetClipBox(), pc.map->Bounds());
    }
}

// A plot is one change: Undo takes back the whole of it and only it; the counts stay exact.
TEST_F(PlotJobTest, PlotIsOneUndoableChange) {
    Begin(true);
    PlotPixel(0, 0, false);
    PlotPixel(50, 0, true);
    PlotEnd();
    EXPECT_EQ(Count(), 51);
    Begin(true);
    PlotPixel(0, 100, false);
    PlotPixel(20, 100, true);
    PlotPixel(20, 120, true);
    PlotEnd();
    EXPECT_EQ(Count(), 51 + 41);
    EXPECT_TRUE(CountsExact(*pc.map));
    EXPECT_TRUE(pc.target->Modified());
    pc.canvas.UndoRedo();
    EXPECT_EQ(Count(), 51);
    EXPECT_EQ(pc.map->Pixel(10, 100), 0);
    EXPECT_TRUE(CountsExact(*pc.map));
    pc.canvas.UndoRedo();  // redo
    EXPECT_EQ(Count(), 92);
}

// Cancel: progress answers false from then on, and what was drawn stays.
TEST_F(PlotJobTest, CancelKeepsWhatWasDrawn) {
    RecordingProgress progress;
    progress.limit = 3;
    setup.progress = &progress;
    Begin(true);
    int drawn = 0;
    for (int i = 0; i < 10 && PlotProgress(i); ++i, ++drawn) {
        PlotPixel(i * 10, 5, false);
        PlotPixel(i * 10 + 5, 5, true);
    }
    EXPECT_EQ(drawn, 3);
    EXPECT_TRUE(PlotCancelled());
    EXPECT_FALSE(PlotProgress(99));
    PlotEnd();
    EXPECT_EQ(Count(), 18);
}

TEST_F(PlotJobTest, LabelMarkerAndText) {
    ASSERT_TRUE(EnsureGui());
    Begin(false);
    map::BrushDesc b;
    map::FillPattern::ToBrush(map::FillPattern::kSolid, b);
    b.colour = 5;
    pc.canvas.SelectTools(map::Canvas::CreateBrush(b));
    pc.canvas.SelectStock(map::StockObject::NullPen);  // the brush alone: 3 x 3
    pc.canvas.SetTextColour(7);
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    pc.canvas.SetFont(font);
    PlotLabel({0, 0}, "");            // marker only, at pixel (179, 90)
    PlotLabel({-40, 100}, "Hobart");  // marker and text
    PlotLabel({95, 0}, "nowhere");    // outside the image box
    PlotEnd();
    // The marker covers (px-1..px+1, py-1..py+1).
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) EXPECT_EQ(pc.map->Pixel(179 + dx, 90 + dy), 5) << dx << dy;
    EXPECT_EQ(pc.map->Pixel(181, 90), 0);
    EXPECT_EQ(pc.map->Pixel(179, 92), 0);
    // Text lies right of the point and above it.
    const QRect textArea(281, 130 - 14, 77, 14);
    EXPECT_GT(CountPixels(*pc.map, 7, textArea), 10);
    EXPECT_EQ(CountPixels(*pc.map, 7), CountPixels(*pc.map, 7, textArea));
    EXPECT_EQ(CountPixels(*pc.map, 5), 18) << PixelsOf(*pc.map, 5);
}

TEST_F(PlotJobTest, LabelOutsideTheSelectionIsNotDrawn) {
    setup.selection = QRect(0, 0, 100, 100);
    Begin(false);
    map::BrushDesc b;
    map::FillPattern::ToBrush(map::FillPattern::kSolid, b);
    b.colour = 5;
    pc.canvas.SelectTools(map::Canvas::CreateBrush(b));
    PlotLabel({0, 0}, "");      // pixel (179, 90): outside
    PlotLabel({50, -100}, "");  // pixel (79, 40): inside
    PlotEnd();
    // With the pen the marker's outline adds a row and a column: 4 x 4.
    EXPECT_EQ(Count(), 16);
    EXPECT_EQ(CountPixels(*pc.map, 5, QRect(78, 39, 4, 4)), 16);
}

// Lines paint the mask in the mask mode of the moment, and spare protected pixels.
TEST_F(PlotJobTest, LinesFollowTheMaskSettings) {
    pc.canvas.State().maskMode = 1;
    Begin(true);
    PlotPixel(10, 20, false);
    PlotPixel(30, 20, true);
    PlotEnd();
    EXPECT_EQ(CountMasked(*pc.map), 21);
    EXPECT_TRUE(pc.map->Masked(30, 20));
    // With the mask protecting, the masked row keeps its pixels; a line across it paints
    // only the unmasked ones.
    pc.canvas.State().maskMode = 0;
    pc.canvas.State().useMask = true;
    pc.Pen(map::LineStyle::kSolid1, 6);
    Begin(true);
    PlotPixel(0, 20, false);
    PlotPixel(40, 20, true);
    PlotEnd();
    EXPECT_EQ(CountPixels(*pc.map, 5, QRect(0, 20, 358, 1)), 21);
    EXPECT_EQ(CountPixels(*pc.map, 6, QRect(0, 20, 358, 1)), 20);
    EXPECT_TRUE(CountsExact(*pc.map));
}
