/*
 * Holds a matrix of number objects and provides the pieces of a least-squares fit: power sums over
 * measurement records, replacement of a column and the determinant. A caller fills a matrix with
 * sums, replaces one column after another by the right side and compares determinants. The values
 * lie row after row in one vector, and a nil entry marks a position without a value. Deriving a
 * matrix leaves the source unchanged, though both share the same number objects.
 */
#include "Docuvane/FunctionGraphs/SDMMatrix.h"

#include "Baserik/Collections/SRDictionaryExtension.h"
#include "Docuvane/FunctionGraphs/SDMDeterminants.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>
#include <string>

DEFINE_CLASS(SDMMatrix, Object);

namespace {

// The power 0 gives 1 for every base, 0 included, so a power sum with both exponents 0 counts the
// records.
double repeatedPower(double base, uint32_t potenz)
{
    double power = 1;
    for (uint32_t step = 0; step < potenz; ++step)
        power *= base;
    return power;
}

// A record's number under the key, as the record answers doubleForKey.
double recordDouble(Object* record, const String& key)
{
    if (auto* dictionary = as<Dictionary>(record))
        return doubleForKey(*dictionary, key);
    if (auto* object = as<OVObject>(record))
        return object->doubleForKey(key);
    throw InvalidArgumentException("a record of a power sum is a dictionary or an enterprise object");
}

} // namespace

void SDMMatrix::initWithColumns(uint32_t columns, uint32_t rows)
{
    columns_ = columns;
    rows_ = rows;
    // Widening to size_t before multiplying keeps the product from wrapping at 32 bits. The
    // assignment also drops all earlier values, so a matrix can be sized anew.
    values_.assign(size_t(columns) * rows, nullptr);
}

void SDMMatrix::setValue(Number* value, uint32_t column, uint32_t row)
{
    if (column < columns_ && row < rows_)
        values_[positionIndex(column, row)] = value;
}

Ref<Number> SDMMatrix::valueForColumn(uint32_t column, uint32_t row) const
{
    return column < columns_ && row < rows_ ? values_[positionIndex(column, row)] : nullptr;
}

// Copies the references, not the numbers. Setting a value in the copy replaces only its own
// reference and does not reach the source.
Ref<Object> SDMMatrix::copy() const
{
    auto copied = make<SDMMatrix>();
    copied->rows_ = rows_;
    copied->columns_ = columns_;
    copied->values_ = values_;
    return copied;
}

// Indices at or past the excluded one are read one further on. Without column 1 and row 0 of a 3 ×
// 3 matrix, the new column 0, row 0 comes from column 0, row 1, and the new column 1, row 1 from
// column 2, row 2.
Ref<SDMMatrix> SDMMatrix::subMatrixByExcludingColumn(uint32_t column, uint32_t row) const
{
    if (column >= columns_ || row >= rows_)
        throw InvalidArgumentException("the excluded column and row of a sub-matrix lie inside the matrix");
    auto sub = make<SDMMatrix>();
    sub->initWithColumns(columns_ - 1, rows_ - 1);
    for (uint32_t subRow = 0; subRow < sub->rows_; ++subRow)
        for (uint32_t subColumn = 0; subColumn < sub->columns_; ++subColumn)
            sub->values_[sub->positionIndex(subColumn, subRow)] =
                values_[positionIndex(subColumn < column ? subColumn : subColumn + 1, subRow < row ? subRow : subRow + 1)];
    return sub;
}

// This matrix's positionIndex fits the copy because both have the same column count. A vector with
// too few rows leaves gaps, and for a matrix larger than 1 × 1 determinate then answers nil.
Ref<SDMMatrix> SDMMatrix::matrixAfterReplacingColumn(uint32_t column, const SDMMatrix& vector) const
{
    auto replaced = as<SDMMatrix>(copy());
    if (column < columns_)
        for (uint32_t row = 0; row < rows_; ++row)
            replaced->values_[positionIndex(column, row)] = vector.valueForColumn(0, row);
    return replaced;
}

Ref<Number> SDMMatrix::determinate() const
{
    if (rows_ != columns_)
        return nullptr;
    if (rows_ == 0)
        return Number::numberWithDouble(0);
    // Returned before the search for missing values, so a 1 × 1 matrix hands out its own number
    // object, or nil if it has none.
    if (rows_ == 1)
        return values_[0];
    std::vector<double> numbers;
    numbers.reserve(values_.size());
    for (const Ref<Number>& value : values_) {
        if (!value)
            return nullptr;
        numbers.push_back(value->doubleValue());
    }
    // The cofactor expansion grows with the factorial of the order, 720 products at order 6, hence
    // the change to elimination above that limit.
    return Number::numberWithDouble(rows_ <= LargestExpandedOrder ? cofactorDeterminant(numbers, rows_) : eliminationDeterminant(numbers, rows_));
}

Ref<String> SDMMatrix::description() const
{
    std::string text = "\n";
    for (uint32_t row = 0; row < rows_; ++row) {
        for (uint32_t column = 0; column < columns_; ++column) {
            const Ref<Number>& value = values_[positionIndex(column, row)];
            text += "\t" + (value ? value->description()->utf8() : std::string("<null>"));
        }
        text += "\n";
    }
    return String::withUTF8(text);
}

// For the power 1 the caller gets the same object back, with its own number type; other powers
// make a new double.
Ref<Number> SDMMatrix::poweredNumber(Number* number, uint32_t potenz)
{
    if (!number || potenz == 1)
        return number;
    return Number::numberWithDouble(repeatedPower(number->doubleValue(), potenz));
}

Ref<Number> SDMMatrix::poweredNumber(Number* number, uint32_t potenz, double factor)
{
    if (!number)
        return nullptr;
    return Number::numberWithDouble(repeatedPower(number->doubleValue(), potenz) * factor);
}

Ref<Number> SDMMatrix::factoredNumber(Number* number, float factor)
{
    return number ? Number::numberWithDouble(number->doubleValue() * factor) : nullptr;
}

// Adds up one product per record. For the points (1, 2) and (3, 4) with both exponents 1 the sum
// is 1 × 2 + 3 × 4 = 14.
Ref<Number> SDMMatrix::sumWithXPotenz(uint32_t xPotenz, uint32_t yPotenz, const Array& records, long long firstIndex, long long lastIndex)
{
    static const Ref<String> abscissaKey = "key"_s;
    static const Ref<String> ordinateKey = "value"_s;
    double sum = 0;
    for (long long index = firstIndex; index <= lastIndex; ++index) {
        // A negative index is replaced by the count, the first index outside the array, so that it
        // raises like any other index out of range.
        Object* record = records.objectAtIndex(index < 0 ? records.count() : size_t(index));
        sum += repeatedPower(recordDouble(record, *abscissaKey), xPotenz) * repeatedPower(recordDouble(record, *ordinateKey), yPotenz);
    }
    return Number::numberWithDouble(sum);
}

Ref<Number> SDMMatrix::sumWithXPotenz(uint32_t xPotenz, uint32_t yPotenz, const Array& records)
{
    // The count is made signed before 1 is subtracted. An empty array then gives the last index
    // -1, the loop does not run and the sum is 0.
    return sumWithXPotenz(xPotenz, yPotenz, records, 0, static_cast<long long>(records.count()) - 1);
}
