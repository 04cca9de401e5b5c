#pragma once

#include "Platform/Core/Geometry/Geometry.h"

class BezierPath;

// The path's bounds grown by its line width on every side, in single precision: what stroking the
// path may touch, for redisplay.
Rect correctedBounds(const BezierPath& path);
