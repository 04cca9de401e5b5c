#pragma once

// Piecewise fits of measurement points (kinds 1 to 4 of the curve fit settings), each piece a
// polynomial in x solved by Cramer's rule, written as a piecewise function y(x) of formula MathML:
// 1 cubic pieces between neighbouring points carrying value, slope and curvature across the joints
//   (zero slope and curvature at the first point);
// 2 quadratic pieces through three points, neighbouring pieces sharing a point;
// 3 cubic pieces through three points whose slope at the first is 4/5 of the chord to the next point
//   and 1/5 of the previous piece's slope there (zero for the first piece);
// 4 cubic pieces over four points, least squares under a condition at the first point: zero slope
//   for the first piece, the previous piece's value for the others.
// The points are taken in the order given. Points after the last full window are not used.

#include "Platform/Core/Runtime/Class.h"

class Array;
class String;

// Nil (logged) for another kind, too few points (kinds 2 to 4) or a window without solution.
Ref<String> splineFormulaElement(const Array& points, int kind);
