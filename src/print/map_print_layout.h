#pragma once
// The size rules of map printing: the printed size (on screen, fit to page, scale), margins,
// printable area and page count, shared by the Print dialog and orva-batch print. Lengths are
// inches (doubles), device values whole dots.

#include <QRect>
#include <QSize>

#include <algorithm>
#include <utility>
#include <vector>

namespace orva::mapwin {

// What the printer offers, as read from it.
struct PrinterValues {
    bool exists = false;                   // there is a default printer
    bool bitmaps = false;                  // it can draw bitmaps
    int resX = 0, resY = 0;                // dots per inch
    int pageX = 0, pageY = 0;              // page in dots
    int physicalMmX = 0, physicalMmY = 0;  // page size in millimetres (used when bitmaps fail)
    bool Usable() const { return exists && bitmaps && resX > 0 && resY > 0; }
};

// The header and footer text: a 10-point font, in a line of 14 points, at a resolution.
int TextFontDots(int resY);
int TextLineDots(int resY);

enum class PrintSizeMode { OnScreen, FitToPage, Scale };

enum Margin { kMarginLeft = 0, kMarginRight = 1, kMarginTop = 2, kMarginBottom = 3 };

class MapPrintLayout {
public:
    // area: the printed rectangle of the map in image pixels; screen: its pixels per inch.
    MapPrintLayout(QSize area, int screenResX, int screenResY);

    // Takes the printer's values (without a usable one the screen stands in, as the dialog
    // shows), then re-applies the margins and recomputes a fit-to-page size.
    void SetPrinter(const PrinterValues& printer);
    bool PrinterUsable() const { return usable_; }
    int PrinterResX() const { return resX_; }
    int PrinterResY() const { return resY_; }
    int PageDotsX() const { return pageX_; }
    int PageDotsY() const { return pageY_; }
    double PageInchesX() const { return double(pageX_) / resX_; }
    double PageInchesY() const { return double(pageY_) / resY_; }

    // --- Printed size ---
    PrintSizeMode Mode() const { return mode_; }
    void SetOnScreen();
    void SetFitToPage();
    // percent 10..9999 (others are clamped).
    void SetScale(int percent);
    double PrintedInchesX() const { return printedX_; }
    double PrintedInchesY() const { return printedY_; }
    // The scale field after a size change.
    int ScalePercent() const;

    // --- Margins ---
    // The margins as stored (the map's), rounded down to whole dots; only the reset rule
    // applies (a printable side under one inch puts both of its margins to 0).
    void SetStoredMargins(double left, double right, double top, double bottom);
    // A margin typed by the user: kept within 0 .. page - 1 inch - the opposite margin,
    // rounded down to whole dots, then the reset rule.
    void SetMargin(Margin which, double inches);
    double MarginInches(Margin which) const { return margins_[which]; }

    // The header and footer lines: each takes a line of its own at the top (bottom) of the
    // page, and the map starts below it where the margin is smaller than the line.
    void SetTextLines(bool header, bool footer);
    // The height of a header or footer line, in printer dots (0 when there is none).
    int HeaderDots() const { return header_ ? TextLineDots(resY_) : 0; }
    int FooterDots() const { return footer_ ? TextLineDots(resY_) : 0; }
    // The space above (below) the map: the margin, or the text line when that is taller.
    double TopInches() const { return std::max(margins_[2], double(HeaderDots()) / resY_); }
    double BottomInches() const { return std::max(margins_[3], double(FooterDots()) / resY_); }

    double PrintableInchesX() const { return PageInchesX() - margins_[0] - margins_[1]; }
    double PrintableInchesY() const { return PageInchesY() - TopInches() - BottomInches(); }
    int PrintableDotsX() const;
    int PrintableDotsY() const;
    int PrintedDotsX() const;
    int PrintedDotsY() const;
    // Pages per copy: the bands of whole image pixels that fit the printable area.
    int Pages() const;
    // Image columns and rows of one page.
    std::pair<int, int> BandSize() const;

    QSize Area() const { return area_; }
    int ScreenResX() const { return screenX_; }
    int ScreenResY() const { return screenY_; }

private:
    void Refit();
    void LimitAndReset();
    double RoundToDots(double inches, int res) const;

    QSize area_;
    int screenX_, screenY_;
    bool usable_ = false;
    int resX_, resY_, pageX_, pageY_;
    PrintSizeMode mode_ = PrintSizeMode::OnScreen;
    int scale_ = 100;
    double printedX_ = 0, printedY_ = 0;
    double margins_[4] = {0, 0, 0, 0};
    bool header_ = false, footer_ = false;
};

// Whole dots of a length: truncated, forgiving the last bits of rounding.
int TruncDots(double value);

// A value shown with two decimals: integer part and hundredths of value x 100, truncated.
struct TwoDecimals {
    int whole = 0;
    int hundredths = 0;
};
TwoDecimals SplitTwoDecimals(double value);

// The bands of the area that go onto the pages of one copy, column band first, then the row
// bands of that column. Rectangles in image pixels of the area (its origin at (0, 0)).
struct PrintBand {
    QRect source;  // image pixels, relative to the area
    QRect dest;    // printer dots on the page
};
std::vector<PrintBand> PrintBands(const MapPrintLayout& layout, bool centreH, bool centreV);

}  // namespace orva::mapwin
