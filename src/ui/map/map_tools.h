#pragma once
// The paint and map tools: one current tool for the whole program, the style and colour slots
// they paint with, the gesture under way and its feedback on the screen, and the two status
// panes that tell where the cursor is on the map.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

#include "common/display_format.h"
#include "contour/contour_setup.h"
#include "ui/shell/command_ids.h"

class QCursor;
class QKeyEvent;
class QWidget;
class QPainter;

namespace orva::map {
class MapImage;
}

namespace orva::mapwin {

class MapView;
class MapWindow;
class MapWorkspace;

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

struct ToolEvent {
    enum Kind { Press, Move, Release, DoubleClick } kind = Move;
    MapView* view = nullptr;
    QPoint image;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
};

class MapTools {
public:
    // The tools of the map windows of workspace, drawing through its canvas.
    explicit MapTools(MapWorkspace& workspace);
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

    // Edit commands while the select or text tool is current; false when not handled.
    bool EditCommand(int id);
    bool EditCommandEnabled(int id, bool& enabled) const;

    // The text tool: the text being set (from the edit bar) and its end.
    void SetText(const QString& text);
    void AcceptText();
    void CancelText();
    QFont TextFont() const { return font_; }
    void SetTextFont(const QFont& font);
    // The font dialog starting from the text font; the font chosen replaces it.
    void ChooseTextFont(QWidget* owner);
    bool SettingText() const { return textView_ != nullptr; }
    // The window whose text is being set (none).
    MapWindow* TextWindow() const;

    // The grid and radius of the contour gridding, shown and set by the Grid-Radius tool
    // (shared with the contour dialog). Pixels, with the km equivalents of the map.
    contour::GridSettings& GridRadius() { return grid_; }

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

private:
    void Changed() const;
    void Beep();
    void EndGesture(bool commit);
    // A gesture's first pass commits the change before it; its later passes join it.
    bool BeginPass(bool commit = true);
    void EndPass();
    void DrawLine(QPoint a, QPoint b);
    void DrawShape(QPoint p, QPoint q);
    QRect ShapeRect(QPoint p, QPoint q) const;
    void BrushStroke(QPoint a, QPoint b);
    void DrawPolyFigure();
    void RedrawText();
    // Starts setting a text at point (its top left) in view.
    void StartText(MapView* view, QPoint point);
    // The distance from one line of text to the next.
    int LineHeight() const;
    void SelectEvent(const ToolEvent& e);
    void UpdateFeedback(MapView* view);
    void UpdatePanes();

    MapWorkspace& workspace_;
    int current_ = kToolNone;
    int slots_[3] = {0, 0, 0};
    QFont font_;
    common::LatLonFormat latLonFormat_;

    // The gesture.
    MapView* view_ = nullptr;
    bool dragging_ = false;
    QPoint start_, currentPt_;
    bool haveLast_ = false;
    QPoint lastStart_, lastEnd_;
    bool draggingFigure_ = false;
    QPoint figureGrab_;
    std::vector<QPoint> vertices_;
    bool chain_ = false;
    // Select tool: 0 none, 1 rubber band, 2 moving the floating bitmap.
    int selectMode_ = 0;
    QPoint floatGrab_;
    QRect floatStart_;
    // Text tool.
    MapView* textView_ = nullptr;
    QPoint textPoint_;
    QString text_;
    QRect textDrawn_;
    // Where the last accepted text began: Enter starts the next line under it.
    MapView* lastTextView_ = nullptr;
    QPoint lastTextPoint_;

    // Grid-Radius tool: the view that shows the grid, the button being dragged.
    contour::GridSettings grid_;
    MapView* gridView_ = nullptr;
    Qt::MouseButton gridButton_ = Qt::NoButton;
    void GridEvent(const ToolEvent& e);
    void GridChanged(MapView* view);

    // Status.
    const map::MapImage* statusImage_ = nullptr;
    QPoint statusPoint_{-1, -1};
    QString paneXY_, paneLatLon_;
};

}  // namespace orva::mapwin
