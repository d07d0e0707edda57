// The projection record, its set-up checks, the transforms over whole images and the helpers.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/buffered_file.h"
#include "common/temp_file.h"
#include "projection/projection.h"

namespace orva::geo {
namespace {

constexpr double kD = M_PI / 180.0;

// Takes int sizes so that the cases can use plain literals; MakeProjectionParams picks the
// parameter set that goes with the geometry.
ProjectionParams Params(int16_t geometry, int w, int h, double cm, double top, double bottom,
                        double tr = 0.0, double tr2 = 0.0) {
    return MakeProjectionParams(geometry, static_cast<int16_t>(w), static_cast<int16_t>(h), cm, top,
                                bottom, tr, tr2);
}

// --- Set-up refusals at their limits -------------------------------------------------------

struct SetUpCase {
    // Also becomes the test's name once other characters are replaced by underscores, so two cases
    // must not become equal that way: GoogleTest needs unique names.
    const char* name;
    ProjectionParams params;
    bool accepted;
};

// Overrides the header of parameters that are otherwise good, so a refusal can come only from the
// size word, which must be 52, or from the word after it, which must be 0.
ProjectionParams WithSize(ProjectionParams p, uint16_t size, uint16_t zero = 0) {
    p.size = size;
    p.zero = zero;
    return p;
}
// Replaces the parameter set that goes with the geometry by another, to show that the set-up
// checks the pair.
ProjectionParams WithSet(ProjectionParams p, int16_t set) {
    p.parameterSet = set;
    return p;
}

class SetUpTest : public ::testing::TestWithParam<SetUpCase> {};

TEST_P(SetUpTest, AcceptsOrRefuses) {
    const auto& c = GetParam();
    auto p = ProjectionCreate(c.params);
    EXPECT_EQ(p.has_value(), c.accepted) << c.name;
    if (p) {
        // An accepted set-up must also pass the record's own validity check.
        EXPECT_FALSE(ProjectionIsInvalid(*p));
    }
}

// NaN compares false with everything, so a check of the form "too large or too small" would let it
// through; the case "NaN top" wants it refused.
const double kNaN = std::nan("");

// Cases come mostly in pairs on either side of a limit. The whole-turn ones follow from the scale:
// 80 degrees over 160 rows is 0.5 degree a pixel, so 720 columns span 360 and are refused, while
// 719 span 359.5 and pass. The cases with true latitude 80 are only 10 pixels wide for the same
// reason: 85 / 50 / cos 80° is 9.79 degrees a column, and 100 columns would break the width rule
// first. When adding a case, keep its other values valid so that only the rule in question
// decides.
INSTANTIATE_TEST_SUITE_P(
    Limits, SetUpTest,
    ::testing::Values(
        // Common checks.
        SetUpCase{"params size 51", WithSize(Params(1, 100, 50, 0, 60, -60), 51), false},
        SetUpCase{"params second word", WithSize(Params(1, 100, 50, 0, 60, -60), 52, 1), false},
        SetUpCase{"code 0", Params(0, 100, 50, 0, 60, -60), false},
        SetUpCase{"code 5", Params(5, 100, 50, 0, 60, -60), false},
        SetUpCase{"width 0", Params(1, 0, 50, 0, 60, -60), false},
        SetUpCase{"height 0", Params(1, 100, 0, 0, 60, -60), false},
        SetUpCase{"negative width", Params(1, -100, 50, 0, 60, -60), false},
        SetUpCase{"NaN top", Params(3, 100, 50, 0, kNaN, -60), false},
        // Equirectangular.
        SetUpCase{"equi whole turn 360x180", Params(1, 360, 180, 0, 90, -90), false},
        SetUpCase{"equi 350x180", Params(1, 350, 180, 0, 90, -90), true},
        SetUpCase{"equi wrong set", WithSet(Params(1, 100, 50, 0, 60, -60), 19), false},
        SetUpCase{"equi cm 180", Params(1, 100, 50, 180, 60, -60), true},
        SetUpCase{"equi cm 180.5", Params(1, 100, 50, 180.5, 60, -60), false},
        SetUpCase{"equi cm -180.5", Params(1, 100, 50, -180.5, 60, -60), false},
        SetUpCase{"equi bottom = top", Params(1, 100, 50, 0, 10, 10, 10), false},
        SetUpCase{"equi top 90.1", Params(1, 100, 50, 0, 90.1, 0), false},
        SetUpCase{"equi bottom -90.1", Params(1, 100, 50, 0, 0, -90.1, -10), false},
        SetUpCase{"equi true 80", Params(1, 10, 50, 0, 85, 0, 80), true},
        SetUpCase{"equi true 80.1", Params(1, 10, 50, 0, 85, 0, 80.1), false},
        SetUpCase{"equi true -80.1", Params(1, 10, 50, 0, 0, -85, -80.1), false},
        SetUpCase{"equi true above top", Params(1, 100, 50, 0, 10, -10, 11), false},
        SetUpCase{"equi true below bottom", Params(1, 100, 50, 0, 10, -10, -11), false},
        // Lambert.
        SetUpCase{"north lambert top 80", Params(2, 100, 80, 0, 80, 20, 60, 30), true},
        SetUpCase{"north lambert top 85", Params(2, 100, 80, 0, 85, 20, 60, 30), false},
        SetUpCase{"north lambert bottom 9.9", Params(2, 100, 80, 0, 70, 9.9, 60, 30), false},
        SetUpCase{"north lambert equal trues", Params(2, 100, 80, 0, 70, 20, 45, 45), true},
        SetUpCase{"north lambert true above top", Params(2, 100, 80, 0, 70, 20, 71, 30), false},
        SetUpCase{"north lambert true below bottom", Params(2, 100, 80, 0, 70, 20, 60, 19), false},
        SetUpCase{"south lambert bottom -80", Params(2, 100, 80, 0, -20, -80, -30, -60), true},
        SetUpCase{"south lambert bottom -85", Params(2, 100, 80, 0, -20, -85, -30, -60), false},
        SetUpCase{"south lambert top -9.9", Params(2, 100, 80, 0, -9.9, -60, -20, -50), false},
        SetUpCase{"lambert top below bottom", Params(2, 100, 80, 0, 30, 40, 35, 35), false},
        SetUpCase{"lambert wrong set", WithSet(Params(2, 100, 80, 0, 70, 20, 60, 30), 23), false},
        // Mercator.
        SetUpCase{"mercator 80..-80", Params(3, 100, 100, 0, 80, -80), true},
        SetUpCase{"mercator top 80.1", Params(3, 100, 100, 0, 80.1, -80), false},
        SetUpCase{"mercator bottom -80.1", Params(3, 100, 100, 0, 80, -80.1), false},
        SetUpCase{"mercator true above top", Params(3, 100, 100, 0, 40, -40, 41), false},
        SetUpCase{"mercator whole turn", Params(3, 720, 160, 0, 80, 0, 0), false},
        SetUpCase{"mercator just under a turn", Params(3, 719, 160, 0, 80, 0, 0), true},
        // Polar.
        SetUpCase{"north polar 90/90", Params(4, 100, 100, 0, 90, 90), false},
        SetUpCase{"north polar 90/20", Params(4, 100, 100, 0, 90, 20), true},
        SetUpCase{"north polar 20/90", Params(4, 100, 100, 0, 20, 90), true},
        SetUpCase{"north polar bottom 19.9", Params(4, 100, 100, 0, 90, 19.9), false},
        SetUpCase{"north polar top 90.1", Params(4, 100, 100, 0, 90.1, 20), false},
        SetUpCase{"south polar -90/-90", Params(4, 100, 100, 0, -90, -90), false},
        SetUpCase{"south polar -20/-90", Params(4, 100, 100, 0, -20, -90), true},
        SetUpCase{"south polar top -19.9", Params(4, 100, 100, 0, -19.9, -90), false},
        SetUpCase{"south polar bottom positive", Params(4, 100, 100, 0, -20, 30), false},
        SetUpCase{"polar wrong set", WithSet(Params(4, 100, 100, 0, 90, 20), 23), false}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores here, so "equi cm 180.5" becomes
        // equi_cm_180_5. The cast to unsigned char is needed because isalnum is undefined for
        // negative values.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(ProjectionSetUpTest, EquirectangularWholeWorldLessTenDegrees) {
    // One degree a pixel, since 180 degrees fill 180 rows; the 350 columns therefore run from 175
    // west to 175 east.
    auto p = ProjectionCreate(Params(1, 350, 180, 0, 90, -90));
    ASSERT_TRUE(p);
    LatLonBox b = p->StoredBox();
    EXPECT_DOUBLE_EQ(b.south, -89.0);  // the bottom row's top edge
    EXPECT_DOUBLE_EQ(b.west, -175.0);
    EXPECT_DOUBLE_EQ(b.north, 90.0);
    // The left edge of the last column: -175 + 349 = 174. Like the south value, it is taken at the
    // pixel's upper left corner and not at the far edge of the image.
    EXPECT_DOUBLE_EQ(b.east, 174.0);
    EXPECT_TRUE(p->ReachesPole());
    EXPECT_FALSE(p->CrossesDateLine());
    LatLonBox again;
    ASSERT_TRUE(ProjectionImageBox(*p, again));
    // Compared byte for byte, so the box worked out on request must equal the stored one exactly
    // and not just closely.
    EXPECT_EQ(std::memcmp(&again, &b, sizeof b), 0);
}

TEST(ProjectionSetUpTest, DateLineFlagWhenTheBoxCrossesIt) {
    // 80 degrees over 50 rows is 1.6 a pixel, so the west edge is 170 - 80 = 90. The last column
    // begins at 170 + 78.4 = 248.4, which wraps to -111.6; a west greater than the east is how a
    // crossing shows in the box.
    auto p = ProjectionCreate(Params(1, 100, 50, 170, 40, -40));
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->CrossesDateLine());
    EXPECT_GT(p->StoredBox().west, p->StoredBox().east);
    EXPECT_FALSE(p->ReachesPole());
}

TEST(ProjectionSetUpTest, LambertStoresTheLargerTrueLatitudeFirstAndEqualTruesGivePhi0) {
    // The true latitudes are passed as 30 and 60, in the order opposite to the one stored.
    auto p = ProjectionCreate(Params(2, 100, 80, 10, 70, 20, 30, 60));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->F64(120), 60.0);
    EXPECT_EQ(p->F64(128), 30.0);
    // The value at 152 is the mean of the two: (60 + 30) / 2 = 45.
    EXPECT_EQ(p->F64(152), 45.0);
    auto eq = ProjectionCreate(Params(2, 100, 80, 10, 70, 20, 40, 40));
    ASSERT_TRUE(eq);
    EXPECT_EQ(eq->F64(152), 40.0);
    // The cone constant at 184 is the sine of the latitude at 152, here 40.
    EXPECT_DOUBLE_EQ(eq->F64(184), std::sin(40.0 * kD));
}

TEST(ProjectionSetUpTest, NorthPolarWithTop90PutsThePoleAtTheMiddleOfTheTopEdge) {
    auto p = ProjectionCreate(Params(4, 100, 60, 0, 90, 20));
    ASSERT_TRUE(p);
    PixelPoint px;
    // The pole is at x = 500 and y = 600 on a plane 1000 by 600, so its pixel is 500 / 10 = 50 and
    // (600 - 600) / 10 = 0.
    ASSERT_TRUE(ProjectionLatLonToPixel(*p, {90.0, 0.0}, px));
    EXPECT_EQ(px.x, 50);
    EXPECT_EQ(px.y, 0);
    EXPECT_DOUBLE_EQ(p->F64(144), 600.0);  // y of the pole = plane height
}

// --- The stored record ---------------------------------------------------------------------

TEST(ProjectionRecordTest, FieldsAtTheirOffsetsAndUnusedBytesZero) {
    // Uneven sizes and latitudes are used so that two fields swapped by mistake would show.
    auto p = ProjectionCreate(Params(3, 200, 100, 15, 60, -30, 10));
    ASSERT_TRUE(p);
    const auto& b = p->Bytes();
    ASSERT_EQ(b.size(), 192u);
    // The header is two little-endian 16-bit words, the record's size 192 and a zero; the geometry
    // code follows at offset 4.
    EXPECT_EQ(b[0], 192);
    EXPECT_EQ(b[1], 0);
    EXPECT_EQ(b[2], 0);
    EXPECT_EQ(b[3], 0);
    EXPECT_EQ(b[4], 3);
    EXPECT_EQ(b[5], 0);
    EXPECT_EQ(p->I16(6), 0);  // no hemisphere for Mercator
    EXPECT_EQ(p->F64(8), 0.0);
    // The central meridian runs down the middle of the plane: half of 2000.
    EXPECT_EQ(p->F64(16), 1000.0);
    // The plane has ten units a pixel, so 200 by 100 pixels make 2000 by 1000 units.
    EXPECT_EQ(p->F64(24), 2000.0);
    EXPECT_EQ(p->F64(32), 1000.0);
    EXPECT_EQ(b[40], 200);
    EXPECT_EQ(b[42], 100);
    EXPECT_EQ(p->F64(48), 0.0);
    EXPECT_EQ(p->F64(56), 0.0);
    EXPECT_EQ(p->F64(64), 2000.0);
    EXPECT_EQ(p->F64(72), 1000.0);
    // For Mercator the stored order is top, true latitude, bottom, central meridian. The polar
    // record below keeps no true latitude, so its central meridian moves up to 128.
    EXPECT_EQ(p->F64(112), 60.0);
    EXPECT_EQ(p->F64(120), 10.0);
    EXPECT_EQ(p->F64(128), -30.0);
    EXPECT_EQ(p->F64(136), 15.0);
    EXPECT_DOUBLE_EQ(p->F64(144), 90.0 / (std::cos(10 * kD) * 1000.0));
    // atanh(sin φ) equals ln tan(45° + φ/2), the Mercator height on a unit sphere.
    double mTop = std::atanh(std::sin(60 * kD)), mBottom = std::atanh(std::sin(-30 * kD));
    // World units for each unit of Mercator height: 1000 / (1.3170 + 0.5493) = 535.8. The next
    // field is the shift that brings the bottom latitude to y = 0.
    EXPECT_NEAR(p->F64(152), 1000.0 / (mTop - mBottom), 1e-9);
    EXPECT_NEAR(p->F64(160), -mBottom, 1e-12);
    // Each geometry uses a different length of the tail: Mercator ends at 168, equirectangular at
    // 160 and polar at 152. The rest must be zero, since records are also compared and written as
    // bytes.
    for (std::size_t i = 168; i < 192; ++i) EXPECT_EQ(b[i], 0) << i;

    auto polar = ProjectionCreate(Params(4, 100, 100, -30, 90, 20));
    ASSERT_TRUE(polar);
    // 1 marks the northern hemisphere.
    EXPECT_EQ(polar->I16(6), 1);
    EXPECT_EQ(polar->F64(128), -30.0);
    for (std::size_t i = 152; i < 192; ++i) EXPECT_EQ(polar->Bytes()[i], 0) << i;
    auto equi = ProjectionCreate(Params(1, 100, 100, 0, 40, -40, 20));
    ASSERT_TRUE(equi);
    for (std::size_t i = 160; i < 192; ++i) EXPECT_EQ(equi->Bytes()[i], 0) << i;
    // Degrees of longitude per unit are the degrees of latitude per unit over the cosine of the
    // true latitude, which makes the scales equal on that parallel.
    EXPECT_DOUBLE_EQ(equi->F64(152), equi->F64(144) / std::cos(20 * kD));
}

TEST(ProjectionRecordTest, WrittenAndReadBackIsIdentical) {
    // The Lambert entries give the larger true latitude first. The record stores them in that
    // order, so a pair given the other way round would come back swapped and fail the comparison
    // below.
    const ProjectionParams all[] = {Params(1, 120, 80, -20, 70, -50, 10),
                                    Params(2, 90, 70, 30, 75, 25, 60, 35),
                                    Params(2, 90, 70, -60, -15, -70, -25, -55),
                                    Params(3, 160, 90, 100, 70, -60, 5),
                                    Params(4, 100, 100, 45, 20, 20),
                                    Params(4, 80, 90, 0, -20, -90)};
    for (const auto& params : all) {
        auto p = ProjectionCreate(params);
        ASSERT_TRUE(p);
        auto bytes = ProjectionWrite(*p);
        ASSERT_TRUE(bytes);
        auto back = ProjectionRead(std::span<const uint8_t>(*bytes));
        ASSERT_TRUE(back) << params.geometry;
        EXPECT_TRUE(*back == *p);
        // The body is the record without its 4-byte header, for a caller that has read the header
        // already; it must give the same record.
        auto body = ProjectionFromBody(std::span<const uint8_t>(*bytes).subspan(4));
        ASSERT_TRUE(body);
        EXPECT_TRUE(*body == *p);
        ProjectionParams got;
        ASSERT_TRUE(ProjectionGetParams(*back, got));
        EXPECT_EQ(got.geometry, params.geometry);
        EXPECT_EQ(got.parameterSet, params.parameterSet);
        EXPECT_EQ(got.width, params.width);
        EXPECT_EQ(got.height, params.height);
        // Exact comparison is right here, because the record keeps the given doubles and does not
        // work them out again.
        EXPECT_EQ(got.centralMeridian, params.centralMeridian);
        EXPECT_EQ(got.top, params.top);
        EXPECT_EQ(got.bottom, params.bottom);
        // A polar record has no true latitude to hand back, so the getter leaves the caller's
        // value alone.
        if (params.geometry != PROJ_POLAR) {
            EXPECT_EQ(got.trueLat, params.trueLat);
        }
        EXPECT_EQ(got.trueLat2, params.trueLat2);
        EXPECT_EQ(ProjectionStoredSize(*back), 192u);
    }
}

TEST(ProjectionRecordTest, ThroughAFile) {
    auto p = ProjectionCreate(Params(4, 100, 100, 45, 20, 20));
    ASSERT_TRUE(p);
    auto temp = common::TempFile::Create("PRJ");
    ASSERT_TRUE(temp);
    {
        auto f = common::BufferedFile::Open(
            temp->Path(), common::BufferedFile::kWrite | common::BufferedFile::kCreate);
        ASSERT_TRUE(f);
        ASSERT_TRUE(ProjectionWrite(*f, *p));
        // Close is checked and the scope ended before the file is opened again, so that the reader
        // finds the whole record on disk.
        ASSERT_TRUE(f->Close());
    }
    auto f = common::BufferedFile::Open(temp->Path(), common::BufferedFile::kRead);
    ASSERT_TRUE(f);
    // The file holds the record alone, with nothing before or after it.
    EXPECT_EQ(f->Size(), 192);
    auto back = ProjectionRead(*f);
    ASSERT_TRUE(back);
    EXPECT_TRUE(*back == *p);
    EXPECT_FALSE(ProjectionRead(*f));  // nothing left: a short read
}

TEST(ProjectionRecordTest, DamagedRecordsAreRefused) {
    auto p = ProjectionCreate(Params(2, 90, 70, 30, 75, 25, 60, 35));
    ASSERT_TRUE(p);
    // A copy of the good bytes; each round damages a fresh copy, so faults do not add up.
    const auto good = p->Bytes();
    struct Damage {
        const char* what;
        std::size_t offset;
        std::vector<uint8_t> bytes;
    };
    // Gives the eight bytes of a double as the machine stores them, ready to lay over a field.
    auto f64 = [](double v) {
        std::vector<uint8_t> b(8);
        std::memcpy(b.data(), &v, 8);
        return b;
    };
    // Each entry breaks one rule of a north Lambert record 90 by 70 pixels. The plane width must
    // be ten times the pixel width, so 901 in place of 900 is refused; 85 is above the Lambert
    // limit of 80 for the top latitude; the bytes ff ff read as a signed word are -1. The entries
    // at 160, 168 and 184 hit fields derived at set-up, which the reader therefore has to check as
    // well as the given ones.
    const Damage damages[] = {
        {"size 191", 0, {191, 0}},
        {"size 193", 0, {193, 0}},
        {"second word", 2, {1, 0}},
        {"code 0", 4, {0, 0}},
        {"code 5", 4, {5, 0}},
        {"code -1", 4, {0xff, 0xff}},
        {"hemisphere", 6, {0, 0}},
        {"width 0", 40, {0, 0}},
        {"height negative", 42, {0xff, 0xff}},
        {"plane width", 24, f64(901.0)},
        {"xc NaN", 16, f64(std::nan(""))},
        {"S zero", 168, f64(0.0)},
        {"n zero", 184, f64(0.0)},
        {"rho0 infinite", 160, f64(INFINITY)},
        {"top out of range", 112, f64(85.0)},
        {"box NaN", 80, f64(std::nan(""))},
        {"box south above north", 80, f64(89.0)},
        {"pole flag 7", 46, {7, 0}},
    };
    for (const auto& d : damages) {
        auto bytes = good;
        std::memcpy(bytes.data() + d.offset, d.bytes.data(), d.bytes.size());
        EXPECT_FALSE(ProjectionRead(std::span<const uint8_t>(bytes))) << d.what;
        // Damage below offset 4 is in the header, which the body does not contain, so those
        // entries say nothing about ProjectionFromBody.
        if (d.offset >= 4) {
            EXPECT_FALSE(ProjectionFromBody(std::span<const uint8_t>(bytes).subspan(4))) << d.what;
        }
    }
    // One byte short in both forms: 191 of 192 for the record, 187 of 188 for the body.
    EXPECT_FALSE(ProjectionRead(std::span<const uint8_t>(good).first(191)));
    EXPECT_FALSE(ProjectionFromBody(std::span<const uint8_t>(good).subspan(5)));
    // A zeroed block must not pass as a record, since its size word is 0 and not 192.
    std::array<uint8_t, 192> zeros{};
    EXPECT_FALSE(ProjectionRead(std::span<const uint8_t>(zeros)));
}

TEST(ProjectionRecordTest, FreeInvalidatesAndInvalidRecordsAnswerFailure) {
    auto p = ProjectionCreate(Params(3, 100, 100, 0, 60, -60));
    ASSERT_TRUE(p);
    MapProjection copy = *p;
    // There are two forms: freeing the optional empties it, while freeing a plain record, as
    // below, leaves the object in place but marks it invalid.
    ProjectionFree(p);
    EXPECT_FALSE(p.has_value());
    ProjectionFree(copy);
    EXPECT_TRUE(ProjectionIsInvalid(copy));
    // From here on the freed record goes to one function after another, and each has to report
    // failure in its own way: 0, an empty result or false.
    EXPECT_EQ(ProjectionStoredSize(copy), 0u);
    EXPECT_FALSE(ProjectionWrite(copy));
    ProjectionParams params;
    EXPECT_FALSE(ProjectionGetParams(copy, params));
    PixelPoint px;
    EXPECT_FALSE(ProjectionLatLonToPixel(copy, {0, 0}, px));
    LatLon ll;
    EXPECT_FALSE(ProjectionPixelToLatLon(copy, 0, 0, ll));
    LatLonBox box;
    EXPECT_FALSE(ProjectionImageBox(copy, box));
}

TEST(ProjectionRecordTest, GetParamsChecksTheParamsHeaderAndKeepsOtherFields) {
    auto p = ProjectionCreate(Params(4, 100, 100, 45, 20, 20));
    ASSERT_TRUE(p);
    ProjectionParams bad;
    // The output structure is also an input: its size word must be right before anything is
    // written to it.
    bad.size = 50;
    EXPECT_FALSE(ProjectionGetParams(*p, bad));
    ProjectionParams out;
    // Marker values that no set-up here uses, so a write to either field would show.
    out.trueLat = 12.5;
    out.trueLat2 = -3.0;
    ASSERT_TRUE(ProjectionGetParams(*p, out));
    EXPECT_EQ(out.parameterSet, 19);
    EXPECT_EQ(out.trueLat, 12.5);  // Polar uses no true latitude
    EXPECT_EQ(out.trueLat2, -3.0);
}

TEST(ProjectionParamsTest, FiftyTwoBytesRoundTrip) {
    ProjectionParams p = Params(2, 321, 123, -12.25, 70, 20, 60, 30);
    auto b = p.ToBytes();
    EXPECT_EQ(b[0], 52);
    EXPECT_EQ(b[4], 2);
    // 321 is 256 + 65, so the low byte at offset 6 is 65 and the high byte at 7 is 1.
    EXPECT_EQ(b[6], 321 & 0xff);
    EXPECT_EQ(b[7], 321 >> 8);
    // The parameter set of a Lambert map, which takes two true latitudes.
    EXPECT_EQ(b[10], 31);
    double cm;
    // The doubles start at offset 12, which is not a multiple of 8, so the value is copied out and
    // not read through a pointer.
    std::memcpy(&cm, b.data() + 12, 8);
    EXPECT_EQ(cm, -12.25);
    double bottom;
    // The bottom latitude is the last field: 44 + 8 = 52, the size of the whole structure.
    std::memcpy(&bottom, b.data() + 44, 8);
    EXPECT_EQ(bottom, 20.0);
    auto back = ProjectionParams::FromBytes(b);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ToBytes(), b);
    EXPECT_FALSE(ProjectionParams::FromBytes(std::span<const uint8_t>(b).first(51)));
}

