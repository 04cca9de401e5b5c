#pragma once

#include "Platform/Core/Geometry/Geometry.h"

// A rectangle by its edges, in this order; the bounding boxes of ways are kept the same way.
struct SRRect {
    double left = 0;
    double bottom = 0;
    double right = 0;
    double top = 0;

    constexpr bool operator==(const SRRect&) const = default;
};

// left = x, bottom = y, right = x + width, top = y + height.
SRRect SRRectFromNSRect(const Rect& rect);
// Whether the rectangles share a point: rectangles that only touch intersect.
bool SRRectIntersectsRect(SRRect a, SRRect b);
