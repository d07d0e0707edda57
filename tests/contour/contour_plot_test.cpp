/*
 * Plots contours on a 60 x 40 map and checks the pixels, the palette slots, the status and the
 * count of records per reason. The fixture owns the map, canvas, setup and table; Request()
 * gathers pointers to them, Plot() draws, and Count() and Slot() read the outcome back from the
 * map. Tests insert the levels before they set colours, since a colour's index depends on the
 * levels, and plot last. UndoRedo() switches the last change off and on, so the number of calls
 * matters.
 */
#include "contour/contour_plot.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <random>

#include "contour_test_util.h"
#include "data/field_list.h"
#include "map/canvas.h"
#include "map/drawing_target.h"
#include "map/fill_pattern.h"

using namespace orva;
using namespace orva::contour;
using namespace orva::contour::test;

namespace {

// Members are built in the order of declaration, so map has to stay above target, whose
// initialiser dereferences it.
struct PlotFixture : ::testing::Test {
    std::unique_ptr<map::MapImage> map = ProjectedMap(60, 40);
    map::MapDrawingTarget target{*map};
    map::Canvas canvas;
    ContourSetup setup;
    std::unique_ptr<data::DataTable> table;

    void SetUp() override {
        ASSERT_TRUE(canvas.SetTarget(&target));
        setup.valueField = "VAL";
        setup.grid.stepX = setup.grid.stepY = 10;
        setup.grid.radius = 15;
        // Values rise from left to right: 0 at x = 0 to 59 at x = 59.
        std::vector<PixelValue> pts;
        for (int y = 0; y < 40; y += 5)
            for (int x = 0; x < 60; x += 5) pts.push_back({x, y, double(x)});
        // The same pixel also has a record of value 30, so this one only adds a kReasonNoValue to
        // the 12 x 8 = 96 good records.
        pts.push_back({30, 20, data::kUndefined});
        table = PointsTable(*map, pts);
    }
    // The request takes table.get() at the moment of the call. A test that replaces table must do
    // so first, or the request keeps a pointer to a destroyed table.
    ContourPlotRequest Request(int pattern = map::FillPattern::kSolid) {
        ContourPlotRequest rq;
        rq.setup = &setup;
        rq.tables = {table.get()};
        rq.chosen = table.get();
        rq.canvas = &canvas;
        rq.fillPattern = pattern;
        return rq;
    }
    ContourPlotResult Plot(int pattern = map::FillPattern::kSolid) { return PlotContours(Request(pattern)); }
    int Count(int index) const {
        int n = 0;
        for (int y = 0; y < map->Height(); ++y)
            for (int x = 0; x < map->Width(); ++x) n += map->Pixel(x, y) == index;
        return n;
    }
    // Gives the lowest slot of that name, or -1 when the palette has none.
    int Slot(const char* name) const {
        for (int i = 0; i < 256; ++i)
            if (auto* n = map->Palette().GetName(i); n && *n == name) return i;
        return -1;
    }
};

}  // namespace

