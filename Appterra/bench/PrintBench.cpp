// A one-page print and a list of 2,000 items, end to end with pdflatex, beside pdflatex alone on
// the same LaTeX file (the anchor) and beside the kit's own work alone (template lookup, filling,
// checks, copies and the script's start, with a script that only writes a stand-in PDF).

#include "Appterra/Printing/PrintManager.h"
#include "Appterra/Printing/PrintableObjectExtension.h"
#include "Baserik/Logging/SRLogSink.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

// The object that gets printed: two fixed texts and a list whose length sets the size of the
// print. The texts hold characters special to LaTeX (&, %, braces) and umlauts, so filling the
// template has escaping work to do.
class AppterraBenchDocument : public Object {
    OBJECT_CLASS(AppterraBenchDocument)
public:
    explicit AppterraBenchDocument(int itemCount)
    {
        Array::Elements elements;
        for (int index = 0; index < itemCount; ++index) {
            auto item = MutableDictionary::dictionary();
            // Index 0 gives "Position 1: Schrauben & Muttern (0 %)" with amount "10,00"; index 123
            // gives (9 %) and "133,23".
            item->setObjectForKey(String::format("Position %d: Schrauben & Muttern (%d %%)", index + 1, index % 19).get(), "text");
            item->setObjectForKey(String::format("%d,%02d", 10 + index, index % 100).get(), "amount");
            elements.push_back(item);
        }
        items = Array::withElements(std::move(elements));
    }
    Ref<String> number() const { return "2024-0815"_s; }
    Ref<String> customerName() const { return "Müller & Söhne {50 %}"_s; }
    Ref<Array> items;
};

namespace {

// A function stands in for a getter here because items is a plain field.
Ref<Array> benchItems(AppterraBenchDocument& document) { return document.items; }

void registerBenchResources()
{
    // The static's initialiser runs once per process, however many benchmarks call this.
    static const bool registered = [] {
        // The fixtures are found next to this source file through the path it was compiled with,
        // so the source tree has to be in place at run time.
        auto folder = std::filesystem::path(__FILE__).parent_path() / "fixtures" / "PrintBench.bundle";
        registerResourceBundle(Bundle::bundleWithPath(*String::withUTF8(folder.string())).get(), "AppterraPrintBench"_s.get());
        // Drops log lines, so writing them doesn't count towards the times.
        setLogSink([](const String&) {});
        return true;
    }();
    benchmark::DoNotOptimize(registered);
}

// Prints the document of that many items with the script (nil: the kit's generatePDF).
void printDocument(benchmark::State& state, const char* suffix, int itemCount, const char* script)
{
    registerBenchResources();
    // Made once before the loop: building the items is not part of the measured print.
    auto document = make<AppterraBenchDocument>(itemCount);
    auto name = String::format("AppterraBenchDocument_%s", suffix);
    for (auto _ : state) {
        auto path = PrintManager::printObject(document.get(), script ? String::withUTF8(script).get() : nullptr, *name);
        if (!path) {
            state.SkipWithError("the print failed");
            // SkipWithError only marks the run as failed; the loop has to be left by hand.
            break;
        }
        // Each print's directory is removed with the clock stopped, so neither its cost nor a
        // growing pile of files shows in the result.
        state.PauseTiming();
        PrintManager::removeTemporaryDirectoryForPath(*path);
        state.ResumeTiming();
    }
}

// pdflatex alone, through the same script, on the LaTeX file and resources a print left.
void typesetAlone(benchmark::State& state, const char* suffix, int itemCount)
{
    registerBenchResources();
    auto document = make<AppterraBenchDocument>(itemCount);
    // The stub script skips typesetting but leaves the filled LaTeX file and its resources in the
    // folder, which the loop below then typesets.
    auto prepared = PrintManager::printObject(document.get(), "stubPDF"_s.get(), *String::format("AppterraBenchDocument_%s", suffix));
    if (!prepared) {
        state.SkipWithError("the print failed");
        return;
    }
    auto folder = prepared->stringByDeletingLastPathComponent();
    auto script = projectResourcesBundle(*"Appterra"_s)->pathForResource(*"generatePDF"_s, ""_s.get());
    // All passes work in the same folder, so later ones find the files that earlier ones wrote
    // there.
    for (auto _ : state) {
        auto task = make<Task>();
        task->setLaunchPath(script);
        task->setArguments(Array::withObjects({"output"_s}));
        task->setCurrentDirectoryPath(folder);
        task->launch();
        // Waiting puts the whole run of the child process into the measured time, and the exit
        // status is known only afterwards.
        task->waitUntilExit();
        if (task->terminationStatus() != 0) {
            state.SkipWithError("pdflatex failed");
            break;
        }
    }
    // Also reached when a run failed, as the break leaves only the loop.
    PrintManager::removeTemporaryDirectoryForPath(*prepared);
}

// Three measurements for each of two sizes, 12 and 2,000 items: the full print, the typesetting
// script alone, and the print with the stub script. Comparing them shows whether time goes to
// typesetting or to the kit.
void BM_PrintOnePage(benchmark::State& state) { printDocument(state, "Page", 12, nullptr); }
void BM_PdflatexAloneOnePage(benchmark::State& state) { typesetAlone(state, "Page", 12); }
void BM_KitWorkOnePage(benchmark::State& state) { printDocument(state, "Page", 12, "stubPDF"); }
void BM_PrintList2000(benchmark::State& state) { printDocument(state, "List", 2000, nullptr); }
void BM_PdflatexAloneList2000(benchmark::State& state) { typesetAlone(state, "List", 2000); }
void BM_KitWorkList2000(benchmark::State& state) { printDocument(state, "List", 2000, "stubPDF"); }

} // namespace

// Makes the document's values readable by key. The names given here are the ones a template has to
// use.
DEFINE_CLASS(AppterraBenchDocument, Object,
    c.keyAccessor("number", &AppterraBenchDocument::number);
    c.keyAccessor("customerName", &AppterraBenchDocument::customerName);
    c.keyAccessor("items", &benchItems););

BENCHMARK(BM_PrintOnePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdflatexAloneOnePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KitWorkOnePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintList2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdflatexAloneList2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KitWorkList2000)->Unit(benchmark::kMillisecond);
