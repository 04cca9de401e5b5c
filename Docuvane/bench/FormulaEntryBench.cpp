// Keyboard entry: the latency of one stroke, key to stroke through the stroke map, the row's
// answer, the layout and the MathML written back, as the formula attachment does after every
// key (goal: under 16 ms, one frame). Replaying a 200-stroke formula from an empty row, and a
// stroke pair (type, delete) at the end of a formula of about 1,000 parts. The anchor is the
// layout and MathML write-back of the same formulas alone, the least any stroke costs, and for
// the large formula each half of it.

#include "Baserik/Logging/SRLogSink.h"
#include "Docuvane/Formulas/Entry/SDMStrokeManager.h"
#include "Docuvane/Formulas/Keyboard/SDMStroke.h"
#include "Docuvane/Formulas/MathML/SDMPartGeneration.h"
#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"
#include "Docuvane/tests/FormulaTableSupport.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int entryBenchOffscreenPlatform = setenv("QT_QPA_PLATFORM", "offscreen", 1);

constexpr size_t entryReplayedStrokes = 200;

// x², then + 3y + ..., from the keyboard: every key makes one stroke.
std::vector<Ref<String>> entryFormulaKeys()
{
    const std::u16string unit = {u'x', 21, u'2', SDMStroke::UpArrow, SDMStroke::RightArrow, u'+', u'3', u'y', u'+'};
    std::vector<Ref<String>> keys;
    while (keys.size() < entryReplayedStrokes)
        keys.push_back(String::withCharacter(unit[keys.size() % unit.size()]));
    return keys;
}

// a₁ + a₂ + ... as MathML: 500 subscripted identifiers (three parts each), 499 plus signs.
Ref<String> entryThousandPartMathML()
{
    std::string text = "<apply><plus/>";
    for (int index = 1; index <= 500; ++index)
        text += "<ci><msub><mi>a</mi><mi>" + std::to_string(index) + "</mi></msub></ci>";
    return String::withUTF8(text + "</apply>");
}

struct EntryBenchWorld {
    EntryBenchWorld()
    {
        setLogSink([](const String&) {});
        identifierDic = tables.identifierDictionary();
    }
    Ref<SDMExpressionPart> emptyRoot()
    {
        auto root = make<SDMExpressionPart>();
        root->setIdentifierClassesWithIdentifierDic(identifierDic.get());
        root->setCursorToIndex(0);
        return root;
    }
    Ref<SDMExpressionPart> thousandPartRoot()
    {
        auto root = make<SDMExpressionPart>();
        SDMPartGeneration::setMathml(*root, *entryThousandPartMathML(), identifierDic.get());
        root->setCursorToIndex(root->numberOfParts());
        return root;
    }

    SeededFormulaTables tables;
    Ref<MutableDictionary> identifierDic;
};

EntryBenchWorld& entryWorld()
{
    static EntryBenchWorld shared;
    benchmark::DoNotOptimize(entryBenchOffscreenPlatform);
    return shared;
}

// What the formula attachment does after a stroke.
void entryLayOutAndWriteBack(SDMExpressionPart& root)
{
    benchmark::DoNotOptimize(root.size());
    benchmark::DoNotOptimize(root.mathml());
}

void entryTypeKey(SDMStrokeManager& manager, SDMExpressionPart& root, const String& key)
{
    Ref<SDMStroke> stroke = manager.strokeForKeyDown(key, true, 0);
    benchmark::DoNotOptimize(root.handleStroke(*stroke));
    entryLayOutAndWriteBack(root);
}

void entryReportPerStroke(benchmark::State& state, size_t strokesPerIteration)
{
    state.counters["per_stroke"] = benchmark::Counter(static_cast<double>(strokesPerIteration),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ReplayTwoHundredStrokesWithWriteBack(benchmark::State& state)
{
    EntryBenchWorld& bench = entryWorld();
    const std::vector<Ref<String>> keys = entryFormulaKeys();
    for (auto _ : state) {
        state.PauseTiming();
        Ref<SDMExpressionPart> root = bench.emptyRoot();
        auto manager = make<SDMStrokeManager>();
        state.ResumeTiming();
        for (const Ref<String>& key : keys)
            entryTypeKey(*manager, *root, *key);
    }
    entryReportPerStroke(state, keys.size());
}
BENCHMARK(BM_ReplayTwoHundredStrokesWithWriteBack)->Unit(benchmark::kMillisecond);

// Anchor: the finished formula laid out and written back once per stroke, without strokes.
void BM_AnchorWriteBackOfTheReplayedFormula(benchmark::State& state)
{
    EntryBenchWorld& bench = entryWorld();
    Ref<SDMExpressionPart> root = bench.emptyRoot();
    auto manager = make<SDMStrokeManager>();
    for (const Ref<String>& key : entryFormulaKeys())
        entryTypeKey(*manager, *root, *key);
    for (auto _ : state) {
        for (size_t stroke = 0; stroke < entryReplayedStrokes; ++stroke) {
            root->invalidateSize();
            entryLayOutAndWriteBack(*root);
        }
    }
    entryReportPerStroke(state, entryReplayedStrokes);
}
BENCHMARK(BM_AnchorWriteBackOfTheReplayedFormula)->Unit(benchmark::kMillisecond);

void BM_StrokesIntoAThousandPartFormula(benchmark::State& state)
{
    EntryBenchWorld& bench = entryWorld();
    Ref<SDMExpressionPart> root = bench.thousandPartRoot();
    auto manager = make<SDMStrokeManager>();
    entryLayOutAndWriteBack(*root);
    const Ref<String> typed = "z"_s;
    const Ref<String> deleted = String::withCharacter(SDMStroke::DeleteBackward);
    for (auto _ : state) {
        entryTypeKey(*manager, *root, *typed);
        entryTypeKey(*manager, *root, *deleted);
    }
    if (root->numberOfParts() != 999)
        state.SkipWithError("the typed part was not deleted again");
    entryReportPerStroke(state, 2);
}
BENCHMARK(BM_StrokesIntoAThousandPartFormula)->Unit(benchmark::kMillisecond);

// Anchor: the same formula laid out and written back after a change at its end.
void BM_AnchorWriteBackOfTheThousandPartFormula(benchmark::State& state)
{
    EntryBenchWorld& bench = entryWorld();
    Ref<SDMExpressionPart> root = bench.thousandPartRoot();
    for (auto _ : state) {
        root->partModified(true);
        entryLayOutAndWriteBack(*root);
    }
    entryReportPerStroke(state, 1);
}
BENCHMARK(BM_AnchorWriteBackOfTheThousandPartFormula)->Unit(benchmark::kMillisecond);

// The two halves of that anchor: the layout alone, the MathML alone.
void BM_AnchorLayoutOfTheThousandPartFormula(benchmark::State& state)
{
    Ref<SDMExpressionPart> root = entryWorld().thousandPartRoot();
    for (auto _ : state) {
        root->partModified(true);
        benchmark::DoNotOptimize(root->size());
    }
}
BENCHMARK(BM_AnchorLayoutOfTheThousandPartFormula)->Unit(benchmark::kMillisecond);

void BM_AnchorMathMLOfTheThousandPartFormula(benchmark::State& state)
{
    Ref<SDMExpressionPart> root = entryWorld().thousandPartRoot();
    for (auto _ : state) {
        root->partModified(true);
        benchmark::DoNotOptimize(root->mathml());
    }
}
BENCHMARK(BM_AnchorMathMLOfTheThousandPartFormula)->Unit(benchmark::kMillisecond);

} // namespace
