// Determinants of the matrix of least-squares fits, orders 3 to 11 (goal: 1 ms at 11): by
// cofactors up to order 6, by elimination above. The anchor is NumPy's det on matrices of the
// same orders in the same run (its time measured by the script itself, per call).

#include "Docuvane/tests/MatrixTestSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/Data.h"

#include <benchmark/benchmark.h>

#include <random>
#include <sstream>
#include <string>

namespace {

constexpr int SmallestOrder = 3;
constexpr int LargestOrder = 11;

void BM_Determinate(benchmark::State& state)
{
    const auto order = static_cast<size_t>(state.range(0));
    std::mt19937 random(114);
    std::uniform_real_distribution<double> entries(-1, 1);
    MatrixRows rows(order);
    for (auto& row : rows)
        for (size_t column = 0; column < order; ++column)
            row.push_back(entries(random));
    auto matrix = matrixOfRows(rows);
    for (auto _ : state)
        benchmark::DoNotOptimize(matrix->determinate());
}
BENCHMARK(BM_Determinate)->DenseRange(SmallestOrder, LargestOrder)->Unit(benchmark::kMicrosecond);

// The anchor: one det call of NumPy per order.
void BM_Anchor_NumPyDet(benchmark::State& state)
{
    const Ref<String> script = String::withUTF8(std::string(DOCUVANE_SOURCE_DIR) + "/bench/matrix_det_bench.py");
    const std::string order = std::to_string(state.range(0));
    for (auto _ : state) {
        Ref<Data> output;
        if (Task::run(*"/usr/bin/python3"_s, Array::withObjects({script, String::withUTF8(order)}).get(), nullptr, &output, nullptr) != 0) {
            state.SkipWithError("python3 with NumPy did not run");
            break;
        }
        std::istringstream line(String::withData(*output, StringEncoding::UTF8)->utf8());
        int measuredOrder = 0;
        double seconds = 0;
        line >> measuredOrder >> seconds;
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_Anchor_NumPyDet)->DenseRange(SmallestOrder, LargestOrder)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

} // namespace
