#pragma once
// The pen and brush tools' strokes, segment by segment: the map window draws them as the mouse
// moves and orva-batch draw draws them again from their points, through the same code, so both
// give the same pixels.

#include <QPoint>

#include "map/canvas.h"

namespace orva::map {

// A line from a to b with the canvas pen; with endPixel (the thin solid pen) b is painted too.
void PaintStroke_Segment(Canvas& canvas, QPoint a, QPoint b, bool endPixel);

// The brush's stroke from a to b: a size x size square swept from one point to the other,
// filled with the canvas brush and no outline. Nothing for a size below 1.
void PaintStroke_BrushSegment(Canvas& canvas, QPoint a, QPoint b, int size);

}  // namespace orva::map
