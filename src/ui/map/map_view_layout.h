#pragma once
// Where the children of a map window go: the two views, scroll bars, rulers, split label and
// palette pane for each of the six layouts, and the zoom of each view. Pure geometry, so the
// window only places what this computes.

#include <QRect>
#include <QSize>

#include "ui/shell/command_ids.h"

namespace orva::mapwin {

// Layout commands.
constexpr int kLayoutNormal = cmd::kViewNormal;
constexpr int kLayoutQuarter = cmd::kViewQuarter;  // 1/4x : 1x
constexpr int kLayoutTwo = cmd::kView2x;           // 1x : 2x
constexpr int kLayoutFour = cmd::kView4x;          // 1x : 4x
constexpr int kLayoutEight = cmd::kView8x;         // 1x : 8x
constexpr int kLayoutFit = cmd::kViewFit;
constexpr int kZoomIn = cmd::kViewZoomIn;
constexpr int kZoomOut = cmd::kViewZoomOut;
// Palette pane positions.
constexpr int kPaletteHidden = cmd::kPaletteHidden;
constexpr int kPaletteRight = cmd::kPaletteRight;
constexpr int kPaletteBottom = cmd::kPaletteBottom;
// Ruler units.
constexpr int kRulersOff = cmd::kRulerOff;
constexpr int kRulersCentimetres = cmd::kRulerCentimetres;
constexpr int kRulersInches = cmd::kRulerInches;
constexpr int kRulersPixels = cmd::kRulerPixels;

// The smallest client the layout works in.
constexpr int kMinLayoutWidth = 210;
constexpr int kMinLayoutHeight = 110;

// One view's place and scale: screen pixels per image pixel (enlarge) and image pixels per
// screen pixel (reduce); one of them is 1.
struct ViewPlace {
    bool shown = false;
    QRect window;   // the view's window in the map window's client
    QSize visible;  // image pixels shown
    int enlarge = 1;
    int reduce = 1;
};

struct MapLayout {
    ViewPlace viewA, viewB;
    QRect hScroll, vScroll;  // empty when hidden
    QRect hRuler, vRuler, corner;
    QRect label;
    const char* labelText = "";
    QRect palette;
    // The view the scroll bars and rulers follow: 0 = A, 1 = B.
    int scrolledView = 1;
};

struct LayoutInput {
    QSize client;
    QSize image;
    int layout = kLayoutNormal;
    int palette = kPaletteRight;
    bool rulers = false;
    int scrollBar = 16;  // the platform's scroll bar thickness
};

// False (nothing computed) below the smallest client.
bool ComputeMapLayout(const LayoutInput& in, MapLayout& out);

// The next layout for zoom in (9479) or out (9480), or 0 when there is none (a beep).
int ZoomStep(int layout, int command);

// Client point <-> image point of a view (g = 1 when enlarged above 4: the pixel grid). A
// fitted view that reduces may do so by any ratio enlarge / reduce (both above 1), so that the
// whole map fills the view.
struct ViewMapping {
    int enlarge = 1, reduce = 1;
    QPoint origin;
    int Grid() const { return enlarge > 4 * reduce ? 1 : 0; }
    // Reduced by a ratio that is not a whole number of image pixels per screen pixel.
    bool Fractional() const { return enlarge > 1 && reduce > 1; }
    QPoint ToImage(QPoint client) const {
        int g = Grid();
        return {origin.x() + FloorDiv(reduce * (client.x() + g), enlarge),
                origin.y() + FloorDiv(reduce * (client.y() + g), enlarge)};
    }
    QPoint ToClient(QPoint image) const {
        int g = Grid();
        return {FloorDiv((image.x() - origin.x()) * enlarge, reduce) - g,
                FloorDiv((image.y() - origin.y()) * enlarge, reduce) - g};
    }
    // The client rectangle that shows the image rectangle.
    QRect ToClient(const QRect& image) const {
        QPoint a = ToClient(image.topLeft());
        QPoint b = ToClient(image.bottomRight() + QPoint(1, 1));
        return QRect(a, b - QPoint(1, 1));
    }
    static int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
};

// The scroll amount of a scroll-bar action for a view along one axis.
enum class ScrollAction { LineUp, LineDown, PageUp, PageDown, Top, Bottom, Thumb };
int ScrollDelta(ScrollAction action, int origin, int maximum, int visible, int enlarge,
                int thumb = 0);

}  // namespace orva::mapwin
