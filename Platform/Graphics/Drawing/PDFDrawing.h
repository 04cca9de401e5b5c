#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Ref.h"

#include <functional>

class Data;

// PDF data of one page that shows the rectangle (in points) of what the drawing function draws
// into the current graphics context. Raises InvalidArgumentException for an empty rectangle.
Ref<Data> dataWithPDFInsideRect(Rect rect, const std::function<void()>& drawing);
