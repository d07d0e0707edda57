#pragma once
// The tool box of the map windows: the current paint or map tool, the style and colour slots the
// tools paint with, and the two status panes that tell where the cursor is on the map. Each
// family of tools (map_tool.h) holds its own gesture; the tool box hands the events of the
// current tool to its family.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

#include "common/display_format.h"
#include "contour/contour_setup.h"
#include "ui/map/map_tool.h"
#include "ui/shell/command_ids.h"

class QCursor;
class QKeyEvent;
class QWidget;
class QPainter;

namespace orva::map {
class Canvas;
class MapImage;
}

namespace orva::mapwin {

class MapPointTools;
class MapView;
class MapWindow;
class MapWorkspace;
class SelectionTool;
class ShapeTools;
class StrokeTools;
class FillTool;
class TextTool;

constexpr int kToolNone = cmd::kToolNone;
constexpr int kToolPen = cmd::kToolPen;
constexpr int kToolBrush = cmd::kToolBrush;
constexpr int kToolFill = cmd::kToolFloodFill;
constexpr int kToolText = cmd::kToolText;
constexpr int kToolLine = cmd::kToolLine;
constexpr int kToolConnected = cmd::kToolConnectedLine;
constexpr int kToolPolyline = cmd::kToolPolyline;
constexpr int kToolRectangle = cmd::kToolRectangle;
constexpr int kToolSquare = cmd::kToolSquare;
constexpr int kToolEllipse = cmd::kToolEllipse;
constexpr int kToolCircle = cmd::kToolCircle;
constexpr int kToolPolygon = cmd::kToolPolygon;
constexpr int kToolSelect = cmd::kToolSelect;
constexpr int kToolZoom = cmd::kToolZoom;
constexpr int kToolSpy = cmd::kToolSpy;
constexpr int kToolGridRadius = cmd::kToolGridRadius;

constexpr int kSlotLineColour = cmd::kSlotLineColour;
constexpr int kSlotFillColour = cmd::kSlotFillColour;
constexpr int kSlotTextColour = cmd::kSlotTextColour;

constexpr int kStatusPaneXY = cmd::kPaneMapXY;
constexpr int kStatusPaneLatLon = cmd::kPaneMapLatLon;

constexpr int kMaxVertices = 255;

class MapTools {
public:
    // The tools of the map windows of workspace, drawing through its canvas.
    explicit MapTools(MapWorkspace& workspace);
    ~MapTools();
    MapTools(const MapTools&) = delete;
    MapTools& operator=(const MapTools&) = delete;

    int Current() const { return current_; }
    static bool IsTool(int id);
    // Ends the gesture under way (text and floating bitmaps are committed, unfinished figures
    // abandoned) and makes the tool current. Choosing the current tool again does nothing.
    void SelectTool(int tool);
    // Whether a tool can draw anything with the current styles.
    bool ToolEnabled(int tool) const;
    // Whether a line style or fill pattern command may be chosen with the current tool.
    bool StyleEnabled(int style) const;
    void SetLineStyle(int style);
    void SetFillPattern(int pattern);
    int LineStyle() const;
    int FillPattern() const;

    // Document colour indices of the slots 291-293.
    int ColourSlot(int slot) const;
    void SetColourSlot(int slot, int index);
    // The colour slots the current tool paints with (for the palette pane).
    std::vector<int> ToolSlots() const;

    // Whether a drag of the current tool is under way in view (the pointer is kept inside it).
    bool Dragging(const MapView* view) const;
    // The cursor over a view at an image point.
    const QCursor& CursorAt(const MapView* view, QPoint image) const;

    // Mouse and keys of a view (true when the key was used).
    void Handle(const ToolEvent& event);
    bool Key(MapView* view, QKeyEvent* event);
    // The rubber band of the gesture, drawn over the view's picture.
    void PaintFeedback(MapView* view, QPainter& painter);
    void ViewScrolled(MapView* view);
    // A view goes away: forget it.
    void ViewGone(MapView* view);
    // The drawing target changed or a map closes: the gesture ends and the tool restarts.
    void TargetChanged();

    // The floating bitmap was dropped again where it lies (a painting mode changed).
    void FloatingDropped();

    // Edit commands while the select or text tool is current; false when not handled.
    bool EditCommand(int id);
    bool EditCommandEnabled(int id, bool& enabled) const;

    // The text tool: the text being set (from the edit bar) and its end.
    void SetText(const QString& text);
    void AcceptText();
    void CancelText();
    QFont TextFont() const;
    void SetTextFont(const QFont& font);
    // The font dialog starting from the text font; the font chosen replaces it.
    void ChooseTextFont(QWidget* owner);
    bool SettingText() const;
    // The window whose text is being set (none).
    MapWindow* TextWindow() const;

    // The grid and radius of the contour gridding, shown and set by the Grid-Radius tool
    // (shared with the contour dialog). Pixels, with the km equivalents of the map.
    contour::GridSettings& GridRadius();

    // Status panes.
    void MouseAt(const map::MapImage* image, QPoint point);
    void MouseLeft();
    QString PaneText(int pane) const;
    bool PaneEnabled(int pane) const;
    void SetLatLonFormat(const common::LatLonFormat& format) { latLonFormat_ = format; }

    // Told whenever tools, slots or panes change (the bars refresh).
    std::function<void()> onChanged;
    // A beep (tests count them).
    std::function<void()> onBeep;
    int beeps = 0;

    // For the tool families: what they draw through and with.
    MapWorkspace& Workspace() const { return workspace_; }
    map::Canvas& Canvas() const;
    // A gesture's first pass commits the change before it; its later passes join it.
    bool BeginPass(bool commit = true);
    void EndPass();
    // A line from a to b with the line style (a thin solid line also paints its end point).
    void DrawSegment(QPoint a, QPoint b);
    void UpdatePanes();
    void Changed() const;
    void Beep();

private:
    // The family of a tool (none for no tool).
    MapTool* Family(int tool) const;
    std::array<MapTool*, 6> Families() const;
    // Ends the gesture of the current tool.
    void EndGesture(bool commit);

    MapWorkspace& workspace_;
    int current_ = kToolNone;
    int slots_[3] = {0, 0, 0};
    common::LatLonFormat latLonFormat_;

    std::unique_ptr<SelectionTool> select_;
    std::unique_ptr<StrokeTools> strokes_;
    std::unique_ptr<ShapeTools> shapes_;
    std::unique_ptr<FillTool> fill_;
    std::unique_ptr<TextTool> text_;
    std::unique_ptr<MapPointTools> point_;

    // Status.
    const map::MapImage* statusImage_ = nullptr;
    QPoint statusPoint_{-1, -1};
    QString paneXY_, paneLatLon_;
};

}  // namespace orva::mapwin
