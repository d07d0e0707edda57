#pragma once
// The flood fill: a left click fills the area around the point with the fill pattern.

#include "ui/map/map_tool.h"

namespace orva::mapwin {

class FillTool final : public MapTool {
public:
    using MapTool::MapTool;
    void Handle(const ToolEvent& event) override;
    const QCursor& Cursor(const MapView* view, QPoint image) const override;
};

}  // namespace orva::mapwin
