/*
 * Checks saving and loading of contour setups as a section of an INI-style file. Round-trip tests
 * save a setup, look for exact lines in the text, load it into a fresh setup and compare the two.
 * Others write the text by hand to pin down how loading treats a missing section, bad levels,
 * out-of-range numbers and unknown fields. Loading takes the kilometres per pixel, because grid
 * distances are stored in the chosen unit but used in pixels, and an optional check that tells
 * whether a field name exists.
 */
#include "contour/contour_file.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/ini_file.h"

using namespace orva::contour;

namespace {

// Only makes up a name and creates no file, so a test can use it for a save that has to create the
// file. The destructor removes whatever is there by then.
class TempPath {
public:
    explicit TempPath(const std::string& name) {
        // The counter separates paths within this process, and the process id separates them from
        // other processes running the same tests.
        static int n = 0;
        path_ = (std::filesystem::temp_directory_path() /
                 ("orva-contour-" + std::to_string(::getpid()) + "-" + std::to_string(++n) + "-" +
                  name))
                    .string();
    }
    ~TempPath() { std::filesystem::remove(path_); }
    const std::string& str() const { return path_; }

private:
    std::string path_;
};

void Write(const std::string& path, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is on disk when Write
    // returns. Binary mode keeps the line ends as given.
    std::ofstream(path, std::ios::binary) << text;
}
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

ContourSetup FilledSetup() {
    ContourSetup s;
    s.InsertLevel(20);
    s.InsertLevel(10);
    s.SetStyle(kStyleFilled);
    s.SetFillAbove(true);
    s.SetFillBelow(true);
    // The levels are now above, 20, 10 and below. The lowest only closes the last band, so four
    // levels take three colours.
    s.SetColour(0, {"Deep, dark red", 128, 0, 0});
    s.SetColour(1, {"Grün", 0, 200, 0});
    s.SetColour(2, {"Blue", 0, 0, 255});
    s.valueField = "TEMP";
    s.markerShape = 7;
    s.valuesOn = true;
    s.markerFields[1] = "NAME";
    s.markerFields[3] = "DEPTH";
    s.radiusUnits = kUnitsKilometres;
    // 20, 30 and 50 km are whole pixels at 2 km per pixel, namely 10, 15 and 25, so the round trip
    // has nothing to round.
    EXPECT_TRUE(s.SetGridValues(20, 30, 50, 2.0));
    s.weighting = kWeightShepard;
    s.enclosureRequired = true;
    s.minimumOn = true;
    s.minimumPercent = 25;
    return s;
}

// Uses EXPECT throughout, so one run lists all differing fields. levelDecimals is not compared.
void ExpectSameSetup(const ContourSetup& a, const ContourSetup& b) {
    EXPECT_EQ(a.Levels(), b.Levels());
    EXPECT_EQ(a.Colours(), b.Colours());
    EXPECT_EQ(a.Style(), b.Style());
    EXPECT_EQ(a.FillAbove(), b.FillAbove());
    EXPECT_EQ(a.FillBelow(), b.FillBelow());
    EXPECT_EQ(a.valueField, b.valueField);
    EXPECT_EQ(a.markerShape, b.markerShape);
    EXPECT_EQ(a.valuesOn, b.valuesOn);
    EXPECT_EQ(a.markerFields, b.markerFields);
    EXPECT_EQ(a.radiusUnits, b.radiusUnits);
    EXPECT_EQ(a.grid, b.grid);
    EXPECT_EQ(a.weighting, b.weighting);
    EXPECT_EQ(a.enclosureRequired, b.enclosureRequired);
    EXPECT_EQ(a.minimumOn, b.minimumOn);
    EXPECT_EQ(a.minimumPercent, b.minimumPercent);
}

}  // namespace

TEST(ContourFile, FilledSetupRoundTripsAndItsLastLevelHasNoColour) {
    TempPath path("round.o3c");
    // Another section of the file survives the save.
    Write(path.str(), "[Other]\nKeep=1\n[Contour]\nStale=yes\n");
    const ContourSetup s = FilledSetup();
    ASSERT_TRUE(SaveContourSetup(s, path.str()).ok());
    std::string text = Read(path.str());
    std::erase(text, '\r');  // the file keeps the line ends it had
    EXPECT_NE(text.find("Keep=1"), std::string::npos);
    EXPECT_EQ(text.find("Stale"), std::string::npos);
    // The numbers after the style are fill above, fill below, marker shape and values shown.
    EXPECT_NE(text.find("Style=Filled,1,1,7,1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Grid=Kilometres,20.00,30.00,50.00\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Weighting=Shepard,1,1,25\n"), std::string::npos) << text;
    // The name comes last on the line because it may contain commas itself; the loader has to take
    // the rest of the line as the name.
    EXPECT_NE(text.find("L0=above,128,0,0,Deep, dark red\n"), std::string::npos) << text;
    EXPECT_NE(text.find("L1=20.00,0,200,0,Gr\xFCn\n"), std::string::npos)
        << text;  // code page 1252
    EXPECT_NE(text.find("L3=below\n"), std::string::npos) << text;
    // Marker fields are numbered from 1 in the file, so index 1 becomes MarkerField2, and empty
    // ones are not written.
    EXPECT_NE(text.find("MarkerField2=NAME"), std::string::npos);
    EXPECT_EQ(text.find("MarkerField1"), std::string::npos);

    ContourSetup back;
    back.markerFields[0] = "GONE";  // an absent key clears the name
    ASSERT_TRUE(LoadContourSetup(back, path.str(), {}, 2.0).ok());
    ExpectSameSetup(s, back);
}