TEST_F(PlotFixture, LinesAddTheirColoursAndUndoTakesThePlotBackInOne) {
    setup.InsertLevel(25);
    setup.InsertLevel(1000);  // no pixel: its colour leaves the palette again
    // Colour indices run from the highest level down, whatever the order of insertion: 1000 has
    // colour 0 and 25 has colour 1.
    setup.SetColour(0, {"Far", 1, 2, 3});
    setup.SetColour(1, {"Line", 200, 10, 10});
    const QImage before = map->Image();
    const ContourPlotResult r = Plot();
    ASSERT_TRUE(r.ok()) << r.why;
    EXPECT_EQ(r.reasons[kReasonOk], 96);
    EXPECT_EQ(r.reasons[kReasonNoValue], 1);
    const int slot = Slot("Line");
    ASSERT_GE(slot, 8);  // a free slot after the map's own colours
    EXPECT_EQ(Slot("Far"), -1);
    EXPECT_EQ(map->Palette().GetCount(slot), Count(slot));
    // The line of 25 runs down column 25 (a value of x at each node).
    EXPECT_GE(Count(slot), 30);
    for (int y = 5; y < 35; ++y) EXPECT_EQ(map->Pixel(25, y), slot) << y;
    EXPECT_EQ(map->Pixel(40, 20), 0);
    // Copied before the undo, because the slot is free afterwards and the redo has to bring back
    // this same RGB value.
    const map::ColourEntry added = map->Palette().Entry(slot);
    canvas.UndoRedo();
    EXPECT_EQ(map->Image(), before);
    // The colour the plot added goes with it, and comes back with the redo.
    EXPECT_EQ(Slot("Line"), -1);
    EXPECT_TRUE(map->Palette().IsFree(slot));
    // The calls alternate: the first undid the plot, this one redoes it and the next undoes it
    // again.
    canvas.UndoRedo();
    EXPECT_EQ(Slot("Line"), slot);
    EXPECT_EQ(map->Palette().GetColour(slot), added.Rgb());
    EXPECT_EQ(map->Palette().GetCount(slot), Count(slot));
    EXPECT_GE(Count(slot), 30);
    canvas.UndoRedo();
    EXPECT_EQ(Slot("Line"), -1);
    // Plotting again takes the same free slot.
    ASSERT_TRUE(Plot().ok());
    EXPECT_EQ(Slot("Line"), slot);
}

// Once another change follows the plot, its colours are part of the map: undoing that change
// leaves them. A colour the user changed after the plot is not taken back by its undo either.
TEST_F(PlotFixture, TheColoursOfAPlotStayOnceItCanNoLongerBeUndone) {
    setup.InsertLevel(25);
    setup.SetColour(0, {"Line", 200, 10, 10});
    ASSERT_TRUE(Plot().ok());
    const int slot = Slot("Line");
    ASSERT_GE(slot, 0);
    const int lines = Count(slot);
    canvas.Commit();
    ASSERT_TRUE(canvas.BeginDrawing());
    canvas.SelectTools(map::Canvas::CreatePen(Qt::SolidLine, 1, 1));
    canvas.Rectangle(40, 2, 50, 8);
    canvas.EndDrawing();
    canvas.UndoRedo();
    EXPECT_EQ(Slot("Line"), slot);
    EXPECT_EQ(Count(slot), lines);

    canvas.UndoRedo();  // the rectangle again
    setup.SetColour(0, {"Other", 0, 10, 200});
    ASSERT_TRUE(Plot().ok());
    const int other = Slot("Other");
    ASSERT_GE(other, 0);
    // The RGB values stay the same and only the name differs, which is enough for the undo to
    // leave the slot alone.
    map->Palette().SetRgb(other, "Renamed", 0, 10, 200);
    canvas.UndoRedo();
    EXPECT_EQ(Slot("Renamed"), other);
    EXPECT_EQ(Slot("Line"), slot);
}

