#pragma once

#include "Platform/Core/Geometry/Geometry.h"

// Geometry already lies on whole points where the system asks for ceiled values: these answer
// their argument unchanged.
constexpr Point ceiledPoint(Point point) { return point; }
constexpr Size ceiledSize(Size size) { return size; }
constexpr Rect ceiledRect(Rect rect) { return rect; }