TEST(ContourFile, GridInAUnitRoundTripsToTheSamePixels) {
    // At this scale 13, 21 and 5 pixels are written rounded down (1150.35 km is a little
    // less than 13 pixels); loading still gives the pixels saved, in every unit.
    const double km = 88.488791658397;
    for (int units : {kUnitsKilometres, kUnitsMiles, kUnitsNauticalMiles}) {
        TempPath path("units.o3c");
        ContourSetup s;
        s.radiusUnits = units;
        s.grid.stepX = 13;
        s.grid.stepY = 21;
        s.grid.radius = 5;
        // Brings the grid's kilometre values in line with the pixels set by hand, since the whole
        // grid is compared after loading.
        s.UpdateGridKm(km);
        ASSERT_TRUE(SaveContourSetup(s, path.str()).ok());
        ContourSetup back;
        ASSERT_TRUE(LoadContourSetup(back, path.str(), {}, km).ok());
        // 13 pixels are 1150.3543 km and are written as 1150.35, which divides back to 12.99995;
        // plain truncation would load 12.
        EXPECT_EQ(back.grid, s.grid) << UnitsName(units);
    }
}

TEST(ContourFile, LinesSetupRoundTripsInPixels) {
    TempPath path("lines.o3c");
    ContourSetup s;
    s.InsertSeries(-2.5, 2.5, 0.5);
    s.levelDecimals = 1;
    s.grid.stepX = 7;
    s.grid.radius = 33;
    s.UpdateGridKm(1.0);
    ASSERT_TRUE(SaveContourSetup(s, path.str()).ok());
    // The save created this file, so its lines end in CRLF. The middle number, 10, is the default
    // vertical step, which the test leaves alone.
    EXPECT_NE(Read(path.str()).find("Grid=Pixels,7,10,33\r\n"), std::string::npos);
    ContourSetup back;
    // Set on the loading side too, so both setups work with the same number of decimals.
    back.levelDecimals = 1;
    ASSERT_TRUE(LoadContourSetup(back, path.str(), {}, 1.0).ok());
    ExpectSameSetup(s, back);
}

TEST(ContourFile, FileWithoutTheSectionIsRefused) {
    TempPath path("none.o3c");
    // The level line is well formed but belongs to another section, so it must not be picked up.
    Write(path.str(), "[Something]\nL0=1,0,0,0,Black\n");
    ContourSetup s;
    s.InsertLevel(3);
    const SetupFileResult r = LoadContourSetup(s, path.str(), {}, 1.0);
    EXPECT_EQ(r.status, SetupFileStatus::kNoSection);
    EXPECT_EQ(r.why, "No contour setup info in this file!");
    // A refused file leaves the setup as it was, with the level inserted above.
    EXPECT_EQ(s.LevelCount(), 1);
    EXPECT_EQ(LoadContourSetup(s, path.str() + ".missing", {}, 1.0).status,
              SetupFileStatus::kUnreadable);
}

TEST(ContourFile, LoadingStopsAtTheFirstBadLevelAndKeepsWhatCameBefore) {
    struct Case {
        const char* style;
        const char* badLine;
    };
    // Under Lines, the bad lines are an open end, text that is no number, a repeat of 10, a
    // missing colour and a colour one number short. Under Filled, they are a non-number and a
    // repeat.
    for (const Case& c :
         {Case{"Lines", "above,1,2,3,Red"}, Case{"Lines", "below,1,2,3,Red"},
          Case{"Lines", "abc,1,2,3,Red"}, Case{"Lines", "10,1,2,3,Red"}, Case{"Lines", "5"},
          Case{"Lines", "5,1,2,Red"}, Case{"Filled", "x5"}, Case{"Filled", "10"}}) {
        TempPath path("stop.o3c");
        Write(path.str(), std::string("[Contour]\nStyle=") + c.style +
                              ",0,0,0,0\nL0=10,1,2,3,Red\nL1=" + c.badLine +
                              "\nL2=1,4,5,6,Green\n");
        ContourSetup s;
        const SetupFileResult r = LoadContourSetup(s, path.str(), {}, 1.0);
        EXPECT_EQ(r.status, SetupFileStatus::kStopped) << c.style << " " << c.badLine;
        EXPECT_EQ(r.stoppedAtLevel, 1) << c.badLine;
        ASSERT_GE(s.LevelCount(), 1);
        EXPECT_EQ(s.Levels()[0], (LevelEntry{10, LEVEL_VALUE}));
        EXPECT_EQ(s.Colours()[0].name, "Red");
        // Rebuilt to fit the style.
        EXPECT_EQ(s.LevelCount(), s.ColourCount() + (s.Style() == kStyleLines ? 0 : 1));
    }
}

