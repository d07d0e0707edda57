#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "map/map_image.h"
#include "print/map_print_job.h"
#include "print/map_print_layout.h"

using namespace orva::mapwin;
using orva::map::MapImage;

namespace {

// A 300-DPI printer with an A4 page without margins (2480 x 3508 dots).
PrinterValues A4At300() {
    PrinterValues p;
    p.exists = p.bitmaps = true;
    p.resX = p.resY = 300;
    p.pageX = 2480;
    p.pageY = 3508;
    return p;
}

MapPrintLayout Layout(QSize area, const PrinterValues& printer = A4At300()) {
    MapPrintLayout layout(area, 96, 96);
    layout.SetPrinter(printer);
    return layout;
}

std::pair<int, int> Shown(double v) {
    TwoDecimals d = SplitTwoDecimals(v);
    return {d.whole, d.hundredths};
}

}  // namespace

TEST(MapPrintLayoutTest, OnScreenSizeOfA640By480Map) {
    MapPrintLayout layout = Layout({640, 480});
    EXPECT_EQ(Shown(layout.PrintedInchesX()), std::make_pair(6, 66));
    EXPECT_EQ(Shown(layout.PrintedInchesY()), std::make_pair(5, 0));
    EXPECT_EQ(layout.Pages(), 1);
}

TEST(MapPrintLayoutTest, ScaleHundredPrintsOnePixelPerDot) {
    MapPrintLayout layout = Layout({640, 480});
    layout.SetScale(100);
    EXPECT_EQ(layout.PrintedDotsX(), 640);
    EXPECT_EQ(layout.PrintedDotsY(), 480);
    EXPECT_EQ(layout.ScalePercent(), 100);
    auto bands = PrintBands(layout, false, false);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0].dest, QRect(0, 0, 640, 480));
}

TEST(MapPrintLayoutTest, ScaleFieldFollowsEverySizeChange) {
    MapPrintLayout layout = Layout({640, 480});
    EXPECT_EQ(layout.ScalePercent(), 312);  // 300 / 96 of the screen size
    layout.SetFitToPage();
    // The width limits: 2480 / 640 of a dot per pixel.
    EXPECT_EQ(layout.PrintedDotsX(), 2480);
    EXPECT_EQ(layout.ScalePercent(), 387);
    EXPECT_EQ(layout.Pages(), 1);
}

TEST(MapPrintLayoutTest, FitToPageKeepsTheShapeOnTheLimitingSide) {
    struct Case {
        QSize area;
        int wantX, wantY;
    } cases[] = {
        {{1000, 100}, 2480, 248},    // wide: the width limits
        {{100, 1000}, 350, 3508},    // tall: the height limits
        {{9999, 9999}, 2480, 2480},  // square on a tall page
    };
    for (const Case& c : cases) {
        MapPrintLayout layout = Layout(c.area);
        layout.SetFitToPage();
        EXPECT_EQ(layout.PrintedDotsX(), c.wantX) << c.area.width();
        EXPECT_EQ(layout.PrintedDotsY(), c.wantY) << c.area.width();
        EXPECT_EQ(layout.Pages(), 1);
        EXPECT_EQ(PrintBands(layout, false, false).size(), 1u) << c.area.width();
    }
}

TEST(MapPrintLayoutTest, MarginRules) {
    struct Case {
        const char* what;
        double stored[4];  // left, right, top, bottom
        int typed;         // margin typed afterwards (-1 none)
        double value;      // its value
        double want[4];
    } cases[] = {
        {"stored margins kept on whole dots",
         {1.001, 0.5, 0.25, 0.25},
         -1,
         0,
         {1.0, 0.5, 0.25, 0.25}},
        {"less than an inch printable resets left and right",
         {4.0, 4.0, 1, 1},
         -1,
         0,
         {0, 0, 1, 1}},
        {"less than an inch printable resets top and bottom", {0, 0, 6, 5.5}, -1, 0, {0, 0, 0, 0}},
        {"typed margin limited by the opposite one",
         {0, 3.0, 0, 0},
         kMarginLeft,
         6.0,
         {2480 / 300.0 - 1.0 - 3.0, 3.0, 0, 0}},
        {"typed negative margin becomes 0", {1, 1, 1, 1}, kMarginTop, -2.0, {1, 1, 0, 1}},
        {"typed margin rounded down to a dot",
         {0, 0, 0, 0},
         kMarginBottom,
         0.0049,
         {0, 0, 0, 1 / 300.0}},
    };
    for (const Case& c : cases) {
        MapPrintLayout layout = Layout({640, 480});
        layout.SetStoredMargins(c.stored[0], c.stored[1], c.stored[2], c.stored[3]);
        if (c.typed >= 0) layout.SetMargin(Margin(c.typed), c.value);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(layout.MarginInches(Margin(i)), c.want[i], 1e-9)
                << c.what << " margin " << i;
        EXPECT_GE(layout.PrintableInchesX(), 1.0 - 1e-9) << c.what;
        EXPECT_GE(layout.PrintableInchesY(), 1.0 - 1e-9) << c.what;
    }
}

