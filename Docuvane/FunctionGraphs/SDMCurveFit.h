#pragma once

// The least-squares polynomial through measurement points (records or dictionaries with the
// numbers "key", the abscissa, and "value"), solved from its normal equations by Cramer's rule,
// and the formula element that writes it down as y(x) = c_0 + c_1 x + ... + c_d x^d. Which fit a
// drop of points makes the graph window's panel of measured values sets for the process.

#include "Platform/Core/Runtime/Class.h"

#include <optional>
#include <string>
#include <vector>

class Array;
class String;

// A point's "key" (x) and "value" (y), read as the power sums read them.
struct SDMMeasurementPoint {
    double x = 0;
    double y = 0;
};
std::vector<SDMMeasurementPoint> measurementPoints(const Array& points);

// The solution of the square system (its rows and right side) by Cramer's rule with the
// determinants of `SDMMatrix`; nothing (logged) for a zero or non-finite determinant or a value that
// is not finite.
std::optional<std::vector<double>> solutionByCramersRule(const std::vector<std::vector<double>>& rows, const std::vector<double>& right);

// The value as printf writes it with the format ("%G").
std::string curveFitNumber(const char* format, double value);
// c x^power as formula MathML: "<cn>c</cn>", its product with x, or with a power of x.
std::string polynomialTerm(double coefficient, size_t power);

// The method (0 the least-squares polynomial, 1 to 4 the piecewise kinds) and the degree of the
// polynomial.
struct SDMCurveFitSettings {
    int approximationKind = 0;
    unsigned polynomialDegree = 5;
};

// The formula element of the fit the settings choose; nil (logged) when the points give none.
Ref<String> curveFitFormulaElement(const Array& points, const SDMCurveFitSettings& settings);

// The coefficients c_0 ... c_degree; nothing (with a log line) for fewer different abscissae than
// coefficients, a zero or non-finite determinant or a coefficient that is not finite. Degree 0 is
// the mean of the ordinates.
std::optional<std::vector<double>> leastSquaresCoefficients(const Array& points, unsigned degree);
// "<formula><apply><eq/><apply><ci>y</ci><ci>x</ci></apply><apply><plus/>terms</apply></apply></formula>",
// each coefficient written "%G".
Ref<String> polynomialFormulaElement(const std::vector<double>& coefficients);
