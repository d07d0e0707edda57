/*
 * Paints on small palette-indexed maps through Canvas and compares the result pixel by pixel:
 * image, mask, changed area, undo state and colour counts. Painting mostly runs through Action(),
 * which commits the previous action, opens the drawing, runs the given calls and closes it, so the
 * undo state afterwards belongs to that action. Mask mode, clip and selected tools stay on the
 * canvas between actions, and tests that compare two ways of painting therefore give each way its
 * own map. After painting, UpdateColourCounts() is mostly called before the counts are checked.
 */
#include <gtest/gtest.h>

#include <random>

#include "canvas_test_support.h"
#include "map/canvas.h"

using namespace orva::map;
using namespace orva::test;

namespace {

// Members are destroyed in reverse order, so the canvas goes before the target it points to and
// the target before its map; keep this order. The map starts with 64 x 48 = 3072 pixels of entry
// 0, which the expected counts rely on.
struct CanvasFixture : ::testing::Test {
    std::unique_ptr<MapImage> map = NewMap(64, 48);
    MapDrawingTarget target{*map};
    Canvas canvas;
    void SetUp() override { ASSERT_TRUE(canvas.SetTarget(&target)); }
    void Pen(int style, int index) {
        PenDesc d;
        ASSERT_TRUE(LineStyle::ToPen(style, d));
        // ToPen() resets the colour to 0, so the colour is set after it. A failed ASSERT above
        // leaves only this helper, not the test that called it.
        d.colour = index;
        canvas.SelectTools(Canvas::CreatePen(d));
    }
    void Brush(int pattern, int index) {
        BrushDesc d;
        ASSERT_TRUE(FillPattern::ToBrush(pattern, d));
        d.colour = index;
        canvas.SelectTools(Canvas::CreateBrush(d));
    }
};

}  // namespace

TEST_F(CanvasFixture, LineLeavesItsEndPointUnpainted) {
    Pen(LineStyle::kSolid1, 3);
    struct Case {
        QPoint from, to;
    } cases[] = {{{2, 2}, {12, 2}}, {{5, 4}, {5, 20}}, {{30, 30}, {20, 20}}, {{40, 10}, {50, 15}}};
    for (const Case& c : cases) {
        Action(canvas, [&] {
            canvas.MoveTo(c.from.x(), c.from.y());
            canvas.LineTo(c.to.x(), c.to.y());
            EXPECT_EQ(canvas.CurrentPosition(), c.to);
        });
        EXPECT_EQ(map->Pixel(c.from.x(), c.from.y()), 3);
        EXPECT_EQ(map->Pixel(c.to.x(), c.to.y()), 0) << c.to.x() << "," << c.to.y();
    }
    // The first line covers x = 2..11 on row 2, which is 10 pixels, and none of the other lines
    // touches that row.
    EXPECT_EQ(CountPixels(*map, 3, QRect(0, 2, 64, 1)), 10);
    // The views were told about every stroke.
    EXPECT_TRUE(target.Changed().contains(QRect(2, 2, 10, 1)));
    // The sloped stroke spans x = 40..49 and y = 10..14, its end point (50,15) left out. The first
    // stroke is still covered too, so the changed area builds up over commits.
    EXPECT_TRUE(target.Changed().contains(QRect(40, 10, 10, 5)));
}

// A polyline leaves only its own end out: where an earlier segment runs through the end point,
// that pixel is painted, on the image and on the mask alike.
TEST_F(CanvasFixture, PolylineEndPointPaintedByAnEarlierSegment) {
    Pen(LineStyle::kSolid1, 3);
    canvas.State().maskMode = 1;
    struct Case {
        std::vector<QPoint> points;
        QPoint end;
        // In the first case the segments paint 10, 5 and 5 pixels, and (5,0) is already set by the
        // first one, so the end is painted. In the second the last segment runs from y = 5 to y =
        // 2, 4 pixels, and (5,1) stays clear because nothing else crosses it. The ring paints 20 +
        // 10 + 20 + 10 = 60, its end being its start.
        bool painted;
        int pixels;
    } cases[] = {
        {{{0, 0}, {10, 0}, {5, 5}, {5, 0}}, {5, 0}, true, 10 + 5 + 5},
        {{{0, 0}, {10, 0}, {5, 5}, {5, 1}}, {5, 1}, false, 10 + 5 + 4},
        {{{0, 20}, {20, 20}, {20, 30}, {0, 30}, {0, 20}}, {0, 20}, true, 60},  // a closed ring
    };
    for (const Case& c : cases) {
        map->Image().fill(0);
        map->Mask().fill(0);
        // Both fills write straight to the planes, so the counts are rebuilt by hand, and the
        // empty undo area drops the stroke of the previous case.
        map->RecountColours();
        canvas.SetUndoArea(QRect());
        Action(canvas, [&] { canvas.Polyline(c.points.data(), int(c.points.size())); });
        EXPECT_EQ(map->Pixel(c.end.x(), c.end.y()) == 3, c.painted) << c.end.x() << "," << c.end.y();
        EXPECT_EQ(map->Masked(c.end.x(), c.end.y()), c.painted) << c.end.x() << "," << c.end.y();
        EXPECT_EQ(CountPixels(*map, 3), c.pixels);
        EXPECT_EQ(CountMasked(*map), c.pixels);
    }
}

