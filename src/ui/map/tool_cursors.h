#pragma once
// The cursors of the paint and map tools over a map view: our own pictures for the pen (7202),
// flood fill (7203), spy (7204), select (7205), zoom (7206) and brush (7207), each with its
// hot spot where the tool acts, read from the program's resources.

#include <QCursor>

namespace orva::mapwin {

constexpr int kCursorPen = 7202;
constexpr int kCursorFloodFill = 7203;
constexpr int kCursorSpy = 7204;
constexpr int kCursorSelect = 7205;
constexpr int kCursorZoom = 7206;
constexpr int kCursorBrush = 7207;

// The cursor of resource id 7202 to 7207; the arrow for any other id (or when the picture
// cannot be read).
const QCursor& ToolCursor(int id);

}  // namespace orva::mapwin