// --- Forward and inverse over whole images -------------------------------------------------

struct MapCase {
    const char* name;
    ProjectionParams params;
};

class WholeImageTest : public ::testing::TestWithParam<MapCase> {};

TEST_P(WholeImageTest, PixelsRoundTrip) {
    auto p = ProjectionCreate(GetParam().params);
    ASSERT_TRUE(p);
    const int w = p->Width(), h = p->Height();
    // Holds one more column and row than the image, since w pixels have w + 1 edges. The corner at
    // x, y has index y * (w + 1) + x.
    std::vector<LatLon> corner((w + 1) * (h + 1));
    for (int y = 0; y <= h; ++y)
        for (int x = 0; x <= w; ++x)
            ASSERT_TRUE(ProjectionPixelToLatLon(*p, x, y, corner[y * (w + 1) + x]));
    // Where the pole lies in a polar record. In other geometries offset 144 holds something else,
    // so this point is used only under the polar test below.
    WorldPoint pole{p->F64(16), p->F64(144)};
    int halfwayChecked = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The corner maps back onto its pixel or the one before (rounding at the edge).
            PixelPoint px;
            ASSERT_TRUE(ProjectionLatLonToPixel(*p, corner[y * (w + 1) + x], px));
            EXPECT_TRUE(px.x == x || px.x == x - 1) << x << "," << y << " -> " << px.x;
            EXPECT_TRUE(px.y == y || px.y == y - 1) << x << "," << y << " -> " << px.y;
            // a is the upper left corner of the pixel, b the lower right, c the upper right and d
            // the lower left.
            const LatLon& a = corner[y * (w + 1) + x];
            const LatLon& b = corner[(y + 1) * (w + 1) + x + 1];
            const LatLon& c = corner[y * (w + 1) + x + 1];
            const LatLon& d = corner[(y + 1) * (w + 1) + x];
            double lo = std::min({a.lon, b.lon, c.lon, d.lon});
            double hi = std::max({a.lon, b.lon, c.lon, d.lon});
            // Averaging such corners would give a point on the far side of the globe: 179 and -179
            // have the mean 0.
            if (hi - lo > 180.0) continue;  // straddles the 180th meridian
            if (GetParam().params.geometry == PROJ_POLAR) {
                // Rows grow downwards, so y + 1 gives the lower world y, and this pair is the
                // pixel's lower left and upper right. Around the pole the corner longitudes differ
                // widely, and their mean need not fall inside the pixel.
                WorldPoint lo = ProjectionPixelToWorld(*p, x, y + 1);
                WorldPoint hi = ProjectionPixelToWorld(*p, x + 1, y);
                if (lo.x <= pole.x && pole.x <= hi.x && lo.y <= pole.y && pole.y <= hi.y)
                    continue;  // the pole is on this pixel
            }
            // The mean of two opposite corners is well away from the edges, so unlike the corner
            // itself it has to map to exactly this pixel.
            LatLon mid{(a.lat + b.lat) / 2.0, (a.lon + b.lon) / 2.0};
            ASSERT_TRUE(ProjectionLatLonToPixel(*p, mid, px));
            EXPECT_EQ(px.x, x) << GetParam().name << " pixel " << x << "," << y;
            EXPECT_EQ(px.y, y) << GetParam().name << " pixel " << x << "," << y;
            ++halfwayChecked;
        }
    }
    // More than nine tenths of the pixels must reach the exact check, so the two skips above
    // cannot empty the test unnoticed.
    EXPECT_GT(halfwayChecked, w * h * 9 / 10);
}

