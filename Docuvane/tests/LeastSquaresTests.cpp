// Polynomial least squares as the document's fits solve them: the normal equations built from the
// power sums over measurement records and solved by Cramer's rule with the matrix's determinants,
// against NumPy's lstsq on the same points (least_squares_check.py), degrees 0 to 10, abscissas
// in −1 … 1: values of exact polynomials, noisy data, abscissas unordered and repeated.
#include "Docuvane/tests/MatrixTestSupport.h"
#include "Docuvane/tests/PythonCheckSupport.h"
#include "Docuvane/FunctionGraphs/SDMCurveFit.h"

#include "Platform/Core/Collections/Array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t HighestDegree = 10;

// How far a coefficient may lie from lstsq's, relative to the largest of lstsq's coefficients: the
// normal equations square the condition of the fit, and Cramer's rule is no stable solver, so the
// bound widens with the degree (measured deviations, on these sets: 2e-13 up to degree 4, 3e-11
// up to 8, 9e-11 at 9, 8e-10 at 10).
double coefficientTolerance(uint32_t degree) { return degree <= 9 ? 1e-8 : 1e-7; }

struct PointSet {
    std::string name;
    std::vector<double> x;
    std::vector<double> y;
};

double polynomialValue(const std::vector<double>& coefficients, double x)
{
    double value = 0;
    for (auto coefficient = coefficients.rbegin(); coefficient != coefficients.rend(); ++coefficient)
        value = value * x + *coefficient;
    return value;
}

std::vector<PointSet> pointSets()
{
    std::mt19937_64 random(20261216);
    std::uniform_real_distribution<double> abscissa(-1, 1);
    std::uniform_real_distribution<double> coefficient(-2, 2);
    std::normal_distribution<double> noise(0, 0.05);
    std::vector<PointSet> sets;
    for (auto [name, degree, count] : {std::tuple{"exact5", 5, 30}, std::tuple{"exact10", 10, 40}}) {
        std::vector<double> coefficients(degree + 1);
        for (double& c : coefficients)
            c = coefficient(random);
        PointSet set{name, {}, {}};
        for (int point = 0; point < count; ++point) {
            set.x.push_back(abscissa(random));
            set.y.push_back(polynomialValue(coefficients, set.x.back()));
        }
        sets.push_back(set);
    }
    PointSet noisy{"noisy", {}, {}};
    for (int point = 0; point < 60; ++point) {
        noisy.x.push_back(abscissa(random));
        noisy.y.push_back(std::sin(3 * noisy.x.back()) + 0.5 * noisy.x.back() * noisy.x.back() + noise(random));
    }
    sets.push_back(noisy);
    // 18 abscissas, each measured two or three times, in no order.
    std::vector<double> distinct(18);
    for (double& x : distinct)
        x = abscissa(random);
    std::vector<double> measured;
    for (size_t index = 0; index < distinct.size(); ++index)
        measured.insert(measured.end(), 2 + index % 2, distinct[index]);
    std::shuffle(measured.begin(), measured.end(), random);
    PointSet repeated{"repeated", {}, {}};
    for (double x : measured) {
        repeated.x.push_back(x);
        repeated.y.push_back(std::exp(x) * std::cos(2 * x) + noise(random));
    }
    sets.push_back(repeated);
    return sets;
}

std::string shortest(double value)
{
    char buffer[32];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

double readDouble(const std::string& text)
{
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

Ref<Array> recordsOf(const PointSet& set)
{
    auto records = make<MutableArray>();
    for (size_t index = 0; index < set.x.size(); ++index)
        records->addObject(measurement(set.x[index], set.y[index]).get());
    return records;
}

// The coefficients c0, c1, ... of the polynomial of the degree (none when there is no fit).
std::vector<double> fitByCramersRule(const Array& records, uint32_t degree) { return leastSquaresCoefficients(records, degree).value_or(std::vector<double> {}); }

double residualSum(const PointSet& set, const std::vector<double>& coefficients)
{
    double sum = 0;
    for (size_t index = 0; index < set.x.size(); ++index) {
        const double residual = polynomialValue(coefficients, set.x[index]) - set.y[index];
        sum += residual * residual;
    }
    return sum;
}

struct Fit {
    double residual = 0;
    std::vector<double> coefficients;
};

// lstsq's fits by set name and degree, read from the script's lines.
std::map<std::pair<std::string, uint32_t>, Fit> oracleFits(const std::string& report)
{
    std::map<std::pair<std::string, uint32_t>, Fit> fits;
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');)
            fields.push_back(cell);
        if (fields.size() < 4)
            continue;
        Fit fit{readDouble(fields[2]), {}};
        for (size_t field = 3; field < fields.size(); ++field)
            fit.coefficients.push_back(readDouble(fields[field]));
        fits[{fields[0], static_cast<uint32_t>(std::stoul(fields[1]))}] = fit;
    }
    return fits;
}

} // namespace

