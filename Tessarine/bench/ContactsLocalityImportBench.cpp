// The locality import of the contacts module: 10,000 tab-separated lines of name, longitude and
// latitude become localities with their locations in a form's display group (goal: at most 1 s),
// beside the anchor of the same lines split and their two numbers parsed by plain C++.
// Run: build/bin/TessarineBench --benchmark_filter=LocalityImport

#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Tessarine/bench/ContactsBenchFile.h"
#include "TessarineBundle/Contacts/Logic/LocalityImport.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <charconv>
#include <string>
#include <string_view>

namespace {

constexpr int importedLines = 10000;

std::string localityLines()
{
    std::string lines;
    for (int line = 0; line < importedLines; ++line)
        lines += fmt::format("Ort {}\t{},{:04d}\t{}.{:04d}\n", line, 6 + line % 9, line % 10000, 47 + line % 7, (line * 7) % 10000);
    return lines;
}

ContactsBenchFile& benchFile()
{
    // Built on the first call and kept until the process ends, so the iterations log on to the
    // same file.
    static ContactsBenchFile file;
    return file;
}

void BM_LocalityImport(benchmark::State& state)
{
    const std::string lines = localityLines();
    for (auto _ : state) {
        // Logging on and creating the display group stay outside the measured time.
        state.PauseTiming();
        auto connection = benchFile().logOn();
        auto localities = OVDisplayGroup::createDisplayGroupForEntityNamed(*contactsBenchText("Contacts_Locality"), connection->editingContext());
        state.ResumeTiming();
        auto imported = LocalityImport::importText(lines, *localities);
        if (imported.imported != importedLines)
            state.SkipWithError("not every line was imported");
        // The group goes before the connection whose editing context it was created with, and
        // neither release is timed.
        state.PauseTiming();
        localities = nullptr;
        connection = nullptr;
        state.ResumeTiming();
    }
    state.counters["lines"] = importedLines;
}
BENCHMARK(BM_LocalityImport)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LocalityImportAnchor(benchmark::State& state)
{
    std::string lines = localityLines();
    for (auto _ : state) {
        double sum = 0;
        std::string_view rest = lines;
        while (!rest.empty()) {
            std::string line(rest.substr(0, rest.find('\n')));
            // The extra 1 skips the newline. A last line without one would make the count exceed
            // what is left, which remove_prefix does not allow, hence the minimum.
            rest.remove_prefix(std::min(rest.size(), line.size() + 1));
            // from_chars takes only a point as decimal separator and would stop at the comma,
            // reading "7,0010" as 7.
            for (char& character : line)
                if (character == ',')
                    character = '.';
            size_t first = line.find('\t');
            size_t second = line.find('\t', first + 1);
            double x = 0;
            double y = 0;
            std::from_chars(line.data() + first + 1, line.data() + second, x);
            std::from_chars(line.data() + second + 1, line.data() + line.size(), y);
            sum += x + y;
        }
        // Keeps the compiler from dropping the parsing because its sum is otherwise unused.
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_LocalityImportAnchor)->Unit(benchmark::kMillisecond);

} // namespace
