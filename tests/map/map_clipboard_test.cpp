/*
 * Follows a piece of a map through the clipboard: copied into a bitmap block and a palette block,
 * pasted as a floating selection whose pixels are already document indices, then moved and dropped
 * into the image. A canvas needs its target set before a paste or lift, and each drop here runs
 * between BeginDrawing and EndDrawing. The tests share one small source map, so the same 4 x 3
 * selection and its three colours recur in the expected values. Refused pastes, undo, the mask and
 * the palette's pixel counts are checked along the way.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "canvas_test_support.h"
#include "map/floating_selection.h"
#include "map/mask_ops.h"
#include "map/map_clipboard.h"
#include "map/packed_dib.h"
#include "map/palette_block.h"

using namespace orva::map;
using namespace orva::test;

namespace {

// A map whose selection (2, 2)-(6, 5) uses colours 3, 7 and 200 only.
std::unique_ptr<MapImage> ThreeColourMap() {
    auto m = MapImage::Create(10, 8);
    m->Palette().SetRgb(0, "Background", 255, 255, 255);
    m->Palette().SetRgb(3, "Sea", 0, 0, 200);
    m->Palette().SetRgb(7, "Land", 0, 160, 0);
    m->Palette().SetRgb(200, "Ice", 230, 240, 250);
    // Each of the three rows reads 3, 7, 7, 200 from x = 2 to x = 5.
    for (int y = 2; y < 5; ++y)
        for (int x = 2; x < 6; ++x) m->Image().scanLine(y)[x] = uchar(x < 3 ? 3 : x < 5 ? 7 : 200);
    // The pixels were written straight into the image, past the palette's counts, so these must be
    // rebuilt before a test can compare them.
    m->RecountColours();
    return m;
}

}  // namespace

TEST(MapClipboardTest, CopyGivesACompactTableAndPaletteBlock) {
    auto m = ThreeColourMap();
    auto blocks = MapClip_Copy(*m, QRect(2, 2, 4, 3));
    ASSERT_TRUE(blocks);
    DibHeader h = DibHeader::Parse(blocks->dib.data());
    EXPECT_EQ(h.width, 4);
    EXPECT_EQ(h.height, 3);
    EXPECT_EQ(h.bitCount, 8);
    EXPECT_EQ(h.clrUsed, 3u);
    EXPECT_EQ(h.clrImportant, 3u);
    // A 40-byte header, three 4-byte colour entries and three rows of 4 pixels: 64 bytes. A row of
    // 4 one-byte pixels already ends on a 4-byte boundary, so it needs no padding.
    ASSERT_EQ(blocks->dib.size(), 40u + 3 * 4 + 4 * 3);
    const uint8_t* table = blocks->dib.data() + 40;
    // blue, green, red, 0 in ascending document order: 3, 7, 200
    const uint8_t want[12] = {200, 0, 0, 0, 0, 160, 0, 0, 250, 240, 230, 0};
    EXPECT_EQ(std::memcmp(table, want, 12), 0);
    const uint8_t* bits = table + 12;
    for (int row = 0; row < 3; ++row) {
        // Pixels are positions in the compact table, not document entries: 3, 7, 7, 200 becomes 0,
        // 1, 1, 2. All rows are alike, so the check does not depend on their order.
        const uint8_t rowWant[4] = {0, 1, 1, 2};
        EXPECT_EQ(std::memcmp(bits + row * 4, rowWant, 4), 0) << row;
    }
    auto pal = PaletteBlock_Read(blocks->palette.data(), blocks->palette.size());
    ASSERT_TRUE(pal);
    EXPECT_EQ(PaletteBlock_Count(blocks->palette.data(), blocks->palette.size()), 3);
    // The palette block follows the order of the bitmap's table, so position 0 names the colour
    // that pixel value 0 stands for.
    EXPECT_EQ(*pal->GetName(0), "Sea");
    EXPECT_EQ(*pal->GetName(1), "Land");
    EXPECT_EQ(*pal->GetName(2), "Ice");
    // Colours are packed with red in the low byte, unlike the bitmap table, which starts with
    // blue.
    EXPECT_EQ(pal->GetColour(2), 230u | (240u << 8) | (250u << 16));
    // Wholly outside the 10 x 8 map, so there is nothing to copy and no blocks come back.
    EXPECT_FALSE(MapClip_Copy(*m, QRect(20, 20, 3, 3)));
}

TEST(MapClipboardTest, PasteIntoAMapWithTheColoursAddsNone) {
    auto src = ThreeColourMap();
    auto blocks = MapClip_Copy(*src, QRect(2, 2, 4, 3));
    ASSERT_TRUE(blocks);
    auto dst = ThreeColourMap();
    // Declared before the canvas that is given its address, so it is destroyed after it.
    MapDrawingTarget target(*dst);
    Canvas canvas;
    ASSERT_TRUE(canvas.SetTarget(&target));
    int freeBefore = 0;
    for (int i = 0; i < 256; ++i) freeBefore += dst->Palette().IsFree(i);
    ASSERT_EQ(MapClip_Paste(canvas, blocks->dib.data(), blocks->dib.size(), blocks->palette.data(),
                            blocks->palette.size()),
              PasteError::None);
    int freeAfter = 0;
    for (int i = 0; i < 256; ++i) freeAfter += dst->Palette().IsFree(i);
    EXPECT_EQ(freeAfter, freeBefore);
    // Placed at (6, 4) and dropped: document indices, counts exact, undoable.
    MapClip_SetRect(canvas, QRect(6, 4, 1, 1));
    ASSERT_TRUE(MapClip_IsFloating(canvas));
    // SetRect takes only the position from its rectangle: 1 x 1 went in, and the selection keeps
    // its own 4 x 3.
    EXPECT_EQ(MapClip_GetRect(canvas), QRect(6, 4, 4, 3));
    ASSERT_TRUE(canvas.BeginDrawing());
    MapClip_Drop(canvas);
    canvas.EndDrawing();
    // Table positions 0, 1 and 2 have been mapped back to entries 3, 7 and 200. With the corner at
    // (6, 4), the pixel at (9, 5) is the last column of the second row, hence 200.
    EXPECT_EQ(dst->Pixel(6, 4), 3);
    EXPECT_EQ(dst->Pixel(7, 6), 7);
    EXPECT_EQ(dst->Pixel(9, 5), 200);
    EXPECT_TRUE(CountsExact(*dst));
    // Undo of a paste: the drop is swapped back out and committed, which ends the selection.
    canvas.UndoRedo();
    canvas.Commit();
    EXPECT_FALSE(MapClip_IsFloating(canvas));
    EXPECT_EQ(dst->Pixel(6, 4), 0);
    EXPECT_TRUE(CountsExact(*dst));
}

TEST(MapClipboardTest, PasteFailsWhenTheMapLacksFreeEntries) {
    auto src = ThreeColourMap();
    auto blocks = MapClip_Copy(*src, QRect(2, 2, 4, 3));
    auto dst = MapImage::Create(10, 8);
    // Fills entries 0 to 253 with colours that match none of the three copied ones. Two of the 256
    // entries stay free, one too few for the paste.
    for (int i = 0; i < 254; ++i) dst->Palette().SetRgb(i, "x" + std::to_string(i), i, 1, 2);
    dst->RecountColours();
    const DocPalette before = dst->Palette();
    MapDrawingTarget target(*dst);
    Canvas canvas;
    ASSERT_TRUE(canvas.SetTarget(&target));
    EXPECT_EQ(MapClip_Paste(canvas, blocks->dib.data(), blocks->dib.size(), blocks->palette.data(),
                            blocks->palette.size()),
              PasteError::PaletteFull);
    EXPECT_FALSE(canvas.Floating().HasBitmap());
    // A refused paste must not leave the colours that would have fitted behind, so every entry is
    // compared with the copy taken before.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(DocPalette::Compare(dst->Palette().Entry(i), before.Entry(i)), 0);
}

TEST(MapClipboardTest, PasteWithoutPaletteTakesTheTableColours) {
    auto src = ThreeColourMap();
    auto blocks = MapClip_Copy(*src, QRect(2, 2, 4, 3));
    auto dst = MapImage::Create(10, 8);
    dst->Palette().SetRgb(0, "Background", 255, 255, 255);
    dst->RecountColours();
    MapDrawingTarget target(*dst);
    Canvas canvas;
    ASSERT_TRUE(canvas.SetTarget(&target));
    // With no palette block there are no names to go by, only the colours of the bitmap's table.
    ASSERT_EQ(MapClip_Paste(canvas, blocks->dib.data(), blocks->dib.size()), PasteError::None);
    // Three new unnamed... empty-named colours in entries 1, 2, 3.
    for (int i = 1; i <= 3; ++i) {
        ASSERT_NE(dst->Palette().GetName(i), nullptr);
        EXPECT_EQ(*dst->Palette().GetName(i), "");
    }
    EXPECT_EQ(dst->Palette().GetColour(3), 230u | (240u << 8) | (250u << 16));
    // The floating bits hold document entries before any drop: the last column had table position
    // 2 and now holds entry 3, since entry 0 was taken.
    EXPECT_EQ(canvas.Floating().Bits().constScanLine(0)[3], 3);
    // Placed wholly outside the image: not dropped.
    MapClip_SetRect(canvas, QRect(20, 20, 1, 1));
    ASSERT_TRUE(canvas.BeginDrawing());
    MapClip_Drop(canvas);
    canvas.EndDrawing();
    EXPECT_FALSE(canvas.HasUndo());
}

TEST(MapClipboardTest, CorruptBlocksAreRefused) {
    auto src = ThreeColourMap();
    auto blocks = MapClip_Copy(*src, QRect(2, 2, 4, 3));
    auto dst = ThreeColourMap();
    MapDrawingTarget target(*dst);
    Canvas canvas;
    ASSERT_TRUE(canvas.SetTarget(&target));
    // Pastes an edited copy of a good block. The header is stored after the edit, so an edit made
    // through the raw bytes must lie beyond the header or it is overwritten.
    auto withHeader = [&](auto edit) {
        std::vector<uint8_t> d = blocks->dib;
        DibHeader h = DibHeader::Parse(d.data());
        edit(h, d);
        h.Store(d.data());
        return MapClip_Paste(canvas, d.data(), d.size());
    };
    EXPECT_EQ(withHeader([](DibHeader& h, auto&) { h.height = 0; }), PasteError::CorruptBitmap);
    EXPECT_EQ(withHeader([](DibHeader& h, auto&) { h.width = -4; }), PasteError::CorruptBitmap);
    EXPECT_EQ(withHeader([](DibHeader& h, auto&) { h.clrUsed = 300; }), PasteError::TooManyColours);
    EXPECT_EQ(withHeader([](DibHeader& h, auto&) { h.bitCount = 4; }), PasteError::CorruptBitmap);
    // 30000 rows of 4 bytes need 120000 bytes, while the block holds 12 bytes of pixels.
    EXPECT_EQ(withHeader([](DibHeader& h, auto&) { h.height = 30000; }), PasteError::CorruptBitmap);
    // Widths whose row size the usual helper refuses must not slip through as rows of 0 bytes.
    EXPECT_EQ(withHeader([](DibHeader& h, auto&) { h.width = 0x0A000000; }), PasteError::CorruptBitmap);
    EXPECT_EQ(withHeader([](DibHeader& h, auto&) { h.width = 10000; h.height = 1; }), PasteError::CorruptBitmap);
    EXPECT_EQ(withHeader([](DibHeader&, auto& d) { d.resize(d.size() - 1); }), PasteError::CorruptBitmap);
    // A pixel beyond the colour table.
    EXPECT_EQ(withHeader([](DibHeader&, auto& d) { d[40 + 12] = 9; }), PasteError::CorruptBitmap);
    // Too short to hold even the 40-byte header.
    EXPECT_EQ(MapClip_Paste(canvas, blocks->dib.data(), 12), PasteError::CorruptBitmap);
    EXPECT_EQ(PasteError_MessageId(PasteError::CorruptBitmap), 1474);
    EXPECT_EQ(PasteError_MessageId(PasteError::TooManyColours), 1473);
    EXPECT_EQ(PasteError_MessageId(PasteError::PaletteFull), 1476);
    EXPECT_EQ(PasteError_MessageId(PasteError::NoTarget), 0);
}

TEST(MapClipboardTest, LiftMoveAndDropUnderMaskModes) {
    auto m = ThreeColourMap();
    MapDrawingTarget target(*m);
    Canvas canvas;
    ASSERT_TRUE(canvas.SetTarget(&target));
    ASSERT_TRUE(MapClip_Lift(canvas, QRect(2, 2, 4, 3)));
    // In this mode a drop also marks the pixels it covers in the mask, which the 12 masked pixels
    // below show.
    canvas.State().maskMode = 1;
    MapClip_SetRect(canvas, QRect(5, 5, 1, 1));
    ASSERT_TRUE(canvas.BeginDrawing());
    MapClip_Drop(canvas);
    canvas.EndDrawing();
    EXPECT_EQ(m->Pixel(5, 5), 3);
    EXPECT_EQ(m->Pixel(8, 7), 200);
    EXPECT_TRUE(m->Masked(5, 5));
    EXPECT_TRUE(m->Masked(8, 7));  // clipped to the image: 4 x 3 placed at (5,5) keeps 4 x 3
    EXPECT_EQ(CountMasked(*m), 12);
    EXPECT_TRUE(CountsExact(*m));
    // Moving: revert the old place, drop at the new one, all inside one undo.
    canvas.RevertRect(MapClip_GetRect(canvas));
    // The revert above has to come first, as it asks for the selection's current rectangle. At (7,
    // 6) the selection overhangs the 10 x 8 image, so only 3 columns and 2 rows of it can land.
    MapClip_SetRect(canvas, QRect(7, 6, 1, 1));
    ASSERT_TRUE(canvas.BeginDrawing());
    MapClip_Drop(canvas);
    canvas.EndDrawing();
    EXPECT_EQ(m->Pixel(5, 5), 0);
    EXPECT_EQ(m->Pixel(7, 6), 3);
    EXPECT_TRUE(CountsExact(*m));
    // A single undo takes back the moved drop together with its mask marks, and the first place
    // stays clear as well.
    canvas.UndoRedo();
    EXPECT_EQ(m->Pixel(7, 6), 0);
    EXPECT_EQ(CountMasked(*m), 0);
    EXPECT_TRUE(CountsExact(*m));
}

TEST(MapClipboardTest, PaintingCommandsDropTheFloatingSelectionAgain) {
    auto m = ThreeColourMap();
    MapDrawingTarget target(*m);
    Canvas canvas;
    ASSERT_TRUE(canvas.SetTarget(&target));
    ASSERT_TRUE(MapClip_Lift(canvas, QRect(2, 2, 4, 3)));
    // At (0, 0) the whole selection lies inside the image, so a drop that marks the mask covers
    // exactly 4 x 3 = 12 pixels.
    MapClip_SetRect(canvas, QRect(0, 0, 1, 1));
    ASSERT_TRUE(canvas.BeginDrawing());
    MapClip_Drop(canvas);
    canvas.EndDrawing();
    // The mask mode was left at its default, under which a drop does not mark the mask.
    EXPECT_EQ(CountMasked(*m), 0);
    // Paint to Mask set: the selection is dropped again and marks its rectangle.
    ASSERT_TRUE(PaintingCommand_Do(canvas, kCmdPaintMaskSet));
    EXPECT_EQ(CountMasked(*m), 12);
    EXPECT_TRUE(MapClip_IsFloating(canvas));
    // Paint to Mask clear: the drop clears what it covers.
    ASSERT_TRUE(PaintingCommand_Do(canvas, kCmdPaintMaskClear));
    EXPECT_EQ(CountMasked(*m), 0);
    // Repeated drops of the same selection must not count its pixels twice.
    EXPECT_TRUE(CountsExact(*m));
}
