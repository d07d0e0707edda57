#pragma once
// The floating selection of the drawing target: a bitmap of document colour indices placed
// over the image, dropped into it and movable until the pending undo is committed.

#include <QImage>
#include <QRect>

namespace orva::map {

class FloatingSelection {
public:
    // Takes a Format_Grayscale8 bitmap of document indices; its rectangle starts empty.
    void Set(QImage bits) {
        bits_ = std::move(bits);
        rect_ = QRect();
    }
    void End() {
        bits_ = QImage();
        rect_ = QRect();
    }
    // An empty rect (or none) leaves the bitmap in place without a placement.
    void SetRect(const QRect& rect) { rect_ = rect; }
    QRect GetRect() const { return rect_; }
    bool IsFloating() const {
        return !rect_.isEmpty() && !bits_.isNull() && bits_.format() == QImage::Format_Grayscale8;
    }
    bool HasBitmap() const { return !bits_.isNull(); }
    const QImage& Bits() const { return bits_; }
    // The bitmap's pixels renumbered (the document colours were reordered).
    QImage& MutableBits() { return bits_; }

private:
    QImage bits_;
    QRect rect_;
};

}  // namespace orva::map