TEST_F(CanvasFixture, RectangleFillCoversExactlyItsSize) {
    canvas.SelectStock(StockObject::NullPen);
    Brush(FillPattern::kSolid, 5);
    Action(canvas, [&] { canvas.RectangleSized(3, 4, 7, 5); });
    EXPECT_EQ(CountPixels(*map, 5), 35);
    EXPECT_EQ(CountPixels(*map, 5, QRect(3, 4, 7, 5)), 35);
    canvas.UpdateColourCounts();
    EXPECT_TRUE(CountsExact(*map));
}

// The fast fill paints what the painter's outline-less rectangle paints: every hatch anchored
// at the image origin, on image and mask, inside the clip.
TEST(Canvas, FillRectPaintsAsTheRectangleWithoutOutline) {
    for (int pattern = FillPattern::kSolid; pattern <= FillPattern::kLast; ++pattern) {
        auto painted = NewMap(40, 30);
        auto filled = NewMap(40, 30);
        // Both maps get identical tools, mask mode and clip, and only the fill call differs, so a
        // difference between the planes comes from that call.
        for (MapImage* m : {painted.get(), filled.get()}) {
            MapDrawingTarget t(*m);
            Canvas c;
            ASSERT_TRUE(c.SetTarget(&t));
            c.State().maskMode = 1;
            c.SelectStock(StockObject::NullPen);
            BrushDesc d;
            ASSERT_TRUE(FillPattern::ToBrush(pattern, d));
            c.SelectTools(Canvas::CreateBrush(d.style, 7));
            c.SetClip(QRegion(2, 2, 20, 20) + QRegion(25, 5, 10, 20));
            Action(c, [&] {
                // The first rectangle starts left of the image and above the clip, the second is a
                // single pixel, and the third ends at y = 35 on a map 30 high and also crosses the
                // gap between the two clip parts.
                for (QRect r : {QRect(-3, 1, 30, 9), QRect(5, 12, 1, 1), QRect(9, 15, 31, 20)}) {
                    if (m == painted.get()) c.RectangleSized(r.x(), r.y(), r.width(), r.height());
                    else c.FillRect(r.x(), r.y(), r.width(), r.height());
                }
            });
            c.UpdateColourCounts();
            EXPECT_TRUE(CountsExact(*m));
            EXPECT_TRUE(t.Changed().contains(QRect(5, 12, 1, 1)));
        }
        EXPECT_EQ(painted->Image(), filled->Image()) << pattern;
        EXPECT_EQ(painted->Mask(), filled->Mask()) << pattern;
        EXPECT_GT(CountPixels(*filled, 7), 0);
    }
}

TEST_F(CanvasFixture, EndPixelModeCompletesOnlyTheOnePixelSolidPen) {
    const QPoint pts[] = {{2, 2}, {10, 2}, {10, 9}};
    Pen(LineStyle::kSolid1, 4);
    // The last argument turns on end pixel mode, which adds the end point (10,9) that a polyline
    // otherwise leaves out, and nothing beyond it at (11,9).
    Action(canvas, [&] { canvas.Polyline(pts, 3, true); });
    EXPECT_EQ(map->Pixel(10, 9), 4);
    EXPECT_EQ(map->Pixel(11, 9), 0);
    Action(canvas, [&] { canvas.Polyline(pts, 3, false); });  // drawn again without: same pixels
    // Two-pixel pens get no extra segment: end pixel mode changes nothing.
    auto wide = NewMap(20, 20);
    auto wideToo = NewMap(20, 20);
    for (MapImage* m : {wide.get(), wideToo.get()}) {
        MapDrawingTarget t(*m);
        Canvas c;
        ASSERT_TRUE(c.SetTarget(&t));
        c.SelectTools(Canvas::CreatePen(Qt::SolidLine, 2, 6));
        Action(c, [&] { c.Polyline(pts, 3, m == wide.get()); });
    }
    EXPECT_EQ(wide->Image(), wideToo->Image());
    EXPECT_GT(CountPixels(*wide, 6), 0);
}

