/*
 * Exercises the map picture's data layer: packed bitmap blocks, the 8-bit image with its one-bit
 * mask and projection, the document palette, and the palette's byte form. Pixels flow into
 * histograms, histograms go through ApplyCounts into the palette's usage counts, and the palette
 * reports changes of use to its subscribers. Counts are only accepted when they add up to the
 * number of pixels, so an edit has to be counted before and after painting. Blocks are built from
 * planes or palettes, read back, then damaged one way at a time to see them refused. Palette
 * subscriptions are static and outlive any single palette.
 */
#include <gtest/gtest.h>

#include <random>

#include "projection/projection.h"
#include "map/map_image.h"
#include "map/packed_dib.h"
#include "map/palette_block.h"

using namespace orva::map;

namespace {

// The projection carries its own picture size, and AttachProjection compares it with the map's, so
// callers pass the map's dimensions to match and others to provoke a refusal. Both go through
// int16_t, which limits them to 32767.
orva::geo::MapProjection Equirect(int width, int height) {
    orva::geo::ProjectionParams p;
    p.geometry = orva::geo::PROJ_EQUIRECTANGULAR;
    p.parameterSet = orva::geo::kParamSetOneTrue;
    p.width = int16_t(width);
    p.height = int16_t(height);
    p.centralMeridian = 10;
    p.top = 60;
    p.bottom = -30;
    p.trueLat = 0;
    auto proj = orva::geo::ProjectionCreate(p);
    EXPECT_TRUE(proj.has_value());
    return *proj;
}

// Holds the arguments of one palette notification; the palette reference is left out, as only the
// index and flags are compared.
struct Recorded {
    int index;
    unsigned flags;
};

}  // namespace

TEST(PackedDibTest, Sizes) {
    // A block is a 40-byte header, 4 bytes per palette colour, and rows padded to 4 bytes. Here
    // that is 40 + 256 * 4 + 12 = 1076, the 10-byte row growing to 12. At one bit, 33 pixels need
    // 8 bytes a row: 40 + 8 + 2 * 8 = 64.
    EXPECT_EQ(Dib_Size(8, 10, 1), 1076u);
    EXPECT_EQ(Dib_Size(1, 33, 2), 64u);
    EXPECT_EQ(Dib_Size(24, 0, 5), 0u);
    EXPECT_EQ(Dib_Size(4, 3, 3), 12u + 26u * 4u);
    EXPECT_EQ(Dib_Size(24, 5, 2), 32u + 40u);
    // An unsupported depth gives size 0, the same answer as an empty dimension, so 0 means that no
    // block can be made.
    EXPECT_EQ(Dib_Size(7, 5, 2), 0u);
    auto dib = Dib_Create(8, 10, 1);
    ASSERT_EQ(dib.size(), 1076u);
    DibHeader h = DibHeader::Parse(dib.data());
    EXPECT_EQ(h.sizeImage, 12u);
    EXPECT_EQ(h.clrUsed, 256u);
    EXPECT_EQ(h.clrImportant, 256u);
}

// Compression 1 goes only with 8 bits and 2 only with 4. Dib_Validate also fills in the header it
// is given, which is why each case builds a fresh one.
TEST(PackedDibTest, ValidateTable) {
    struct Case {
        uint32_t size;
        int32_t w, h;
        uint16_t planes, bpp;
        uint32_t compression;
        bool ok;
    } cases[] = {
        {40, 5, 5, 1, 8, 0, true},   {40, 5, 5, 1, 8, 1, true},  {40, 5, 5, 1, 4, 2, true},
        {40, 5, 5, 1, 4, 1, false},  {40, 5, 5, 1, 8, 2, false}, {40, 5, 5, 1, 24, 1, false},
        {40, 5, 5, 1, 1, 0, true},   {40, 5, 5, 1, 24, 0, true}, {40, 5, 5, 1, 16, 0, false},
        {108, 5, 5, 1, 8, 0, false}, {40, 0, 5, 1, 8, 0, false}, {40, 5, 0, 1, 8, 0, false},
        {40, 5, 5, 2, 8, 0, false},  {40, 5, 5, 1, 8, 3, false},
    };
    for (const auto& c : cases) {
        DibHeader h;
        h.size = c.size;
        h.width = c.w;
        h.height = c.h;
        h.planes = c.planes;
        h.bitCount = c.bpp;
        h.compression = c.compression;
        // Both starting sizes are deliberately unlike the true one: 1 must be replaced, for
        // example by 16 * 5 = 80 at 24 bits, while 77 must survive.
        h.sizeImage = c.compression ? 77 : 1;
        EXPECT_EQ(Dib_Validate(h), c.ok) << c.size << " " << c.bpp << " " << c.compression;
        if (c.ok) {
            // Uncompressed sizes are recomputed; a run-length size is kept.
            EXPECT_EQ(h.sizeImage, c.compression ? 77u : Dib_RowBytes(c.bpp, 5) * 5);
            EXPECT_EQ(h.clrUsed, c.bpp == 1 ? 2u : c.bpp == 4 ? 16u : c.bpp == 8 ? 256u : 0u);
        }
    }
}

