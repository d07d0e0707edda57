#pragma once
// The pen and the brush: a stroke follows the mouse while the left button is down, one change
// for the whole stroke.

#include <vector>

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
    // The press, then each point the stroke reached (the press is its first segment's start
    // and end).
    std::vector<QPoint> points_;
};

}  // namespace orva::mapwin
