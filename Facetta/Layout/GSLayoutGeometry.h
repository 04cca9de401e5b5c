#pragma once

#include "Platform/Core/Geometry/Geometry.h"

// Directions of the box layout: 1 is horizontal (x, width), 0 vertical (y, height).
constexpr int GSLayoutVertical = 0;
constexpr int GSLayoutHorizontal = 1;

// Alignment kinds of "halign" and "valign".
constexpr int GSAutoLayoutAlignMin = 0;
constexpr int GSAutoLayoutAlignMax = 1;
constexpr int GSAutoLayoutAlignCenter = 2;
constexpr int GSAutoLayoutAlignExpand = 3;

// Space between two consecutive entries, and the window margin on one side.
constexpr float GSAutoLayoutGap = 5;
constexpr float GSAutoLayoutWindowMargin = 10;

// Geometry raised to whole points: each coordinate to the next whole number.
Size buckledSize(Size size);
Rect buckledRect(Rect rect);
// Each edge raised to the next whole number. Unlike buckledRect the far edges stay at the whole
// point after where the layout ends them, so entries never reach past their box.
Rect buckledEdges(Rect rect);

// The width for direction 1, the height otherwise.
constexpr double lengthForDirection(Size size, int direction)
{
    return direction == GSLayoutHorizontal ? size.width : size.height;
}