TEST(MapPrintLayoutTest, PagesFollowThePrintableArea) {
    struct Case {
        QSize area;
        int scale;
        double margins[4];
        int pages;
    } cases[] = {
        {{3720, 300}, 100, {0, 0, 0, 0}, 2},       // 1.5 printable widths
        {{2480, 3508}, 100, {0, 0, 0, 0}, 1},      // exactly one page
        {{2481, 3508}, 100, {0, 0, 0, 0}, 2},      // one dot more
        {{2480, 3508}, 100, {1, 1, 1, 1}, 4},      // margins push it onto four
        {{9999, 9999}, 100, {0, 0, 0, 0}, 5 * 3},  // 9999 / 2480 x 9999 / 3508
        // 99.99 dots a pixel: 21 columns of 2180 dots and 32 rows of 3208 a page (the printed
        // dots alone would claim 30 x 15 pages)
        {{640, 480}, 9999, {0.5, 0.5, 0.5, 0.5}, 31 * 15},
    };
    for (const Case& c : cases) {
        MapPrintLayout layout = Layout(c.area);
        layout.SetStoredMargins(c.margins[0], c.margins[1], c.margins[2], c.margins[3]);
        layout.SetScale(c.scale);
        EXPECT_EQ(layout.Pages(), c.pages) << c.area.width() << "x" << c.area.height();
        // The page loop prints exactly the pages announced.
        EXPECT_EQ(int(PrintBands(layout, false, false).size()), c.pages)
            << c.area.width() << "x" << c.area.height();
    }
}

TEST(MapPrintLayoutTest, WithoutPrinterTheScreenStandsIn) {
    PrinterValues none;
    MapPrintLayout layout = Layout({640, 480}, none);
    EXPECT_FALSE(layout.PrinterUsable());
    EXPECT_EQ(layout.PrinterResX(), 96);
    EXPECT_EQ(layout.PageDotsX(), 640);
    EXPECT_EQ(layout.PageDotsY(), 480);

    PrinterValues noBitmaps;
    noBitmaps.exists = true;
    noBitmaps.resX = noBitmaps.resY = 600;
    noBitmaps.physicalMmX = 210;
    noBitmaps.physicalMmY = 297;
    MapPrintLayout layout2 = Layout({640, 480}, noBitmaps);
    EXPECT_FALSE(layout2.PrinterUsable());
    EXPECT_EQ(layout2.PageDotsX(), 210 * 96 * 10 / 254);
    EXPECT_EQ(layout2.PageDotsY(), 297 * 96 * 10 / 254);
}

TEST(MapPrintLayoutTest, CentringUsesTheSparePrintableArea) {
    MapPrintLayout layout = Layout({640, 480});
    layout.SetStoredMargins(0.5, 0.5, 1.0, 1.0);
    layout.SetScale(100);
    auto bands = PrintBands(layout, true, true);
    ASSERT_EQ(bands.size(), 1u);
    int printableX = 2480 - 300, printableY = 3508 - 600;
    EXPECT_EQ(bands[0].dest,
              QRect(150 + (printableX - 640) / 2, 300 + (printableY - 480) / 2, 640, 480));
    bands = PrintBands(layout, false, false);
    EXPECT_EQ(bands[0].dest.topLeft(), QPoint(150, 300));
}

namespace {

// Pages painted into pictures, one per page.
// Pages as pictures: by default an A4 page at 300 DPI drawn at a tenth of its dots.
class PictureOutput final : public PageOutput {
public:
    PictureOutput(QSize size = {2480 / 10, 3508 / 10}, double scale = 0.1)
        : size_(size), scale_(scale) {}
    QPainter* BeginPage() override {
        pages.emplace_back(size_, QImage::Format_RGB32);
        pages.back().fill(Qt::white);
        painter = std::make_unique<QPainter>(&pages.back());
        painter->scale(scale_, scale_);
        return painter.get();
    }
    bool EndPage() override {
        painter.reset();
        return !failEnd;
    }
    std::vector<QImage> pages;
    std::unique_ptr<QPainter> painter;
    bool failEnd = false;

private:
    QSize size_;
    double scale_;
};

}  // namespace

