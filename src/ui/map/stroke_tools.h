#pragma once
// The pen and the brush: a stroke follows the mouse while the left button is down, one change
// for the whole stroke.

#include <QPoint>

#include "ui/map/map_tool.h"

namespace orva::mapwin {

class StrokeTools final : public MapTool {
public:
    using MapTool::MapTool;
    void Handle(const ToolEvent& event) override;
    const QCursor& Cursor(const MapView* view, QPoint image) const override;

private:
    // The brush's square swept from a to b.
    void BrushStroke(QPoint a, QPoint b);

    QPoint last_;  // where the stroke has reached
};

}  // namespace orva::mapwin
