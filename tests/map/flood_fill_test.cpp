#include <gtest/gtest.h>

#include "map/flood_fill.h"

using namespace orva::map;

namespace {

// A plane from rows of characters: '.' = 0, '#' = 1, other digits their value.
QImage Plane(std::initializer_list<const char*> rows) {
    int h = int(rows.size()), w = int(strlen(*rows.begin()));
    QImage img(w, h, QImage::Format_Grayscale8);
    int y = 0;
    for (const char* r : rows) {
        for (int x = 0; x < w; ++x) img.scanLine(y)[x] = uchar(r[x] == '.' ? 0 : r[x] == '#' ? 1 : r[x] - '0');
        ++y;
    }
    return img;
}

int Count(const QImage& img, int value) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += img.constScanLine(y)[x] == value;
    return n;
}

}  // namespace

TEST(FloodFillTest, FillsTheFourConnectedAreaOnly) {
    QImage img = Plane({"....#...",
                        ".##.#.#.",
                        ".#..#...",
                        ".####.#.",
                        "#.......",
                        ".#######"});
    // The area left of the wall (the corner pixel (0,4) is walled off diagonally only).
    QRect r = FloodFillSurface(img, 0, 0, 5, kSolidPattern8);
    EXPECT_EQ(Count(img, 5), 10);
    EXPECT_EQ(img.constScanLine(5)[0], 0);  // reached only through a diagonal
    EXPECT_EQ(r, QRect(0, 0, 4, 4));
    // Refilling with the same value changes nothing and ends.
    FloodFillSurface(img, 0, 0, 5, kSolidPattern8);
    EXPECT_EQ(Count(img, 5), 10);
    EXPECT_TRUE(FloodFillSurface(img, 8, 0, 5, kSolidPattern8).isEmpty());
}

TEST(FloodFillTest, PatternIsAnchoredAtTheOrigin) {
    QImage img(16, 16, QImage::Format_Grayscale8);
    img.fill(0);
    FillPattern8 rows{};
    rows[2] = 0xFF;  // every row 2, 10: a horizontal hatch
    FloodFillSurface(img, 9, 9, 7, rows);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) EXPECT_EQ(img.constScanLine(y)[x], (y & 7) == 2 ? 7 : 0);
}

TEST(FloodFillTest, MonoPlaneAndClipRegion) {
    QImage mask(20, 4, QImage::Format_Mono);
    mask.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mask.fill(0);
    QRegion clip = QRegion(2, 0, 4, 4) | QRegion(10, 0, 3, 4);
    QRect r = FloodFillSurface(mask, 3, 1, 1, kSolidPattern8, &clip);
    EXPECT_EQ(r, QRect(2, 0, 4, 4));
    for (int x = 0; x < 20; ++x) EXPECT_EQ(mask.pixelIndex(x, 2), x >= 2 && x < 6 ? 1 : 0) << x;
    EXPECT_TRUE(FloodFillSurface(mask, 8, 1, 1, kSolidPattern8, &clip).isEmpty());
}
