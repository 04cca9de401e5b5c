// The map viewer in vector mode over a city of the generator's towns (9 towns of 24 × 24 streets,
// the map server inside the process): the shown map redrawn after a resize step, with the anchors
// of a selected path and a track over it (goal: at most 16 ms), beside the bare engine view
// redrawing the same section from the same data; and a run of the request until its map is shown
// (goal: at most 100 ms). MAP_VIEWER_BENCH_PICTURE names a PNG file for the last redraw, to look at.

#include "Mapestra/tests/MapServerTestSupport.h"

#include "Appterra/Desktop/bench/DesktopBenchSupport.h"
#include "Appterra/Framework/Appterra.h"
#include "Baserik/Maps/SRMapRequest.h"
#include "Facetta/Desktop/Facetta.h"
#include "Mapestra/Desktop/VIZMapView.h"
#include "Mapestra/bench/BenchPercentiles.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/MapViewer/SRMapViewController.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace {

// The towns as local map data, the viewer on them with a city section shown as vector data.
struct MapViewerBenchGround {
    MapViewerBenchGround() : towns(31, 9, 24), root(*towns.root())
    {
        ensureOffscreenApplication();
        Appterra::initialize_Appterra();
        Facetta::initialize_Facetta();
        Quarivo::initialize_Quarivo();
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        defaults.setObjectForKey(Number::numberWithInt(0).get(), *"OSM_PORT"_s);
        defaults.setObjectForKey("YES"_s.get(), *"OSM_USEVECTOR"_s);
        SRMapRequest::setServerType(3);
        viewer = make<SRMapViewController>();
        if (!viewer->mapView())
            throw std::runtime_error("the map viewer's form did not load");
        viewer->mapView()->setShapeData(nullptr);
        viewer->displayMapWithVisibleRect(section);
        if (!waitForMap())
            throw std::runtime_error("the map viewer showed no map");
        // The anchors of a selected way and a track across the section.
        Array::Elements anchors, track;
        for (int step = 0; step < 12; ++step) {
            anchors.push_back(textFromPoint(makePoint(40 + step * 45, 60 + step * 30)));
            track.push_back(textFromPoint(makePoint(20 + step * 50, 500 - step * 35)));
        }
        viewer->mapView()->setSelectionAnchors(Array::withElements(std::move(anchors)).get());
        viewer->mapView()->setTrackPaths(Array::withObjects({Array::withElements(std::move(track))}).get());
        viewer->mapView()->updateDrawPath();
    }
    // The answer may be shown before the run returns (the progress panel runs the loop).
    bool waitForMap()
    {
        FBMapView* view = viewer->mapView();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!view->shapeData() && std::chrono::steady_clock::now() < until)
            RunLoop::main().runOnce(0.001);
        return view->shapeData() != nullptr;
    }

    LocalMapDataRoot towns;
    RootPrefixScope root;
    // Three of the towns and the roads between them.
    Rect section = makeRect(8.545, 50.09, 0.16, 0.07);
    Ref<SRMapViewController> viewer;
};

MapViewerBenchGround& mapViewerGround()
{
    static MapViewerBenchGround* ground = new MapViewerBenchGround();
    return *ground;
}

struct MapViewerCanvas {
    explicit MapViewerCanvas(Size size)
        : bitmap(BitmapImageRep::imageRepWithPixelsWide(static_cast<size_t>(size.width), static_cast<size_t>(size.height), false))
        , context(GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap))
    {
    }
    Ref<BitmapImageRep> bitmap;
    Ref<GraphicsContext> context;
};

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// One resize step as the window reports it (vector data prepared again, no request) and the
// redraw of the view with its anchors and track.
void BM_MapViewerRedrawAfterAResizeStep(benchmark::State& state)
{
    MapViewerBenchGround& ground = mapViewerGround();
    FBMapView& view = *ground.viewer->mapView();
    MapViewerCanvas canvas(view.bounds().size);
    CurrentGraphicsContext current(*canvas.context);
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ground.viewer->windowDidResize(nullptr);
        view.drawRect(view.bounds());
        times.push_back(millisecondsSince(start));
    }
    reportPercentiles(state, times);
    if (const char* picture = std::getenv("MAP_VIEWER_BENCH_PICTURE"))
        canvas.bitmap->representationUsingType(BitmapImageFileType::PNG, nullptr)->writeToFile(*String::withUTF8(picture), true);
}
BENCHMARK(BM_MapViewerRedrawAfterAResizeStep)->Unit(benchmark::kMillisecond)->Iterations(200);

// The anchor: the engine's own view with the same data and section, prepared and drawn the same way.
void BM_BareMapViewRedrawOfTheSameSection(benchmark::State& state)
{
    MapViewerBenchGround& ground = mapViewerGround();
    FBMapView& shown = *ground.viewer->mapView();
    auto view = make<VIZMapView>(shown.bounds());
    view->setDrawInDrawRect(true);
    view->setVisibleMapSection(ground.viewer->mapRequest()->visibleMapSection());
    view->setShapeData(shown.shapeData());
    view->decodeShapeData();
    MapViewerCanvas canvas(view->bounds().size);
    CurrentGraphicsContext current(*canvas.context);
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        view->prepareOSMDrawing();
        view->decodeShapeData();
        view->drawRect(view->bounds());
        times.push_back(millisecondsSince(start));
    }
    reportPercentiles(state, times);
}
BENCHMARK(BM_BareMapViewRedrawOfTheSameSection)->Unit(benchmark::kMillisecond)->Iterations(200);

// A run of the request (the map server inside the process) until the answer is in the view.
void BM_MapViewerRunUntilTheMapIsShown(benchmark::State& state)
{
    MapViewerBenchGround& ground = mapViewerGround();
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ground.viewer->mapView()->setShapeData(nullptr);
        ground.viewer->run();
        if (!ground.waitForMap())
            state.SkipWithError("no map came");
        times.push_back(millisecondsSince(start));
    }
    reportPercentiles(state, times);
}
BENCHMARK(BM_MapViewerRunUntilTheMapIsShown)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
