// Formulas standing in document text: 2,000 formula carriers awakened from stored body text (the
// reader with its styling pass; goal 150 ms) beside reading the same MathML into part trees alone,
// and a page of 50 display formulas (numbered, boxed, captioned) drawn through their carriers
// (goal 16 ms) beside drawing the same part trees alone. The formulas come from the test corpus.

#include "Baserik/Logging/SRLogSink.h"
#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Documents/SDMDocumentQueries.h"
#include "Docuvane/Documents/SDMFormulaCarrier.h"
#include "Docuvane/Documents/SDMStoredBodyText.h"
#include "Docuvane/Formulas/MathML/SDMPartGeneration.h"
#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"
#include "Docuvane/tests/FormulaCorpusSupport.h"
#include "Docuvane/tests/FormulaTableSupport.h"
#include "Platform/Core/Values/MutableAttributedString.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Geometry/AffineTransform.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace {

// Compares formula carriers with the bare part trees inside them, once for reading and once for
// drawing. A shared world, built on first use, generates the formulas and keeps them both as
// separate strings and joined into one body text, so carrier and anchor read the same MathML. The
// first fifty also become finished carriers, which one benchmark draws whole and its anchor draws
// by their parts alone. The difference within each pair is what the carriers cost.
const int carrierBenchOffscreenPlatform = setenv("QT_QPA_PLATFORM", "offscreen", 1);

struct CarrierBenchWorld {
    CarrierBenchWorld()
    {
        setLogSink([](const String&) {});
        identifierDic = tables.identifierDictionary();
        FormulaCorpusGenerator generator(102, identifierDic.get());
        std::u16string body;
        // Counts kept formulas, not generated ones: a formula without MathML is skipped and
        // another is drawn. So exactly 2,000 remain, the number the item counts below rely on.
        while (mathml.size() < 2000) {
            Ref<String> text = generator.formula()->mathml();
            if (text->length() == 0)
                continue;
            mathml.push_back(text);
            // Puts each formula on a line of its own in the body, in the same order as in the
            // list.
            body += u"<formula>" + text->characters() + u"</formula>\n";
        }
        stored = String::withCharacters(body);
        auto attributes = Dictionary::withEntries({{String::withUTF8(FontAttributeName), Font::fontWithName(*"Helvetica"_s, 12)}});
        for (size_t index = 0; index < 50; ++index) {
            auto flags = Dictionary::withEntries({{"isBoxed"_s, "1"_s}, {"caption"_s, "a caption"_s}});
            page.push_back(SDMFormulaCarrier::carrierWithSection(nullptr, nullptr, false, flags.get(), mathml[index].get(), identifierDic.get()));
            // Labels run from 1 to 50: index 0 gets "1".
            page.back()->setLabel(String::format("%d", static_cast<int>(index + 1)).get());
        }
        bodyAttributes = attributes;
    }

    // Declared first and therefore destroyed last, after the dictionary and the carriers made with
    // it.
    SeededFormulaTables tables;
    Ref<MutableDictionary> identifierDic;
    std::vector<Ref<String>> mathml;
    Ref<String> stored;
    Ref<Dictionary> bodyAttributes;
    std::vector<Ref<SDMFormulaCarrier>> page;
};

CarrierBenchWorld& carrierWorld()
{
    static CarrierBenchWorld shared;
    benchmark::DoNotOptimize(carrierBenchOffscreenPlatform);
    return shared;
}

void BM_AwakenTwoThousandFormulaCarriers(benchmark::State& state)
{
    CarrierBenchWorld& bench = carrierWorld();
    for (auto _ : state) {
        // The awakening changes the text in place, so every pass needs a fresh one made from the
        // stored string; making it is part of the time.
        auto text = make<MutableAttributedString>(*bench.stored, bench.bodyAttributes.get());
        powerupPropertiesWithIdentifierDic(*text, bench.identifierDic.get(), false);
        benchmark::DoNotOptimize(firstFormulaCarrier(*text));
    }
    // Has to match the number of formulas the constructor collects, or the reported rate is wrong.
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_AwakenTwoThousandFormulaCarriers)->Unit(benchmark::kMillisecond);

