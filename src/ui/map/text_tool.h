#pragma once
// The text tool: a click marks the baseline where a text starts; the text comes from the edit
// bar and is drawn as it is typed, in the text font and colour. A drag on the text moves it,
// Ctrl and the arrows nudge it (Shift: by a pixel), a double click on it chooses the font, Enter
// moves it down a line or, after a text was accepted, starts the next line under it, and Escape
// erases it.

#include <string_view>

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

#include "ui/map/map_tool.h"

class QWidget;

namespace orva::mapwin {

class MapWindow;

class TextTool final : public MapTool {
public:
    using MapTool::MapTool;
    void Handle(const ToolEvent& event) override;
    bool Key(MapView* view, QKeyEvent* event) override;
    // Committed, the text is accepted; abandoned, it is erased.
    void EndGesture(bool commit) override;
    void ViewGone(MapView* view) override;
    const QCursor& Cursor(const MapView* view, QPoint image) const override;

    void SetText(const QString& text);
    void AcceptText();
    void CancelText();
    // Draws the text again (its colour or font changed).
    void Redraw();
    // Another tool was chosen: Enter no longer continues under the last text.
    void ForgetLastText() { lastView_ = nullptr; }
    QFont Font() const { return font_; }
    void SetFont(const QFont& font);
    void ChooseFont(QWidget* owner);
    bool Setting() const { return textView_ != nullptr; }
    MapWindow* Window() const;

private:
    // Starts setting a text at point (its top left) in view.
    void Start(MapView* view, QPoint point);
    // The distance from one line of text to the next.
    int LineHeight() const;
    // The text as drawn now is the gesture the map's script draws again.
    void Record(std::string_view text);

    QFont font_;
    MapView* textView_ = nullptr;
    QPoint point_;
    QString text_;
    QRect drawn_;
    QPoint grab_;  // where a drag of the text has reached
    // Where the last accepted text began: Enter starts the next line under it.
    MapView* lastView_ = nullptr;
    QPoint lastPoint_;
};

}  // namespace orva::mapwin
