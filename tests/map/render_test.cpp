/*
 * Renders a small map whose colours follow from pixel positions and compares the result with an
 * independent calculation of which source pixel belongs at each place. Destinations start in a
 * marker colour, so pixels that must stay undrawn can be checked as well. Positive zooms magnify
 * and zooms below -1 reduce by taking one pixel out of each block. The last test leaves pixels
 * aside and follows how a palette is prepared and announced again after a colour change.
 */
#include <gtest/gtest.h>

#include "map/display_palette.h"
#include "map/map_image.h"

using namespace orva::map;

namespace {

// Map colours here have blue 7, so this marker cannot be mistaken for one. The alpha byte must be
// FF because an RGB32 image reports its pixels as opaque.
constexpr QRgb kUntouched = 0xFF123456;

// A 20 x 12 map whose pixel (x, y) has index (x + 20 y) % 200, colour i = (i, 255 - i, 7).
std::unique_ptr<MapImage> Numbered() {
    auto map = MapImage::Create(20, 12);
    // Indexes repeat after 200, so rows 10 and 11 show the same colours as rows 0 and 1.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) map->Image().scanLine(y)[x] = uint8_t((x + 20 * y) % 200);
    for (int i = 0; i < 200; ++i) map->Palette().SetRgb(i, std::nullopt, i, 255 - i, 7);
    return map;
}

QRgb ColourOf(int x, int y) {
    int i = (x + 20 * y) % 200;
    return qRgb(i, 255 - i, 7);
}

QImage Canvas(int w, int h) {
    QImage dest(w, h, QImage::Format_RGB32);
    dest.fill(kUntouched);
    return dest;
}

}  // namespace

TEST(RenderTest, ZoomAndReduceShowTheRightSourcePixels) {
    auto map = Numbered();
    struct Case {
        int zoom, sx, sy;
    } cases[] = {{1, 0, 0}, {1, 3, 2}, {2, 1, 1}, {4, 5, 0}, {8, 0, 3}, {3, 2, 2},
                 {-2, 0, 0}, {-4, 6, 5}, {-3, 1, 1}, {0, 4, 4}, {-1, 2, 0}};
    for (const auto& c : cases) {
        QImage dest = Canvas(64, 48);
        ASSERT_TRUE(DisplayPalette_Render(dest, map->Palette(), QRect(0, 0, 64, 48), c.sx, c.sy,
                                          c.zoom, map->Image(), nullptr));
        // n is the number of destination pixels per source pixel, m the source step when reducing.
        // Zooms 0 and -1 leave both at 1 and so draw at natural size.
        int n = std::max(c.zoom, 1), m = c.zoom < -1 ? -c.zoom : 1;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                if (n > 4 && (x % n == n - 1 || y % n == n - 1)) continue;  // grid
                // The origin is first rounded down to a multiple of m. At zoom 3 from column 2,
                // destination x = 10 shows 2 + 10 / 3 = 5; at zoom -4 from column 6, x = 1 shows 4
                // + 4 = 8.
                int col = c.sx / m * m + m * (x / n), row = c.sy / m * m + m * (y / n);
                QRgb want = col < 20 && row < 12 ? ColourOf(col, row) : kUntouched;
                ASSERT_EQ(dest.pixel(x, y), want)
                    << "zoom " << c.zoom << " origin " << c.sx << "," << c.sy << " at " << x << "," << y;
            }
    }
    // Reducing by 4 from source column 6 starts at column 4.
    QImage dest = Canvas(4, 2);
    ASSERT_TRUE(DisplayPalette_Render(dest, map->Palette(), QRect(0, 0, 4, 2), 6, 0, -4,
                                      map->Image(), nullptr));
    EXPECT_EQ(dest.pixel(0, 0), ColourOf(4, 0));
    EXPECT_EQ(dest.pixel(1, 0), ColourOf(8, 0));
    EXPECT_EQ(dest.pixel(0, 1), ColourOf(4, 4));
}

TEST(RenderTest, DrawsOnlyInsideTheDestinationRectangle) {
    auto map = Numbered();
    for (int zoom : {1, 2, 8, -2}) {
        QImage dest = Canvas(60, 40);
        QRect r(13, 7, 21, 9);  // not aligned to the zoom
        ASSERT_TRUE(DisplayPalette_Render(dest, map->Palette(), r, 0, 0, zoom, map->Image(), nullptr));
        int n = std::max(zoom, 1), m = zoom < -1 ? -zoom : 1;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) {
                bool inside = r.contains(x, y);
                // The rectangle only clips: the picture stays anchored at the destination's
                // corner, not at r. At zoom 2, pixel (13, 7) therefore shows source (6, 3). At
                // zoom -2 the picture is only 10 x 6, so it ends before r begins and nothing is
                // drawn, yet the call succeeds.
                int col = m * (x / n), row = m * (y / n);
                bool onMap = col < 20 && row < 12;
                if (!inside || !onMap) {
                    ASSERT_EQ(dest.pixel(x, y), kUntouched) << zoom << " " << x << "," << y;
                } else if (!(n > 4 && (x % n == n - 1 || y % n == n - 1))) {
                    ASSERT_EQ(dest.pixel(x, y), ColourOf(col, row)) << zoom << " " << x << "," << y;
                }
            }
    }
}

