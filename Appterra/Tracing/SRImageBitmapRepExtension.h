#pragma once

// Tracing the painted areas of a bitmap into polygons along the pixel borders (the magic wall):
// every border between a painted and an unpainted pixel is an edge, edges chain into outlines
// (open ones for areas touching the bitmap's border, which itself makes no edges), and each
// outline is cut into straight and staircase runs whose ends are its corners.

#include "Platform/Core/Runtime/Ref.h"

#include <cstddef>
#include <vector>

class BitmapImageRep;
class MagicWallPolygon;

// Whether the pixel at x and bitmap row `row` (0 the top row) is painted: one of its first four
// samples, alpha included, lies below the largest value a sample holds (255 for 8-bit samples),
// so a white pixel that is not fully opaque is painted.
bool isPaintyAtX(const BitmapImageRep& self, size_t x, size_t row);

// The outlines of the painted areas, each with its runs made. Outlines follow the order in which
// their first edge was found: vertical borders row by row from the bottom and left to right, then
// horizontal ones column by column from the left and bottom to top. Where two edges start at one
// point (areas touching at a corner), the one found first continues an outline. An outline taken
// up in its middle is finished from there; its front part later makes a polygon of its own that
// runs on through the edges taken already.
std::vector<Ref<MagicWallPolygon>> magicWallPolygons(const BitmapImageRep& self);

// Logs "painty at x/y" for every painted pixel, y counted from the bottom.
void checkPaintyPixels(const BitmapImageRep& self);
