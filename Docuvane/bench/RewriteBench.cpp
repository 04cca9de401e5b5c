// Complete simplification of the derivative corpus of the tests (derivatives of x^n and of
// composed elementary functions): time per formula and the summed size of the results, beside
// SymPy's diff and simplify of the same inputs in the same run, the anchor (its time measured by
// the script itself, without the interpreter's start). Sizes are SymPy's count_ops of both, over
// the derivatives the rewriter finishes in its five passes.

#include "Baserik/Logging/SRLogSink.h"
#include "Docuvane/tests/FormulaTableSupport.h"
#include "Docuvane/tests/RewriteTestSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/Data.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

struct RewriteBenchWorld {
    RewriteBenchWorld()
    {
        setLogSink([](const String&) {});
        for (const std::string& derivative : RewriteTestSupport::derivativeCorpus(150))
            inputs.push_back(RewriteTestSupport::compactMathML(derivative));
    }

    SeededFormulaTables tables;
    std::vector<std::string> inputs;
    std::vector<std::string> results;
};

RewriteBenchWorld& rewriteWorld()
{
    static RewriteBenchWorld shared;
    return shared;
}

void BM_CompletelySimplifyDerivativeCorpus(benchmark::State& state)
{
    RewriteBenchWorld& bench = rewriteWorld();
    for (auto _ : state) {
        bench.results.clear();
        for (const std::string& input : bench.inputs)
            bench.results.push_back(RewriteTestSupport::displayedSimplification(input));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(bench.inputs.size()));
    state.counters["formulas"] = static_cast<double>(bench.inputs.size());
}
BENCHMARK(BM_CompletelySimplifyDerivativeCorpus)->Unit(benchmark::kMillisecond);

// The anchor: SymPy on the same inputs; also the sizes of both results.
void BM_Anchor_SymPyDiffAndSimplifyOfTheSameDerivatives(benchmark::State& state)
{
    RewriteBenchWorld& bench = rewriteWorld();
    if (bench.results.size() != bench.inputs.size()) {
        state.SkipWithError("the rewriter's results are missing: run the whole benchmark program");
        return;
    }
    std::ostringstream corpus;
    for (size_t index = 0; index < bench.inputs.size(); ++index)
        corpus << bench.inputs[index] << "\t" << bench.results[index] << "\n";
    FileManager& files = FileManager::defaultManager();
    Ref<String> folder = files.createPrivateTemporaryDirectory();
    Ref<String> path = folder->stringByAppendingPathComponent(*"corpus.tsv"_s);
    files.createFileAtPath(*path, String::withUTF8(corpus.str())->dataUsingEncoding(StringEncoding::UTF8).get());
    const Ref<String> script = String::withUTF8(std::string(DOCUVANE_SOURCE_DIR) + "/bench/rewrite_sympy_bench.py");
    double ours = 0;
    double theirs = 0;
    for (auto _ : state) {
        Ref<Data> output;
        if (Task::run(*"/usr/bin/python3"_s, Array::withObjects({script, path}).get(), nullptr, &output, nullptr) != 0) {
            state.SkipWithError("python3 with SymPy did not run");
            break;
        }
        std::istringstream line(String::withData(*output, StringEncoding::UTF8)->utf8());
        double seconds = 0;
        double formulas = 0;
        line >> seconds >> formulas >> ours >> theirs;
        state.SetIterationTime(seconds);
    }
    files.removeItemAtPath(*folder);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(bench.inputs.size()));
    state.counters["our_size"] = ours;
    state.counters["sympy_size"] = theirs;
}
BENCHMARK(BM_Anchor_SymPyDiffAndSimplifyOfTheSameDerivatives)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
