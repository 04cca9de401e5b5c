// The simulation window showing the whole of a run of 500,001 records of five quantities (a count
// of 1) for the first time: what the main thread does, the window's records found and the plot
// drawn into a bitmap of the plot's size, and the heap the shown plot holds per record afterwards;
// the plot drawn again; a progress report with the whole run shown, and what the run's thread does
// before it; beside the anchor of bare QPainter polylines of as many points into an image of the
// same size.

#include "Appterra/Desktop/bench/DesktopBenchSupport.h"
#include "Docuvane/Desktop/SDMDifferentialSimulationView.h"
#include "Docuvane/bench/SimulationBenchSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"

#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <vector>

namespace {

constexpr double plotWidth = 480;
constexpr double plotHeight = 380;

Ref<SDMDifferentialSimulationView> plotOfFiveQuantities()
{
    auto view = make<SDMDifferentialSimulationView>(makeRect(0, 0, plotWidth, plotHeight));
    auto names = MutableArray::array();
    for (const auto& [name, value] : longRun().startValues)
        names->addObject(String::withUTF8(name).get());
    view->setSimulationVariables(names.get());
    view->setXScale(true, true);
    view->setXDensity(4, 4);
    return view;
}

void draw(SDMDifferentialSimulationView& view)
{
    auto bitmap = BitmapImageRep::imageRepWithPixelsWide(static_cast<size_t>(plotWidth), static_cast<size_t>(plotHeight), false);
    auto context = GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap);
    CurrentGraphicsContext current(*context);
    view.drawRect(view.bounds());
}

void BM_WholeRunShownAt500001Records(benchmark::State& benchmarkState)
{
    ensureOffscreenApplication();
    for (auto _ : benchmarkState) {
        benchmarkState.PauseTiming();
        auto state = make<SDMDifferentialSimulationRunState>();
        const size_t records = runJob(longRun(), *state);
        auto view = plotOfFiveQuantities();
        const double end = static_cast<double>(records);
        const size_t before = heapInUse();
        benchmarkState.ResumeTiming();

        const auto [first, last] = state->resultsInTimeWindow(0, end);
        view->setSimulationRecords(state.get(), first, last);
        view->setFromX(0, static_cast<float>(end), 0);
        view->determineSmallestAndGreatest();
        draw(*view);

        benchmarkState.PauseTiming();
        benchmarkState.counters["records"] = static_cast<double>(records);
        benchmarkState.counters["held bytes/record"] = static_cast<double>(heapInUse() - before) / static_cast<double>(records);
        view = nullptr;
        state = nullptr;
        benchmarkState.ResumeTiming();
    }
}
BENCHMARK(BM_WholeRunShownAt500001Records)->Iterations(1)->Unit(benchmark::kMillisecond);

// What each progress report does with the window as wide as the run: the plot drawn again.
void BM_WholeRunDrawnAgainAt500001Records(benchmark::State& benchmarkState)
{
    ensureOffscreenApplication();
    auto state = make<SDMDifferentialSimulationRunState>();
    const size_t records = runJob(longRun(), *state);
    auto view = plotOfFiveQuantities();
    const auto [first, last] = state->resultsInTimeWindow(0, static_cast<double>(records));
    view->setSimulationRecords(state.get(), first, last);
    view->setFromX(0, static_cast<float>(records), 0);
    view->determineSmallestAndGreatest();
    for (auto _ : benchmarkState)
        draw(*view);
}
BENCHMARK(BM_WholeRunDrawnAgainAt500001Records)->Unit(benchmark::kMillisecond);

// A progress report while the plot shows the whole run, on the main thread: the value range
// widened by the records the run added since the last report (51, the fewest, or 100,000, about
// two seconds of a run of five formulas) and the plot drawn again with them, at 500,001 records.
// The run's thread kept them in the plot's numbers before it reported (the next benchmark).
void BM_ProgressReportWithTheWholeRunShown(benchmark::State& benchmarkState)
{
    ensureOffscreenApplication();
    auto state = make<SDMDifferentialSimulationRunState>();
    const size_t records = runJob(longRun(), *state);
    const size_t shown = records - static_cast<size_t>(benchmarkState.range(0));
    for (auto _ : benchmarkState) {
        benchmarkState.PauseTiming();
        auto view = plotOfFiveQuantities();
        view->setFromX(0, static_cast<float>(records), 0);
        view->setSimulationRecords(state.get(), 0, shown);
        view->determineSmallestAndGreatest();
        draw(*view);
        state->extendColumns();
        benchmarkState.ResumeTiming();

        view->widenSmallestAndGreatest(shown, records);
        view->setSimulationRecords(state.get(), 0, records);
        draw(*view);

        benchmarkState.PauseTiming();
        view = nullptr;
        benchmarkState.ResumeTiming();
    }
}
BENCHMARK(BM_ProgressReportWithTheWholeRunShown)->Arg(51)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

// What the run's thread does before that report: the records it added since the last one kept in
// the plot's numbers of its five quantities.
void BM_RunKeepsItsNewRecordsForThePlot(benchmark::State& benchmarkState)
{
    auto state = make<SDMDifferentialSimulationRunState>();
    const size_t records = runJob(longRun(), *state);
    const size_t shown = records - static_cast<size_t>(benchmarkState.range(0));
    std::vector<Ref<String>> quantities;
    for (const auto& [name, value] : longRun().startValues)
        quantities.push_back(String::withUTF8(name));
    for (auto _ : benchmarkState) {
        benchmarkState.PauseTiming();
        SDMSimulationColumns columns;
        columns.follow(*state, quantities, 0, shown);
        benchmarkState.ResumeTiming();

        columns.extend(*state);

        benchmarkState.PauseTiming();
        columns = SDMSimulationColumns();
        benchmarkState.ResumeTiming();
    }
}
BENCHMARK(BM_RunKeepsItsNewRecordsForThePlot)->Arg(51)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

// Anchor: five polylines of 500,001 points each across the same image.
void BM_AnchorQPainterPolylines500001Points(benchmark::State& benchmarkState)
{
    ensureOffscreenApplication();
    std::vector<QPolygonF> lines(5);
    for (int curve = 0; curve < 5; ++curve)
        for (int k = 0; k <= 500000; ++k)
            lines[curve] << QPointF(25 + k * 380.0 / 500000, 25 + 60 * curve + 0.001 * k / 500000);
    QImage image(static_cast<int>(plotWidth), static_cast<int>(plotHeight), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : benchmarkState) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const QPolygonF& line : lines)
            painter.drawPolyline(line);
    }
}
BENCHMARK(BM_AnchorQPainterPolylines500001Points)->Unit(benchmark::kMillisecond);

} // namespace
