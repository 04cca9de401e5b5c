#pragma once

#include "Platform/Core/Collections/Array.h"

// Replaces the elements of the range by the single object. Raises RangeException for a range
// beyond the end and InvalidArgumentException for nil.
void replaceObjectsInRange(MutableArray& self, Range range, Object* object);
