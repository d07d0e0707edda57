/*
 * Draws the lines around a tab page; PageFrame paints itself through DrawTabPageFrame, which takes
 * its own painter and rectangle so that it works apart from the widget.
 */
#include "ui/shell/page_frame.h"

#include <QPainter>

namespace orva::shell {

PageFrame::PageFrame(QWidget* parent) : QFrame(parent) {
    setObjectName("PageFrame");
    // Keeps the page clear of the lines, which take two pixels on each side but the open top.
    setContentsMargins(3, 1, 3, 3);
}

void DrawTabPageFrame(QPainter& p, const QRect& r, const QPalette& palette) {
    const int l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
    p.setPen(palette.color(QPalette::ButtonText));
    p.drawLine(l, t, l, b);
    p.drawLine(l, b, rt, b);
    p.drawLine(rt, t, rt, b);
    p.setPen(palette.color(QPalette::Light));
    p.drawLine(l + 1, t, l + 1, b - 1);
    p.setPen(palette.color(QPalette::Dark));
    p.drawLine(l + 1, b - 1, rt - 1, b - 1);
    p.drawLine(rt - 1, t, rt - 1, b - 1);
}

void PageFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    DrawTabPageFrame(p, rect(), palette());
}

}  // namespace orva::shell
