#pragma once

#include "Platform/Core/Geometry/Geometry.h"

// Frames the rectangle with a one-point line inside its edges, in the current colour of the current
// graphics context.
void frameRectInside(const Rect& rect);
