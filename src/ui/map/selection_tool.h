#pragma once
// The select tool: a drag outside the selection draws a new one, a drag inside lifts it as a
// floating bitmap and moves it, a double click selects the whole map, Escape drops the bitmap
// and clears the selection. While it is current, Copy and Paste work on bitmaps and Undo drops
// a floating one where it lies.

#include <string>

#include <QPoint>
#include <QRect>

#include "ui/map/map_tool.h"

namespace orva::mapwin {

class SelectionTool final : public MapTool {
public:
    using MapTool::MapTool;
    void Handle(const ToolEvent& event) override;
    bool Key(MapView* view, QKeyEvent* event) override;
    void EndGesture(bool commit) override;
    void PaintFeedback(MapView* view, QPainter& painter) override;
    const QCursor& Cursor(const MapView* view, QPoint image) const override;
    bool Dragging(const MapView* view) const override;
    std::optional<std::pair<QPoint, QPoint>> DragSpan() const override;

    // The floating bitmap's gesture as it lies now (it was dropped again).
    void RecordFloating();

    // Edit commands; false when the command is not the tool's.
    bool EditCommand(int id);
    bool EditCommandEnabled(int id, bool& enabled) const;

private:
    enum class Mode { None, Band, Moving };
    Mode mode_ = Mode::None;
    QPoint start_, current_;  // the rubber band
    QPoint grab_;             // where the floating bitmap was taken
    QRect floatStart_;        // and where it lay then
    // The floating bitmap's draw operation before its place ("lift L T R B", a paste with its
    // blocks) and its step: each drop records it again where it lies.
    std::string floatHead_;
    const char* floatStep_ = "";
};

}  // namespace orva::mapwin
