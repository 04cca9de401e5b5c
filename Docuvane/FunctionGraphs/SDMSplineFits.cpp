/*
 * Fits piecewise polynomials to measurement points and returns them as one formula element. The
 * entry function reads the points, checks kind and count and picks one of four fitters. Each
 * fitter walks along the points in windows, solves a small linear system per window and appends
 * the result as a segment. Coefficients are in ascending powers throughout, so an index is also
 * the exponent. One window without a solution gives up the whole fit, not just its piece.
 */
#include "Docuvane/FunctionGraphs/SDMSplineFits.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/FunctionGraphs/SDMCurveFit.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/String.h"

#include <optional>
#include <string>
#include <vector>

namespace {

using SplineRow = std::vector<double>;
using SplinePoints = std::vector<SDMMeasurementPoint>;

std::string splinePiece(double start, double stop, const std::vector<double>& coefficients)
{
    std::string text = "<fclusterseg start=\"" + curveFitNumber("%G", start) + "\" stop=\"" + curveFitNumber("%G", stop) + "\"><apply><plus/>";
    for (size_t power = 0; power < coefficients.size(); ++power)
        text += polynomialTerm(coefficients[power], power);
    return text + "</apply></fclusterseg>";
}

// Needs the four coefficients of a cubic: {0, 0, 0, 1} at x = 2 gives 12.
double splineSlopeAt(const std::vector<double>& c, double x) { return c[1] + 2 * c[2] * x + 3 * c[3] * x * x; }

std::optional<std::string> carriedCubics(const SplinePoints& p)
{
    std::string pieces;
    // What a piece hands to the next one, in single precision. The zeros are the start conditions
    // of the first piece.
    float slope = 0, curvature = 0;
    for (size_t w = 0; w + 1 < p.size(); ++w) {
        const double a = p[w].x, b = p[w + 1].x;
        // The rows demand the value at a, the value at b, the slope at a and the second derivative
        // at a. For (0, 0), (1, 1), (2, 0) the first piece is x cubed, which passes slope 3 and
        // curvature 6 on to the second.
        auto c = solutionByCramersRule({{1, a, a * a, a * a * a}, {1, b, b * b, b * b * b}, {0, 1, 2 * a, 3 * a * a}, {0, 0, 2, 6 * a}},
            {p[w].y, p[w + 1].y, slope, curvature});
        // Neighbours with equal x make the first two rows identical, which leaves the system
        // without a solution.
        if (!c)
            return std::nullopt;
        pieces += splinePiece(a, b, *c);
        SRLog("spline %d: %@", static_cast<int>(w), String::withUTF8(pieces).get());
        slope = static_cast<float>(splineSlopeAt(*c, b));
        curvature = static_cast<float>(2 * (*c)[2] + 6 * (*c)[3] * b);
    }
    return pieces;
}

std::optional<std::string> quadraticsThroughThree(const SplinePoints& p)
{
    std::string pieces;
    // A step of two makes the last point of one window the first of the next: five points give
    // windows 0 to 2 and 2 to 4, and a sixth point stays unused.
    for (size_t b = 0; b + 2 < p.size(); b += 2) {
        std::vector<SplineRow> rows;
        for (size_t i = b; i <= b + 2; ++i)
            rows.push_back({1, p[i].x, p[i].x * p[i].x});
        auto c = solutionByCramersRule(rows, {p[b].y, p[b + 1].y, p[b + 2].y});
        if (!c)
            return std::nullopt;
        pieces += splinePiece(p[b].x, p[b + 2].x, *c);
        SRLog("spline %d: %@", static_cast<int>(b), String::withUTF8(pieces).get());
    }
    return pieces;
}

std::optional<std::string> cubicsThroughThree(const SplinePoints& p)
{
    std::string pieces;
    double endSlope = 0;
    for (size_t b = 0; b + 2 < p.size(); b += 2) {
        double slope = 0;
        if (b > 0) {
            const float chord = (static_cast<float>(p[b + 1].y) - static_cast<float>(p[b].y)) / (static_cast<float>(p[b + 1].x) - static_cast<float>(p[b].x));
            // A chord of 2 after an end slope of 7 gives (8 + 7) / 5 = 3. The first window has no
            // previous piece and keeps zero.
            slope = (4 * chord + endSlope) / 5;
        }
        const double a = p[b].x;
        std::vector<SplineRow> rows {{0, 1, 2 * a, 3 * a * a}};
        for (size_t i = b; i <= b + 2; ++i)
            rows.push_back({1, p[i].x, p[i].x * p[i].x, p[i].x * p[i].x * p[i].x});
        auto c = solutionByCramersRule(rows, {slope, p[b].y, p[b + 1].y, p[b + 2].y});
        if (!c)
            return std::nullopt;
        pieces += splinePiece(a, p[b + 2].x, *c);
        SRLog("spline %d: %@", static_cast<int>(b), String::withUTF8(pieces).get());
        // Taken at the shared point, where the next window begins.
        endSlope = splineSlopeAt(*c, p[b + 2].x);
    }
    return pieces;
}

std::optional<std::string> leastSquaresCubicsOverFour(const SplinePoints& p)
{
    std::string pieces;
    std::vector<double> previous;
    for (size_t b = 0; b + 3 < p.size(); b += 3) {
        // s[k] sums the k-th powers of x, t[k] the same powers times y. For x = 0, 1, 2, 3 the
        // sums s are 4, 6, 14, 36, 98, 276.
        double s[6] = {}, t[3] = {};
        for (size_t i = b; i <= b + 3; ++i) {
            double power = 1;
            for (int k = 0; k < 6; ++k, power *= p[i].x) {
                s[k] += power;
                if (k < 3)
                    t[k] += power * p[i].y;
            }
        }
        const double a = p[b].x;
        SplineRow condition {0, 1, 2 * a, 3 * a * a};
        double value = 0;
        // From the second window on, the zero slope gives way to meeting the previous piece's
        // value at the joint. The slope may therefore jump there.
        if (!previous.empty()) {
            condition = {1, a, a * a, a * a * a};
            const auto fa = static_cast<float>(a);
            value = static_cast<float>(previous[0]) + static_cast<float>(previous[1]) * fa + static_cast<float>(previous[2]) * fa * fa
                + static_cast<float>(previous[3]) * fa * fa * fa;
        }
        // The condition stands in place of the normal equation for the cube, so four equations
        // meet four unknowns and powers of x up to the fifth are enough.
        auto c = solutionByCramersRule({condition, {s[0], s[1], s[2], s[3]}, {s[1], s[2], s[3], s[4]}, {s[2], s[3], s[4], s[5]}}, {value, t[0], t[1], t[2]});
        if (!c)
            return std::nullopt;
        pieces += splinePiece(a, p[b + 3].x, *c);
        SRLog("spline %d: %@", static_cast<int>(b), String::withUTF8(pieces).get());
        previous = *c;
    }
    return pieces;
}

} // namespace

Ref<String> splineFormulaElement(const Array& points, int kind)
{
    const SplinePoints read = measurementPoints(points);
    // Indexed by kind; entry 0 is filler because kinds start at 1. The range check must stay ahead
    // of the first use of this table.
    const size_t fewest[] = {0, 1, 3, 3, 4};
    if (kind < 1 || kind > 4) {
        SRLog("There is no fit of kind %d", kind);
        return nullptr;
    }
    if (kind == 4)
        SRLog("keyValuePairs count %d", static_cast<int>(read.size()));
    if (read.size() < fewest[kind]) {
        SRLog("A fit of kind %d needs %d points, not %d", kind, static_cast<int>(fewest[kind]), static_cast<int>(read.size()));
        return nullptr;
    }
    std::optional<std::string> pieces = kind == 1 ? carriedCubics(read)
        : kind == 2                               ? quadraticsThroughThree(read)
        : kind == 3                               ? cubicsThroughThree(read)
                                                  : leastSquaresCubicsOverFour(read);
    if (!pieces)
        return nullptr;
    return String::withUTF8("<formula><apply><eq/><apply><ci>y</ci><ci>x</ci></apply><fcluster argument=\"x\">" + *pieces + "</fcluster></apply></formula>");
}
