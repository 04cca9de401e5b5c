/*
 * Fits a curve to measured points and writes it as a formula element. curveFitFormulaElement
 * chooses between a spline and a polynomial; for the latter, leastSquaresCoefficients builds the
 * normal equations from power sums and solutionByCramersRule solves them through determinants. The
 * coefficients travel in ascending order of power, so a coefficient's index is its exponent when
 * the text is written. An unsolvable fit comes back as an empty optional and ends as a null
 * element.
 */
#include "Docuvane/FunctionGraphs/SDMCurveFit.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/FunctionGraphs/SDMMatrix.h"
#include "Docuvane/FunctionGraphs/SDMSplineFits.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <string>

namespace {

bool isUsable(const Number* number) { return number && std::isfinite(number->doubleValue()); }

} // namespace

std::string curveFitNumber(const char* format, double value)
{
    // The format must take exactly one double. A result beyond 63 characters is cut, not overrun.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::vector<SDMMeasurementPoint> measurementPoints(const Array& points)
{
    std::vector<SDMMeasurementPoint> read;
    // A sum over the single index, with exponents 1 and 0, is that point's x; with 0 and 1 it is
    // its y.
    for (long long index = 0; index < static_cast<long long>(points.count()); ++index)
        read.push_back({SDMMatrix::sumWithXPotenz(1, 0, points, index, index)->doubleValue(), SDMMatrix::sumWithXPotenz(0, 1, points, index, index)->doubleValue()});
    return read;
}

// Each unknown is the determinant with its column replaced by the right side, divided by the plain
// determinant. For 2a + b = 5 and a + 3b = 10 these are 5, 5 and 15, so a = 1 and b = 3. The rows
// must be square and the right side as long.
std::optional<std::vector<double>> solutionByCramersRule(const std::vector<std::vector<double>>& rows, const std::vector<double>& right)
{
    const auto order = static_cast<uint32_t>(rows.size());
    auto matrix = make<SDMMatrix>();
    matrix->initWithColumns(order, order);
    auto vector = make<SDMMatrix>();
    vector->initWithColumns(1, order);
    for (uint32_t row = 0; row < order; ++row) {
        // SDMMatrix takes the column before the row, the reverse of the nested vectors.
        for (uint32_t column = 0; column < order; ++column)
            matrix->setValue(Number::numberWithDouble(rows[row][column]).get(), column, row);
        vector->setValue(Number::numberWithDouble(right[row]).get(), 0, row);
    }
    SRLog("matrix_A %@", matrix.get());
    const Ref<Number> determinant = matrix->determinate();
    SRLog("detA %@", determinant.get());
    if (!isUsable(determinant.get()) || determinant->doubleValue() == 0) {
        SRLog("The equations have no single solution: their determinant is %@", determinant.get());
        return std::nullopt;
    }
    std::vector<double> solution;
    for (uint32_t column = 0; column < order; ++column) {
        const Ref<Number> replaced = matrix->matrixAfterReplacingColumn(column, *vector)->determinate();
        SRLog("detA%d %@  detA %@", static_cast<int>(column), replaced.get(), determinant.get());
        // An unusable determinant becomes NAN, so the one test below also catches a quotient that
        // overflows.
        const double value = isUsable(replaced.get()) ? replaced->doubleValue() / determinant->doubleValue() : NAN;
        if (!std::isfinite(value)) {
            SRLog("The solution has no finite value %d", static_cast<int>(column));
            return std::nullopt;
        }
        SRLog("x%d: %@", static_cast<int>(column), String::withUTF8(curveFitNumber("%G", value)).get());
        solution.push_back(value);
    }
    return solution;
}

// Row r holds the sums of x^(r + column), its right side the sums of x^r·y. For (0,1), (1,3),
// (2,5) and degree 1 the rows are 3, 3 and 3, 5 with right sides 9 and 13, which gives 1 and 2: y
// = 1 + 2x.
std::optional<std::vector<double>> leastSquaresCoefficients(const Array& points, unsigned degree)
{
    const uint32_t order = degree + 1;
    // Fewer abscissae than coefficients leave the polynomial open: its determinant is zero but for
    // rounding, which would answer arbitrary coefficients.
    std::set<double> abscissae;
    for (const SDMMeasurementPoint& point : measurementPoints(points))
        abscissae.insert(point.x);
    if (abscissae.size() < order) {
        SRLog("%d points give no fit of degree %d: it needs %d different abscissae", static_cast<int>(points.count()), static_cast<int>(degree),
            static_cast<int>(order));
        return std::nullopt;
    }
    std::vector<std::vector<double>> rows(order, std::vector<double>(order));
    std::vector<double> right(order);
    for (uint32_t row = 0; row < order; ++row) {
        for (uint32_t column = 0; column < order; ++column)
            rows[row][column] = SDMMatrix::sumWithXPotenz(column + row, 0, points)->doubleValue();
        right[row] = SDMMatrix::sumWithXPotenz(row, 1, points)->doubleValue();
    }
    return solutionByCramersRule(rows, right);
}

Ref<String> curveFitFormulaElement(const Array& points, const SDMCurveFitSettings& settings)
{
    // Kind 0 is the polynomial; any other kind is passed on to the spline fits, and the polynomial
    // degree is then ignored.
    if (settings.approximationKind != 0)
        return splineFormulaElement(points, settings.approximationKind);
    std::optional<std::vector<double>> coefficients = leastSquaresCoefficients(points, settings.polynomialDegree);
    return coefficients ? polynomialFormulaElement(*coefficients) : nullptr;
}

// %G keeps six significant digits, so 1234567 is written as 1.23457E+06. Powers 0 and 1 get
// shorter forms without a needless exponent.
std::string polynomialTerm(double coefficient, size_t power)
{
    const std::string number = curveFitNumber("<cn>%G</cn>", coefficient);
    if (power == 0)
        return number;
    if (power == 1)
        return "<apply><times/>" + number + "<ci>x</ci></apply>";
    return "<apply><times/>" + number + "<apply><power/><ci>x</ci><cn>" + std::to_string(power) + "</cn></apply></apply>";
}

Ref<String> polynomialFormulaElement(const std::vector<double>& coefficients)
{
    std::string text = "<formula><apply><eq/><apply><ci>y</ci><ci>x</ci></apply><apply><plus/>";
    // Zero coefficients are written too, so the sum has exactly one term per coefficient.
    for (size_t power = 0; power < coefficients.size(); ++power) {
        text += polynomialTerm(coefficients[power], power);
    }
    return String::withUTF8(text + "</apply></apply></formula>");
}
