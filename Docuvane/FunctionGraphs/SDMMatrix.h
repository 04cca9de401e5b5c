#pragma once

#include "Platform/Core/Runtime/Class.h"

#include <cstdint>
#include <vector>

class Array;
class Number;
class String;

// A small dense matrix of number objects, for solving the normal equations of least-squares fits
// by Cramer's rule: x_i = det(A with column i replaced by b) / det(A). Positions are given as
// column, then row; a position may have no value. A vector is a matrix of one column. Sizes are
// fixed by `initWithColumns`. A zero determinant is answered as it is: dividing by it is the
// caller's concern.
class SDMMatrix : public Object {
    OBJECT_CLASS(SDMMatrix)
public:
    // Determinants up to this order are expanded by cofactors, larger ones eliminated with
    // partial pivoting (equal up to rounding).
    static constexpr uint32_t LargestExpandedOrder = 6;

    // A matrix of that size without values.
    void initWithColumns(uint32_t columns, uint32_t rows);

    uint32_t numberOfRows() const noexcept { return rows_; }
    uint32_t numberOfColumns() const noexcept { return columns_; }

    // nil removes the value; a position outside the matrix is ignored.
    void setValue(Number* value, uint32_t column, uint32_t row);
    // nil when absent or outside the matrix.
    Ref<Number> valueForColumn(uint32_t column, uint32_t row) const;

    // A new matrix of the same size and values.
    Ref<Object> copy() const override;
    // One column and one row fewer: the other values keep their places, moved left past the
    // excluded column and up past the excluded row. Raises InvalidArgumentException for a column
    // or row outside the matrix.
    Ref<SDMMatrix> subMatrixByExcludingColumn(uint32_t column, uint32_t row) const;
    // A copy whose column holds the vector's values of column 0, row by row (absent where the
    // vector has none); a column outside the matrix leaves the copy as it is.
    Ref<SDMMatrix> matrixAfterReplacingColumn(uint32_t column, const SDMMatrix& vector) const;

    // nil for a matrix that is not square or lacks a value; 0 for the empty matrix; the value
    // itself for a 1 × 1 matrix; otherwise a number holding a double.
    Ref<Number> determinate() const;

    // A newline, then each row: every column's value after a tab ("<null>" when absent), a newline.
    Ref<String> description() const override;

    // x^potenz by repeated multiplication (x^0 = 1) as a number holding a double, the number
    // itself for the power 1; nil for nil.
    static Ref<Number> poweredNumber(Number* number, uint32_t potenz);
    // x^potenz × factor (x × factor for the power 1); nil for nil.
    static Ref<Number> poweredNumber(Number* number, uint32_t potenz, double factor);
    // x × factor; nil for nil.
    static Ref<Number> factoredNumber(Number* number, float factor);

    // Σ key^xPotenz × value^yPotenz over the records from the first to the last index inclusive
    // (0 when the first exceeds the last). Records are dictionaries or enterprise objects, read
    // with doubleForKey for "key" (the abscissa) and "value" (the ordinate); another object raises
    // InvalidArgumentException, an index outside the array RangeException.
    static Ref<Number> sumWithXPotenz(uint32_t xPotenz, uint32_t yPotenz, const Array& records, long long firstIndex, long long lastIndex);
    // The same over the whole array.
    static Ref<Number> sumWithXPotenz(uint32_t xPotenz, uint32_t yPotenz, const Array& records);

private:
    size_t positionIndex(uint32_t column, uint32_t row) const noexcept { return size_t(row) * columns_ + column; }

    uint32_t rows_ = 0;
    uint32_t columns_ = 0;
    std::vector<Ref<Number>> values_; // row after row
};