TEST(MapPrintJobTest, EveryCopyCountsItsPagesFromOneAndShowsTheMapColours) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    auto map = MapImage::Create(3720, 300);
    map->Palette().SetRgb(0, "Background", 255, 255, 255);
    map->Palette().SetRgb(1, "Red", 255, 0, 0);
    // The right half is red: it comes onto the second page of each copy.
    for (int y = 0; y < 300; ++y) memset(map->Image().scanLine(y) + 2480, 1, 3720 - 2480);
    MapPrintLayout layout = Layout({3720, 300});
    layout.SetScale(100);
    MapPrintOptions options;
    options.copies = 2;
    options.header = "Header";
    PictureOutput out;
    std::vector<std::tuple<int, int, int>> seen;
    MapPrintResult r =
        PrintMapPages(*map, layout, options, out, [&](int copy, int page, int pages) {
            seen.emplace_back(copy, page, pages);
            return true;
        });
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.pagesPrinted, 4);
    std::vector<std::tuple<int, int, int>> want = {{1, 1, 2}, {1, 2, 2}, {2, 1, 2}, {2, 2, 2}};
    EXPECT_EQ(seen, want);
    ASSERT_EQ(out.pages.size(), 4u);
    EXPECT_EQ(out.pages[0].pixel(50, 20), qRgb(255, 255, 255));
    EXPECT_EQ(out.pages[1].pixel(50, 20), qRgb(255, 0, 0));
    EXPECT_EQ(out.pages[1].pixel(50, 40), qRgb(255, 255, 255));  // below the 300 rows
    EXPECT_EQ(out.pages[3].pixel(50, 20), qRgb(255, 0, 0));
    // The header is drawn: some dark pixel in the top rows of the first page.
    bool dark = false;
    for (int y = 0; y < 6 && !dark; ++y)
        for (int x = 0; x < out.pages[0].width() && !dark; ++x)
            dark = qGray(out.pages[0].pixel(x, y)) < 200;
    EXPECT_TRUE(dark);

    // A page that cannot be finished stops the job after it.
    PictureOutput failing;
    failing.failEnd = true;
    r = PrintMapPages(*map, layout, options, failing);
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(failing.pages.size(), 1u);
    // Stopping from the notice prints nothing more.
    PictureOutput stopped;
    r = PrintMapPages(*map, layout, options, stopped, [](int, int page, int) { return page < 2; });
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(stopped.pages.size(), 1u);
}

// The header and footer take lines of their own: with no margins the map starts below the
// header, its rows end above the footer, and no text falls on the map.
TEST(MapPrintLayoutTest, HeaderAndFooterKeepLinesOfTheirOwn) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name};
    QGuiApplication app(argc, argv);
    PrinterValues small = A4At300();
    small.pageX = 600;
    small.pageY = 800;
    auto map = MapImage::Create(600, 400);
    map->Palette().SetRgb(0, "Red", 255, 0, 0);
    struct Case {
        const char* header;
        const char* footer;
        double topMargin;
        int mapTop;
    } cases[] = {
        {"Header", "", 0.0, TextLineDots(300)},
        {"Header", "Footer", 0.0, TextLineDots(300)},
        {"", "Footer", 0.0, 0},
        {"Header", "", 0.5, 150},  // a margin taller than the line keeps its place
    };
    for (const Case& c : cases) {
        MapPrintLayout layout = Layout({600, 400}, small);
        layout.SetScale(100);
        layout.SetStoredMargins(0, 0, c.topMargin, 0);
        layout.SetTextLines(*c.header != 0, *c.footer != 0);
        const int footerTop = 800 - (*c.footer ? TextLineDots(300) : 0);
        auto bands = PrintBands(layout, false, false);
        ASSERT_FALSE(bands.empty());
        EXPECT_EQ(bands[0].dest.top(), c.mapTop) << c.header << c.footer;
        for (const PrintBand& b : bands) {
            EXPECT_GE(b.dest.top(), c.mapTop);
            EXPECT_LE(b.dest.bottom(), footerTop - 1);
        }
        MapPrintOptions options;
        options.header = c.header;
        options.footer = c.footer;
        PictureOutput out({600, 800}, 1.0);
        MapPrintResult r = PrintMapPages(*map, layout, options, out);
        ASSERT_TRUE(r.complete);
        EXPECT_EQ(r.pagesPrinted, layout.Pages());
        // Dark text pixels lie only in the text lines, never on the red map.
        int darkInHeader = 0, darkInFooter = 0, darkElsewhere = 0;
        const QImage& page = out.pages[0];
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QRgb p = page.pixel(x, y);
                if (qRed(p) > 100 || qGray(p) > 100) continue;
                if (y < TextLineDots(300)) ++darkInHeader;
                else if (y >= footerTop) ++darkInFooter;
                else ++darkElsewhere;
            }
        EXPECT_EQ(darkInHeader > 0, *c.header != 0) << c.header << c.footer;
        EXPECT_EQ(darkInFooter > 0, *c.footer != 0) << c.header << c.footer;
        EXPECT_EQ(darkElsewhere, 0) << c.header << c.footer;
    }
}