TEST(PackedDibTest, PlanesRoundTripBottomUp) {
    QImage image = NewImagePlane(5, 3);
    // At 11 pixels wide the mask's last pixel falls in the second byte of its row, so bit order
    // and byte stepping are both tested.
    QImage mask = NewMaskPlane(11, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) image.scanLine(y)[x] = uint8_t(10 * y + x);
    mask.setPixel(10, 0, 1);
    mask.setPixel(0, 2, 1);
    auto dib = Dib_FromImagePlane(image);
    auto mdib = Dib_FromMaskPlane(mask);
    ASSERT_TRUE(Dib_Validate(dib));
    ASSERT_TRUE(Dib_Validate(mdib));
    // Stored row 0 is the bottom row of the picture.
    EXPECT_EQ(dib[40 + 1024], 20);
    // The high byte 0x01 marks a palette index, here 10 * 1 + 3 = 13. A point outside gives plain
    // 0, which stays distinct from index 0 inside the picture, 0x01000000.
    EXPECT_EQ(Dib_GetPixel(dib, 3, 1), 0x01000000u + 13);
    EXPECT_EQ(Dib_GetPixel(dib, 5, 1), 0u);
    EXPECT_EQ(Dib_GetPixel(mdib, 10, 0), 0x01000001u);
    EXPECT_EQ(Dib_GetPixel(mdib, 9, 0), 0x01000000u);
    EXPECT_EQ(Dib_GetPixel(mdib, 0, 2), 0x01000001u);
    QImage back = Dib_ToPlane(dib);
    QImage mback = Dib_ToPlane(mdib);
    ASSERT_FALSE(back.isNull());
    ASSERT_FALSE(mback.isNull());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(back.scanLine(y)[x], image.scanLine(y)[x]);
    EXPECT_EQ(mback.pixelIndex(10, 0), 1);
    EXPECT_EQ(mback.pixelIndex(0, 2), 1);
    EXPECT_EQ(mback.pixelIndex(1, 2), 0);
    Histogram a{}, b{};
    // The rectangle covers x 1 to 3 and y 1 to 2, so the values 11, 12, 13, 21, 22 and 23 occur
    // once each. Counting on the bottom-up block must agree with counting on the top-down image.
    Dib_CountColours(dib, QRect(1, 1, 3, 2), a, true);
    CountColours(image, QRect(1, 1, 3, 2), b, true);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a[11], 1);
    EXPECT_EQ(a[23], 1);
    auto copy = Dib_Copy(dib);
    EXPECT_EQ(copy, dib);
    auto longer = dib;
    longer.push_back(7);
    EXPECT_EQ(Dib_Copy(longer), dib);  // as many bytes as the header says
    // A truncated block is not sound.
    dib.pop_back();
    EXPECT_TRUE(Dib_Copy(dib).empty());
    EXPECT_FALSE(Dib_Validate(dib));
    EXPECT_TRUE(Dib_ToPlane(dib).isNull());
}