// The equirectangular world has 5 degrees a pixel: 36 rows cover 180 degrees and 70 columns span
// 350, just short of the full turn that is refused.
INSTANTIATE_TEST_SUITE_P(
    Geometries, WholeImageTest,
    ::testing::Values(MapCase{"equi", Params(1, 70, 36, 0, 90, -90)},
                      MapCase{"equi_dateline", Params(1, 60, 40, 170, 50, -30, 20)},
                      MapCase{"mercator", Params(3, 72, 50, 0, 80, -80, 0)},
                      MapCase{"mercator_bottom20", Params(3, 60, 40, -100, 75, 20, 40)},
                      MapCase{"north_lambert", Params(2, 70, 50, -95, 75, 20, 60, 30)},
                      MapCase{"south_lambert", Params(2, 70, 50, 130, -10, -70, -20, -60)},
                      MapCase{"north_polar_centre", Params(4, 60, 60, 0, 20, 20)},
                      MapCase{"north_polar_top90", Params(4, 60, 40, 30, 90, 30)},
                      MapCase{"south_polar_default", Params(4, 60, 60, 0, -20, -90)},
                      MapCase{"south_polar_centre", Params(4, 50, 70, -150, -25, -25)}),
    [](const auto& info) { return std::string(info.param.name); });