TEST(CanvasHatchTest, HatchAlignsToTheImageOrigin) {
    // These ids are the hatches only, from horizontal to diagonal cross; a solid fill would hide a
    // shifted origin.
    for (int pattern = 9267; pattern <= 9272; ++pattern) {
        BrushDesc d;
        ASSERT_TRUE(FillPattern::ToBrush(pattern, d));
        // The hatch over the whole image is the reference.
        auto whole = NewMap(64, 48);
        auto map = NewMap(64, 48);
        MapDrawingTarget wt(*whole), mt(*map);
        Canvas wc, mc;
        ASSERT_TRUE(wc.SetTarget(&wt));
        ASSERT_TRUE(mc.SetTarget(&mt));
        for (Canvas* c : {&wc, &mc}) {
            c->SelectStock(StockObject::NullPen);
            c->SelectTools(Canvas::CreateBrush(d.style, 2));
        }
        Action(wc, [&] { wc.Rectangle(0, 0, 64, 48); });
        // A shape at an odd offset and a flood fill around it take the same cells.
        Action(mc, [&] { mc.Rectangle(5, 3, 30, 20); });
        // The seed (40,30) lies outside the rectangle. If either call anchored its hatch at the
        // shape or at the seed, the lines would not meet those of the whole-map reference.
        Action(mc, [&] { mc.FloodFill(40, 30); });
        EXPECT_EQ(map->Image(), whole->Image()) << pattern;
        // More than 192 and fewer than 1536 of the 3072 pixels must be set, which rules out an
        // empty or a solid fill passing as a hatch.
        EXPECT_GT(CountPixels(*map, 2), 64 * 48 / 16) << pattern;
        EXPECT_LT(CountPixels(*map, 2), 64 * 48 / 2) << pattern;
    }
}

TEST_F(CanvasFixture, UndoAfterFloodFillRestoresAndSecondUndoRedoes) {
    Brush(FillPattern::kSolid, 1);
    canvas.SelectStock(StockObject::NullPen);
    // Right and bottom are exclusive: 10..29 each way gives the 20 x 20 = 400 pixels subtracted
    // from the whole map below.
    Action(canvas, [&] { canvas.Rectangle(10, 10, 30, 30); });
    canvas.Commit();
    const QImage before = map->Image().copy();
    Brush(FillPattern::kSolid, 2);
    Action(canvas, [&] { canvas.FloodFill(0, 0); });
    canvas.UpdateColourCounts();
    const QImage after = map->Image().copy();
    EXPECT_EQ(map->Palette().GetCount(2), 64 * 48 - 400);
    EXPECT_TRUE(CountsExact(*map));
    ASSERT_TRUE(canvas.HasUndo());
    EXPECT_FALSE(canvas.IsRedo());
    EXPECT_STREQ(canvas.UndoMenuText(), "&Undo\tCtrl+Z");
    // UndoRedo() is one toggle: the first call restores the state before the fill, the second
    // brings the fill back, and IsRedo() and the menu text follow.
    canvas.UndoRedo();
    EXPECT_EQ(map->Image(), before);
    EXPECT_EQ(map->Palette().GetCount(2), 0);
    EXPECT_TRUE(CountsExact(*map));
    EXPECT_TRUE(canvas.IsRedo());
    EXPECT_STREQ(canvas.UndoMenuText(), "&Redo\tCtrl+Z");
    canvas.UndoRedo();
    EXPECT_EQ(map->Image(), after);
    EXPECT_TRUE(CountsExact(*map));
    EXPECT_TRUE(target.Modified());
}

