/*
 * Covers the rules that tie the painting commands to one another and the mask edits made through a
 * canvas. The command rules work on a plain PaintingState, where each step starts from the state
 * the previous one left, so the order of calls matters. The edits run on a real map and are
 * checked by counting masked pixels and by undoing the last one.
 */
#include <gtest/gtest.h>

#include "canvas_test_support.h"
#include "map/mask_ops.h"
#include "map/painting_state.h"

using namespace orva::map;
using namespace orva::test;

TEST(PaintingStateTest, CommandRules) {
    PaintingState s;
    // A false last argument disables the command, and Apply then refuses it too.
    EXPECT_FALSE(PaintingCommand_State(s, kCmdPaintMaskSet, false).enabled);
    EXPECT_FALSE(PaintingCommand_Apply(s, kCmdPaintMaskSet, false));
    // Paint to Map with the mask off: disabled, stays on.
    EXPECT_FALSE(PaintingCommand_Apply(s, kCmdPaintToMap, true));
    EXPECT_TRUE(s.paintToImage);
    ASSERT_TRUE(PaintingCommand_Apply(s, kCmdPaintMaskSet, true));
    EXPECT_EQ(s.maskMode, 1);
    EXPECT_TRUE(s.paintToImage);
    EXPECT_TRUE(PaintingCommand_State(s, kCmdPaintMaskSet, true).checked);
    // Use-mask on while setting mask bits: only the mask is painted; off again: the image too.
    ASSERT_TRUE(PaintingCommand_Apply(s, kCmdPaintMasking, true));
    EXPECT_TRUE(s.useMask);
    EXPECT_FALSE(s.paintToImage);
    // The mask cannot be switched off while it is in use, so the next call ends that use first.
    EXPECT_FALSE(PaintingCommand_State(s, kCmdPaintMaskOff, true).enabled);
    ASSERT_TRUE(PaintingCommand_Apply(s, kCmdPaintMasking, true));
    EXPECT_FALSE(s.useMask);
    EXPECT_TRUE(s.paintToImage);
    ASSERT_TRUE(PaintingCommand_Apply(s, kCmdPaintToMap, true));
    EXPECT_FALSE(s.paintToImage);
    ASSERT_TRUE(PaintingCommand_Apply(s, kCmdPaintToMap, true));
    EXPECT_TRUE(s.paintToImage);
    ASSERT_TRUE(PaintingCommand_Apply(s, kCmdPaintMaskClear, true));
    EXPECT_EQ(s.maskMode, -1);
    ASSERT_TRUE(PaintingCommand_Apply(s, kCmdPaintMaskOff, true));
    EXPECT_EQ(s.maskMode, 0);
    EXPECT_TRUE(s.paintToImage);
    // The Mask menu's Paint to Mask toggles between +1 and off.
    ASSERT_TRUE(PaintingCommand_Apply(s, kCmdMaskPaintToMask, true));
    EXPECT_EQ(s.maskMode, 1);
    ASSERT_TRUE(PaintingCommand_Apply(s, kCmdMaskPaintToMask, true));
    EXPECT_EQ(s.maskMode, 0);
}

TEST(MaskEditTest, SelectionEditsAreUndoable) {
    auto map = NewMap(40, 30);
    // Locals are destroyed in reverse order, so the canvas goes before its target and the target
    // before the map.
    MapDrawingTarget target(*map);
    Canvas canvas;
    ASSERT_TRUE(canvas.SetTarget(&target));
    EXPECT_FALSE(MaskEdit_Enabled(kCmdMaskInvert, QRect()));
    EXPECT_FALSE(MaskEdit_Apply(canvas, kCmdMaskInvert, QRect()));
    EXPECT_TRUE(MaskEdit_Enabled(kCmdMaskClear, QRect()));
    ASSERT_TRUE(MaskEdit_Apply(canvas, kCmdMaskAdd, QRect(3, 2, 10, 5)));
    EXPECT_EQ(CountMasked(*map), 50);
    EXPECT_TRUE(target.Modified());
    // Columns 8 to 17 of row 2 are inverted: 8 to 12 were masked and are cleared, 13 to 17 become
    // masked.
    ASSERT_TRUE(MaskEdit_Apply(canvas, kCmdMaskInvert, QRect(8, 2, 10, 1)));
    EXPECT_EQ(CountMasked(*map), 50 - 5 + 5);
    EXPECT_FALSE(map->Masked(8, 2));
    EXPECT_TRUE(map->Masked(15, 2));
    // Only columns 3 and 4 of the five masked rows fall inside, hence 10 pixels fewer.
    ASSERT_TRUE(MaskEdit_Apply(canvas, kCmdMaskRemove, QRect(0, 0, 5, 30)));
    EXPECT_EQ(CountMasked(*map), 50 - 10);
    QImage before = map->Mask().copy();
    // Clearing ignores the empty selection and wipes the whole mask.
    ASSERT_TRUE(MaskEdit_Apply(canvas, kCmdMaskClear, QRect()));
    EXPECT_EQ(CountMasked(*map), 0);
    canvas.UndoRedo();
    EXPECT_EQ(map->Mask(), before);
}
