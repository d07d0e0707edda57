#pragma once
// Maps with projections, canvases on them and the pixel checks shared by the plotting tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../map/canvas_test_support.h"
#include "projection/projection.h"
#include "map/canvas.h"
#include "map/drawing_target.h"
#include "map/line_style.h"
#include "map/map_image.h"

namespace orva::test {

// A map of width x height with the projection of the given parameters attached.
inline std::unique_ptr<map::MapImage> NewProjectedMap(int16_t geometry, int16_t width, int16_t height,
                                                      double cm, double top, double bottom,
                                                      double trueLat = 0.0, double trueLat2 = 0.0) {
    auto m = NewMap(width, height);
    auto p = geo::ProjectionCreate(
        geo::MakeProjectionParams(geometry, width, height, cm, top, bottom, trueLat, trueLat2));
    if (!p || !m->AttachProjection(*p)) return nullptr;
    return m;
}

// Nearly the whole world (a map cannot span 360°), one pixel per degree: pixel (x, y) has its
// corner at longitude x - 179, latitude 90 - y.
inline std::unique_ptr<map::MapImage> WorldMap() {
    return NewProjectedMap(geo::PROJ_EQUIRECTANGULAR, 358, 180, 0, 90, -90);
}

// A canvas drawing on one map with the 1-pixel solid pen of the given colour.
struct MapCanvas {
    std::unique_ptr<map::MapImage> map;
    std::unique_ptr<map::MapDrawingTarget> target;
    map::Canvas canvas;

    explicit MapCanvas(std::unique_ptr<map::MapImage> m) : map(std::move(m)) {
        if (!map) return;
        target = std::make_unique<map::MapDrawingTarget>(*map);
        canvas.SetTarget(target.get());
    }
    ~MapCanvas() { canvas.ReleaseTarget(); }
    void Pen(int style, int index) {
        map::PenDesc d;
        map::LineStyle::ToPen(style, d);
        d.colour = index;
        canvas.SelectTools(map::Canvas::CreatePen(d));
    }
};

// Pixels of the given value, as "x,y" words in row order (for readable failures).
inline std::string PixelsOf(const map::MapImage& m, int value) {
    std::string s;
    for (int y = 0; y < m.Height(); ++y)
        for (int x = 0; x < m.Width(); ++x)
            if (m.Pixel(x, y) == value) s += std::to_string(x) + "," + std::to_string(y) + " ";
    return s;
}

}  // namespace orva::test
