// Least-squares fits of 50 measurement points, degrees 3 to 10 (goal: 20 ms at 10), as the
// document fits them: the normal equations from the power sums solved by Cramer's rule with the
// matrix's determinants. The anchor solves the same normal equations by elimination with partial
// pivoting alone, on plain doubles. Both report the sum of squared residuals of their fit.

#include "Docuvane/FunctionGraphs/SDMCurveFit.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Number.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

// Fifty distinct x values are enough for the highest degree run here, 10, which needs at least 11.
constexpr int Points = 50;

std::vector<std::pair<double, double>> measurements()
{
    std::vector<std::pair<double, double>> points;
    for (int index = 0; index < Points; ++index) {
        // Spreads x evenly from -1 at index 0 to 1 at index 49, both ends included.
        const double x = -1 + 2.0 * index / (Points - 1);
        // The remainder adds a repeatable scatter between 0 and 0.32 to the sine, so every run
        // fits the same points: index 1 gives 14 and adds 0.28, index 2 gives 11 and adds 0.22.
        points.emplace_back(x, std::sin(4 * x) + 0.02 * ((index * 7919) % 17));
    }
    return points;
}

Ref<Array> recordsOf(const std::vector<std::pair<double, double>>& points)
{
    auto records = MutableArray::array();
    for (const auto& [x, y] : points)
        records->addObject(Dictionary::withEntries({{"key"_s, Number::numberWithDouble(x)}, {"value"_s, Number::numberWithDouble(y)}}).get());
    return records;
}

double residualSum(const std::vector<std::pair<double, double>>& points, const std::vector<double>& coefficients)
{
    double sum = 0;
    for (const auto& [x, y] : points) {
        double value = 0;
        // Horner's scheme from the highest power down: coefficients 1, 2, 3 at x = 2 give 3, then
        // 8, then 17. The test comes before the decrement, so the unsigned index ends at 0 without
        // wrapping inside the loop.
        for (size_t power = coefficients.size(); power-- > 0;)
            value = value * x + coefficients[power];
        sum += (value - y) * (value - y);
    }
    return sum;
}

std::vector<double> eliminationAlone(const std::vector<std::pair<double, double>>& points, int degree)
{
    const int order = degree + 1;
    // One extra column holds the right-hand side, so row operations change both sides together;
    // degree 3 gives 4 rows of 5 numbers.
    std::vector<std::vector<double>> rows(order, std::vector<double>(order + 1, 0));
    for (int row = 0; row < order; ++row) {
        for (int column = 0; column < order; ++column)
            for (const auto& point : points)
                rows[row][column] += std::pow(point.first, row + column);
        for (const auto& [x, y] : points)
            rows[row][order] += std::pow(x, row) * y;
    }
    for (int pivot = 0; pivot < order; ++pivot) {
        // The largest remaining entry of the column becomes the pivot, which keeps the factors at
        // most 1 in size and limits rounding errors. A zero pivot is not tested for, so the points
        // need more distinct x values than the degree.
        int largest = pivot;
        for (int row = pivot + 1; row < order; ++row)
            if (std::fabs(rows[row][pivot]) > std::fabs(rows[largest][pivot]))
                largest = row;
        std::swap(rows[pivot], rows[largest]);
        for (int row = pivot + 1; row < order; ++row) {
            // The factor is taken before the inner loop, which overwrites the entry it comes from.
            const double factor = rows[row][pivot] / rows[pivot][pivot];
            for (int column = pivot; column <= order; ++column)
                rows[row][column] -= factor * rows[pivot][column];
        }
    }
    std::vector<double> coefficients(order);
    // The last row has one unknown left, so solving runs upwards and each row uses the
    // coefficients already found below it.
    for (int row = order - 1; row >= 0; --row) {
        double value = rows[row][order];
        for (int column = row + 1; column < order; ++column)
            value -= rows[row][column] * coefficients[column];
        coefficients[row] = value / rows[row][row];
    }
    return coefficients;
}

void BM_CurveFitByCramersRule(benchmark::State& state)
{
    const auto points = measurements();
    // The records are built before the timed loop, so the conversion does not count.
    const Ref<Array> records = recordsOf(points);
    const auto degree = static_cast<unsigned>(state.range(0));
    std::vector<double> coefficients;
    // The coefficients outlive the loop because the residual is computed from the last fit,
    // outside the timing. A fit without a result leaves them empty, and the residual is then the
    // sum of the squared y values.
    for (auto _ : state)
        coefficients = leastSquaresCoefficients(*records, degree).value_or(std::vector<double> {});
    state.counters["residual"] = residualSum(points, coefficients);
}
BENCHMARK(BM_CurveFitByCramersRule)->DenseRange(3, 10)->Unit(benchmark::kMillisecond);

void BM_Anchor_EliminationAlone(benchmark::State& state)
{
    const auto points = measurements();
    const auto degree = static_cast<int>(state.range(0));
    std::vector<double> coefficients;
    for (auto _ : state)
        coefficients = eliminationAlone(points, degree);
    state.counters["residual"] = residualSum(points, coefficients);
}
BENCHMARK(BM_Anchor_EliminationAlone)->DenseRange(3, 10)->Unit(benchmark::kMillisecond);

} // namespace
