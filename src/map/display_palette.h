#pragma once
// How document colours reach a true-colour screen: every colour is shown exactly, masked pixels
// are covered by the overlay colour, and enlarged views get a pixel grid. Rendering converts
// rows on the fly through a 256-entry colour table and touches only the destination area.

#include <array>
#include <cstdint>

#include <QImage>
#include <QRect>

#include "map/doc_palette.h"

namespace orva::map {

// The overlay colour of masked pixels.
constexpr QRgb kMaskOverlayColour = 0xFF8C6033;  // (140, 96, 51)
// Zooms above this draw the pixel grid.
constexpr int kGridMinZoom = 5;

// The program-wide display state. On a true-colour screen every document colour is shown
// exactly, so there is no shared palette to build: what remains is the generation number that
// tells which palettes have been looked at since they last changed.
bool DisplayPalette_Init();
void DisplayPalette_Term();
// Starts at 1; never 0 (a palette's stamp 0 means "changed").
uint16_t DisplayPalette_Generation();
// Makes a map's palette the foreground one (when a map becomes the drawing target).
void DisplayPalette_Select(DocPalette& palette);
const DocPalette* DisplayPalette_Foreground();
// Brings the palette up to the current generation. When it was out of date (a colour changed)
// its redisplay flag is set, PaletteChanged (index 0, flags 0x18) is broadcast and the answer
// is true: its views must repaint. An up-to-date palette answers false at once.
bool DisplayPalette_Prepare(DocPalette& palette);

// The 256 opaque colours of a palette (0xFFrrggbb) in index order.
std::array<QRgb, 256> DisplayPalette_ColourTable(const DocPalette& palette);

// The source column (or row) that device column x shows: origin rounded down to a multiple of
// the reduction, plus reduction x (x / enlargement).
int DisplayPalette_SourceAt(int device, int origin, int zoom);

// Draws the map into dest (32-bit: Format_RGB32 or Format_ARGB32[_Premultiplied]) inside
// destRect (device coordinates; right and bottom exclusive). Device (0, 0) shows source pixel
// (sourceX, sourceY). zoom > 1 enlarges every pixel to zoom x zoom; zoom < -1 shows every
// (-zoom)-th pixel of every (-zoom)-th row; 0, 1 and -1 are 1:1. Where the mask is given and a
// bit is set the overlay colour is drawn. Above zoom 4 the last column and row of every
// block are black with a white pixel at each block corner. Device pixels past the map's edge
// are left as they were. Fails on bad rectangles, origins or plane formats.
bool DisplayPalette_Render(QImage& dest, const DocPalette& palette, const QRect& destRect,
                           int sourceX, int sourceY, int zoom, const QImage& image,
                           const QImage* mask);

// The size in device pixels of the map from (sourceX, sourceY) to its right and bottom edges.
QSize DisplayPalette_RenderedSize(int width, int height, int sourceX, int sourceY, int zoom);

}  // namespace orva::map
