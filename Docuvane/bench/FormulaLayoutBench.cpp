// Formula layout and drawing on the real fonts: fresh trees of about 10, 100 and 1,000 parts laid
// out and drawn into an image, and a laid-out tree of 1,000 parts re-laid out (and redrawn) after
// one leaf changed, the interactive path that must stay within a frame (16 ms). The anchors
// measure and draw the same leaf texts: in the same fonts with the graphics layer alone, and as
// one plain text laid out and drawn by Qt's text layout (the goal: the formula within 3× of it).

#include "Baserik/Logging/SRLogSink.h"
#include "Docuvane/Formulas/Kinds/SDMFractionPart.h"
#include "Docuvane/Formulas/Kinds/SDMRootPart.h"
#include "Docuvane/Formulas/Kinds/SDMScriptParts.h"
#include "Docuvane/Formulas/Kinds/SDMSumParts.h"
#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"
#include "Docuvane/Formulas/Text/SDMTextPart.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Geometry/AffineTransform.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <benchmark/benchmark.h>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

const int benchOffscreenPlatform = setenv("QT_QPA_PLATFORM", "offscreen", 1);

void silenceLog()
{
    static const bool silenced = [] {
        setLogSink([](const String&) {});
        return true;
    }();
    benchmark::DoNotOptimize(silenced);
    benchmark::DoNotOptimize(benchOffscreenPlatform);
}

Ref<SDMTextPart> leaf(const std::string& contents, int32_t kind)
{
    auto part = make<SDMTextPart>();
    part->setContents(*String::withUTF8(contents));
    part->setKind(kind);
    return part;
}

template <class Kind>
Ref<Kind> slotted(const std::vector<SDMPartList>& contents)
{
    return SDMSchemePart::createPart<Kind>(&contents);
}

// The terms of a formula in turn: x_i², a fraction, a square root and a sum with limits.
Ref<SDMPart> term(int index)
{
    const std::string number = std::to_string(index);
    switch (index % 4) {
    case 0: {
        auto indexed = slotted<SDMSubPart>({{leaf("x", SDMPart::IdentifierKind)}, {leaf(number, SDMPart::NumberKind)}});
        return slotted<SDMSuperPart>({{indexed}, {leaf("2", SDMPart::NumberKind)}});
    }
    case 1:
        return slotted<SDMFractionPart>({{leaf("a", SDMPart::IdentifierKind), leaf("+", SDMPart::OperatorKind), leaf(number, SDMPart::NumberKind)},
            {leaf("b", SDMPart::IdentifierKind)}});
    case 2:
        return slotted<SDMRootPart>({{leaf("y", SDMPart::IdentifierKind), leaf("-", SDMPart::OperatorKind), leaf(number, SDMPart::NumberKind)}});
    default: {
        auto sum = slotted<SDMSumPart>({{leaf("c", SDMPart::IdentifierKind), leaf("k", SDMPart::IdentifierKind)}});
        sum->upgrade();
        sum->lowlimit()->appendPart(leaf("k", SDMPart::IdentifierKind));
        sum->uplimit()->appendPart(leaf(number, SDMPart::NumberKind));
        return sum;
    }
    }
}

size_t countParts(SDMPart& part)
{
    size_t count = 1;
    if (auto* parent = as<SDMParentPart>(&part)) {
        for (const Ref<SDMPart>& child : parent->parts())
            count += countParts(*child);
    }
    return count;
}

// A row of terms joined by "+", at least that many parts.
Ref<SDMExpressionPart> formulaOfParts(size_t parts)
{
    auto formula = make<SDMExpressionPart>();
    for (int index = 0; countParts(*formula) < parts; ++index) {
        if (index > 0)
            formula->appendPart(leaf("+", SDMPart::OperatorKind));
        formula->appendPart(term(index));
    }
    return formula;
}

struct LeafText {
    Ref<String> text;
    SDMFont font;
};

void collectLeaves(SDMPart& part, std::vector<LeafText>& leaves)
{
    if (auto* text = as<SDMTextPart>(&part)) {
        leaves.push_back(LeafText {text->contents(), text->font()});
        return;
    }
    if (auto* parent = as<SDMParentPart>(&part)) {
        for (const Ref<SDMPart>& child : parent->parts())
            collectLeaves(*child, leaves);
    }
}

// An image for the formula at two pixels per point, current for drawing with y downwards.
class Canvas {
public:
    explicit Canvas(Size size)
        : bitmap_(BitmapImageRep::imageRepWithPixelsWide(static_cast<size_t>(std::ceil(size.width * 2)) + 2,
              static_cast<size_t>(std::ceil(size.height * 2)) + 2, false))
        , context_(GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap_))
    {
        current_.emplace(*context_);
        context_->concatTransform(AffineTransformStruct {2, 0, 0, -2, 1, static_cast<double>(bitmap_->pixelsHigh()) - 1});
    }

private:
    Ref<BitmapImageRep> bitmap_;
    Ref<GraphicsContext> context_;
    std::optional<CurrentGraphicsContext> current_;
};

void drawFormula(SDMPart& formula, Point origin = Point {})
{
    const Size size = formula.size();
    formula.drawWithFrame(Rect {origin, size}, nullptr);
}

void BM_FreshFormulaLaidOutAndDrawn(benchmark::State& state)
{
    silenceLog();
    const size_t parts = static_cast<size_t>(state.range(0));
    Canvas canvas(formulaOfParts(parts)->size());
    size_t counted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Ref<SDMExpressionPart> formula = formulaOfParts(parts);
        state.ResumeTiming();
        drawFormula(*formula);
        state.PauseTiming();
        counted = countParts(*formula);
        formula = nullptr;
        state.ResumeTiming();
    }
    state.counters["parts"] = static_cast<double>(counted);
}

