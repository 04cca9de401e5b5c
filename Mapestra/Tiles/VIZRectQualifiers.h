#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Ref.h"

class Array;
class String;

// The four qualifiers of objects inside a rectangle: xKey ≥ left, xKey ≤ left + width,
// yKey ≥ bottom, yKey ≤ bottom + height, each bound compared as a 32-bit float.
Ref<Array> qualifiersForRectKeys(const Rect& rect, const Ref<String>& xKey, const Ref<String>& yKey);