// The inverse undoes the forward transform on every row, whatever the bottom latitude.
TEST(MercatorInverseTest, EveryRowLandsOnItselfForAnyBottomLatitude) {
    for (double bottom : {-80.0, -30.0, 0.0, 20.0}) {
        // The bottom latitude serves as the true latitude too, which is always inside the map. The
        // width stays small for the case -80: 160 / 120 / cos 80° is 7.68 degrees a column, so 40
        // columns span 307 degrees and 47 would pass 360.
        auto p = ProjectionCreate(Params(3, 40, 120, 10, 80, bottom, bottom));
        ASSERT_TRUE(p) << bottom;
        for (int y = 0; y < 120; ++y) {
            LatLon upper, lower;
            ASSERT_TRUE(ProjectionPixelToLatLon(*p, 20, y, upper));
            ASSERT_TRUE(ProjectionPixelToLatLon(*p, 20, y + 1, lower));
            // Latitude must fall strictly from row to row; equal values would mean that two rows
            // had collapsed into one.
            EXPECT_GT(upper.lat, lower.lat);
            PixelPoint px;
            // 10 is the central meridian, so the longitude plays no part in the row.
            LatLon mid{(upper.lat + lower.lat) / 2.0, 10.0};
            ASSERT_TRUE(ProjectionLatLonToPixel(*p, mid, px));
            EXPECT_EQ(px.y, y) << "bottom " << bottom;
            ASSERT_TRUE(ProjectionLatLonToPixel(*p, upper, px));
            EXPECT_TRUE(px.y == y || px.y == y - 1) << "bottom " << bottom << " row " << y;
        }
        // The bottom edge and the top edge are the bottom and top latitudes.
        LatLon edge;
        // Row 120 is the lower edge of the last row, 119.
        ASSERT_TRUE(ProjectionPixelToLatLon(*p, 0, 120, edge));
        EXPECT_NEAR(edge.lat, bottom, 1e-9);
        ASSERT_TRUE(ProjectionPixelToLatLon(*p, 0, 0, edge));
        EXPECT_NEAR(edge.lat, 80.0, 1e-9);
    }
}

