/*
 * Works out where the parts of a map window go and how far zoom and scroll commands move, as plain
 * arithmetic without any widgets. ComputeMapLayout takes the palette off the client area, then
 * gives each view a box that one of three helpers fills: scrolled, enlarged by a whole number, or
 * fitted. Each helper sets the scale, the visible image size and a window that wraps the picture
 * shown. ZoomStep and ScrollDelta are independent of it and keep no state.
 */
#include "ui/map/map_view_layout.h"

#include <algorithm>

namespace orva::mapwin {

namespace {

// Division rounded up for a not negative and b positive: 7 by 4 gives (7 + 3) / 4 = 2.
int CeilDiv(int a, int b) {
    return (a + b - 1) / b;
}

// A view with scroll bars (and rulers when on) in box, showing reduce image pixels per screen
// pixel.
void ScrolledView(const LayoutInput& in, const QRect& box, int reduce, ViewPlace& view,
                  MapLayout& out) {
    // A scroll bar or ruler takes one pixel less than its full thickness from the view.
    const int t = in.scrollBar - 1;
    const int iw = in.image.width(), ih = in.image.height();
    int x = box.x(), y = box.y();
    // The 2 is the view's one-pixel border on both sides.
    int visW = box.width() - 2, visH = box.height() - 2;
    if (in.rulers) {
        x += t;
        y += t;
        visW -= t;
        visH -= t;
    }
    // Each bar takes room from the other axis and may make the second bar necessary. With t = 16
    // and room for 400 x 300, an image of 390 x 500 needs the vertical bar; that leaves 384
    // across, less than 390, so the horizontal bar comes too. No third check is needed, because by
    // then both bars are on.
    bool needH = visW * reduce < iw;
    bool needV = visH * reduce < ih;
    if (needH) {
        visH -= t;
        needV = needV || visH * reduce < ih;
    }
    if (needV) {
        visW -= t;
        if (!needH && visW * reduce < iw) {
            needH = true;
            visH -= t;
        }
    }
    // A box too small for its bars and rulers still gives a view of one pixel, never a negative
    // size.
    visW = std::max(1, visW);
    visH = std::max(1, visH);
    view.shown = true;
    view.enlarge = 1;
    view.reduce = reduce;
    view.visible = QSize(std::min(visW * reduce, iw), std::min(visH * reduce, ih));
    // Rounded up so a partly filled last screen pixel has its place: 1001 image pixels at reduce 4
    // take 251. The window wraps this size, so a small map gets a small window rather than the
    // whole box.
    const QSize screen(CeilDiv(view.visible.width(), reduce),
                       CeilDiv(view.visible.height(), reduce));
    view.window = QRect(x, y, screen.width() + 2, screen.height() + 2);
    const QRect inner = box.adjusted(1, 1, -1, -1);
    if (in.rulers) {
        out.corner = QRect(inner.left(), inner.top(), t + 1, t + 1);
        out.hRuler = QRect(view.window.left() + 1, inner.top(), screen.width(), t + 1);
        out.vRuler = QRect(inner.left(), view.window.top() + 1, t + 1, screen.height());
    }
    // A bar that is not needed keeps the default rectangle from the reset in ComputeMapLayout.
    if (needH)
        out.hScroll = QRect(inner.left(), view.window.bottom() + 1,
                            view.window.right() - inner.left(), in.scrollBar);
    if (needV)
        out.vScroll = QRect(view.window.right() + 1, inner.top(), in.scrollBar,
                            view.window.bottom() - inner.top());
}

void EnlargedView(const LayoutInput& in, const QRect& box, int enlarge, ViewPlace& view) {
    const int f = enlarge == 8 ? 1 : 2;
    view.shown = true;
    view.enlarge = enlarge;
    view.reduce = 1;
    // The division drops image pixels that would not fit whole. At enlarge 4 in a box 403 wide,
    // 401 / 4 gives 100 image pixels and a window of 402; an image only 50 wide gives 50 and 202.
    view.visible =
        QSize(std::max(1, std::min(enlarge * in.image.width(), box.width() - f) / enlarge),
              std::max(1, std::min(enlarge * in.image.height(), box.height() - f) / enlarge));
    view.window = QRect(box.topLeft(), QSize(view.visible.width() * enlarge + f,
                                             view.visible.height() * enlarge + f));
}

void FitView(const LayoutInput& in, const QRect& box, ViewPlace& view) {
    const int w = std::max(1, box.width() - 2), h = std::max(1, box.height() - 2);
    const int iw = in.image.width(), ih = in.image.height();
    view.shown = true;
    if (iw < w && ih < h) {
        // Whole-number enlargement, limited by the tighter side: an image of 300 x 300 in 1000 x
        // 800 gets min(3, 2) = 2.
        view.enlarge = std::max(1, std::min(w / iw, h / ih));
        view.reduce = 1;
        view.visible = in.image;
    } else {
        // Reduced to fill the view along the tighter side (a whole-number reduction would
        // leave up to half of it empty): w / iw or h / ih.
        if (int64_t(w) * ih <= int64_t(h) * iw) {
            view.enlarge = w;
            view.reduce = iw;
        } else {
            view.enlarge = h;
            view.reduce = ih;
        }
        view.visible = in.image;
    }
    const QSize screen(CeilDiv(view.visible.width() * view.enlarge, view.reduce),
                       CeilDiv(view.visible.height() * view.enlarge, view.reduce));
    view.window = QRect(box.topLeft(), screen + QSize(2, 2));
}

}  // namespace

bool ComputeMapLayout(const LayoutInput& in, MapLayout& out) {
    // On false, out is left untouched. The empty image must be turned away here, since FitView
    // divides by its width and height.
    if (in.client.width() < kMinLayoutWidth || in.client.height() < kMinLayoutHeight) return false;
    if (in.image.isEmpty()) return false;
    out = MapLayout();
    int w = in.client.width(), h = in.client.height();
    if (in.palette == kPaletteRight) {
        // The palette takes 199 pixels and one more stays free as a gap: in a client 800 wide it
        // starts at 601 and the views get 0 to 599.
        out.palette = QRect(w - 199, 0, 199, h);
        w -= 200;
    } else if (in.palette == kPaletteBottom) {
        out.palette = QRect(0, h - 99, w, 99);
        h -= 100;
    }
    // One pixel larger than the area on each side, so the border of a view that fills it falls
    // outside and the map gets the full width and height.
    const QRect whole(-1, -1, w + 2, h + 2);
    const int s = in.scrollBar;
    switch (in.layout) {
        case kLayoutFit:
            FitView(in, whole, out.viewB);
            out.scrolledView = 1;
            return true;
        case kLayoutQuarter:
        case kLayoutTwo:
        case kLayoutFour:
        case kLayoutEight: {
            int ha = h;
            // The largest height up to h that is one short of a multiple of 8: 600 gives 599, 607
            // stays 607.
            if (in.layout != kLayoutQuarter) ha = ((h + 1) / 8) * 8 - 1;
            const QRect boxA(-1, -1, w / 3 + 1, ha - s + 3);
            ScrolledView(in, boxA, in.layout == kLayoutQuarter ? 4 : 1, out.viewA, out);
            const QRect boxB(boxA.width() - 2, -1, w - boxA.width() + 3, h + 2);
            // Box B starts on the last column of box A, so the two share one border line. With w =
            // 900, box A spans -1 to 299 and box B 299 to 900.
            if (in.layout == kLayoutQuarter) {
                EnlargedView(in, boxB, 1, out.viewB);
            } else {
                EnlargedView(in, boxB,
                             in.layout == kLayoutTwo    ? 2
                             : in.layout == kLayoutFour ? 4
                                                        : 8,
                             out.viewB);
            }
            out.label =
                QRect(0, boxA.bottom() + 1, boxA.width() - 2, std::max(1, h - boxA.bottom() - 1));
            out.labelText = in.layout == kLayoutQuarter ? "1/4x : 1x"
                            : in.layout == kLayoutTwo   ? "1x : 2x"
                            : in.layout == kLayoutFour  ? "1x : 4x"
                                                        : "1x : 8x";
            // 0 names view A as the one that scrolls, 1 names view B.
            out.scrolledView = 0;
            return true;
        }
        // Any other layout value gets a single view at full size with scroll bars.
        default:
            ScrolledView(in, whole, 1, out.viewB, out);
            out.scrolledView = 1;
            return true;
    }
}

// Steps along the chain quarter, normal, two, four, eight. The answer is 0 at either end, for
// layouts outside the chain such as the fitted one, and for other commands.
int ZoomStep(int layout, int command) {
    if (command == kZoomIn) {
        switch (layout) {
            case kLayoutNormal:
                return kLayoutTwo;
            case kLayoutTwo:
                return kLayoutFour;
            case kLayoutFour:
                return kLayoutEight;
            case kLayoutQuarter:
                return kLayoutNormal;
            default:
                return 0;
        }
    }
    if (command == kZoomOut) {
        switch (layout) {
            case kLayoutEight:
                return kLayoutFour;
            case kLayoutFour:
                return kLayoutTwo;
            case kLayoutTwo:
                return kLayoutNormal;
            case kLayoutNormal:
                return kLayoutQuarter;
            default:
                return 0;
        }
    }
    return 0;
}

// Answers the change of origin, not the new origin, already limited to the range. With visible
// 300, a page is 270 and PageDown asks for 271; from origin 500 with maximum 700 the answer is
// 200. The added 1 keeps a page from being zero when only one pixel is visible.
int ScrollDelta(ScrollAction action, int origin, int maximum, int visible, int enlarge, int thumb) {
    const int page = visible * 9 / 10;
    int d = 0;
    switch (action) {
        case ScrollAction::LineUp:
            d = -enlarge;
            break;
        case ScrollAction::LineDown:
            d = enlarge;
            break;
        case ScrollAction::PageUp:
            d = -(page + 1);
            break;
        case ScrollAction::PageDown:
            d = page + 1;
            break;
        case ScrollAction::Top:
            d = -origin;
            break;
        case ScrollAction::Bottom:
            d = maximum - origin;
            break;
        case ScrollAction::Thumb:
            d = thumb - origin;
            break;
    }
    // A negative maximum counts as 0, which keeps the clamp's range valid.
    return std::clamp(origin + d, 0, std::max(0, maximum)) - origin;
}

}  // namespace orva::mapwin