TEST(MapImageTest, CreateAndLimits) {
    EXPECT_EQ(MapImage::Create(0, 5), nullptr);
    EXPECT_EQ(MapImage::Create(5, 10000), nullptr);
    EXPECT_EQ(MapImage::Create(-1, 5), nullptr);
    auto map = MapImage::Create(7, 4);
    ASSERT_NE(map, nullptr);
    EXPECT_FALSE(map->IsInvalid());
    EXPECT_EQ(map->Image().format(), QImage::Format_Grayscale8);
    EXPECT_EQ(map->Mask().format(), QImage::Format_Mono);
    EXPECT_EQ(map->Mask().color(1), qRgb(255, 255, 255));
    EXPECT_EQ(map->GetKmPerPixel(), 1.0);
    EXPECT_FALSE(map->GetTextPoint());
    EXPECT_TRUE(map->Palette().IsFree(0));
    EXPECT_EQ(MapImage::MemoryNeeded(10, 1), 1076u + Dib_Size(1, 10, 1) + 19472u);
    EXPECT_EQ(MapImage::MemoryNeeded(0, 1), 0u);

    EXPECT_TRUE(map->SetSelection(QRect(0, 0, 7, 4)));
    // A selection reaching past the map is refused and the previous one stays; an empty rectangle
    // is accepted and clears it.
    EXPECT_FALSE(map->SetSelection(QRect(0, 0, 8, 4)));
    EXPECT_EQ(map->GetSelection(), QRect(0, 0, 7, 4));
    EXPECT_TRUE(map->SetSelection(QRect()));
    EXPECT_TRUE(map->GetSelection().isEmpty());
    EXPECT_FALSE(map->SetTextPoint(7, 0));
    EXPECT_TRUE(map->SetTextPoint(6, 3));
    EXPECT_EQ(*map->GetTextPoint(), QPoint(6, 3));

    // Writing through scanLine goes past the palette, so its counts are stale until RecountColours
    // runs. Of 7 * 4 = 28 pixels two become 9, leaving 26 at 0.
    map->Image().scanLine(1)[2] = 9;
    map->Image().scanLine(3)[6] = 9;
    ASSERT_TRUE(map->RecountColours());
    EXPECT_EQ(map->Palette().GetCount(0), 26);
    EXPECT_EQ(map->Palette().GetCount(9), 2);
    auto header = map->GetRgbHeader();
    ASSERT_EQ(header.size(), 40u + 1024u);
    map->Palette().SetRgb(9, "Sea", 1, 2, 3);
    header = map->GetRgbHeader();
    // Colour 9 starts at 40 + 9 * 4 = 76 and is stored blue, green, red, so red sits two bytes
    // further on.
    EXPECT_EQ(header[40 + 36], 3);  // blue first
    EXPECT_EQ(header[40 + 38], 1);
}

TEST(MapImageTest, AttachProjection) {
    auto map = MapImage::Create(640, 480);
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->AttachProjection(Equirect(640, 480)));
    double km = map->GetKmPerPixel();
    EXPECT_GT(km, 1.0);
    EXPECT_LT(km, 100.0);
    auto other = MapImage::Create(641, 480);
    ASSERT_TRUE(other->AttachProjection(Equirect(641, 480)));
    // Taken by value, so the later comparison would notice if the refused attach had altered the
    // projection in place.
    auto before = *other->GetProjection();
    EXPECT_FALSE(other->AttachProjection(Equirect(640, 480)));
    ASSERT_NE(other->GetProjection(), nullptr);
    EXPECT_TRUE(*other->GetProjection() == before);
    other->DetachProjection();
    EXPECT_EQ(other->GetProjection(), nullptr);
    EXPECT_EQ(other->GetKmPerPixel(), 1.0);
}