TEST(MercatorForwardTest, MatchesAnIndependentFormula) {
    auto p = ProjectionCreate(Params(3, 100, 80, 0, 70, -40, 10));
    ASSERT_TRUE(p);
    // Mercator heights of the two edges through atanh(sin φ). The y expected below is the point's
    // share of the way between them, times the plane height of 800.
    const double mb = std::atanh(std::sin(-40 * kD)), mt = std::atanh(std::sin(70 * kD));
    for (double lat = -40; lat <= 70; lat += 5.5) {
        WorldPoint w;
        ASSERT_TRUE(ProjectionLatLonToWorld(*p, {lat, 33.0}, w));
        EXPECT_NEAR(w.y, (std::atanh(std::sin(lat * kD)) - mb) / (mt - mb) * 800.0, 1e-9);
        // One unit is 110 / (cos 10° * 800) = 0.13962 degree, so 33 degrees lie 236.35 units east
        // of the middle, at x = 736.35.
        EXPECT_NEAR(w.x, 500.0 + 33.0 / (110.0 / (std::cos(10 * kD) * 800.0)), 1e-9);
    }
}

TEST(ProjectionTransformTest, FarPointsAreClampedOffTheImageNotWrappedOntoIt) {
    // 1000 pixels per degree: 65.5 degrees below the bottom is 65586 rows down, which a
    // 16-bit cut would wrap onto row 50.
    auto p = ProjectionCreate(Params(1, 100, 100, 0, 0.1, 0.0, 0.0));
    ASSERT_TRUE(p);
    PixelPoint px;
    // (0.1 + 65.4865) * 1000 is 65586.5, cut to 65586; less 65536 that would be row 50, in the
    // middle of the image.
    ASSERT_TRUE(ProjectionLatLonToPixel(*p, {-65.4865, 0.0}, px));
    EXPECT_EQ(px.y, 32767);
    ASSERT_TRUE(ProjectionLatLonToPixel(*p, {65.5, 0.0}, px));
    EXPECT_EQ(px.y, -32768);
    // Each axis is clamped by itself: the column would be 50 + 100000, while the row stays a true
    // 50.
    ASSERT_TRUE(ProjectionLatLonToPixel(*p, {0.05, 100.0}, px));
    EXPECT_EQ(px.x, 32767);
    EXPECT_EQ(px.y, 50);
    ASSERT_TRUE(ProjectionLatLonToPixel(*p, {0.05, -100.0}, px));
    EXPECT_EQ(px.x, -32768);
}

