#pragma once
// The map tools, which work at a point of the map instead of painting: Zoom (a left click
// enlarges round the point, a right click reduces), Spy (the left button takes the colour under
// it into the line colour, the right into the fill colour) and Grid-Radius, which shows and sets
// the cell and search radius of the contour gridding: a left drag draws the cell, a right drag
// sets the radius from the cell's corner, and the cell follows the mouse along the grid.

#include <QPoint>

#include "contour/contour_setup.h"
#include "ui/map/map_tool.h"

namespace orva::mapwin {

class MapPointTools final : public MapTool {
public:
    using MapTool::MapTool;
    void Handle(const ToolEvent& event) override;
    void EndGesture(bool commit) override;
    void ViewGone(MapView* view) override;
    void PaintFeedback(MapView* view, QPainter& painter) override;
    const QCursor& Cursor(const MapView* view, QPoint image) const override;
    bool Dragging(const MapView* view) const override;

    // Pixels, with the km equivalents of the map (shared with the contour dialog).
    contour::GridSettings& Grid() { return grid_; }

private:
    void SpyEvent(const ToolEvent& e);
    void GridEvent(const ToolEvent& e);
    // The grid was changed in view: limits, km and the views that show it.
    void GridChanged(MapView* view);

    contour::GridSettings grid_;
    MapView* gridView_ = nullptr;  // the view that shows the grid
    Qt::MouseButton gridButton_ = Qt::NoButton;
    QPoint start_;  // where the cell's drag began
};

}  // namespace orva::mapwin
