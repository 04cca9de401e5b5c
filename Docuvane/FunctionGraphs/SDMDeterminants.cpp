/*
 * Computes the determinant of a square matrix of doubles, stored row after row, in two ways. The
 * cofactor expansion reads the caller's values in place and records the columns already taken as
 * bits of a 64-bit mask. The elimination works on its own copy, turns it into an upper triangle
 * and multiplies the pivots. Both expect at least order × order values, and neither checks that.
 */
#include "Docuvane/FunctionGraphs/SDMDeterminants.h"

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// The determinant of the rows from `row` on and the columns not in `usedColumns`: the sum over
// the free columns of ±value × the determinant of the rows below without that column, the signs
// alternating from + in the order of the free columns.
double expandRows(std::span<const double> values, size_t order, size_t row, uint64_t usedColumns)
{
    const double* rowValues = values.data() + row * order;
    size_t freeColumns[2] = {};
    if (order - row <= 2) {
        size_t found = 0;
        // Stops once the one or two free columns are found. This relies on exactly `row` bits
        // being set in the mask, which holds because each recursion step goes one row down and
        // takes one column.
        for (size_t column = 0; found < order - row; ++column)
            if (!(usedColumns >> column & 1))
                freeColumns[found++] = column;
        if (order - row == 1)
            return rowValues[freeColumns[0]];
        const double* next = rowValues + order;
        return rowValues[freeColumns[0]] * next[freeColumns[1]] - rowValues[freeColumns[1]] * next[freeColumns[0]];
    }
    double sum = 0;
    double sign = 1;
    for (size_t column = 0; column < order; ++column) {
        if (usedColumns >> column & 1)
            continue;
        sum += sign * rowValues[column] * expandRows(values, order, row + 1, usedColumns | uint64_t(1) << column);
        sign = -sign;
    }
    return sum;
}

} // namespace

double cofactorDeterminant(std::span<const double> values, size_t order)
{
    return expandRows(values, order, 0, 0);
}

double eliminationDeterminant(std::span<const double> values, size_t order)
{
    std::vector<double> rows(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(order * order));
    double determinant = 1;
    for (size_t pivot = 0; pivot < order; ++pivot) {
        size_t pivotRow = pivot;
        for (size_t row = pivot + 1; row < order; ++row)
            if (std::fabs(rows[row * order + pivot]) > std::fabs(rows[pivotRow * order + pivot]))
                pivotRow = row;
        const double pivotValue = rows[pivotRow * order + pivot];
        // The pivot is the largest magnitude left in its column, so 0 here means that no row can
        // fill the column and the whole product is 0. It also keeps the division below from having
        // a zero divisor.
        if (pivotValue == 0)
            return 0;
        // Each row exchange flips the sign. For the rows (0, 2) and (3, 4) the 3 moves up, the
        // running value becomes -1 × 3 = -3, and the second pivot 2 gives -6.
        if (pivotRow != pivot) {
            for (size_t column = pivot; column < order; ++column)
                std::swap(rows[pivotRow * order + column], rows[pivot * order + column]);
            determinant = -determinant;
        }
        determinant *= pivotValue;
        for (size_t row = pivot + 1; row < order; ++row) {
            const double factor = rows[row * order + pivot] / pivotValue;
            if (factor == 0)
                continue;
            // The entry under the pivot is not set to 0, as no later step reads that column again.
            for (size_t column = pivot + 1; column < order; ++column)
                rows[row * order + column] -= factor * rows[pivot * order + column];
        }
    }
    return determinant;
}
