#pragma once

// What the simulation benchmarks share: jobs of decays run on the seeded formula tables, the long
// run of 500,001 records, and the heap in use.

#include "Docuvane/tests/FormulaTableSupport.h"
#include "Docuvane/tests/SimulationJobSupport.h"

#include <malloc.h>
#include <string>

inline std::string decay(const std::string& quantity, const std::string& rate)
{
    return assignment("d" + quantity, apply("minus", {apply("times", {ci(rate), ci(quantity), ci("dt")})}));
}

struct SimulationBenchEngine {
    SeededFormulaTables tables;
    Ref<MutableDictionary> identifierDic = tables.identifierDictionary();
};

inline SimulationBenchEngine& simulationBenchEngine()
{
    static SimulationBenchEngine* shared = new SimulationBenchEngine;
    return *shared;
}

// count decays of rates 0.5, 1, 1.5, ...: one step is count formula evaluations.
inline SimulationJob decays(int count, long numberOfSteps, double totalTime)
{
    SimulationJob job;
    job.phases.push_back({{}, 1.0});
    for (int index = 0; index < count; ++index) {
        const std::string name = "X" + std::to_string(index);
        job.phases[0].formulas.push_back(decay(name, "k" + std::to_string(index)));
        job.coefficients.emplace_back("k" + std::to_string(index), 0.5 * (index + 1));
        job.startValues.emplace_back(name, 1.0);
    }
    job.numberOfSteps = numberOfSteps;
    job.totalTime = totalTime;
    return job;
}

inline size_t runJob(const SimulationJob& job, SDMDifferentialSimulationRunState& state)
{
    Ref<Dictionary> dictionary = jobDictionary(job, simulationBenchEngine().identifierDic.get());
    state.beginRun();
    runDifferentialSimulation(*dictionary, state, nullptr);
    return state.resultCount();
}

// Five quantities that hardly change, so the run ends at its step limit.
inline SimulationJob longRun()
{
    SimulationJob job = decays(5, 1, 1e9);
    for (auto& [name, value] : job.coefficients)
        value *= 1e-9;
    return job;
}

// Bytes handed out by the allocator, large blocks (mapped on their own) included.
inline size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}