TEST_F(CanvasFixture, PaintingAfterUndoDiscardsTheRedo) {
    Pen(9252, 3);
    Action(canvas, [&] {
        canvas.MoveTo(0, 5);
        canvas.LineTo(60, 5);
    });
    canvas.UndoRedo();
    ASSERT_TRUE(canvas.IsRedo());
    // Action() commits first, which makes the undone state final, so the stroke it then draws is
    // the only thing left to undo.
    Action(canvas, [&] {
        canvas.MoveTo(5, 0);
        canvas.LineTo(5, 40);
    });
    EXPECT_FALSE(canvas.IsRedo());
    canvas.UndoRedo();  // undoes the second stroke only; the first stays undone
    EXPECT_EQ(CountPixels(*map, 3), 0);
    EXPECT_TRUE(CountsExact(*map));
}

TEST_F(CanvasFixture, UseMaskProtectsMaskedPixelsAtFlush) {
    map->Image().fill(1);
    map->RecountColours();
    canvas.Commit();
    canvas.MaskPatBlt(QRect(20, 0, 10, 48), MaskRop::Set);
    canvas.Commit();
    // The mask over columns 20..29 is set before protection is switched on. The 5-pixel line then
    // crosses it from left to right and must appear on both sides but not between.
    canvas.State().useMask = true;
    Pen(LineStyle::kSolid5, 6);
    Action(canvas, [&] {
        canvas.MoveTo(0, 20);
        canvas.LineTo(63, 20);
    });
    EXPECT_EQ(CountPixels(*map, 6, QRect(20, 0, 10, 48)), 0);
    EXPECT_GT(CountPixels(*map, 6, QRect(0, 0, 20, 48)), 0);
    EXPECT_GT(CountPixels(*map, 6, QRect(30, 0, 34, 48)), 0);
    canvas.UpdateColourCounts();
    EXPECT_TRUE(CountsExact(*map));
}

TEST_F(CanvasFixture, MaskOnlyPaintingLeavesTheImage) {
    canvas.State().maskMode = 1;
    canvas.State().paintToImage = false;
    const QImage before = map->Image().copy();
    Pen(LineStyle::kSolid1, 7);
    Action(canvas, [&] {
        canvas.MoveTo(2, 10);
        canvas.LineTo(40, 10);
    });
    EXPECT_EQ(map->Image(), before);
    // x = 2..39 makes 38 mask bits; the end point (40,10) is left out as on the image.
    EXPECT_EQ(CountMasked(*map), 38);
    EXPECT_TRUE(map->Masked(2, 10));
    EXPECT_FALSE(map->Masked(40, 10));
    // A fill on the mask alone floods the region of equal mask value: everything below the line.
    Brush(FillPattern::kSolid, 7);
    Action(canvas, [&] { canvas.FloodFill(0, 30); });
    EXPECT_EQ(map->Image(), before);
    EXPECT_TRUE(map->Masked(0, 0));  // the line does not close the area off
    // The flood runs round both ends of the line, and together with the 38 bits the line already
    // had the whole mask is set.
    EXPECT_EQ(CountMasked(*map), 64 * 48);
    // Mode -1 clears along a stroke.
    canvas.State().maskMode = -1;
    Action(canvas, [&] {
        canvas.MoveTo(0, 0);
        canvas.LineTo(10, 0);
    });
    EXPECT_EQ(CountMasked(*map), 64 * 48 - 10);
    canvas.UndoRedo();
    EXPECT_EQ(CountMasked(*map), 64 * 48);
}

TEST_F(CanvasFixture, FloodFillOnImageMarksChangedPixelsOnTheMask) {
    canvas.State().maskMode = 1;
    Brush(FillPattern::kSolid, 4);
    canvas.SelectStock(StockObject::NullPen);
    Action(canvas, [&] { canvas.Rectangle(0, 0, 10, 10); });
    EXPECT_EQ(CountMasked(*map), 100);
    canvas.MaskPatBlt(map->Bounds(), MaskRop::Clear);
    canvas.Commit();
    Brush(FillPattern::kSolid, 5);
    Action(canvas, [&] { canvas.FloodFill(3, 3); });
    EXPECT_EQ(CountPixels(*map, 5), 100);
    EXPECT_EQ(CountMasked(*map), 100);
    EXPECT_TRUE(map->Masked(9, 9));
    EXPECT_FALSE(map->Masked(10, 9));
    // In mode -1 the changed pixels lose their mask bits, as every other primitive clears them.
    canvas.State().maskMode = -1;
    Brush(FillPattern::kSolid, 6);
    Action(canvas, [&] { canvas.FloodFill(3, 3); });
    EXPECT_EQ(CountPixels(*map, 6), 100);
    EXPECT_EQ(CountMasked(*map), 0);
}

