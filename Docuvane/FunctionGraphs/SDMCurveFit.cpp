#include "Docuvane/FunctionGraphs/SDMCurveFit.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/FunctionGraphs/SDMMatrix.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <string>

namespace {

std::string formatted(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

bool isUsable(const Number* number) { return number && std::isfinite(number->doubleValue()); }

} // namespace

std::optional<std::vector<double>> leastSquaresCoefficients(const Array& points, unsigned degree)
{
    const uint32_t order = degree + 1;
    // Fewer abscissae than coefficients leave the polynomial open: its determinant is zero but for
    // rounding, which would answer arbitrary coefficients.
    std::set<double> abscissae;
    for (long long index = 0; index < static_cast<long long>(points.count()); ++index)
        abscissae.insert(SDMMatrix::sumWithXPotenz(1, 0, points, index, index)->doubleValue());
    if (abscissae.size() < order) {
        SRLog("%d points give no fit of degree %d: it needs %d different abscissae", static_cast<int>(points.count()), static_cast<int>(degree),
            static_cast<int>(order));
        return std::nullopt;
    }
    auto matrix = make<SDMMatrix>();
    matrix->initWithColumns(order, order);
    auto vector = make<SDMMatrix>();
    vector->initWithColumns(1, order);
    for (uint32_t row = 0; row < order; ++row) {
        for (uint32_t column = 0; column < order; ++column)
            matrix->setValue(SDMMatrix::sumWithXPotenz(column + row, 0, points).get(), column, row);
        vector->setValue(SDMMatrix::sumWithXPotenz(row, 1, points).get(), 0, row);
    }
    SRLog("matrix_A %@", matrix.get());
    SRLog("vector_n %@", vector.get());
    const Ref<Number> determinant = matrix->determinate();
    SRLog("detA %@", determinant.get());
    if (!isUsable(determinant.get()) || determinant->doubleValue() == 0) {
        SRLog("The points give no fit of degree %d: the determinant of their normal equations is %@", static_cast<int>(degree), determinant.get());
        return std::nullopt;
    }
    std::vector<double> coefficients;
    for (uint32_t column = 0; column < order; ++column) {
        const Ref<Number> replaced = matrix->matrixAfterReplacingColumn(column, *vector)->determinate();
        SRLog("detAi %@  detA %@", replaced.get(), determinant.get());
        const double coefficient = isUsable(replaced.get()) ? replaced->doubleValue() / determinant->doubleValue() : NAN;
        if (!std::isfinite(coefficient)) {
            SRLog("The fit of degree %d has no finite coefficient %d", static_cast<int>(degree), static_cast<int>(column));
            return std::nullopt;
        }
        SRLog("x%d: %@", static_cast<int>(column), String::withUTF8(formatted("%G", coefficient)).get());
        coefficients.push_back(coefficient);
    }
    return coefficients;
}

SDMCurveFitSettings& curveFitSettings()
{
    static SDMCurveFitSettings settings;
    return settings;
}

Ref<String> curveFitFormulaElement(const Array& points, const SDMCurveFitSettings& settings)
{
    if (settings.approximationKind != 0) {
        SRLog("No fit of kind %d is made: only the least-squares polynomial (kind 0) is part of this program", settings.approximationKind);
        return nullptr;
    }
    std::optional<std::vector<double>> coefficients = leastSquaresCoefficients(points, settings.polynomialDegree);
    return coefficients ? polynomialFormulaElement(*coefficients) : nullptr;
}

Ref<String> polynomialFormulaElement(const std::vector<double>& coefficients)
{
    std::string text = "<formula><apply><eq/><apply><ci>y</ci><ci>x</ci></apply><apply><plus/>";
    for (size_t power = 0; power < coefficients.size(); ++power) {
        const std::string number = formatted("<cn>%G</cn>", coefficients[power]);
        if (power == 0)
            text += number;
        else if (power == 1)
            text += "<apply><times/>" + number + "<ci>x</ci></apply>";
        else
            text += "<apply><times/>" + number + "<apply><power/><ci>x</ci><cn>" + std::to_string(power) + "</cn></apply></apply>";
    }
    return String::withUTF8(text + "</apply></apply></formula>");
}
