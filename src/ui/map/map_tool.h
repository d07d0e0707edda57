#pragma once
// One family of the map window's tools (selection, pen and brush strokes, lines and shapes,
// fill, text, the map tools): the gesture it has under way in a view, its rubber band and its
// cursor. The tool box (MapTools) makes one of each family and hands the events of the current
// tool to its family; the family draws through the tool box's canvas, styles and colours.

#include <optional>
#include <utility>

#include <QPoint>
#include <QRect>
#include <Qt>

class QCursor;
class QKeyEvent;
class QPainter;

namespace orva::mapwin {

class MapTools;
class MapView;

struct ToolEvent {
    enum Kind { Press, Move, Release, DoubleClick } kind = Move;
    MapView* view = nullptr;
    QPoint image;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
};

// The rectangle with corners p and q, whichever way the drag went.
QRect SpanRect(QPoint p, QPoint q);

class MapTool {
public:
    explicit MapTool(MapTools& tools) : tools_(tools) {}
    virtual ~MapTool() = default;
    MapTool(const MapTool&) = delete;
    MapTool& operator=(const MapTool&) = delete;

    // A mouse event of a view while a tool of this family is current.
    virtual void Handle(const ToolEvent& event) = 0;
    // A key of a view while a tool of this family is current and no gesture holds the view
    // (true when the key was used).
    virtual bool Key(MapView* view, QKeyEvent* event);
    // Ends the gesture under way: committed, or abandoned. The view lets the mouse go.
    virtual void EndGesture(bool commit);
    // The view goes away: the family forgets it.
    virtual void ViewGone(MapView* view);
    // The drawing target changed (after the gesture ended).
    virtual void TargetChanged() {}
    // The rubber band of the gesture over view's picture.
    virtual void PaintFeedback(MapView* view, QPainter& painter);
    virtual const QCursor& Cursor(const MapView* view, QPoint image) const;

    // A gesture holds its view: the events of other views are ignored and Escape abandons it.
    virtual bool Holding() const { return dragging_; }
    // A button is held down in the gesture.
    bool InDrag() const { return dragging_; }
    // A drag is under way in view (the pointer is kept inside it).
    virtual bool Dragging(const MapView* view) const;
    // The start and current point the status panes show while dragging.
    virtual std::optional<std::pair<QPoint, QPoint>> DragSpan() const { return std::nullopt; }
    MapView* GestureView() const { return view_; }

protected:
    // The gesture starts in view, which takes the mouse.
    void Grab(MapView* view);
    // The gesture in view ends: the view lets the mouse go and repaints its rubber band.
    void Release(MapView* view);
    // The painter draws the rubber band as thin white lines XORed onto the picture.
    static void XorPen(QPainter& painter);
    // The widget point at the centre of an image pixel of view.
    static QPoint At(const MapView* view, QPoint image);
    static const QCursor& Arrow();

    MapTools& tools_;
    MapView* view_ = nullptr;  // the view of the gesture under way
    bool dragging_ = false;
};

}  // namespace orva::mapwin