TEST(ProjectionTransformTest, FaultsGiveFailure) {
    auto p = ProjectionCreate(Params(1, 100, 100, 0, 60, -60, 0));
    ASSERT_TRUE(p);
    // Marker values: a failed call must leave the output as it was, which is checked after the
    // three calls.
    PixelPoint px{7, 7};
    EXPECT_FALSE(ProjectionLatLonToPixel(*p, {std::nan(""), 0.0}, px));
    // At 0.12 degree a unit, 1e308 becomes about 8.3e308, above the largest double of 1.8e308, so
    // the result is infinite although the input is finite.
    EXPECT_FALSE(ProjectionLatLonToPixel(*p, {1e308, 0.0}, px));  // overflows
    EXPECT_FALSE(ProjectionLatLonToPixel(*p, {0.0, INFINITY}, px));
    EXPECT_EQ(px.x, 7);
    WorldPoint w{3, 3};
    EXPECT_FALSE(ProjectionLatLonToWorld(*p, {0.0, INFINITY}, w));
    EXPECT_FALSE(ProjectionLatLonToWorld(*p, {std::nan(""), 0.0}, w));
    EXPECT_EQ(w.x, 3.0);
    auto m = ProjectionCreate(Params(3, 100, 100, 0, 60, -60, 0));
    ASSERT_TRUE(m);
    EXPECT_FALSE(ProjectionLatLonToPixel(*m, {95.0, 0.0}, px));  // no Mercator beyond a pole
    // The pole itself is still accepted and lands above the image, hence the negative row.
    EXPECT_TRUE(ProjectionLatLonToPixel(*m, {90.0, 0.0}, px));
    EXPECT_LT(px.y, 0);
    // The batch form marks the failed points only.
    std::vector<LatLon> in = {{10, 10}, {std::nan(""), 0}, {-10, -10}};
    std::vector<PixelPoint> out(3);
    std::vector<uint8_t> ok(3);
    // The return value counts the points that succeeded.
    EXPECT_EQ(ProjectionLatLonToPixels(*m, in, out, ok), 2u);
    EXPECT_EQ(ok, (std::vector<uint8_t>{1, 0, 1}));
    PixelPoint single;
    // The point after the failed one must keep its own place in the output and not move up.
    ASSERT_TRUE(ProjectionLatLonToPixel(*m, in[2], single));
    EXPECT_EQ(out[2].x, single.x);
    EXPECT_EQ(out[2].y, single.y);
    // The pixel-to-lat/lon batch agrees with single calls.
    std::vector<PixelPoint> pix = {{0, 0}, {50, 50}, {99, 3}};
    std::vector<LatLon> ll(3);
    EXPECT_EQ(ProjectionPixelsToLatLon(*m, pix, ll), 3u);
    // Exact equality: the batch has to give the same doubles as the single call.
    for (int i = 0; i < 3; ++i) {
        LatLon one;
        ASSERT_TRUE(ProjectionPixelToLatLon(*m, pix[i].x, pix[i].y, one));
        EXPECT_EQ(one.lat, ll[i].lat);
        EXPECT_EQ(one.lon, ll[i].lon);
    }
}

