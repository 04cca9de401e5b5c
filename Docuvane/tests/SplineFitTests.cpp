// The piecewise fits of measurement points (kinds 1 to 4), read back from their formula MathML:
// the carried cubics against SciPy's interpolating spline with the same conditions at the first
// point (spline_check.py), the windows of the other kinds, and too few points.
#include "Docuvane/tests/MatrixTestSupport.h"
#include "Docuvane/tests/PythonCheckSupport.h"
#include "Docuvane/FunctionGraphs/SDMCurveFit.h"
#include "Docuvane/FunctionGraphs/SDMSplineFits.h"

#include "Platform/Core/Collections/Array.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Piece {
    double start = 0, stop = 0;
    std::vector<double> coefficients;
    double at(double x) const
    {
        double value = 0;
        for (auto c = coefficients.rbegin(); c != coefficients.rend(); ++c)
            value = value * x + *c;
        return value;
    }
    double slopeAt(double x) const
    {
        double slope = 0;
        for (size_t power = coefficients.size() - 1; power >= 1; --power)
            slope = slope * x + static_cast<double>(power) * coefficients[power];
        return slope;
    }
};

Ref<Array> pointsOf(const std::vector<std::pair<double, double>>& points)
{
    auto records = make<MutableArray>();
    for (auto [x, y] : points)
        records->addObject(measurement(x, y).get());
    return records;
}

// The pieces of the kind's formula element; none when there is no element.
std::vector<Piece> piecesOf(const std::vector<std::pair<double, double>>& points, int kind)
{
    std::vector<Piece> pieces;
    Ref<String> element = splineFormulaElement(*pointsOf(points), kind);
    if (!element)
        return pieces;
    const std::string text = element->utf8();
    EXPECT_EQ(text.rfind("<formula><apply><eq/><apply><ci>y</ci><ci>x</ci></apply><fcluster argument=\"x\">", 0), 0u) << text;
    static const std::regex segment(R"re(<fclusterseg start="([^"]*)" stop="([^"]*)"><apply><plus/>(.*?)</apply></fclusterseg>)re");
    static const std::regex coefficient(R"re(^<cn>([^<]*)</cn>|<times/><cn>([^<]*)</cn>)re");
    for (auto match = std::sregex_iterator(text.begin(), text.end(), segment); match != std::sregex_iterator(); ++match) {
        Piece piece {std::stod((*match)[1]), std::stod((*match)[2]), {}};
        const std::string terms = (*match)[3];
        for (auto term = std::sregex_iterator(terms.begin(), terms.end(), coefficient); term != std::sregex_iterator(); ++term)
            piece.coefficients.push_back(std::stod((*term)[1].matched ? (*term)[1].str() : (*term)[2].str()));
        pieces.push_back(piece);
    }
    return pieces;
}

// "%G" keeps six digits.
void expectNear(double actual, double expected, double scale, const std::string& what)
{
    EXPECT_LE(std::fabs(actual - expected), 2e-5 * std::max(1.0, scale)) << what << ": " << actual << " against " << expected;
}

} // namespace

TEST(SplineFits, CarriedCubicsAreSciPysSplineWithZeroSlopeAndCurvatureAtTheFirstPoint)
{
    const std::vector<std::pair<double, double>> points {{0, 1}, {0.5, 1.2}, {1.1, 0.7}, {1.6, 1.9}, {2.0, 2.1}};
    std::string input;
    for (auto [x, y] : points)
        input += std::to_string(x) + "\t" + std::to_string(y) + "\n";
    const PythonCheck check = runPythonCheck("scipy", "spline_check.py", input);
    if (!check.available)
        GTEST_SKIP() << "/usr/bin/python3 with SciPy (python3-scipy) is not installed";
    ASSERT_EQ(check.status, 0) << check.report;
    const std::vector<Piece> pieces = piecesOf(points, 1);
    ASSERT_EQ(pieces.size(), points.size() - 1);
    std::istringstream lines(check.report);
    for (const Piece& piece : pieces) {
        Piece expected;
        ASSERT_TRUE(lines >> expected.start >> expected.stop) << check.report;
        expected.coefficients.resize(4);
        for (double& c : expected.coefficients)
            lines >> c;
        EXPECT_EQ(piece.start, expected.start);
        EXPECT_EQ(piece.stop, expected.stop);
        double largest = 0;
        for (double c : expected.coefficients)
            largest = std::max(largest, std::fabs(c));
        ASSERT_EQ(piece.coefficients.size(), 4u);
        for (size_t power = 0; power < 4; ++power)
            expectNear(piece.coefficients[power], expected.coefficients[power], largest, "c" + std::to_string(power) + " from " + std::to_string(piece.start));
    }

    // Two points: one piece, flat and straight at the first point. One point: no piece.
    const auto two = piecesOf({{0, 1}, {2, 5}}, 1);
    ASSERT_EQ(two.size(), 1u);
    EXPECT_EQ(two[0].coefficients, (std::vector<double> {1, 0, 0, 0.5}));
    EXPECT_TRUE(piecesOf({{3, 4}}, 1).empty());
    EXPECT_EQ(splineFormulaElement(*pointsOf({{3, 4}}), 1)->utf8(), "<formula><apply><eq/><apply><ci>y</ci><ci>x</ci></apply><fcluster argument=\"x\"></fcluster></apply></formula>");
}