TEST(DocPaletteTest, FindAndDefinedEntries) {
    DocPalette p;
    ColourEntry freeTemplate;
    // Find returns -2 for a template that is itself free, having neither name nor count, and -1
    // when a defined template has no match.
    EXPECT_EQ(p.Find(freeTemplate), -2);
    // Unnamed colours defined only by their counts match a nameless counted template.
    p.SetColour(4, 30, 10 | (20 << 8));
    p.SetCount(4, 5);
    ColourEntry t;
    t.red = 10;
    t.green = 20;
    t.blue = 30;
    t.count = 1;
    // The template's count of 1 matches the stored 5: the numbers need not be equal, both entries
    // just have to be in use.
    EXPECT_EQ(p.Find(t), 4);
    t.name = "x";
    EXPECT_EQ(p.Find(t), -1);
    // An empty name makes an entry defined even with count 0.
    EXPECT_TRUE(p.IsFree(7));
    p.SetName(7, "");
    EXPECT_FALSE(p.IsFree(7));
    EXPECT_EQ(p.FindFree(4), 5);
    EXPECT_EQ(p.FindFree(256), -2);
    EXPECT_EQ(p.FindFree(-1), -2);
    // Names compare without letter case; named entries order before unnamed ones.
    p.SetRgb(9, "Sea", 0, 0, 200);
    // The colour arguments swap places between these two calls: FindByNameColour takes blue and
    // then red with green in the high byte, FindOrAdd takes the red-green pair first.
    EXPECT_EQ(p.FindByNameColour("SEA", 200, 0), 9);
    EXPECT_EQ(p.FindOrAdd("sea", 0, 200), 9);
    EXPECT_EQ(p.FindOrAdd("Land", 0x00FF, 0), 0);
    EXPECT_EQ(p.GetColour(0), 0x0000FFu);
    ColourEntry named, unnamed;
    named.name = "b";
    unnamed.count = 1;
    EXPECT_LT(DocPalette::Compare(named, unnamed), 0);
    EXPECT_EQ(p.GetColour(300), 0u);
    EXPECT_FALSE(p.SetColour(1, 256, 0));
    // An index out of range counts as free, so IsFree cannot serve as a bounds check before
    // writing.
    EXPECT_TRUE(p.IsFree(-3));
}

TEST(DocPaletteTest, ApplyCountsAndNotification) {
    std::vector<Recorded> seen;
    int id = PaletteChanged::Subscribe(
        [&](const DocPalette&, int index, unsigned flags) { seen.push_back({index, flags}); });
    DocPalette p;
    Histogram h{};
    h[0] = 10;
    // With false the histogram replaces the counts, with true it is added to them; the last
    // argument is the pixel total the result must reach.
    EXPECT_TRUE(p.ApplyCounts(h, false, 10));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].index, 0);
    EXPECT_EQ(seen[0].flags, 0x02u);
    // A difference histogram: 3 pixels move from 0 to 5 and 2 to 6.
    Histogram d{};
    d[0] = -5;
    d[5] = 3;
    d[6] = 2;
    EXPECT_TRUE(p.ApplyCounts(d, true, 10));
    ASSERT_EQ(seen.size(), 2u);
    // Entries 5 and 6 both come into use, yet a single notification arrives, with index 0 and 0x08
    // added to the flags. Index 0 does not name a changed entry here, since colour 0 only drops
    // from 10 to 5 and stays in use.
    EXPECT_EQ(seen[1].index, 0);
    EXPECT_EQ(seen[1].flags, 0x0Au);
    EXPECT_EQ(p.GetCount(0), 5);
    // No usage change: no notification.
    Histogram same{};
    same[0] = -1;
    same[5] = 1;
    EXPECT_TRUE(p.ApplyCounts(same, true, 10));
    EXPECT_EQ(seen.size(), 2u);
    // Driving a count below 0 fails at that index; later cells stay as they were.
    Histogram bad{};
    bad[6] = -3;
    bad[7] = 4;
    EXPECT_FALSE(p.ApplyCounts(bad, true, 10));
    EXPECT_EQ(p.GetCount(6), 2);
    EXPECT_EQ(p.GetCount(7), 0);
    // A total that does not add up fails but keeps the stored counts.
    Histogram off{};
    off[1] = 11;
    EXPECT_FALSE(p.ApplyCounts(off, false, 10));
    EXPECT_EQ(p.GetCount(1), 11);
    // The callback holds a reference to the local vector, so the subscription must end before the
    // vector does.
    PaletteChanged::Unsubscribe(id);
    p.ApplyCounts(h, false, 10);
    EXPECT_EQ(seen.size(), 3u);  // the last change before unsubscribing only
}

