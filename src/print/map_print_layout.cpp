/*
 * Works out how large a map area prints and cuts it into page-sized bands. The setters keep the
 * printed size and margins in inches, with margins snapped to whole printer dots, and a change to
 * the printer, margins or text lines recomputes a fitted size. Pages and PrintBands both take
 * their band size from BandSize, so the announced count follows the bands laid out.
 */
#include "print/map_print_layout.h"

#include <algorithm>
#include <cmath>

namespace orva::mapwin {

namespace {
// Lengths that are whole dots in exact arithmetic must stay whole after inch conversions.
constexpr double kDotSlack = 1e-6;
constexpr double kMinPrintable = 1.0;  // inches
}  // namespace

// The negated range test also catches NaN, which gives 0, as does a huge negative value; a huge
// positive one gives 2000000000. The slack saves products such as 0.29 * 100, which lands just
// below 29 in binary and would otherwise truncate to 28.
int TruncDots(double value) {
    if (!(value > -2e9 && value < 2e9)) return value > 0 ? 2000000000 : 0;
    return int(std::trunc(value + (value >= 0 ? kDotSlack : -kDotSlack)));
}

int TextFontDots(int resY) {
    return std::max(1, int(std::lround(resY * 10.0 / 72.0)));
}
int TextLineDots(int resY) {
    return std::max(1, int(std::ceil(resY * 14.0 / 72.0)));
}

TwoDecimals SplitTwoDecimals(double value) {
    int v = TruncDots(value * 100.0);
    return {v / 100, std::abs(v % 100)};
}

// Until SetPrinter is called, the screen resolution and the area itself stand in for printer and
// page. The lower bounds of 1 keep later divisions by area and resolution from dividing by zero.
MapPrintLayout::MapPrintLayout(QSize area, int screenResX, int screenResY)
    : area_(area.expandedTo(QSize(1, 1))),
      screenX_(std::max(1, screenResX)),
      screenY_(std::max(1, screenResY)),
      resX_(screenX_),
      resY_(screenY_),
      pageX_(area_.width()),
      pageY_(area_.height()) {
    SetOnScreen();
}

void MapPrintLayout::SetPrinter(const PrinterValues& printer) {
    usable_ = printer.Usable();
    if (usable_) {
        resX_ = printer.resX;
        resY_ = printer.resY;
        pageX_ = std::max(1, printer.pageX);
        pageY_ = std::max(1, printer.pageY);
    } else {
        resX_ = screenX_;
        resY_ = screenY_;
        if (printer.exists && printer.physicalMmX > 0 && printer.physicalMmY > 0) {
            // An inch is 254 tenths of a millimetre: 210 mm at 96 dots per inch gives 793 dots.
            pageX_ = int(int64_t(printer.physicalMmX) * screenX_ * 10 / 254);
            pageY_ = int(int64_t(printer.physicalMmY) * screenY_ * 10 / 254);
        } else {
            pageX_ = area_.width();
            pageY_ = area_.height();
        }
        pageX_ = std::max(1, pageX_);
        pageY_ = std::max(1, pageY_);
    }
    // Margins go first, because Refit reads the printable area they leave. A scaled size depends
    // on the printer's resolution and is recomputed; an on-screen size does not.
    LimitAndReset();
    if (mode_ == PrintSizeMode::FitToPage) Refit();
    if (mode_ == PrintSizeMode::Scale) SetScale(scale_);
}

void MapPrintLayout::SetOnScreen() {
    mode_ = PrintSizeMode::OnScreen;
    printedX_ = double(area_.width()) / screenX_;
    printedY_ = double(area_.height()) / screenY_;
}

void MapPrintLayout::SetFitToPage() {
    mode_ = PrintSizeMode::FitToPage;
    Refit();
}

// Keeps the proportions of the current printed size and resizes it until one side fills the
// printable area. With 7.5 by 10 inches printable, a 5 by 4 size is the flatter shape (0.8 against
// 1.33), so it becomes 7.5 by 6.
void MapPrintLayout::Refit() {
    double wp = PrintableInchesX(), hp = PrintableInchesY();
    double w = printedX_, h = printedY_;
    if (!(w > 0 && h > 0)) {
        w = area_.width();
        h = area_.height();
    }
    if (hp / wp > h / w) {
        printedX_ = wp;
        printedY_ = wp * h / w;
    } else {
        printedY_ = hp;
        printedX_ = hp * w / h;
    }
}

void MapPrintLayout::SetScale(int percent) {
    mode_ = PrintSizeMode::Scale;
    scale_ = std::clamp(percent, 10, 9999);
    // 100 percent is one image pixel per printer dot, using the mean of both resolutions: 600
    // pixels at 300 dots per inch and 200 percent print 4 inches wide.
    int a = (resX_ + resY_) / 2;
    printedX_ = double(area_.width()) / a * scale_ / 100.0;
    printedY_ = double(area_.height()) / a * scale_ / 100.0;
}

// Inverts SetScale from the width alone.
int MapPrintLayout::ScalePercent() const {
    int a = (resX_ + resY_) / 2;
    return TruncDots(double(a) / area_.width() * 100.0 * printedX_);
}

double MapPrintLayout::RoundToDots(double inches, int res) const {
    return TruncDots(inches * res) / double(res);
}

void MapPrintLayout::SetStoredMargins(double left, double right, double top, double bottom) {
    const double in[4] = {left, right, top, bottom};
    for (int i = 0; i < 4; ++i) {
        int res = i < 2 ? resX_ : resY_;
        margins_[i] = std::isfinite(in[i]) ? RoundToDots(std::max(0.0, in[i]), res) : 0.0;
    }
    LimitAndReset();
    if (mode_ == PrintSizeMode::FitToPage) Refit();
}

void MapPrintLayout::SetMargin(Margin which, double inches) {
    bool horizontal = which == kMarginLeft || which == kMarginRight;
    int res = horizontal ? resX_ : resY_;
    double page = horizontal ? PageInchesX() : PageInchesY();
    // Flipping the lowest bit of the index gives the other margin of the pair: 0 and 1, 2 and 3.
    double opposite = margins_[which ^ 1];
    double high = std::max(0.0, page - kMinPrintable - opposite);
    double v = std::isfinite(inches) ? std::clamp(inches, 0.0, high) : 0.0;
    margins_[which] = RoundToDots(v, res);
    LimitAndReset();
    if (mode_ == PrintSizeMode::FitToPage) Refit();
}

// Margins are zeroed in pairs: 4 and 3.5 inches on an 8-inch side leave 0.5, so both become 0. The
// slack lets a remainder of exactly one inch pass.
void MapPrintLayout::LimitAndReset() {
    // Dots may have changed with the printer: keep the margins on whole dots.
    for (int i = 0; i < 4; ++i) margins_[i] = RoundToDots(margins_[i], i < 2 ? resX_ : resY_);
    // The reset rule reads the margins alone, as the user typed them.
    if (PageInchesX() - margins_[0] - margins_[1] < kMinPrintable - kDotSlack)
        margins_[0] = margins_[1] = 0;
    if (PageInchesY() - margins_[2] - margins_[3] < kMinPrintable - kDotSlack)
        margins_[2] = margins_[3] = 0;
}

void MapPrintLayout::SetTextLines(bool header, bool footer) {
    header_ = header;
    footer_ = footer;
    if (mode_ == PrintSizeMode::FitToPage) Refit();
}

int MapPrintLayout::PrintableDotsX() const {
    return std::max(1, TruncDots(resX_ * PrintableInchesX()));
}
int MapPrintLayout::PrintableDotsY() const {
    return std::max(1, TruncDots(resY_ * PrintableInchesY()));
}
int MapPrintLayout::PrintedDotsX() const {
    return TruncDots(resX_ * printedX_);
}
int MapPrintLayout::PrintedDotsY() const {
    return TruncDots(resY_ * printedY_);
}

int MapPrintLayout::Pages() const {
    auto up = [](int64_t a, int64_t b) { return std::max<int64_t>(1, (a + b - 1) / b); };
    // The page loop prints whole image pixels on each page, so its bands decide the count;
    // counting printed dots alone would promise fewer pages than a large scale prints.
    auto [cols, rows] = BandSize();
    int64_t pages = up(area_.width(), cols) * up(area_.height(), rows);
    return int(std::min<int64_t>(pages, 1000000000));
}

// dx and dy are printer dots per image pixel. 1000 pixels printed 10 inches wide at 300 dots per
// inch give 3, so 2250 printable dots hold 750 columns.
std::pair<int, int> MapPrintLayout::BandSize() const {
    const double dx = printedX_ / area_.width() * resX_;
    const double dy = printedY_ / area_.height() * resY_;
    if (!(dx > 0 && dy > 0)) return {area_.width(), area_.height()};
    // A pixel wider than the printable area still gets a page of its own.
    return {std::max(1, TruncDots(PrintableDotsX() / dx)),
            std::max(1, TruncDots(PrintableDotsY() / dy))};
}

std::vector<PrintBand> PrintBands(const MapPrintLayout& layout, bool centreH, bool centreV) {
    std::vector<PrintBand> bands;
    const QSize area = layout.Area();
    const double dx = layout.PrintedInchesX() / area.width() * layout.PrinterResX();
    const double dy = layout.PrintedInchesY() / area.height() * layout.PrinterResY();
    if (!(dx > 0 && dy > 0)) return bands;
    const auto [cols, rows] = layout.BandSize();
    const int leftDots = TruncDots(layout.MarginInches(kMarginLeft) * layout.PrinterResX());
    const int topDots = std::max(TruncDots(layout.MarginInches(kMarginTop) * layout.PrinterResY()),
                                 layout.HeaderDots());
    for (int x0 = 0; x0 < area.width(); x0 += cols) {
        const int bw = std::min(cols, area.width() - x0);
        for (int y0 = 0; y0 < area.height(); y0 += rows) {
            const int bh = std::min(rows, area.height() - y0);
            int w = std::min(layout.PageDotsX(), std::max(1, TruncDots(bw * dx)));
            int h = std::min(layout.PageDotsY(), std::max(1, TruncDots(bh * dy)));
            int left = leftDots, top = topDots;
            // Each band is centred by its own size, so a narrower last column is centred on its
            // page too.
            if (centreH) left += std::max(0, layout.PrintableDotsX() - w) / 2;
            if (centreV) top += std::max(0, layout.PrintableDotsY() - h) / 2;
            // A pixel scaled beyond the printable area can overrun the page edge. As w and h are
            // capped at the page size, shifting back never gives a negative position.
            if (left + w > layout.PageDotsX()) left = layout.PageDotsX() - w;
            if (top + h > layout.PageDotsY()) top = layout.PageDotsY() - h;
            bands.push_back({QRect(x0, y0, bw, bh), QRect(left, top, w, h)});
        }
    }
    return bands;
}

}  // namespace orva::mapwin