// The wording depends on whether there are no stations, one or many, and on the share of nodes
// with a value: 600 of 4700 is about 13 percent and is reported, 1175 of 4700 is exactly 25
// percent and is not.
TEST(SparseGridReason, NamesTheRadiusAndOneThatWouldReach) {
    struct Case {
        int radius;
        int64_t stations, width, height, valued, among;
        const char* said;
    } cases[] = {
        // 200 stations over 1000 x 470 pixels lie about 48 apart: 58, rounded up to 60.
        {10, 200, 1000, 470, 0, 4700,
         "No grid node has a value: the radius of 10 pixels is smaller than the distance between "
         "stations; about 60 would reach"},
        {10, 200, 1000, 470, 600, 4700,
         "Only 600 of the 4700 grid nodes among the stations have a value: the radius of 10 "
         "pixels is smaller than the distance between stations; about 60 would reach"},
        {60, 200, 1000, 470, 1175, 4700, ""},  // a quarter is enough
        {10, 1, 1, 1, 0, 1,
         "No grid node has a value: no node lies within the radius of 10 pixels of a station; a "
         "finer grid or a larger radius would reach one"},
        {10, 0, 0, 0, 0, 0, "No grid node has a value: no record gives a station on the map"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SparseGridReason(c.radius, c.stations, c.width, c.height, c.valued, c.among), c.said)
            << c.radius << " " << c.valued;
}

TEST_F(PlotFixture, APlotThatDrawsNothingSaysWhy) {
    setup.InsertLevel(25);
    // Stations sit at 5, 15, 25 and so on in both directions, so the nearest node is sqrt(50),
    // about 7.1 pixels, away: beyond a radius of 2 and within the 15 set later.
    setup.grid.radius = 2;
    // Stations between the nodes of the 10-pixel grid, out of a 2-pixel reach.
    std::vector<PixelValue> pts;
    for (int y = 5; y < 40; y += 10)
        for (int x = 5; x < 60; x += 10) pts.push_back({x, y, double(x)});
    table = PointsTable(*map, pts);
    const QImage before = map->Image();
    const ContourPlotResult r = Plot();
    ASSERT_TRUE(r.ok()) << r.why;
    EXPECT_EQ(r.nodesWithValue, 0);
    EXPECT_EQ(map->Image(), before);
    // rfind from position 0 can match only at the start, so this tests the beginning of the
    // message and leaves the suggested radius open.
    EXPECT_EQ(r.sparseGrid.rfind("No grid node has a value: the radius of 2 pixels", 0), 0u)
        << r.sparseGrid;
    setup.grid.radius = 15;
    const ContourPlotResult reached = Plot();
    EXPECT_GT(reached.nodesWithValue, 0);
    EXPECT_TRUE(reached.sparseGrid.empty()) << reached.sparseGrid;
}

TEST_F(PlotFixture, FilledBandsTakeTheBandColours) {
    setup.SetStyle(kStyleFilled);
    setup.InsertLevel(40);
    setup.InsertLevel(20);
    // Two levels bound one band and filling below adds a second, hence two colours: 0 for values
    // from 20 to 40, 1 for those under 20.
    setup.SetFillBelow(true);
    ASSERT_EQ(setup.ColourCount(), 2);
    setup.SetColour(0, {"Mid", 0, 100, 0});
    setup.SetColour(1, {"Low", 0, 0, 100});
    ASSERT_TRUE(Plot(map::FillPattern::kSolid).ok());
    const int mid = Slot("Mid"), low = Slot("Low");
    ASSERT_GE(mid, 0);
    ASSERT_GE(low, 0);
    EXPECT_EQ(map->Pixel(10, 20), low);
    EXPECT_EQ(map->Pixel(30, 20), mid);
    // Without "above", values beyond 40 stay unfilled.
    EXPECT_EQ(map->Pixel(50, 20), 0);
}

TEST_F(PlotFixture, RefusalsDrawNothing) {
    setup.InsertLevel(25);
    const QImage before = map->Image();
    ContourPlotResult r = Plot(map::FillPattern::kNone);
    EXPECT_EQ(r.status, ContourPlotStatus::kNoBrushPattern);
    EXPECT_EQ(r.why, "Please choose a brush pattern!");
    // A palette without a free slot.
    map::DocPalette saved = map->Palette();
    for (int i = 8; i < 256; ++i) map->Palette().SetRgb(i, "x", 1, 1, 1);
    r = Plot();
    EXPECT_EQ(r.status, ContourPlotStatus::kNoColours);
    EXPECT_EQ(r.messageId, kStrInsufficientColours);
    EXPECT_EQ(map->Image(), before);
    map->Palette() = saved;
    setup.valueField = "NOPE";
    EXPECT_EQ(Plot().status, ContourPlotStatus::kNoData);
    setup.valueField = "VAL";
    ContourSetup empty;
    empty.valueField = "VAL";
    // Request() points at the member setup, so the one without levels is swapped into it. It still
    // names VAL, which leaves the missing levels as the only cause of the refusal.
    std::swap(setup, empty);
    EXPECT_EQ(Plot().status, ContourPlotStatus::kNoLevels);
    EXPECT_EQ(map->Image(), before);
}

TEST_F(PlotFixture, EachRecordWithoutAPointHasItsReason) {
    auto t = PointsTable(*map, {{1, 1, 1}, {2, 2, 1}, {3, 3, 1}, {4, 4, 1}, {5, 5, 1}, {6, 6, 1}, {7, 7, 1}});
    t->setNumber(0, 0, 91);
    t->setNumber(1, 0, data::kUndefined);
    t->setNumber(2, 1, -180.5);
    t->setNumber(3, 1, data::kUndefined);
    t->setNumber(4, 2, data::kUndefined);
    // The map covers 120 degrees in 40 rows, 3 degrees a pixel, so its 60 columns reach 90 degrees
    // east; the radius of 15 pixels adds 45, which gives the 135.
    t->setNumber(5, 1, 170);  // beyond the reach of the grid (about 135 degrees east)
    table = std::move(t);
    setup.InsertLevel(1);
    const ContourPlotResult r = Plot();
    ASSERT_TRUE(r.ok()) << r.why;
    // The counts add up to 7, the number of records: a record is counted under one reason only.
    const ReasonCounts want = {1, 1, 1, 1, 1, 1, 0, 0, 1};
    EXPECT_EQ(r.reasons, want);
}

// A band includes its upper level and leaves out its lower one, so a value equal to a level
// belongs to the band under it. Three levels make two bands and so two colours.
TEST_F(PlotFixture, MarkersGoToTheBandBelowTheirLevel) {
    auto pts = PointsTable(*map, {{10, 10, 20.0}, {20, 10, 5.0}, {30, 10, 10.0}, {40, 10, 25.0}});
    table = std::move(pts);
    setup.SetStyle(kStyleMarkers);
    setup.InsertLevel(20);
    setup.InsertLevel(10);
    setup.InsertLevel(5);
    setup.markerShape = 5;  // 3 x 3
    ASSERT_EQ(setup.ColourCount(), 2);
    setup.SetColour(0, {"Upper", 9, 9, 9});
    setup.SetColour(1, {"Lower", 8, 8, 8});
    const ContourPlotResult r = Plot();
    ASSERT_TRUE(r.ok()) << r.why;
    const int upper = Slot("Upper"), lower = Slot("Lower");
    EXPECT_EQ(map->Pixel(10, 10), upper);  // 20: the band (10, 20]
    EXPECT_EQ(map->Pixel(30, 10), lower);  // 10: the band (5, 10]
    EXPECT_EQ(map->Pixel(20, 10), 0);      // the lowest level without "below"
    EXPECT_EQ(map->Pixel(40, 10), 0);      // above the highest without "above"
    EXPECT_EQ(Count(upper), 9);
    EXPECT_EQ(Count(lower), 9);
}

TEST_F(PlotFixture, ValueFieldFallsBackToTheFirstNonPositionField) {
    auto other = PointsTable(*map, {{1, 1, 1}});
    const std::vector<data::DataTable*> tables{table.get(), other.get()};
    EXPECT_EQ(ValueFieldChoices(tables, table.get(), false),
              (std::vector<std::string>{"LATITUDE", "LONGITUDE", "VAL", "NAME"}));
    EXPECT_EQ(ValueFieldChoices(tables, nullptr, true).size(), 4u);  // no repeats
    setup.valueField = "name";
    EXPECT_EQ(ChooseValueField(setup, tables, table.get()), "NAME");
    setup.valueField = "NOPE";
    EXPECT_EQ(ChooseValueField(setup, tables, table.get()), "VAL");
    data::FieldDef def;
    table->getFieldDef(2, def);
    // ChooseValueField also writes to the setup: the format of the levels now follows the display
    // format of the chosen field.
    EXPECT_EQ(setup.levelStyle, def.displayStyle);
    EXPECT_EQ(setup.levelDecimals, def.displayDecimals);
    EXPECT_EQ(ChooseValueField(setup, tables, nullptr), "");
}

TEST_F(PlotFixture, MarkerValuesGoAroundTheMarkerInTheirFieldsPlaces) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // QGuiApplication keeps using argc and argv, so they are static like the application
        // itself. The platform variable is read on construction and must be set before it.
        static int argc = 1;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static char name[] = "orva_contour_tests";
        static char* argv[] = {name, nullptr};
        static QGuiApplication* app = new QGuiApplication(argc, argv);
        (void)app;
    }
    table = PointsTable(*map, {{20, 20, 15.0}});
    setup.SetStyle(kStyleMarkers);
    setup.InsertLevel(20);
    setup.InsertLevel(10);
    setup.SetColour(0, {"Mark", 9, 9, 9});
    setup.valuesOn = true;
    setup.markerFields[3] = "NAME";  // right of and below the point
    ContourPlotRequest rq = Request();
    // With -1 the text is drawn in the colour of the marker, which is why the scan below looks for
    // text under the index of Mark.
    rq.textColour = -1;
    QFont font;
    font.setPixelSize(10);
    rq.textFont = font;
    bool asked = false;
    rq.makeTextToolCurrent = [&] { return asked = true; };
    const ContourPlotResult r = PlotContours(rq);
    ASSERT_TRUE(r.ok()) << r.why;
    EXPECT_TRUE(asked);
    const int mark = Slot("Mark");
    int below = 0, elsewhere = 0;
    for (int y = 0; y < map->Height(); ++y)
        for (int x = 0; x < map->Width(); ++x) {
            if (map->Pixel(x, y) != mark || (std::abs(x - 20) <= 0 && std::abs(y - 20) <= 0)) continue;
            if (x >= 22 && y >= 22) ++below;
            else ++elsewhere;
        }
    EXPECT_GT(below, 5);  // the text "p0"
    EXPECT_EQ(elsewhere, 0);
    // A refused Text tool plots nothing.
    canvas.UndoRedo();
    rq.makeTextToolCurrent = [] { return false; };
    EXPECT_EQ(PlotContours(rq).status, ContourPlotStatus::kNoTextTool);
    // The undo removed the first plot, so a pixel of this index could come only from the refused
    // one.
    EXPECT_EQ(Count(mark), 0);
}