TEST_F(CanvasFixture, NoTargetDoesNothingAndPassesNeedAPlane) {
    Canvas idle;
    EXPECT_FALSE(idle.BeginDrawing());
    idle.LineTo(5, 5);
    idle.UndoRedo();
    EXPECT_EQ(idle.GetImagePixel(0, 0), 0u);
    // With image painting off and mask mode 0 no plane is left to draw on, so BeginDrawing()
    // refuses although a target is set.
    canvas.State().paintToImage = false;
    canvas.State().maskMode = 0;
    EXPECT_FALSE(canvas.BeginDrawing());
}

TEST_F(CanvasFixture, RevertRectAndSetUndoAreaKeepCountsExact) {
    Brush(FillPattern::kSolid, 3);
    Action(canvas, [&] { canvas.Rectangle(0, 0, 20, 20); });
    canvas.RevertRect(QRect(0, 0, 10, 20));
    EXPECT_EQ(CountPixels(*map, 3), 10 * 20);
    EXPECT_TRUE(CountsExact(*map));
    canvas.SetUndoArea(QRect(0, 0, 5, 5));
    EXPECT_EQ(canvas.UndoArea(), QRect(0, 0, 5, 5));
    canvas.UndoRedo();
    EXPECT_TRUE(CountsExact(*map));
    canvas.SetUndoArea(QRect());
    EXPECT_FALSE(canvas.HasUndo());
}

TEST_F(CanvasFixture, ClipRegionBoundsEveryPrimitive) {
    canvas.SetClip(QRegion(10, 10, 20, 20));
    Brush(FillPattern::kSolid, 2);
    Pen(9251, 3);
    Action(canvas, [&] {
        canvas.Rectangle(0, 0, 64, 48);
        canvas.FloodFill(0, 0);  // outside the clip: nothing
        canvas.MoveTo(0, 15);
        canvas.LineTo(63, 15);
    });
    EXPECT_EQ(CountPixels(*map, 0, QRect(10, 10, 20, 20)), 0);
    // The clip holds 20 x 20 = 400 pixels: none inside may still be 0, and all the others must be.
    EXPECT_EQ(CountPixels(*map, 0), 64 * 48 - 400);
    EXPECT_FALSE(canvas.PtVisible(0, 0));
}

TEST_F(CanvasFixture, TextPaintsWithoutAntialiasing) {
    // EnsureGui() fails if an application object without GUI already exists, since a process can
    // have just one; the test is then skipped, not failed.
    if (!EnsureGui()) GTEST_SKIP() << "no GUI application for fonts";
    QFont font("DejaVu Sans");
    font.setPixelSize(14);
    canvas.SetFont(font);
    canvas.SetTextColour(7);
    canvas.State().maskMode = 1;
    int height = 0;
    Action(canvas, [&] { height = canvas.DrawText("Hi", QRect(4, 4, 60, 40), Qt::AlignLeft | Qt::AlignTop); });
    EXPECT_GT(height, 0);
    int painted = CountPixels(*map, 7);
    EXPECT_GT(painted, 10);
    EXPECT_EQ(painted + CountPixels(*map, 0), 64 * 48);  // no blended greys
    EXPECT_EQ(CountMasked(*map), painted);
    auto metrics = canvas.GetTextMetrics();
    ASSERT_TRUE(metrics);
    EXPECT_EQ(metrics->height, metrics->ascent + metrics->descent);
    auto widths = canvas.GetCharWidths(U'H');
    ASSERT_TRUE(widths);
    EXPECT_EQ(widths->a + widths->b + widths->c, canvas.GetTextExtent("H").width());
    canvas.UpdateColourCounts();
    EXPECT_TRUE(CountsExact(*map));
}

