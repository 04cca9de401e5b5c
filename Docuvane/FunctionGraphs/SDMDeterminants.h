#pragma once

#include <cstddef>
#include <span>

// Determinants of square matrices of doubles, the values stored row after row
// (values[row * order + column]); the order is at least 1.

// Expansion by cofactors along the first row, recursively down to 2 × 2 blocks: order! products,
// for small orders only (at most 64). Exact for integer entries while the partial sums stay below 2^53.
double cofactorDeterminant(std::span<const double> values, size_t order);

// Gaussian elimination with partial pivoting: order³ / 3 products. A column without a pivot
// other than 0 gives 0.
double eliminationDeterminant(std::span<const double> values, size_t order);