TEST(SplineFits, WindowsOfThreeAndFourPointsShareTheirEndsAndLeaveTheRestUnused)
{
    // Quadratics through three points: y = x² twice; four points use the first three.
    const auto squares = piecesOf({{0, 0}, {1, 1}, {2, 4}, {3, 9}, {4, 16}}, 2);
    ASSERT_EQ(squares.size(), 2u);
    EXPECT_EQ(squares[0].start, 0);
    EXPECT_EQ(squares[1].start, 2);
    EXPECT_EQ(squares[1].stop, 4);
    for (const Piece& piece : squares)
        EXPECT_EQ(piece.coefficients, (std::vector<double> {0, 0, 1}));
    EXPECT_EQ(piecesOf({{0, 0}, {1, 1}, {2, 4}, {3, 9}}, 2).size(), 1u);

    // Cubics through three points: through each, the first flat at its start, the second's slope
    // 4/5 of the chord to the next point and 1/5 of the first piece's slope at the joint.
    const std::vector<std::pair<double, double>> wave {{0, 0}, {1, 2}, {2, 1}, {3, -1}, {4, 0.5}};
    const auto cubics = piecesOf(wave, 3);
    ASSERT_EQ(cubics.size(), 2u);
    for (size_t piece = 0; piece < 2; ++piece)
        for (size_t point = 2 * piece; point <= 2 * piece + 2; ++point)
            expectNear(cubics[piece].at(wave[point].first), wave[point].second, 1, "kind 3 through point " + std::to_string(point));
    expectNear(cubics[0].slopeAt(0), 0, 1, "kind 3 first slope");
    expectNear(cubics[1].slopeAt(2), (4 * (-1 - 1) / 1.0 + cubics[0].slopeAt(2)) / 5, 10, "kind 3 second slope");

    // Least-squares cubics over four points: seven points give two pieces, the second starting
    // where the first ends; the first flat at its start.
    const std::vector<std::pair<double, double>> seven {{0, 1}, {1, 3}, {2, 2}, {3, 5}, {4, 4}, {5, 7}, {6, 6}};
    const auto fours = piecesOf(seven, 4);
    ASSERT_EQ(fours.size(), 2u);
    EXPECT_EQ(fours[0].stop, 3);
    EXPECT_EQ(fours[1].start, 3);
    EXPECT_EQ(fours[1].stop, 6);
    expectNear(fours[1].at(3), fours[0].at(3), 10, "kind 4 joint");
    expectNear(fours[0].slopeAt(0), 0, 10, "kind 4 first slope");

    // Descending abscissae: pieces that start above their stop.
    const auto descending = piecesOf({{4, 16}, {3, 9}, {2, 4}}, 2);
    ASSERT_EQ(descending.size(), 1u);
    EXPECT_GT(descending[0].start, descending[0].stop);

    // Too few points, an unknown kind, two equal abscissae in one window: nothing.
    EXPECT_FALSE(splineFormulaElement(*pointsOf({{0, 0}, {1, 1}}), 2));
    EXPECT_FALSE(splineFormulaElement(*pointsOf({{0, 0}, {1, 1}}), 3));
    EXPECT_FALSE(splineFormulaElement(*pointsOf({{0, 0}, {1, 1}, {2, 2}}), 4));
    EXPECT_FALSE(splineFormulaElement(*pointsOf({{0, 0}, {1, 1}, {2, 2}}), 5));
    EXPECT_FALSE(splineFormulaElement(*pointsOf({{0, 0}, {1, 1}, {1, 2}}), 2));
}