TEST(DocPaletteTest, RandomPaintingCountsMatchRecount) {
    auto map = MapImage::Create(37, 23);
    // Gives colour 0 its starting count of 37 * 23 = 851; without it the first subtraction would
    // drive that count below 0.
    ASSERT_TRUE(map->RecountColours());
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        QRect r(int(rng() % 37), int(rng() % 23), int(1 + rng() % 12), int(1 + rng() % 9));
        r = r.intersected(map->Bounds());
        Histogram diff{};
        // Old pixels are subtracted before painting and new ones added afterwards over the same
        // rectangle, so diff holds new minus old and sums to 0. Counting after the paint alone
        // would lose the colours that were covered.
        CountColours(map->Image(), r, diff, false);
        uint8_t v = uint8_t(rng() % 6);
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) map->Image().scanLine(y)[x] = v;
        CountColours(map->Image(), r, diff, true);
        ASSERT_TRUE(map->Palette().ApplyCounts(diff, true, 37 * 23));
    }
    Histogram full{};
    CountColours(map->Image(), map->Bounds(), full, true);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(map->Palette().GetCount(i), full[size_t(i)]) << i;
}

TEST(DocPaletteTest, MergeColours) {
    DocPalette target;
    // Fills 254 of the 256 entries, leaving room for exactly two new colours. The first merge fits
    // because "t3" is found at 3 and takes no slot; adding "new3" asks for three slots and the
    // whole merge fails.
    for (int i = 0; i < 254; ++i) target.SetRgb(i, "t" + std::to_string(i), i, 0, 0);
    DocPalette incoming;
    incoming.SetRgb(0, "t3", 3, 0, 0);   // already there
    incoming.SetRgb(1, "new1", 1, 2, 3);
    incoming.SetRgb(2, "new2", 4, 5, 6);
    auto merged = DocPalette::MergeColours(target, incoming);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(*merged->GetName(254), "new1");
    EXPECT_EQ(*merged->GetName(255), "new2");
    EXPECT_EQ(merged->Find(incoming.Entry(0)), 3);
    incoming.SetRgb(3, "new3", 7, 8, 9);
    EXPECT_EQ(DocPalette::MergeColours(target, incoming), nullptr);
}

TEST(PaletteBlockTest, RoundTripAndRefusals) {
    DocPalette p;
    p.SetRgb(0, "Wasser", 0, 0, 255);
    p.SetRgb(1, std::nullopt, 1, 2, 3);
    p.SetRgb(2, "Rh\xC3\xB4ne", 10, 20, 30);
    auto block = PaletteBlock_Write(p, 3);
    // Four header bytes, three colours of 4 bytes, then names ending in a zero byte: "Wasser"
    // takes 7, the missing name 1, and the third 6, because its two-byte UTF-8 letter becomes one
    // byte.
    ASSERT_EQ(block.size(), 4u + 12u + 7u + 1u + 6u);
    EXPECT_EQ(block[0], 16);
    EXPECT_EQ(block[2], 3);
    EXPECT_EQ(block[4 + 8], 10);  // red low byte of the third colour
    EXPECT_EQ(block[4 + 12 + 7 + 1 + 2], 0xF4);  // code page 1252
    auto back = PaletteBlock_Read(block.data(), block.size());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(*back->GetName(0), "Wasser");
    EXPECT_EQ(*back->GetName(2), "Rh\xC3\xB4ne");
    EXPECT_EQ(back->GetColour(2), 10u | (20u << 8) | (30u << 16));
    EXPECT_FALSE(back->IsFree(1));  // carried colours stay defined
    EXPECT_TRUE(back->IsFree(3));

    // Each refusal starts again from the intact block, so only one fault is present at a time. The
    // count is little-endian in bytes 2 and 3 and must lie from 1 to 256.
    auto bad = block;
    bad[0] = 15;
    EXPECT_EQ(PaletteBlock_Read(bad.data(), bad.size()), nullptr);
    bad = block;
    bad[2] = 0;
    EXPECT_EQ(PaletteBlock_Read(bad.data(), bad.size()), nullptr);
    bad = block;
    bad[2] = 1;
    bad[3] = 1;  // 257
    EXPECT_EQ(PaletteBlock_Read(bad.data(), bad.size()), nullptr);
    // One byte short cuts off the last name's terminator, and 3 bytes do not even hold the header.
    EXPECT_EQ(PaletteBlock_Read(block.data(), block.size() - 1), nullptr);
    EXPECT_EQ(PaletteBlock_Read(block.data(), 3), nullptr);
    EXPECT_TRUE(PaletteBlock_Write(p, 0).empty());
    EXPECT_TRUE(PaletteBlock_Write(p, 257).empty());
}