TEST_F(PlotFixture, CancelStopsTheDrawingAndKeepsWhatWasDrawn) {
    struct StopAfter final : common::Progress {
        int64_t left;
        explicit StopAfter(int64_t n) : left(n) {}
        void restart(int64_t) override {}
        // The test for 0 comes first and cuts the expression short, so such polls do not use up
        // left. Starting from 3, two counted steps return true (left is 2, then 1) and the third
        // returns false (0).
        bool step(int64_t done) override { return done == 0 || --left > 0; }  // sorting polls with 0
        void setInfo(std::string_view) override {}
    };
    setup.SetStyle(kStyleFilled);
    // The values all lie between -100 and 100, so cells are filled whole in one colour and the
    // pixel count tells how many rows were drawn. Without a SetColour() call that colour goes by
    // the name New.
    setup.InsertLevel(100);
    setup.InsertLevel(-100);
    ContourPlotRequest rq = Request();
    StopAfter stop(3);  // the end of the reading, then two rows of cells
    rq.progress = &stop;
    const ContourPlotResult r = PlotContours(rq);
    EXPECT_EQ(r.status, ContourPlotStatus::kCancelled);
    // Two of the four rows of 10-pixel cells were filled before the Cancel.
    EXPECT_EQ(Count(Slot("New")), 60 * 20);
}
