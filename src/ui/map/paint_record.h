#pragma once
// The paint tools' gestures written as the lines of an orva-batch draw operations file, and
// handed to the map they were drawn on: each gesture's lines set the tools and modes it drew
// with and then make its figure, so that the script draws it again pixel for pixel.

#include <string>
#include <string_view>
#include <vector>

#include <QPoint>
#include <QRect>

namespace orva::map {
class Canvas;
}

namespace orva::mapwin {

class MapTools;

// The painting modes, and the line style and fill pattern in their colours, as the tools set
// the canvas up for a pass.
std::string PaintRecord_Setup(const MapTools& tools);
// " X Y X Y …" of the points.
std::string PaintRecord_Points(const std::vector<QPoint>& points);
// " L T R B" of a rectangle, its right and bottom edges beyond its last pixels.
std::string PaintRecord_Box(const QRect& rect);
// The text as one quoted word of a draw line.
std::string PaintRecord_Quoted(std::string_view text);
// The text as one word of a draw line: as it is, or quoted when it must be.
std::string PaintRecord_Word(std::string_view text);
// Records the gesture of the canvas's current action in the map the canvas draws on (it
// replaces what that action recorded before).
void PaintRecord_Gesture(map::Canvas& canvas, const std::string& step, const std::string& ops);
// The gesture of the canvas's current action drew nothing after all.
void PaintRecord_Withdraw(map::Canvas& canvas);

}  // namespace orva::mapwin
