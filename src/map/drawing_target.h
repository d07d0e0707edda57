#pragma once
// The document the canvas draws into: its map, and where the canvas tells what it changed.

#include <QRect>

#include "map/map_image.h"

namespace orva::map {

class DrawingTarget {
public:
    virtual ~DrawingTarget() = default;
    virtual MapImage& TargetImage() = 0;
    // Every view of the map repaints area (image coordinates).
    virtual void ImageChanged(const QRect& area) { (void)area; }
    // The document has unsaved changes.
    virtual void MarkModified() {}
};

// A target for a map without windows (orva-batch, tests): remembers that it changed.
class MapDrawingTarget : public DrawingTarget {
public:
    explicit MapDrawingTarget(MapImage& image) : image_(image) {}
    MapImage& TargetImage() override { return image_; }
    void ImageChanged(const QRect& area) override { changed_ |= area; }
    void MarkModified() override { modified_ = true; }
    bool Modified() const { return modified_; }
    // The union of every area announced so far.
    QRect Changed() const { return changed_; }

private:
    MapImage& image_;
    bool modified_ = false;
    QRect changed_;
};

}  // namespace orva::map
