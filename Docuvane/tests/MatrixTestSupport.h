#pragma once

// Matrices of the least-squares tests, written row by row.

#include "Docuvane/FunctionGraphs/SDMMatrix.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Number.h"

#include <optional>
#include <vector>

using MatrixRows = std::vector<std::vector<std::optional<double>>>;

// A matrix with the rows' values at (column, row); nullopt leaves a position absent. The number
// of columns is that of the first row.
inline Ref<SDMMatrix> matrixOfRows(const MatrixRows& rows)
{
    auto matrix = make<SDMMatrix>();
    matrix->initWithColumns(rows.empty() ? 0 : static_cast<uint32_t>(rows[0].size()), static_cast<uint32_t>(rows.size()));
    for (uint32_t row = 0; row < rows.size(); ++row)
        for (uint32_t column = 0; column < rows[row].size(); ++column)
            if (rows[row][column])
                matrix->setValue(Number::numberWithDouble(*rows[row][column]).get(), column, row);
    return matrix;
}

// The determinant's value; nullopt for nil.
inline std::optional<double> determinantOf(const SDMMatrix& matrix)
{
    auto determinant = matrix.determinate();
    return determinant ? std::optional<double>(determinant->doubleValue()) : std::nullopt;
}

// A measurement record as a dictionary: the abscissa under "key", the ordinate under "value".
inline Ref<Dictionary> measurement(double key, double value)
{
    auto record = make<MutableDictionary>();
    record->setObjectForKey(Number::numberWithDouble(key).get(), *"key"_s);
    record->setObjectForKey(Number::numberWithDouble(value).get(), *"value"_s);
    return record;
}
