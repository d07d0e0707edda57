/*
 * Turns what a paint tool just drew into lines of text and passes them to the map being drawn on.
 * The setup lines come from the tools' present state, the other helpers format a figure's numbers
 * and words, and the finished text goes to the canvas's target document.
 */
#include "ui/map/paint_record.h"

#include "map/canvas.h"
#include "map/fill_pattern.h"
#include "map/line_style.h"
#include "ui/map/map_document.h"
#include "ui/map/map_tools.h"

namespace orva::mapwin {

std::string PaintRecord_Setup(const MapTools& tools) {
    const map::PaintingState& s = tools.Canvas().State();
    std::string ops = std::string("paint image ") + (s.paintToImage ? "on" : "off") + "\n";
    ops += std::string("mask ") + (s.maskMode > 0 ? "set" : s.maskMode < 0 ? "clear" : "off") + "\n";
    ops += std::string("usemask ") + (s.useMask ? "on" : "off") + "\n";
    // No line or no fill is the tool without a colour, as the canvas's stock objects are.
    const int line = tools.LineStyle(), fill = tools.FillPattern();
    ops += "pen " + std::to_string(line) + " " +
           std::to_string(line == map::LineStyle::kNone ? 0 : tools.ColourSlot(kSlotLineColour)) +
           "\n";
    ops += "brush " + std::to_string(fill) + " " +
           std::to_string(fill == map::FillPattern::kNone ? 0 : tools.ColourSlot(kSlotFillColour)) +
           "\n";
    return ops;
}

std::string PaintRecord_Points(const std::vector<QPoint>& points) {
    std::string out;
    for (const QPoint& p : points) {
        out += ' ';
        out += std::to_string(p.x());
        out += ' ';
        out += std::to_string(p.y());
    }
    return out;
}

std::string PaintRecord_Box(const QRect& rect) {
    // QRect's bottomRight is the last pixel inside, so one is added: a 30 x 40 rectangle at 10,20
    // gives " 10 20 40 60".
    return PaintRecord_Points({rect.topLeft(), rect.bottomRight() + QPoint(1, 1)});
}

std::string PaintRecord_Quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string PaintRecord_Word(std::string_view text) {
    // An empty word needs quotes to exist at all. A # matters only at the front: a#b stays plain,
    // while #a is quoted.
    const bool plain = !text.empty() && text.front() != '"' && text.front() != '#' &&
                       text.find_first_of(" \t\r\"\\") == std::string_view::npos;
    return plain ? std::string(text) : PaintRecord_Quoted(text);
}

void PaintRecord_Gesture(map::Canvas& canvas, const std::string& step, const std::string& ops) {
    // The cast gives null when the canvas has no target or one that is no map document, and the
    // gesture then goes unrecorded.
    if (auto* document = dynamic_cast<MapDocument*>(canvas.Target()))
        document->RecordPaint(step, ops);
}

void PaintRecord_Withdraw(map::Canvas& canvas) {
    if (auto* document = dynamic_cast<MapDocument*>(canvas.Target())) document->WithdrawPaint();
}

}  // namespace orva::mapwin
