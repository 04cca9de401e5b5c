// One frame of the graph window's plot, 1,060 by 500 points (1,000 points of abscissa), fine
// sampling (a sample every point, 1,001 per curve), drawn into a bitmap:
// - five curves (goal: at most 30 ms a frame);
// - one curve, as a frame of an animation draws it beside the others (for the figure per curve);
// - two curves, the first defined through the second's samples, so sampled after it (goal: at most
//   50 ms, under the animation's period of 0.1 s);
// against the anchors of evaluating the same five part trees at the same 5,005 arguments alone,
// and a bare QPainter polyline of the same 5,005 points into an image of the same size. The size
// of the PDF of one frame is reported as a counter.

#include "Appterra/Desktop/bench/DesktopBenchSupport.h"
#include "Docuvane/Desktop/SDMFunctionGraph2DView.h"
#include "Docuvane/tests/FormulaTableSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Drawing/PDFDrawing.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"

#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double graphViewWidth = 1060;
constexpr double graphViewHeight = 500;

std::string graphMapping(const char* name, const char* rightSide)
{
    return std::string("<apply><eq/><apply><ci>") + name + "</ci><ci>x</ci></apply>" + rightSide + "</apply>";
}

// a·x² − 1, sin x, x³/10, 2·x + b, cos(2·x) on −3 … 3.
const char* const GraphRightSides[] = {
    "<apply><minus/><apply><times/><ci>a</ci><apply><power/><ci>x</ci><cn>2</cn></apply></apply><cn>1</cn></apply>",
    "<apply><sin/><ci>x</ci></apply>",
    "<apply><divide/><apply><power/><ci>x</ci><cn>3</cn></apply><cn>10</cn></apply>",
    "<apply><plus/><apply><times/><cn>2</cn><ci>x</ci></apply><ci>b</ci></apply>",
    "<apply><cos/><apply><times/><cn>2</cn><ci>x</ci></apply></apply>",
};

class GraphBench {
public:
    GraphBench()
    {
        ensureOffscreenApplication();
        tables = std::make_unique<SeededFormulaTables>();
        auto identifierDic = tables->identifierDictionary();
        const char* names[] = {"f", "g", "h", "k", "m"};
        auto carriers = MutableArray::array();
        for (size_t index = 0; index < 5; ++index) {
            auto carrier = SDMFormulaCarrier::formulaCarrierForMathML(*String::withUTF8(graphMapping(names[index], GraphRightSides[index])), identifierDic.get());
            carrier->setDrawEnabled(true);
            carriers->addObject(carrier.get());
        }
        all = carriers;
        auto doubled = SDMFormulaCarrier::formulaCarrierForMathML(
            *String::withUTF8(graphMapping("p", "<apply><times/><cn>2</cn><apply><ci>f</ci><ci>x</ci></apply></apply>")), identifierDic.get());
        doubled->setDrawEnabled(true);
        throughOther = Array::withObjects({Ref<Object>(doubled), Ref<Object>(carriers->objectAtIndex(0))});
        coefficients = Dictionary::withEntries({{"a"_s, Number::numberWithDouble(0.5)}, {"b"_s, Number::numberWithDouble(-1)}});
        view = make<SDMFunctionGraph2DView>(makeRect(0, 0, graphViewWidth, graphViewHeight));
        view->setXScale(true, true, false);
        view->setXDensity(4, 4);
        view->setFine(true);
        view->setFromX(-3, 3, 0);
        bitmap = BitmapImageRep::imageRepWithPixelsWide(static_cast<size_t>(graphViewWidth), static_cast<size_t>(graphViewHeight), false);
    }

    void drawFrame(Array& carriers)
    {
        view->setFormulaCarriers(&carriers, coefficients.get());
        auto context = GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap);
        CurrentGraphicsContext current(*context);
        view->drawRect(view->bounds());
    }

    std::unique_ptr<SeededFormulaTables> tables;
    Ref<Array> all;
    Ref<Array> throughOther;
    Ref<Dictionary> coefficients;
    Ref<SDMFunctionGraph2DView> view;
    Ref<BitmapImageRep> bitmap;
};

GraphBench& graphBench()
{
    static GraphBench* graphs = new GraphBench();
    return *graphs;
}

void BM_GraphFrameFiveCurvesFine(benchmark::State& state)
{
    GraphBench& graphs = graphBench();
    graphs.drawFrame(*graphs.all);
    if (graphs.view->failure())
        state.SkipWithError("the frame failed");
    for (auto _ : state)
        graphs.drawFrame(*graphs.all);
    auto pdf = dataWithPDFInsideRect(graphs.view->bounds(), [&] { graphs.view->drawRect(graphs.view->bounds()); });
    state.counters["pdf_bytes"] = static_cast<double>(pdf->length());
}
BENCHMARK(BM_GraphFrameFiveCurvesFine)->Unit(benchmark::kMillisecond);

void BM_GraphFrameOneCurveFine(benchmark::State& state)
{
    GraphBench& graphs = graphBench();
    auto one = Array::withObjects({Ref<Object>(graphs.all->objectAtIndex(0))});
    for (auto _ : state)
        graphs.drawFrame(*one);
}
BENCHMARK(BM_GraphFrameOneCurveFine)->Unit(benchmark::kMillisecond);

void BM_GraphFrameCurveThroughALaterCurveFine(benchmark::State& state)
{
    GraphBench& graphs = graphBench();
    graphs.drawFrame(*graphs.throughOther);
    if (graphs.view->failure())
        state.SkipWithError("the frame failed");
    for (auto _ : state)
        graphs.drawFrame(*graphs.throughOther);
}
BENCHMARK(BM_GraphFrameCurveThroughALaterCurveFine)->Unit(benchmark::kMillisecond);

// Anchor: the same part trees evaluated at the same arguments, nothing drawn.
void BM_AnchorEvaluatingTheCurvesAlone(benchmark::State& state)
{
    GraphBench& graphs = graphBench();
    for (auto _ : state) {
        double sum = 0;
        for (const Ref<Object>& each : *graphs.all) {
            auto* carrier = as<SDMFormulaCarrier>(each.get());
            carrier->determineArgumentKeyWithCoeefficientDic(graphs.coefficients.get());
            for (int k = 0; k <= 1000; ++k) {
                Ref<Number> value = carrier->scalarForArgument(Number::numberWithDouble(-3 + k * 0.006).get(), graphs.coefficients.get(), nullptr);
                sum += value ? value->doubleValue() : 0;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_AnchorEvaluatingTheCurvesAlone)->Unit(benchmark::kMillisecond);

// Anchor: a bare QPainter polyline of the same 5,005 points.
void BM_AnchorQPainterPolylines(benchmark::State& state)
{
    ensureOffscreenApplication();
    std::vector<QPolygonF> lines(5);
    for (int curve = 0; curve < 5; ++curve)
        for (int k = 0; k <= 1000; ++k)
            lines[curve] << QPointF(25 + k, 250 + 100 * std::sin(0.01 * k + curve));
    QImage image(static_cast<int>(graphViewWidth), static_cast<int>(graphViewHeight), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const QPolygonF& line : lines)
            painter.drawPolyline(line);
    }
}
BENCHMARK(BM_AnchorQPainterPolylines)->Unit(benchmark::kMillisecond);

} // namespace