// Random strokes, fills, shapes, mask edits, undos and redos: after every step the counts
// equal a full recount.
TEST(CanvasRandomTest, CountsAlwaysEqualAFullRecount) {
    auto map = NewMap(97, 61, 12);
    MapDrawingTarget target(*map);
    Canvas canvas;
    ASSERT_TRUE(canvas.SetTarget(&target));
    // The fixed seed lets a failing step be repeated by running the same build again.
    std::mt19937 rng(20261222);
    auto r = [&](int n) { return int(rng() % unsigned(n)); };
    for (int step = 0; step < 400; ++step) {
        // Kinds 0 to 7 draw, 8 commits and 9 toggles undo; kind 7 reaches the default branch with
        // RoundRect().
        int kind = r(10);
        if (kind == 9) {
            canvas.UndoRedo();
        } else if (kind == 8) {
            canvas.Commit();
        } else {
            canvas.Commit();
            ASSERT_TRUE(canvas.BeginDrawing());
            canvas.SelectTools(Canvas::CreatePen(r(4) ? Qt::SolidLine : Qt::DashLine, 1 + r(5), r(12)));
            canvas.SelectTools(Canvas::CreateBrush(Qt::BrushStyle(r(9)), r(12)));
            canvas.State().useMask = r(4) == 0;
            // The start can lie up to 10 pixels off the left or top edge and the end beyond right
            // or bottom, and x1 < x0 or y1 < y0 occurs too, so clipping and reversed boxes are
            // exercised.
            int x0 = r(97) - 10, y0 = r(61) - 10, x1 = r(110), y1 = r(70);
            switch (kind) {
                case 0: canvas.MoveTo(x0, y0); canvas.LineTo(x1, y1); break;
                case 1: canvas.Rectangle(x0, y0, x1, y1); break;
                case 2: canvas.Ellipse(QRect(QPoint(x0, y0), QPoint(x1, y1))); break;
                case 3: canvas.FloodFill(r(97), r(61)); break;
                case 4: {
                    QPoint pts[] = {{x0, y0}, {x1, y0}, {x1, y1}, {r(97), r(61)}};
                    canvas.Polygon(pts, 4);
                    break;
                }
                case 5: canvas.MaskPatBlt(QRect(QPoint(x0, y0), QPoint(x1, y1)), MaskRop::Invert); break;
                case 6: canvas.Rectangle(-5, -5, 100, 70); break;  // more than half the image
                default: canvas.RoundRect(QRect(QPoint(x0, y0), QPoint(x1, y1))); break;
            }
            canvas.EndDrawing();
            // Updating the counts only sometimes lets RevertRect() run both with and without an
            // update just before it.
            if (r(3) == 0) canvas.UpdateColourCounts();
            if (r(5) == 0) canvas.RevertRect(QRect(r(97), r(61), r(40), r(40)));
        }
        canvas.UpdateColourCounts();
        // Outside the undo area image and undo copy agree, or undo would miss a change.
        const QRect u = canvas.UndoArea();
        for (int y = 0; y < 61; ++y)
            for (int x = 0; x < 97; ++x)
                if (!u.contains(x, y)) {
                    ASSERT_EQ(map->Pixel(x, y), canvas.UndoImage().constScanLine(y)[x])
                        << x << "," << y << " after step " << step;
                }
        ASSERT_TRUE(CountsExact(*map)) << "after step " << step << " kind " << kind;
    }
}

// Ellipses and rounded rectangles stay inside their box and reach its edges (to within the
// pixel the curve's sampling may leave at a tangent), outlined or filled.
TEST(CanvasShapeTest, ShapesFillTheirBoxExactly) {
    const QRect box(10, 7, 21, 13);
    for (bool outlined : {true, false}) {
        for (int shape = 0; shape < 2; ++shape) {
            auto map = NewMap(50, 30);
            MapDrawingTarget t(*map);
            Canvas c;
            ASSERT_TRUE(c.SetTarget(&t));
            // Only one tool is selected per run, so the other keeps the default of a fresh canvas.
            if (outlined) c.SelectTools(Canvas::CreatePen(Qt::SolidLine, 1, 3));
            else c.SelectTools(Canvas::CreateBrush(Qt::SolidPattern, 3));
            Action(c, [&] {
                if (shape) c.RoundRect(box);
                else c.Ellipse(box);
            });
            // The union of the painted pixels gives the tightest box round the shape, so
            // containment catches overshoot and the four differences catch a shape falling short
            // by more than one pixel.
            QRect painted;
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 50; ++x)
                    if (map->Pixel(x, y) == 3) painted |= QRect(x, y, 1, 1);
            EXPECT_TRUE(box.contains(painted)) << "shape " << shape << " outlined " << outlined;
            EXPECT_LE(painted.left() - box.left(), 1);
            EXPECT_LE(painted.top() - box.top(), 1);
            EXPECT_LE(box.right() - painted.right(), 1);
            EXPECT_LE(box.bottom() - painted.bottom(), 1);
            if (shape == 1) {
                EXPECT_EQ(painted, box);  // straight edges are exact
            }
        }
    }
}

