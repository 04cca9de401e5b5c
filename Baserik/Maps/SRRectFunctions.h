#pragma once

#include "Platform/Core/Geometry/Geometry.h"

// The union of two rectangles, empty ones counted like any other: from the smaller origin to the
// larger far corner, computed in single precision.
Rect NSFixedUnionRect(const Rect& a, const Rect& b);
// The same area with non-negative width and height.
Rect NSNormalizedRect(const Rect& rect);