TEST(RenderTest, GridAboveZoomFour) {
    auto map = Numbered();
    QImage dest = Canvas(32, 32);
    ASSERT_TRUE(DisplayPalette_Render(dest, map->Palette(), QRect(0, 0, 32, 32), 0, 0, 8,
                                      map->Image(), nullptr));
    // Above zoom 4 the last column and row of each cell belong to the grid, which is black with
    // white crossings. Zoom 8 puts crossings where both coordinates leave remainder 7, such as (7,
    // 7) and (15, 23).
    EXPECT_EQ(dest.pixel(7, 0), qRgb(0, 0, 0));
    EXPECT_EQ(dest.pixel(0, 7), qRgb(0, 0, 0));
    EXPECT_EQ(dest.pixel(6, 7), qRgb(0, 0, 0));
    EXPECT_EQ(dest.pixel(7, 7), qRgb(255, 255, 255));
    EXPECT_EQ(dest.pixel(15, 23), qRgb(255, 255, 255));
    EXPECT_EQ(dest.pixel(6, 6), ColourOf(0, 0));
    EXPECT_EQ(dest.pixel(8, 8), ColourOf(1, 1));
    QImage four = Canvas(16, 16);
    ASSERT_TRUE(DisplayPalette_Render(four, map->Palette(), QRect(0, 0, 16, 16), 0, 0, 4,
                                      map->Image(), nullptr));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(four.pixel(x, y), ColourOf(x / 4, y / 4));
}

TEST(RenderTest, MaskOverlay) {
    auto map = Numbered();
    map->Mask().setPixel(3, 2, 1);
    for (int x = 0; x < 20; ++x) map->Mask().setPixel(x, 5, 1);  // a fully masked row
    // Reducing by 2 samples even columns and rows only, so neither the masked pixel (3, 2) nor row
    // 5 is met and no overlay may appear. The other two zooms show both.
    for (int zoom : {1, 2, -2}) {
        QImage dest = Canvas(40, 24);
        ASSERT_TRUE(DisplayPalette_Render(dest, map->Palette(), QRect(0, 0, 40, 24), 0, 0, zoom,
                                          map->Image(), &map->Mask()));
        int n = std::max(zoom, 1), m = zoom < -1 ? -zoom : 1;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 40; ++x) {
                int col = m * (x / n), row = m * (y / n);
                if (col >= 20 || row >= 12) continue;
                QRgb want = map->Masked(col, row) ? kMaskOverlayColour : ColourOf(col, row);
                ASSERT_EQ(dest.pixel(x, y), want) << zoom << " " << x << "," << y;
            }
    }
    EXPECT_EQ(kMaskOverlayColour, qRgb(140, 96, 51));
}

TEST(RenderTest, RefusesBadArguments) {
    auto map = Numbered();
    QImage dest = Canvas(10, 10);
    const auto& p = map->Palette();
    EXPECT_FALSE(DisplayPalette_Render(dest, p, QRect(0, 0, 0, 5), 0, 0, 1, map->Image(), nullptr));
    EXPECT_FALSE(DisplayPalette_Render(dest, p, QRect(-1, 0, 5, 5), 0, 0, 1, map->Image(), nullptr));
    // Source columns run from 0 to 19, so 20 is the first origin outside.
    EXPECT_FALSE(DisplayPalette_Render(dest, p, QRect(0, 0, 5, 5), 20, 0, 1, map->Image(), nullptr));
    EXPECT_FALSE(DisplayPalette_Render(dest, p, QRect(0, 0, 5, 5), 0, -1, 1, map->Image(), nullptr));
    // One column narrower than the map: a mask has to match the image size.
    QImage wrongMask = NewMaskPlane(19, 12);
    EXPECT_FALSE(DisplayPalette_Render(dest, p, QRect(0, 0, 5, 5), 0, 0, 1, map->Image(), &wrongMask));
    QImage grey(10, 10, QImage::Format_Grayscale8);
    EXPECT_FALSE(DisplayPalette_Render(grey, p, QRect(0, 0, 5, 5), 0, 0, 1, map->Image(), nullptr));
    // A rectangle larger than the destination is clipped to it.
    EXPECT_TRUE(DisplayPalette_Render(dest, p, QRect(0, 0, 500, 500), 0, 0, 8, map->Image(), nullptr));
    EXPECT_EQ(DisplayPalette_RenderedSize(20, 12, 0, 0, 8), QSize(160, 96));
    // The origin rounds down to (4, 0), which leaves 16 columns and 12 rows, or 4 x 3 after
    // reduction.
    EXPECT_EQ(DisplayPalette_RenderedSize(20, 12, 6, 1, -4), QSize(4, 3));
}

TEST(RenderTest, PrepareAnnouncesChangedPalettesOnce) {
    ASSERT_TRUE(DisplayPalette_Init());
    DocPalette palette;
    int announced = 0;
    unsigned lastFlags = 0;
    int id = PaletteChanged::Subscribe([&](const DocPalette& p, int index, unsigned flags) {
        // The subscription is not bound to one palette, so the callback filters by address. The
        // index test keeps out reports about single entries other than 0, such as entry 3 changed
        // below.
        if (&p == &palette && index == 0) {
            ++announced;
            lastFlags = flags;
        }
    });
    EXPECT_TRUE(DisplayPalette_Prepare(palette));
    EXPECT_EQ(lastFlags, 0x18u);
    // Nothing has changed since the last call, so the palette is current and no second
    // announcement goes out. That is why the total below is 2 for three calls.
    EXPECT_FALSE(DisplayPalette_Prepare(palette));
    palette.SetRgb(3, "x", 1, 2, 3);  // a colour change makes it out of date again
    EXPECT_TRUE(DisplayPalette_Prepare(palette));
    EXPECT_EQ(announced, 2);
    PaletteChanged::Unsubscribe(id);
    DisplayPalette_Term();
}