// Moving a colour renumbers the pixels so the picture is unchanged, and a stroke still pending
// undo can be undone and redone over the renumbered image.
TEST_F(CanvasFixture, MovingAColourKeepsThePictureAndThePendingUndo) {
    Brush(FillPattern::kSolid, 2);
    canvas.SelectStock(StockObject::NullPen);
    // The two rectangles overlap at 5..9 in both directions. The first is committed, so undoing
    // the second must bring colour 2 back there.
    Action(canvas, [&] { canvas.Rectangle(0, 0, 10, 10); });
    canvas.Commit();
    Brush(FillPattern::kSolid, 5);
    Action(canvas, [&] { canvas.Rectangle(5, 5, 20, 20); });  // pending undo
    // Compares by colour value, not by index, since MoveColour() changes the indices while the
    // picture must look the same.
    auto colours = [&] {
        std::vector<uint32_t> c;
        for (int y = 0; y < map->Height(); ++y)
            for (int x = 0; x < map->Width(); ++x) c.push_back(map->Palette().GetColour(map->Pixel(x, y)));
        return c;
    };
    const auto look = colours();
    const std::string name5 = *map->Palette().GetName(5);
    std::array<uint8_t, kPaletteSize> remap{};
    ASSERT_TRUE(canvas.MoveColour(*map, 5, 1, &remap));  // 5 -> 1; 1..4 -> 2..5
    EXPECT_EQ(remap[5], 1);
    EXPECT_EQ(remap[1], 2);
    EXPECT_EQ(remap[4], 5);
    EXPECT_EQ(remap[0], 0);
    EXPECT_EQ(remap[6], 6);
    EXPECT_EQ(*map->Palette().GetName(1), name5);
    EXPECT_EQ(*map->Palette().GetName(3), "c2");
    EXPECT_EQ(int(map->Pixel(12, 12)), 1);
    EXPECT_EQ(int(map->Pixel(2, 2)), 3);
    EXPECT_EQ(colours(), look);
    EXPECT_TRUE(CountsExact(*map));
    EXPECT_TRUE(target.Modified());
    canvas.UndoRedo();  // the second rectangle goes; what it covered shows the old colours
    EXPECT_EQ(int(map->Pixel(12, 12)), 0);
    // The undo copy must have been renumbered together with the image: colour 2 comes back at
    // (7,7) as 3, its new index, and not as 2.
    EXPECT_EQ(int(map->Pixel(7, 7)), 3);
    EXPECT_EQ(map->Palette().GetCount(1), 0);
    EXPECT_TRUE(CountsExact(*map));
    canvas.UndoRedo();
    EXPECT_EQ(colours(), look);
    EXPECT_TRUE(CountsExact(*map));
    // Moving down the palette, and back: the picture and the names are as before.
    ASSERT_TRUE(canvas.MoveColour(*map, 1, 6));
    EXPECT_EQ(*map->Palette().GetName(6), name5);
    EXPECT_EQ(colours(), look);
    EXPECT_TRUE(CountsExact(*map));
    EXPECT_FALSE(canvas.MoveColour(*map, 1, 256));
    EXPECT_FALSE(canvas.MoveColour(*map, -1, 0));
    EXPECT_EQ(colours(), look);
}

// A map that is not the drawing target is renumbered alone.
TEST(CanvasMoveColour, MapWithoutTheCanvasIsRenumbered) {
    auto m = NewMap(8, 4, 4);
    for (int x = 0; x < 8; ++x) m->Image().scanLine(1)[x] = uint8_t(x % 4);
    m->RecountColours();
    Canvas canvas;
    // Entry 0 goes to 3 and 1..3 become 0..2, so on row 1 the values 0, 1, 2, 3 turn into 3, 0, 1,
    // 2. The canvas has no target here, so only the map passed in is renumbered.
    ASSERT_TRUE(canvas.MoveColour(*m, 0, 3));
    EXPECT_EQ(*m->Palette().GetName(3), "c0");
    EXPECT_EQ(*m->Palette().GetName(0), "c1");
    EXPECT_EQ(int(m->Pixel(0, 0)), 3);
    EXPECT_EQ(int(m->Pixel(1, 1)), 0);
    EXPECT_EQ(int(m->Pixel(3, 1)), 2);
    EXPECT_TRUE(CountsExact(*m));
}
