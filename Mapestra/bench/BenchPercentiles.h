#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

// Percentiles of the iterations' times, in milliseconds, as the counters p50_ms and p99_ms.
inline void reportPercentiles(benchmark::State& state, std::vector<double> milliseconds)
{
    if (milliseconds.empty())
        return;
    std::sort(milliseconds.begin(), milliseconds.end());
    auto at = [&](double fraction) { return milliseconds[std::min(milliseconds.size() - 1, static_cast<size_t>(fraction * static_cast<double>(milliseconds.size())))]; };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
}
