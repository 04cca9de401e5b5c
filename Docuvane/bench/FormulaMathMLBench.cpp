// Formula MathML read and laid out: 10,000 typical formulas of 10 to 60 parts drawn from the test
// corpus, read into rows and laid out on the real fonts (goal: 1 s on one core, 100 µs a formula);
// the reading alone beside a libxml2 DOM parse of the same texts, the anchor (goal: at most three
// times it); and a formula nested 50 deep and one of 5,000 nodes at growing sizes, whose times
// must grow linearly.

#include "Baserik/Logging/SRLogSink.h"
#include "Docuvane/Formulas/MathML/SDMPartGeneration.h"
#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"
#include "Docuvane/tests/FormulaCorpusSupport.h"
#include "Docuvane/tests/FormulaTableSupport.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

const int mathmlBenchOffscreenPlatform = setenv("QT_QPA_PLATFORM", "offscreen", 1);

struct MathMLBenchWorld {
    MathMLBenchWorld()
    {
        setLogSink([](const String&) {});
        identifierDic = tables.identifierDictionary();
        FormulaCorpusGenerator generator(4711, identifierDic.get());
        while (texts.size() < 10000) {
            Ref<SDMExpressionPart> formula = generator.formula();
            const size_t parts = countParts(*formula);
            if (parts >= 10 && parts <= 60)
                texts.push_back(formula->mathml());
        }
    }
    static size_t countParts(SDMPart& part)
    {
        size_t count = 1;
        if (auto* parent = as<SDMParentPart>(&part)) {
            for (const Ref<SDMPart>& child : parent->parts())
                count += countParts(*child);
        }
        return count;
    }

    SeededFormulaTables tables;
    Ref<MutableDictionary> identifierDic;
    std::vector<Ref<String>> texts;
};

MathMLBenchWorld& world()
{
    static MathMLBenchWorld shared;
    benchmark::DoNotOptimize(mathmlBenchOffscreenPlatform);
    return shared;
}

void BM_ReadAndLayOutTenThousandFormulas(benchmark::State& state)
{
    MathMLBenchWorld& bench = world();
    for (auto _ : state) {
        for (const Ref<String>& text : bench.texts) {
            auto row = make<SDMExpressionPart>();
            SDMPartGeneration::setMathml(*row, *text, bench.identifierDic.get());
            benchmark::DoNotOptimize(row->size());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(bench.texts.size()));
}
BENCHMARK(BM_ReadAndLayOutTenThousandFormulas)->Unit(benchmark::kMillisecond);

void BM_ReadTenThousandFormulas(benchmark::State& state)
{
    MathMLBenchWorld& bench = world();
    for (auto _ : state) {
        for (const Ref<String>& text : bench.texts)
            benchmark::DoNotOptimize(SDMPartGeneration::partsForSequence(*text, bench.identifierDic.get()));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(bench.texts.size()));
}
BENCHMARK(BM_ReadTenThousandFormulas)->Unit(benchmark::kMillisecond);

// The anchor: the same texts, each inside a root element, parsed into a libxml2 DOM.
void BM_Anchor_Libxml2DomOfTheSameTexts(benchmark::State& state)
{
    MathMLBenchWorld& bench = world();
    std::vector<std::string> documents;
    for (const Ref<String>& text : bench.texts)
        documents.push_back("<root>" + text->utf8() + "</root>");
    for (auto _ : state) {
        for (const std::string& document : documents) {
            xmlDocPtr parsed = xmlReadMemory(document.data(), static_cast<int>(document.size()), nullptr, "UTF-8", XML_PARSE_NONET);
            benchmark::DoNotOptimize(parsed);
            xmlFreeDoc(parsed);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(documents.size()));
}
BENCHMARK(BM_Anchor_Libxml2DomOfTheSameTexts)->Unit(benchmark::kMillisecond);

// sin(sin(...(x + 1)...)) nested that deep: every level an application inside an application.
std::string nestedFormula(int64_t depth)
{
    std::string text;
    for (int64_t level = 0; level < depth; ++level)
        text += "<apply><sin/><apply><plus/><ci>x</ci>";
    text += "<cn>1</cn>";
    for (int64_t level = 0; level < depth; ++level)
        text += "</apply></apply>";
    return text;
}

// One sum of that many terms, each a product 2 x: three nodes a term.
std::string wideFormula(int64_t nodes)
{
    std::string text = "<apply><plus/>";
    for (int64_t node = 0; node < nodes / 3; ++node)
        text += "<apply><times/><cn>2</cn><ci>x</ci></apply>";
    return text + "</apply>";
}

void readAndLayOut(benchmark::State& state, const std::string& text)
{
    MathMLBenchWorld& bench = world();
    const Ref<String> mathml = String::withUTF8(text);
    for (auto _ : state) {
        auto row = make<SDMExpressionPart>();
        SDMPartGeneration::setMathml(*row, *mathml, bench.identifierDic.get());
        benchmark::DoNotOptimize(row->size());
    }
    state.SetComplexityN(state.range(0));
}

void BM_ReadAndLayOutNested(benchmark::State& state) { readAndLayOut(state, nestedFormula(state.range(0))); }
BENCHMARK(BM_ReadAndLayOutNested)->Arg(12)->Arg(25)->Arg(50)->Complexity()->Unit(benchmark::kMicrosecond);

void BM_ReadAndLayOutWide(benchmark::State& state) { readAndLayOut(state, wideFormula(state.range(0))); }
BENCHMARK(BM_ReadAndLayOutWide)->Arg(1250)->Arg(2500)->Arg(5000)->Complexity()->Unit(benchmark::kMicrosecond);

} // namespace
