#pragma once
// The frame the data window tests start from: data documents only, "Save changes?" answered
// No and every other message OK, so closing a changed table never stops a test. Also the
// small point layer those tests open.

#include <QByteArray>
#include <QSize>

#include <memory>

#include "frame_fixture.h"
#include "ui/data/data_document_type.h"

namespace orva::testing {

inline std::unique_ptr<FrameFixture> DataFrame(QSize size = {1000, 700}) {
    auto fx = std::make_unique<FrameFixture>([](shell::DocumentManager& m) {
        m.registerType(std::make_unique<data::ui::DataDocumentType>());
    });
    fx->answer = [](int id, const QString&) {
        return id == shell::kMsgSaveChanges ? shell::kIdNo : shell::kIdOk;
    };
    if (fx->valid()) fx->frame(size);
    return fx;
}

// Two towns as GeoJSON points, the second with a null attribute.
inline const QByteArray kTwoTownsGeoJson =
    "{\"type\":\"FeatureCollection\",\"features\":["
    "{\"type\":\"Feature\",\"properties\":{\"name\":\"A\",\"pop\":120},"
    "\"geometry\":{\"type\":\"Point\",\"coordinates\":[12.5,41.9]}},"
    "{\"type\":\"Feature\",\"properties\":{\"name\":\"B\",\"pop\":null},"
    "\"geometry\":{\"type\":\"Point\",\"coordinates\":[-70.25,-33.5]}}]}";

}  // namespace orva::testing
