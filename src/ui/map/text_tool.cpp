/*
 * Sets one text at a time straight into the map and keeps it movable until it is accepted. A click
 * or Enter starts a text, SetText brings in its letters, and every change of letters, place or
 * font goes through Redraw, which takes the old drawing back before it makes the new one.
 * textView_ is set while a text is being worked on, and drawn_ is the area it covers in the image,
 * empty while nothing is drawn. Accepting leaves the pixels and forgets the text, while cancelling
 * first restores what was under it.
 */
#include "ui/map/text_tool.h"

#include <algorithm>
#include <string_view>

#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>

#include "map/canvas.h"
#include "map/draw_font.h"
#include "map/map_image.h"
#include "ui/map/map_document.h"
#include "ui/map/map_tools.h"
#include "ui/map/map_view.h"
#include "ui/map/map_window.h"
#include "ui/map/paint_record.h"
#include "ui/shell/bars.h"
#include "ui/shell/dialogs.h"

namespace orva::mapwin {

void TextTool::Handle(const ToolEvent& e) {
    MapView* v = e.view;
    const QPoint pt = e.image;
    const bool left = e.button == Qt::LeftButton;
    if (e.kind == ToolEvent::Press && left) {
        if (textView_ && drawn_.contains(pt)) {
            view_ = v;
            dragging_ = true;
            grab_ = pt;
            return;
        }
        if (textView_) AcceptText();
        // The canvas's metrics come first, the widget font's only when it has none. With an ascent
        // of 12, a click at y = 100 puts the top of the text at 88.
        int ascent = 0;
        if (auto m = tools_.Canvas().GetTextMetrics())
            ascent = m->ascent;
        else
            ascent = QFontMetrics(font_).ascent();
        // The click marks the baseline.
        Start(v, QPoint(pt.x(), pt.y() - ascent));
    } else if (e.kind == ToolEvent::DoubleClick && left && textView_ == v && drawn_.contains(pt)) {
        // A drag still under way would let moves after the dialog shift the text.
        dragging_ = false;
        view_ = nullptr;
        ChooseFont(v->Owner());
    } else if (e.kind == ToolEvent::Move && dragging_ && textView_) {
        // Each move adds only the step since the one before: grabbed at x = 10, moves to 13 and 15
        // add 3 and then 2.
        point_ += pt - grab_;
        grab_ = pt;
        Redraw();
    } else if (e.kind == ToolEvent::Release && dragging_) {
        dragging_ = false;
        view_ = nullptr;
    }
}

bool TextTool::Key(MapView* view, QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (!textView_) return false;
        CancelText();
        return true;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & Qt::ControlModifier)) {
        // Enter moves the text down one line; after a text was accepted (Enter in the edit
        // bar) the next line starts under it.
        if (textView_ == view) {
            // Ctrl with Enter does not get here but goes on to the arrow keys' switch, which
            // leaves it unhandled.
            point_.ry() += LineHeight();
            Redraw();
            return true;
        }
        if (!textView_ && lastView_ == view && view) {
            Start(view, lastPoint_ + QPoint(0, LineHeight()));
            return true;
        }
        return false;
    }
    if (!textView_ || !(event->modifiers() & Qt::ControlModifier)) return false;
    const bool fine = event->modifiers() & Qt::ShiftModifier;
    // The step is a character across or a line down, with at least one pixel so that the key
    // always moves the text.
    const int dx = fine ? 1 : std::max(1, QFontMetrics(font_).averageCharWidth());
    const int dy = fine ? 1 : LineHeight();
    switch (event->key()) {
        case Qt::Key_Left:
            point_ += QPoint(-dx, 0);
            break;
        case Qt::Key_Right:
            point_ += QPoint(dx, 0);
            break;
        case Qt::Key_Up:
            point_ += QPoint(0, -dy);
            break;
        case Qt::Key_Down:
            point_ += QPoint(0, dy);
            break;
        default:
            return false;
    }
    Redraw();
    return true;
}

void TextTool::EndGesture(bool commit) {
    if (textView_) {
        if (commit)
            AcceptText();
        else
            CancelText();
    }
    MapTool::EndGesture(commit);
}

// Both pointers may name the closing view, and either would dangle if it were kept.
void TextTool::ViewGone(MapView* view) {
    if (textView_ == view) textView_ = nullptr;
    if (lastView_ == view) lastView_ = nullptr;
    MapTool::ViewGone(view);
}

const QCursor& TextTool::Cursor(const MapView* view, QPoint image) const {
    // Static because the caller gets a reference, which must stay valid after the return.
    static const QCursor ibeam(Qt::IBeamCursor), moving(Qt::SizeAllCursor);
    return textView_ == view && drawn_.contains(image) ? moving : ibeam;
}

