#pragma once
// Maps with a projection and data tables of points placed on chosen pixels, for the contour
// plot tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/data_table.h"
#include "projection/projection.h"
#include "map/map_image.h"

namespace orva::contour::test {

// An equirectangular map (60 N to 60 S, 0 E in the middle) with entries 0..7 defined.
inline std::unique_ptr<map::MapImage> ProjectedMap(int w, int h) {
    auto m = map::MapImage::Create(w, h);
    for (int i = 0; i < 8; ++i) m->Palette().SetRgb(i, "c" + std::to_string(i), i * 3, 255 - i, i);
    auto p = geo::ProjectionCreate(geo::MakeProjectionParams(geo::PROJ_EQUIRECTANGULAR, int16_t(w),
                                                             int16_t(h), 0.0, 60.0, -60.0, 0.0));
    EXPECT_TRUE(p.has_value());
    if (p) m->AttachProjection(*p);
    m->RecountColours();
    return m;
}

struct PixelValue {
    int x, y;
    double value;
};

// An empty table of the named fields of the given types, in their default display formats.
inline std::unique_ptr<data::DataTable> EmptyTable(
    const std::vector<std::pair<const char*, int>>& fields) {
    data::FieldList list;
    for (auto [name, type] : fields) {
        data::FieldDef d;
        d.name = name;
        d.type = type;
        data::setDefaultDisplayFormat(d);
        list.add(d);
    }
    return data::DataTable::createTable(list);
}

// A table LATITUDE, LONGITUDE, VAL (and NAME) whose records land on the given pixels.
inline std::unique_ptr<data::DataTable> PointsTable(const map::MapImage& map,
                                                    const std::vector<PixelValue>& points) {
    auto t = EmptyTable({{"LATITUDE", data::kDouble}, {"LONGITUDE", data::kDouble},
                         {"VAL", data::kDouble}, {"NAME", data::kText}});
    t->insertRecords(0, int32_t(points.size()));
    for (size_t i = 0; i < points.size(); ++i) {
        geo::LatLon ll;
        EXPECT_TRUE(geo::ProjectionPixelToLatLon(*map.GetProjection(), points[i].x, points[i].y, ll));
        geo::PixelPoint back;
        EXPECT_TRUE(geo::ProjectionLatLonToPixel(*map.GetProjection(), ll, back));
        EXPECT_EQ(back.x, points[i].x);
        EXPECT_EQ(back.y, points[i].y);
        t->setNumber(int32_t(i), 0, ll.lat);
        t->setNumber(int32_t(i), 1, ll.lon);
        t->setNumber(int32_t(i), 2, points[i].value);
        t->setText(int32_t(i), 3, "p" + std::to_string(i));
    }
    return t;
}

}  // namespace orva::contour::test
