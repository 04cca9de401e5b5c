// The simulation engine without a window. A stiff system of two decay rates a thousand times apart
// run to 1,000 accepted steps (goal 50 ms), beside SciPy's solve_ivp (Radau and RK45) on the same
// system in the same run and a plain loop of the same recursion over doubles; steps per second
// with 1, 5 and 20 formulas; a run of 500,001 steps of five quantities with its time and the heap
// its records hold (goal 300 bytes a record); and what the main thread does per progress report
// with 500,000 records (goal 5 ms): the records since the last report and the shown window's.
// Drawing a window is DocuvaneDesktopBench's.

#include "Docuvane/bench/SimulationBenchSupport.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/Data.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>

namespace {

constexpr double SlowRate = 0.5;
constexpr double FastRate = 500;

// 1,000 steps of a first width of 1/1000 over one time unit.
SimulationJob stiffSystem()
{
    SimulationJob job {{{{decay("X", "a"), decay("Y", "b")}, 1.0}}, {{"a", SlowRate}, {"b", FastRate}}, {{"X", 1}, {"Y", 1}}, 1000, 0, 1};
    return job;
}

void BM_StiffSystem1000Steps(benchmark::State& benchmarkState)
{
    const SimulationJob job = stiffSystem();
    auto state = make<SDMDifferentialSimulationRunState>();
    size_t steps = 0;
    for (auto _ : benchmarkState)
        steps = runJob(job, *state);
    benchmarkState.counters["steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_StiffSystem1000Steps)->Unit(benchmark::kMillisecond);

// The anchor: the same recursion, 1,000 steps over doubles.
void BM_Anchor_PlainLoop1000Steps(benchmark::State& benchmarkState)
{
    for (auto _ : benchmarkState) {
        double x = 1, y = 1;
        const double dt = 0.001;
        for (int step = 0; step < 1000; ++step) {
            benchmark::DoNotOptimize(x += -(SlowRate * x * dt));
            benchmark::DoNotOptimize(y += -(FastRate * y * dt));
        }
    }
}
BENCHMARK(BM_Anchor_PlainLoop1000Steps)->Unit(benchmark::kMicrosecond);

// The anchor: SciPy's solve_ivp over the same time (the script times itself).
void BM_Anchor_SolveIVP(benchmark::State& benchmarkState, const char* method)
{
    const Ref<String> script = String::withUTF8(std::string(DOCUVANE_SOURCE_DIR) + "/bench/simulation_ivp_bench.py");
    for (auto _ : benchmarkState) {
        Ref<Data> output;
        const auto arguments = Array::withObjects({script, String::withUTF8(method), String::withUTF8(std::to_string(SlowRate)),
            String::withUTF8(std::to_string(FastRate)), "1"_s});
        if (Task::run(*"/usr/bin/python3"_s, arguments.get(), nullptr, &output, nullptr) != 0) {
            benchmarkState.SkipWithError("python3 with SciPy did not run");
            break;
        }
        std::istringstream line(String::withData(*output, StringEncoding::UTF8)->utf8());
        double seconds = 0;
        double steps = 0;
        line >> seconds >> steps;
        benchmarkState.SetIterationTime(seconds);
        benchmarkState.counters["steps"] = steps;
    }
}
BENCHMARK_CAPTURE(BM_Anchor_SolveIVP, Radau, "Radau")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Anchor_SolveIVP, RK45, "RK45")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StepsPerSecond(benchmark::State& benchmarkState)
{
    const SimulationJob job = decays(static_cast<int>(benchmarkState.range(0)), 2000, 1);
    auto state = make<SDMDifferentialSimulationRunState>();
    size_t steps = 0;
    for (auto _ : benchmarkState)
        steps += runJob(job, *state);
    benchmarkState.counters["steps/s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StepsPerSecond)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);

void BM_Run500001Steps(benchmark::State& benchmarkState)
{
    const SimulationJob job = longRun();
    for (auto _ : benchmarkState) {
        auto state = make<SDMDifferentialSimulationRunState>();
        const size_t before = heapInUse();
        const size_t records = runJob(job, *state);
        const size_t held = heapInUse() - before;
        benchmarkState.counters["records"] = static_cast<double>(records);
        benchmarkState.counters["bytes/record"] = static_cast<double>(held) / static_cast<double>(records);
        benchmarkState.PauseTiming();
        state = nullptr;
        benchmarkState.ResumeTiming();
    }
}
BENCHMARK(BM_Run500001Steps)->Iterations(1)->Unit(benchmark::kMillisecond);

// With 500,000 records: the value ranges of the five quantities over the 51 records since the
// last report (which widen the plot's range) and the record numbers of a shown window of 1,000
// steps at the end (the plot drawing them: DocuvaneDesktopBench).
void BM_ProgressReportAt500000Records(benchmark::State& benchmarkState)
{
    auto state = make<SDMDifferentialSimulationRunState>();
    const size_t records = runJob(longRun(), *state);
    const double end = static_cast<double>(records - 1);
    std::vector<Ref<String>> names;
    for (const auto& [name, value] : longRun().startValues)
        names.push_back(String::withUTF8(name));
    for (auto _ : benchmarkState) {
        for (const Ref<String>& name : names)
            benchmark::DoNotOptimize(state->valueRange(*name, records - 51, records));
        benchmark::DoNotOptimize(state->resultsInTimeWindow(end - 1000, end));
    }
}
BENCHMARK(BM_ProgressReportAt500000Records)->Unit(benchmark::kMicrosecond);

} // namespace