// As above, each drawing moved by another fraction of a pixel: most texts land at an offset within
// the pixel they were not drawn at before, so their coverage is filled anew, as on a first drawing.
void BM_FreshFormulaDrawnAtAnotherOffsetEachTime(benchmark::State& state)
{
    silenceLog();
    const size_t parts = static_cast<size_t>(state.range(0));
    Canvas canvas(formulaOfParts(parts)->size());
    int drawings = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Ref<SDMExpressionPart> formula = formulaOfParts(parts);
        ++drawings;
        const Point offset {std::fmod(drawings * 0.1234, 0.5), std::fmod(drawings * 0.0789, 0.5)};
        state.ResumeTiming();
        drawFormula(*formula, offset);
        state.PauseTiming();
        formula = nullptr;
        state.ResumeTiming();
    }
}

// The same leaf texts in the same fonts: measured glyph by glyph and drawn from their outlines.
void BM_AnchorLeafTextsWithTheGraphicsLayerAlone(benchmark::State& state)
{
    silenceLog();
    Ref<SDMExpressionPart> formula = formulaOfParts(static_cast<size_t>(state.range(0)));
    std::vector<LeafText> leaves;
    collectLeaves(*formula, leaves);
    Canvas canvas(formula->size());
    for (auto _ : state) {
        double x = 0;
        for (const LeafText& text : leaves) {
            Ref<Font> font = Font::fontWithName(*text.font.name, text.font.size);
            auto outline = BezierPath::bezierPath();
            double advance = 0;
            for (Glyph glyph : font->glyphsForCharacters(*text.text)) {
                font->appendOutlineOfGlyph(glyph, Point {advance, 0}, *outline);
                advance += font->advancementForGlyph(glyph).width;
            }
            auto place = AffineTransform::transform();
            place->setTransformStruct(AffineTransformStruct {1, 0, 0, -1, x, font->ascender()});
            outline->transformUsingAffineTransform(*place);
            Color::blackColor()->set();
            outline->fill();
            x += advance;
        }
        benchmark::DoNotOptimize(x);
    }
    state.counters["leaves"] = static_cast<double>(leaves.size());
}

// The same leaf texts as one plain text in the formula's upright font, laid out afresh and drawn
// onto an image of the formula's size at two pixels per point.
void BM_AnchorLeafTextsAsOnePlainTextLayout(benchmark::State& state)
{
    silenceLog();
    Ref<SDMExpressionPart> formula = formulaOfParts(static_cast<size_t>(state.range(0)));
    std::vector<LeafText> leaves;
    collectLeaves(*formula, leaves);
    QString text;
    for (const LeafText& leaf : leaves)
        text += QString::fromStdU16String(leaf.text->characters());
    // The graphics layer's canvas makes the application Qt's fonts need.
    Canvas canvas(formula->size());
    const Size size = formula->size();
    QImage image(static_cast<int>(std::ceil(size.width * 2)) + 2, static_cast<int>(std::ceil(size.height * 2)) + 2, QImage::Format_RGB32);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(12);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.translate(1, 1);
    painter.scale(2, 2);
    painter.setPen(Qt::black);
    double width = 0;
    for (auto _ : state) {
        QTextLayout layout(text, font);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1e6);
        layout.endLayout();
        layout.draw(&painter, QPointF(0, 0));
        width = line.naturalTextWidth();
    }
    state.counters["leaves"] = static_cast<double>(leaves.size());
    state.counters["width"] = width;
    state.counters["formulaWidth"] = size.width;
}

// The leaf of a term in the middle of the formula, alternately one and three characters long.
SDMTextPart& middleLeaf(SDMExpressionPart& formula)
{
    SDMPart& middle = *formula.parts()[formula.parts().size() / 2 / 2 * 2];
    SDMPart* descend = &middle;
    while (auto* parent = as<SDMParentPart>(descend))
        descend = parent->parts().front().get();
    return static_cast<SDMTextPart&>(*descend);
}

void relayoutAfterLeafChange(benchmark::State& state, bool redraw)
{
    silenceLog();
    Ref<SDMExpressionPart> formula = formulaOfParts(static_cast<size_t>(state.range(0)));
    formula->addObserversInParts();
    Canvas canvas(formula->size());
    drawFormula(*formula);
    SDMTextPart& changed = middleLeaf(*formula);
    const Ref<String> contents[] = {"x"_s, "xyz"_s};
    size_t edits = 0;
    for (auto _ : state) {
        changed.setContents(*contents[++edits % 2]);
        if (redraw)
            drawFormula(*formula);
        else
            benchmark::DoNotOptimize(formula->size());
    }
    state.counters["parts"] = static_cast<double>(countParts(*formula));
    formula->removeObserversInParts();
}

void BM_RelayoutAfterOneLeafChange(benchmark::State& state) { relayoutAfterLeafChange(state, false); }
void BM_RelayoutAndRedrawAfterOneLeafChange(benchmark::State& state) { relayoutAfterLeafChange(state, true); }

} // namespace

BENCHMARK(BM_FreshFormulaLaidOutAndDrawn)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreshFormulaDrawnAtAnotherOffsetEachTime)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnchorLeafTextsWithTheGraphicsLayerAlone)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnchorLeafTextsAsOnePlainTextLayout)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RelayoutAfterOneLeafChange)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RelayoutAndRedrawAfterOneLeafChange)->Arg(1000)->Unit(benchmark::kMicrosecond);
