/*
 * Checks the id tables behind line styles and fill patterns, and the slots that hold a current
 * choice from each. A slot starts at a default id and takes a new one only if its table has it;
 * the tables then turn an id into a pen or brush description, or refuse it. Pen ids run from 9249
 * to 9258 and brush ids from 9265 to 9272, so the ids just outside those ranges are the ones tried
 * for refusal.
 */
#include <gtest/gtest.h>

#include "map/fill_pattern.h"
#include "map/line_style.h"
#include "map/style_slots.h"

using namespace orva::map;

TEST(LineStyleTest, SlotsStartAtTheirDefaultsAndKeepThem) {
    StyleSlots styles;
    EXPECT_EQ(styles.Line(LineStyle::kSlotGridLines), 9250);
    styles.SetLine(LineStyle::kSlotGridLines, 9253);
    EXPECT_EQ(styles.Line(LineStyle::kSlotGridLines), 9253);
    styles.SetLine(LineStyle::kSlotGeography, 1234);  // outside the table
    EXPECT_EQ(styles.Line(LineStyle::kSlotGeography), 0);
    EXPECT_EQ(styles.Fill(FillPattern::kSlotPaintTool), 9266);
    // 9264 is one below the first brush id, so the slot reads 0 instead of keeping its default
    // 9266.
    styles.SetFill(FillPattern::kSlotPaintTool, 9264);
    EXPECT_EQ(styles.Fill(FillPattern::kSlotPaintTool), 0);
    // Another owner's slots are its own.
    EXPECT_EQ(StyleSlots().Line(LineStyle::kSlotGridLines), 9250);
}

TEST(LineStyleTest, PensOfTheTable) {
    // For the solid pens tried here the width is the id less 9249: 9252 gives 3 and 9254 gives 5.
    struct Case {
        int id;
        Qt::PenStyle style;
        int width;
    } cases[] = {{9249, Qt::NoPen, 0},  {9250, Qt::SolidLine, 1}, {9252, Qt::SolidLine, 3},
                 {9254, Qt::SolidLine, 5}, {9255, Qt::DotLine, 1},  {9256, Qt::DashLine, 1},
                 {9257, Qt::DashDotLine, 1}, {9258, Qt::DashDotDotLine, 1}};
    for (const Case& c : cases) {
        PenDesc pen;
        // Starts at a value other than 0, so the colour check below proves that ToPen writes the
        // field.
        pen.colour = 77;
        ASSERT_TRUE(LineStyle::ToPen(c.id, pen)) << c.id;
        EXPECT_EQ(pen.style, c.style) << c.id;
        EXPECT_EQ(pen.width, c.width) << c.id;
        EXPECT_EQ(pen.colour, 0) << c.id;
    }
    PenDesc pen;
    EXPECT_FALSE(LineStyle::ToPen(9248, pen));
    EXPECT_FALSE(LineStyle::ToPen(9259, pen));
}

TEST(LineStyleTest, BrushesOfTheTable) {
    struct Case {
        int id;
        Qt::BrushStyle style;
    } cases[] = {{9265, Qt::NoBrush},      {9266, Qt::SolidPattern}, {9267, Qt::HorPattern},
                 {9268, Qt::VerPattern},   {9269, Qt::CrossPattern}, {9270, Qt::FDiagPattern},
                 {9271, Qt::BDiagPattern}, {9272, Qt::DiagCrossPattern}};
    for (const Case& c : cases) {
        BrushDesc brush;
        ASSERT_TRUE(FillPattern::ToBrush(c.id, brush)) << c.id;
        EXPECT_EQ(brush.style, c.style) << c.id;
    }
    BrushDesc brush;
    EXPECT_FALSE(FillPattern::ToBrush(9273, brush));
}

TEST(LineStyleTest, DescriptionsLoad) {
    EXPECT_TRUE(LineStyle::LoadDescriptions());
    EXPECT_TRUE(FillPattern::LoadDescriptions());
    EXPECT_STREQ(LineStyle::Description(9250), "Solid lines 1 pixel wide");
    EXPECT_STREQ(FillPattern::Description(9269), "Cross grid hatched fill");
    // An unknown id gives an empty string, not null: EXPECT_STREQ would fail on a null pointer.
    EXPECT_STREQ(LineStyle::Description(1), "");
}