TEST(ContourFile, KeysReadInOrderWithRangesAndTheFieldRule) {
    TempPath path("keys.o3c");
    // The section and the field key are in lower case, and they must be found all the same.
    Write(path.str(),
          "[contour]\nfield=DEPTH\nStyle=Markers,1,0,99,1\nGrid=Kilometres,5,1e9,oops\n"
          "Weighting=Gaussian,1,0,5000\nL0=above,1,1,1,A\nL1=unused,2,2,2,B\nL2=-3,3,3,3,C\n"
          "L3=7,4,4,4,D\nL5=1,5,5,5,E\n");
    ContourSetup s;
    s.grid.radius = 4;
    // Says no to each name, as a table without the field would. Passing an empty function instead,
    // as at the end of this test, skips the check.
    auto none = [](std::string_view) { return false; };
    ASSERT_TRUE(LoadContourSetup(s, path.str(), none, 2.0).ok());
    EXPECT_EQ(s.valueField, "");  // the chosen table has no DEPTH
    EXPECT_EQ(s.Style(), kStyleMarkers);
    EXPECT_TRUE(s.FillAbove());
    EXPECT_FALSE(s.FillBelow());
    // 99 is clamped to 13, the last of the shapes numbered from 0.
    EXPECT_EQ(s.markerShape, 13);
    EXPECT_EQ(s.grid.stepX, 2);    // trunc(5 / 2)
    EXPECT_EQ(s.grid.stepY, 999);  // clamped to 999 pixels
    EXPECT_EQ(s.grid.radius, 4);   // not a number: the current value
    // The kept radius of 4 pixels is converted at 2 km per pixel.
    EXPECT_DOUBLE_EQ(s.grid.radiusKm, 8.0);
    EXPECT_EQ(s.weighting, kWeightGaussian);
    EXPECT_EQ(s.minimumPercent, 999);
    // L4 is missing: L5 is never read. Sorted: above, 7, -3, then the unused entries (four
    // colours need five levels in Markers).
    ASSERT_EQ(s.LevelCount(), 5);
    EXPECT_EQ(s.Levels()[0].kind, LEVEL_ABOVE);
    EXPECT_EQ(s.Levels()[1].value, 7);
    EXPECT_EQ(s.Levels()[2].value, -3);
    EXPECT_EQ(s.Levels()[3].kind, LEVEL_UNUSED);
    EXPECT_EQ(s.ColourCount(), 4);
    // Sorting moves the levels but not the colours: B came with the unused L1 and stays second,
    // now beside level 7.
    EXPECT_EQ(s.Colours()[1].name, "B");

    ContourSetup any;
    ASSERT_TRUE(LoadContourSetup(any, path.str(), {}, 2.0).ok());
    EXPECT_EQ(any.valueField, "DEPTH");
}

TEST(ContourFile, HostileTextNeverBreaksTheLists) {
    // Covers open ends in the wrong order and repeated, a level too large for a double, a colour
    // part of 999, an empty name, grid values of -1, 0 and nan, and lines made of commas alone.
    const char* texts[] = {
        "[Contour]\nStyle=Filled,1,1,-5,7\nL0=below\nL1=above\nL2=above\n",
        "[Contour]\nL0=1e400,1,1,1,X\n",
        "[Contour]\nL0=1,999,0,0,Big\nL1=2,1,2,3,\n",
        "[Contour]\nGrid=Miles,-1,0,nan\nWeighting=,,,\nStyle=,,,,\n",
    };
    for (const char* t : texts) {
        orva::common::IniFile file;
        file.Parse(t);
        ContourSetup s;
        // A scale of 0 gives nothing to convert miles with, yet the grid step must still come out
        // as at least 1.
        ReadContourSetup(s, file, {}, 0.0);
        EXPECT_EQ(s.LevelCount(), s.ColourCount() + (s.Style() == kStyleLines ? 0 : 1)) << t;
        EXPECT_GE(s.grid.stepX, 1);
        EXPECT_GE(s.markerShape, 0);
        EXPECT_LE(s.markerShape, 13);
    }
}