TEST(ProjectionTransformTest, InverseClampsAndWrapsOffImagePixels) {
    auto p = ProjectionCreate(Params(1, 100, 100, 0, 60, -60, 0));
    ASSERT_TRUE(p);
    LatLon ll;
    // 120 degrees over 100 rows is 1.2 a pixel, so row -1000 would be 60 + 1200 = 1260 degrees;
    // latitude is clamped to 90, while longitude wraps below.
    ASSERT_TRUE(ProjectionPixelToLatLon(*p, 50, -1000, ll));
    EXPECT_EQ(ll.lat, 90.0);
    ASSERT_TRUE(ProjectionPixelToLatLon(*p, 300, 50, ll));  // 300 east is 60 west
    EXPECT_NEAR(ll.lon, -60.0, 1e-9);
    ASSERT_TRUE(ProjectionPixelToLatLon(*p, -3500, 50, ll));  // 4260 west is 60 east
    EXPECT_NEAR(ll.lon, 60.0, 1e-9);
}

TEST(ProjectionDistanceTest, SamePixelIsZeroOtherwiseGreatCircle) {
    // Two degrees per pixel; pixel column 0 is 179 W, row 45 the equator.
    auto p = ProjectionCreate(Params(1, 179, 90, 0, 90, -90, 0));
    ASSERT_TRUE(p);
    double km = -1;
    ASSERT_TRUE(ProjectionPixelDistanceKm(*p, {10, 10}, {10, 10}, km));
    EXPECT_EQ(km, 0.0);
    // Column 90 begins at (90 - 89.5) * 2 = 1 degree east, exactly opposite 179 west, so the
    // distance is half the circumference.
    ASSERT_TRUE(ProjectionPixelDistanceKm(*p, {0, 45}, {90, 45}, km));
    EXPECT_NEAR(km, M_PI * EARTH_RADIUS_KM, 1e-6);
    ASSERT_TRUE(ProjectionPixelDistanceKm(*p, {90, 45}, {91, 45}, km));
    EXPECT_NEAR(km, M_PI / 90.0 * EARTH_RADIUS_KM, 1e-6);
    // From the equator to row 0, which is the pole: a quarter of the circumference.
    ASSERT_TRUE(ProjectionPixelDistanceKm(*p, {90, 45}, {90, 0}, km));
    EXPECT_NEAR(km, M_PI / 2.0 * EARTH_RADIUS_KM, 1e-6);
}

