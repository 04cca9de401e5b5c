#pragma once

#include "Platform/Graphics/Fonts/Glyph.h"

// The numbers are the system's: stored modes and attributes use them.
enum class BezierPathElement { MoveTo = 0, LineTo = 1, CurveTo = 2, ClosePath = 3 };
enum class LineCapStyle { Butt = 0, Round = 1, Square = 2 };
enum class LineJoinStyle { Miter = 0, Round = 1, Bevel = 2 };
enum class WindingRule { NonZero = 0, EvenOdd = 1 };