TEST(LeastSquares, CramersRuleOnTheNormalEquationsAgreesWithNumPysLstsq)
{
    const std::vector<PointSet> sets = pointSets();
    std::string points;
    for (const PointSet& set : sets)
        for (size_t index = 0; index < set.x.size(); ++index)
            points += set.name + "\t" + shortest(set.x[index]) + "\t" + shortest(set.y[index]) + "\n";
    const PythonCheck check = runPythonCheck("numpy", "least_squares_check.py", points);
    if (!check.available)
        GTEST_SKIP() << "/usr/bin/python3 with NumPy (python3-numpy) is not installed";
    ASSERT_EQ(check.status, 0) << check.report;
    const auto fits = oracleFits(check.report);
    ASSERT_EQ(fits.size(), sets.size() * (HighestDegree + 1)) << check.report;

    for (const PointSet& set : sets) {
        auto records = recordsOf(set);
        double squares = 0;
        for (double y : set.y)
            squares += y * y;
        for (uint32_t degree = 0; degree <= HighestDegree; ++degree) {
            const Fit& expected = fits.at({set.name, degree});
            const std::vector<double> coefficients = fitByCramersRule(*records, degree);
            ASSERT_EQ(expected.coefficients.size(), coefficients.size()) << set.name << ", degree " << degree;
            double largest = 0;
            for (double c : expected.coefficients)
                largest = std::max(largest, std::fabs(c));
            for (uint32_t index = 0; index <= degree; ++index)
                EXPECT_LE(std::fabs(coefficients[index] - expected.coefficients[index]), coefficientTolerance(degree) * largest)
                    << set.name << ", degree " << degree << ", c" << index << ": " << coefficients[index] << " against " << expected.coefficients[index];
            // Within 1e-6 of lstsq's; where the points lie on a polynomial of the degree, both sums
            // are rounding (lstsq's 1e-29, ours up to 1e-18), compared against the squared values.
            const double residual = residualSum(set, coefficients);
            EXPECT_LE(std::fabs(residual - expected.residual), 1e-6 * expected.residual + 1e-15 * squares)
                << set.name << ", degree " << degree << ": " << residual << " against " << expected.residual;
        }
        double mean = 0;
        for (double y : set.y)
            mean += y / static_cast<double>(set.y.size());
        EXPECT_NEAR(fitByCramersRule(*records, 0)[0], mean, 1e-14 * std::fabs(mean)) << set.name;
    }
}

// Degree 8 over 20 points against SymPy's exact solution of the normal equations; the mean for
// degree 0; no fit where the normal equations are singular; the formula element of a fit.
TEST(LeastSquares, TheDocumentsFitOfDegreeEightIsSymPysExactLeastSquaresSolution)
{
    PointSet set;
    set.name = "wave";
    for (int index = 0; index < 20; ++index) {
        const double x = -1.3 + 2.9 * index / 19.0;
        set.x.push_back(x);
        set.y.push_back(std::sin(3 * x) + 0.05 * ((index * 7919) % 13) - std::exp(-x));
    }
    std::string points = "8\n";
    for (size_t index = 0; index < set.x.size(); ++index)
        points += shortest(set.x[index]) + "\t" + shortest(set.y[index]) + "\n";
    const PythonCheck check = runSymPyCheck("least_squares_sympy_check.py", points);
    if (!check.available)
        GTEST_SKIP() << "/usr/bin/python3 with SymPy (python3-sympy) is not installed";
    ASSERT_EQ(check.status, 0) << check.report;
    std::vector<double> exact;
    std::istringstream lines(check.report);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            exact.push_back(std::stod(line));
    ASSERT_EQ(exact.size(), 9u) << check.report;
    const auto fitted = leastSquaresCoefficients(*recordsOf(set), 8);
    ASSERT_TRUE(fitted);
    for (size_t power = 0; power < exact.size(); ++power)
        EXPECT_LE(std::fabs((*fitted)[power] - exact[power]), 1e-6 * std::fabs(exact[power])) << "c" << power << ": " << (*fitted)[power] << " against " << exact[power];

    const auto mean = leastSquaresCoefficients(*recordsOf(set), 0);
    ASSERT_TRUE(mean && mean->size() == 1u);
    double sum = 0;
    for (double y : set.y)
        sum += y;
    EXPECT_NEAR(mean->front(), sum / 20, 1e-12);

    // Two points with equal abscissae give no line: nothing, and no "inf" or "nan".
    PointSet equal {"equal", {0.5, 0.5}, {1, 2}};
    EXPECT_FALSE(leastSquaresCoefficients(*recordsOf(equal), 1));
    EXPECT_EQ(polynomialFormulaElement({1.5, -2, 0.25})->utf8(),
        "<formula><apply><eq/><apply><ci>y</ci><ci>x</ci></apply><apply><plus/><cn>1.5</cn><apply><times/><cn>-2</cn><ci>x</ci></apply>"
        "<apply><times/><cn>0.25</cn><apply><power/><ci>x</ci><cn>2</cn></apply></apply></apply></apply></formula>");
}