// --- Helpers ---------------------------------------------------------------------------------

TEST(GreatCircleTest, Examples) {
    double km = -1;
    ASSERT_TRUE(GreatCircleKm({0, 0}, {0, 180}, km));
    EXPECT_NEAR(km, 20004.56, 0.005);
    // Half the circumference for the sphere's radius of 6367.65 km.
    EXPECT_DOUBLE_EQ(km, M_PI * 6367.65);
    ASSERT_TRUE(GreatCircleKm({12.5, -40}, {12.5, -40}, km));
    // The same point must give exactly 0, with no remainder from rounding.
    EXPECT_EQ(km, 0.0);
    // From pole to pole the distance is the same whatever the two longitudes are.
    ASSERT_TRUE(GreatCircleKm({90, 0}, {-90, 77}, km));
    EXPECT_DOUBLE_EQ(km, M_PI * 6367.65);
    ASSERT_TRUE(GreatCircleKm({0, 0}, {90, 0}, km));
    EXPECT_NEAR(km, M_PI / 2 * 6367.65, 1e-9);
    EXPECT_FALSE(GreatCircleKm({std::nan(""), 0}, {0, 0}, km));
}

TEST(LongitudeOffsetTest, Examples) {
    // The offset goes from m to l the short way round. -170 - 170 is -340, which becomes 20. A
    // difference of exactly 180 or -180 keeps its sign, and only beyond that does it wrap: from
    // -10 to 171 is 181, which becomes -179.
    struct {
        double m, l, expected;
    } cases[] = {{170, -170, 20}, {-170, 170, -20}, {0, 180, 180},    {0, -180, -180},
                 {-10, 170, 180}, {-10, 171, -179}, {10, -170, -180}, {10, -171, 179},
                 {0, 0, 0},       {45, 90, 45},     {-45, -90, -45}};
    for (const auto& c : cases)
        EXPECT_EQ(LongitudeOffset(c.m, c.l), c.expected) << c.m << " " << c.l;
}

TEST(NormalizeTest, Examples) {
    // Latitude is clamped and longitude moves by whole turns: 725 - 720 = 5 and -540 + 360 = -180.
    // Both 180 and -180 count as normal and stay as they are.
    struct {
        LatLon in, out;
        bool changed;
    } cases[] = {{{95, 725}, {90, 5}, true},       {{-95, -725}, {-90, -5}, true},
                 {{10, 20}, {10, 20}, false},      {{0, 180}, {0, 180}, false},
                 {{0, 200}, {0, -160}, true},      {{0, -200}, {0, 160}, true},
                 {{0, -540}, {0, -180}, true},     {{0, 360}, {0, 0}, true},
                 {{-90, -180}, {-90, -180}, false}};
    for (const auto& c : cases) {
        LatLon p = c.in;
        // The result says whether the point was altered, so a point already in range must give
        // false.
        EXPECT_EQ(NormalizeLatLon(p), c.changed) << c.in.lat << " " << c.in.lon;
        EXPECT_EQ(p.lat, c.out.lat);
        EXPECT_EQ(p.lon, c.out.lon);
    }
    EXPECT_EQ(NormalizeLongitude(190.0), -170.0);
    EXPECT_EQ(NormalizeLongitude(-180.0), -180.0);
    EXPECT_EQ(NormalizeLongitude(725.0), 5.0);
}

}  // namespace
}  // namespace orva::geo