void TextTool::Redraw() {
    if (!textView_) return;
    map::Canvas& canvas = tools_.Canvas();
    const bool drawnBefore = !drawn_.isEmpty();
    // The old area goes back first; otherwise a moved or shortened text would leave parts of
    // itself behind, or the revert would cut into the new one.
    if (drawnBefore) canvas.RevertRect(drawn_);
    drawn_ = QRect();
    if (text_.isEmpty() || !canvas.BeginDrawing()) {
        // The text of this change is gone again.
        if (drawnBefore) PaintRecord_Withdraw(canvas);
        return;
    }
    canvas.SetFont(font_);
    canvas.SetTextColour(tools_.ColourSlot(kSlotTextColour));
    const QByteArray utf8 = text_.toUtf8();
    const std::string_view sv(utf8.constData(), size_t(utf8.size()));
    const QRect box(point_, canvas.GetTextExtent(sv));
    // The huge rectangle keeps the text from being cut at its measured size.
    canvas.DrawText(sv, QRect(point_, QSize(32767, 32767)),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs);
    canvas.EndDrawing();
    Record(sv);
    // A margin for glyphs that reach past their measured extent: 40 by 12 at (10,20) becomes 43 by
    // 15 at (9,19). The same area serves for the next revert, for hitting the text with the mouse
    // and for the selection.
    drawn_ = box.adjusted(-1, -1, 2, 2);
    MapWindow* w = textView_->Owner();
    w->SetSelection(drawn_ & w->Document().Image().Bounds(), false);
}

void TextTool::Record(std::string_view text) {
    std::string ops = PaintRecord_Setup(tools_);
    std::string step = "Text tool: " + std::string(text);
    const map::MapImage* image = tools_.Canvas().TargetImage();
    // No words come back for a font that the draw operations cannot describe. The gesture is then
    // recorded with a note in its step and without the text operations.
    if (const auto words = map::DrawFont_Words(font_, image ? image->Image().logicalDpiY() : 0)) {
        ops += "font";
        for (const std::string& word : *words) {
            ops += ' ';
            ops += PaintRecord_Word(word);
        }
        ops += "\ntextcolour " + std::to_string(tools_.ColourSlot(kSlotTextColour)) + "\n";
        ops += "text" + PaintRecord_Points({point_}) + " " + PaintRecord_Quoted(text) + "\n";
    } else {
        step += " (in a font the draw operations cannot name: not in the script)";
    }
    PaintRecord_Gesture(tools_.Canvas(), step, ops);
}

void TextTool::Start(MapView* view, QPoint point) {
    textView_ = view;
    // From now on Enter moves the new text instead of continuing under the last one.
    lastView_ = nullptr;
    point_ = point;
    map::MapImage& image = view->Owner()->Document().Image();
    // Only the image's copy is kept inside the map. A click at y = 3 with an ascent of 12 gives a
    // top of -9: the image notes 0, while point_ stays at -9 and the text is drawn there.
    image.SetTextPoint(std::clamp(point.x(), 0, image.Width() - 1),
                       std::clamp(point.y(), 0, image.Height() - 1));
    text_.clear();
    drawn_ = QRect();
    shell::SetEditBarText(QString());
    tools_.Changed();
}

int TextTool::LineHeight() const {
    return std::max(1, QFontMetrics(font_).lineSpacing());
}

void TextTool::ChooseFont(QWidget* owner) {
    if (auto font = shell::ChooseFontDialog(owner, font_)) SetFont(*font);
}

MapWindow* TextTool::Window() const {
    return textView_ ? textView_->Owner() : nullptr;
}

void TextTool::SetText(const QString& text) {
    if (!textView_) return;
    // The first letters commit the change before them; the text is one change of its own.
    if (drawn_.isEmpty()) tools_.Canvas().Commit();
    text_ = text;
    Redraw();
}

void TextTool::AcceptText() {
    if (!textView_) return;
    MapWindow* w = textView_->Owner();
    // Kept before textView_ is cleared, as Enter needs both the view and the place to start the
    // next line.
    lastView_ = textView_;
    lastPoint_ = point_;
    textView_ = nullptr;
    text_.clear();
    drawn_ = QRect();
    w->SetSelection(QRect(), false);
    tools_.Changed();
}

void TextTool::CancelText() {
    if (!textView_) return;
    if (!drawn_.isEmpty()) {
        // Must come before AcceptText, which empties drawn_ and with it the only note of the area
        // to restore.
        tools_.Canvas().RevertRect(drawn_);
        PaintRecord_Withdraw(tools_.Canvas());
    }
    AcceptText();
}

void TextTool::SetFont(const QFont& font) {
    // Kept even when no text is being set, so that the next one starts in this font; Redraw then
    // does nothing.
    font_ = font;
    Redraw();
}

}  // namespace orva::mapwin