void BM_Anchor_ReadTheSameMathMLIntoPartTrees(benchmark::State& state)
{
    CarrierBenchWorld& bench = carrierWorld();
    for (auto _ : state) {
        for (const Ref<String>& text : bench.mathml) {
            auto row = make<SDMExpressionPart>();
            SDMPartGeneration::setMathml(*row, *text, bench.identifierDic.get());
            // Asking for the size lays the row out, so the anchor's time includes layout as well
            // as reading.
            benchmark::DoNotOptimize(row->size());
        }
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_Anchor_ReadTheSameMathMLIntoPartTrees)->Unit(benchmark::kMillisecond);

// A page of 600 × 900 points at one pixel a point, y downwards; each formula on a line of its own,
// wrapping into columns.
class FormulaPage {
public:
    FormulaPage() : bitmap_(BitmapImageRep::imageRepWithPixelsWide(600, 900, false)), context_(GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap_))
    {
        // Makes the context current for as long as the page lives. As the last member it is
        // destroyed first, before the context and the bitmap it depends on.
        current_.emplace(*context_);
        // Turns the y axis over: y becomes 900 - y, so 0 lands at 900 and 880 at 20.
        context_->concatTransform(AffineTransformStruct {1, 0, 0, -1, 0, 900});
    }
    // The frames of the formulas of that size, in order.
    static std::vector<Rect> layOut(const std::vector<Size>& sizes)
    {
        std::vector<Rect> frames;
        double y = 0;
        for (const Size& size : sizes) {
            frames.push_back(Rect {Point {20, y}, size});
            // Only the start of the next frame is tested against 880. With heights of 40 the
            // frames start at 0, 44 and so on up to 880, the 21st; the next would start at 924 and
            // goes back to 0. As x stays 20, later frames can lie over earlier ones.
            y = y + size.height + 4 > 880 ? 0 : y + size.height + 4;
        }
        return frames;
    }

private:
    Ref<BitmapImageRep> bitmap_;
    Ref<GraphicsContext> context_;
    std::optional<CurrentGraphicsContext> current_;
};

void BM_DrawAPageOfFiftyFormulaCarriers(benchmark::State& state)
{
    CarrierBenchWorld& bench = carrierWorld();
    std::vector<Size> sizes;
    for (const auto& carrier : bench.page)
        sizes.push_back(Size {carrier->minWidth() + 100, carrier->size().height});
    const std::vector<Rect> frames = FormulaPage::layOut(sizes);
    // Has to exist while the loop runs: the drawing calls are given no context and use the current
    // one. The bitmap is not cleared between passes.
    FormulaPage page;
    for (auto _ : state) {
        for (size_t index = 0; index < bench.page.size(); ++index)
            bench.page[index]->drawWithFrame(frames[index], nullptr);
    }
    state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_DrawAPageOfFiftyFormulaCarriers)->Unit(benchmark::kMillisecond);

void BM_Anchor_DrawTheSamePartTrees(benchmark::State& state)
{
    CarrierBenchWorld& bench = carrierWorld();
    std::vector<Size> sizes;
    for (const auto& carrier : bench.page)
        sizes.push_back(carrier->part().size());
    const std::vector<Rect> frames = FormulaPage::layOut(sizes);
    FormulaPage page;
    for (auto _ : state) {
        // Draws the trees held by the same fifty carriers but goes past the carriers themselves,
        // so their label, box and caption are left out.
        for (size_t index = 0; index < bench.page.size(); ++index)
            bench.page[index]->part().drawWithFrame(frames[index], nullptr);
    }
    state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_Anchor_DrawTheSamePartTrees)->Unit(benchmark::kMillisecond);

} // namespace
