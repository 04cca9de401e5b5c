#pragma once

// The platform's text forms of points, sizes and rectangles, under which they are stored and sent
// as texts: "{x, y}", "{width, height}" and "{{x, y}, {width, height}}". Each number is written in
// the shortest form that reads back to the same double. The readers take the numbers of the text
// in order; numbers that are missing read as 0, so a text without numbers gives the zero value.

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Ref.h"

class String;

Ref<String> textFromPoint(Point point);
Ref<String> textFromSize(Size size);
Ref<String> textFromRect(const Rect& rect);

Point pointFromText(const String& text);
Size sizeFromText(const String& text);
Rect rectFromText(const String& text);
