#pragma once
// The line and shape tools: line (Ctrl drags the last line, Shift starts at its end), connected
// line, polyline and polygon (a click a vertex, a double click ends; Ctrl drags the figure),
// rectangle, square, ellipse and circle dragged from a corner or the centre.

#include <vector>

#include <QPoint>
#include <QRect>

#include "ui/map/map_tool.h"

namespace orva::mapwin {

class ShapeTools final : public MapTool {
public:
    using MapTool::MapTool;
    void Handle(const ToolEvent& event) override;
    void EndGesture(bool commit) override;
    void ViewGone(MapView* view) override;
    void TargetChanged() override { haveLast_ = false; }
    void PaintFeedback(MapView* view, QPainter& painter) override;
    bool Holding() const override { return dragging_ || chain_ || !vertices_.empty(); }
    bool Dragging(const MapView* view) const override;
    std::optional<std::pair<QPoint, QPoint>> DragSpan() const override;

private:
    void LineEvent(const ToolEvent& e);
    void ConnectedEvent(const ToolEvent& e);
    void PolyEvent(const ToolEvent& e);
    void FrameEvent(const ToolEvent& e);
    // The box the current shape tool makes of a drag from p to q.
    QRect ShapeRect(QPoint p, QPoint q) const;
    void DrawShape(QPoint p, QPoint q);
    void DrawPolyFigure();
    // One line from a to b as one change.
    void DrawOneLine(QPoint a, QPoint b);
    // The current tool's name in the script's comments.
    const char* StepName() const;

    QPoint start_, current_;
    // The line drawn last (Ctrl drags it, Shift starts at its end).
    bool haveLast_ = false;
    QPoint lastStart_, lastEnd_;
    bool draggingFigure_ = false;
    QPoint figureGrab_;
    std::vector<QPoint> vertices_;
    bool chain_ = false;  // a connected line under way
};

}  // namespace orva::mapwin
