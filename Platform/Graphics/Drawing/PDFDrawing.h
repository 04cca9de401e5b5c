#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Ref.h"

#include <functional>

class Data;

// PDF data of one page that shows the rectangle (in points) of what the drawing function draws
// into the current graphics context. Raises InvalidArgumentException for an empty rectangle.
Ref<Data> dataWithPDFInsideRect(Rect rect, const std::function<void()>& drawing);
// A raster picture (PNG, TIFF, JPEG, GIF, BMP) as one PDF page of its size; nil for data that is
// no such picture.
Ref<Data> dataWithPDFOfPicture(const Data& picture);
