#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <cstdint>

class DecimalNumber;
class String;

// Reading the texts that name tiles, points and rectangles in degrees, and the decimals of the grid.

// The two halves of a text "X_Y" (tile keys, point texts), split at its first "_"; NO when it has
// none.
bool splitAtFirstUnderscore(const String& text, Ref<String>& x, Ref<String>& y);
// The exact decimal of a coordinate text; nil when the text is no decimal number.
Ref<DecimalNumber> decimalCoordinate(const String& text);
// The tile edge of a detail level as an exact decimal (2, 0.2, 0.1); nil for any other level.
Ref<DecimalNumber> tileEdgeDecimal(int32_t detailLevel);
