// The map viewer's tracks and overlay ways over the generator's towns (the map server inside the
// process, vector maps): updateTrackPath over 100,000 selected track records of a Spurvano SQLite
// file (goal: at most 50 ms) beside a plain loop converting the same points to pixels; the window
// redrawn with those tracks beside the window without; and the second request of a run, which
// brings 0, 1 or 100 overlay ways, until its map is shown.

#include "Mapestra/tests/MapServerTestSupport.h"

#include "Appterra/Desktop/bench/DesktopBenchSupport.h"
#include "Appterra/Framework/Appterra.h"
#include "Baserik/Logging/SRLogSink.h"
#include "Baserik/Maps/SRMapRequest.h"
#include "Entavo/ChangePropagation/OVUDPMultiThreading.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Model/OVModel.h"
#include "Facetta/Desktop/Facetta.h"
#include "Entavo/Model/OVEntity.h"
#include "Mapestra/bench/BenchPercentiles.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/MapViewer/FBMapView.h"
#include "Quarivo/MapViewer/SRMapViewController.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int trackRecordCount = 100000;

void setDefault(const char* key, Ref<Object> value) { UserDefaults::standardUserDefaults().setObjectForKey(value.get(), *String::withUTF8(key)); }

// 100,000 records of 50 vehicles over the section, a minute apart, stored through a track-records
// context (which gives them their tiles).
void storeTrackRecords(const Rect& section, std::vector<Point>& points)
{
    Ref<OVDatabaseEditingContext> context = OVUDPMultiThreading::createEditingContextForTrackRecords();
    if (!context)
        throw std::runtime_error("no track-records context");
    Ref<OVEntity> entity = context->model()->entityNamed(*"TrackRecord"_s);
    std::mt19937 random(98);
    std::uniform_real_distribution<double> along(0, 1);
    for (int index = 0; index < trackRecordCount; ++index) {
        const double x = section.origin.x + along(random) * section.size.width;
        const double y = section.origin.y + along(random) * section.size.height;
        points.push_back(makePoint(static_cast<float>(x), static_cast<float>(y)));
        auto record = context->createObjectForEntity(entity.get());
        context->insertObject(*record);
        record->takeValueForKey(Number::numberWithDouble(x).get(), "x"_s.get());
        record->takeValueForKey(Number::numberWithDouble(y).get(), "y"_s.get());
        record->takeValueForKey(Date::dateWithTimeIntervalSince1970(1777867200.0 + (index % 2000) * 60.0).get(), "date"_s.get());
        record->takeValueForKey(Number::numberWithInt(index / 2000).get(), "vehicleId"_s.get());
    }
    context->saveChanges();
    context->shutdown();
}

// A home folder of its own, set before anything asks for the home folder.
Ref<String> benchHome()
{
    Ref<String> home = FileManager::defaultManager().createPrivateTemporaryDirectory();
    setenv("HOME", home->utf8().c_str(), 1);
    return home;
}

struct MapTracksBenchGround {
    MapTracksBenchGround() : home(benchHome()), towns(31, 9, 24), root(*towns.root())
    {
        ensureOffscreenApplication();
        Appterra::initialize_Appterra();
        Facetta::initialize_Facetta();
        Quarivo::initialize_Quarivo();
        setLogSink([](const String&) {});
        FileManager::defaultManager().createDirectoryAtPath(*home->stringByAppendingPathComponent(*"Library/SQLite/Databases"_s), true);
        setDefault("SQLiteHomeBased", "YES"_s);
        setDefault("SpurvanoHost", "localhost"_s);
        setDefault("SpurvanoUserName", "ROOT"_s);
        setDefault("SuppressSQLAffirmation", "YES"_s);
        setDefault("OSM_PORT", Number::numberWithInt(0));
        setDefault("OSM_USEVECTOR", "YES"_s);
        SRMapRequest::setServerType(3);
        Ref<OVModel> model = OVUDPMultiThreading::trackRecordsModel();
        auto writer = make<OVDatabaseEditingContext>();
        if (!model || !writer->initWithModel(model.get(), true, true))
            throw std::runtime_error("no track-records database");
        writer->setAccessMode(0);
        // The start-up's read transaction ends with the event.
        for (int pass = 0; pass < 20 && RunLoop::main().runOnce(0.05); ++pass) {
        }
        writer->shutdown();
        storeTrackRecords(section, points);

        viewer = shownViewer();
        overlayViewer = shownViewer();
        viewer->fetchTracksFromField()->setObjectValue(nullptr);
        viewer->purchaserSwitch()->setState(1);
        viewer->driverSwitch()->setState(1);
        viewer->fetchTracks();
        // The track lines take the records inside the section's single-precision bounds: all but
        // a few on its edges.
        if (viewer->trackDisplayGroup()->numberOfObjects() != static_cast<size_t>(trackRecordCount)
            || viewer->trackDisplayGroup()->numberOfSelectedObjects() < static_cast<size_t>(trackRecordCount) * 99 / 100)
            throw std::runtime_error("the track records were not all fetched and selected");
    }
    // A viewer showing the section, without tracks.
    Ref<SRMapViewController> shownViewer()
    {
        auto shown = make<SRMapViewController>();
        if (!shown->mapView() || !shown->trackTableView())
            throw std::runtime_error("the map viewer's form did not load");
        shown->displayMapWithVisibleRect(section);
        if (!waitForMap(*shown))
            throw std::runtime_error("the map viewer showed no map");
        return shown;
    }
    static bool waitForMap(SRMapViewController& shown)
    {
        FBMapView* view = shown.mapView();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!view->shapeData() && std::chrono::steady_clock::now() < until)
            RunLoop::main().runOnce(0.001);
        return view->shapeData() != nullptr;
    }

    Ref<String> home;
    LocalMapDataRoot towns;
    RootPrefixScope root;
    // Inside one tenth-degree tile of a town, narrow enough for overlay ways.
    Rect section = makeRect(8.545, 50.09, 0.05, 0.03);
    std::vector<Point> points;
    // The viewer with the track records, and one without for the overlay ways.
    Ref<SRMapViewController> viewer;
    Ref<SRMapViewController> overlayViewer;
};

MapTracksBenchGround& mapTracksGround()
{
    static MapTracksBenchGround* ground = new MapTracksBenchGround();
    return *ground;
}

double millisecondsSinceStart(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_UpdateTrackPathOf100000Records(benchmark::State& state)
{
    MapTracksBenchGround& ground = mapTracksGround();
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ground.viewer->updateTrackPath();
        times.push_back(millisecondsSinceStart(start));
    }
    reportPercentiles(state, times);
}
BENCHMARK(BM_UpdateTrackPathOf100000Records)->Unit(benchmark::kMillisecond)->Iterations(30);

// The anchor: the same points converted to pixels of the request in a plain loop.
void BM_PlainLoopConvertingTheSamePoints(benchmark::State& state)
{
    MapTracksBenchGround& ground = mapTracksGround();
    SRMapRequest& request = *ground.viewer->mapRequest();
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<Point> pixels;
        pixels.reserve(ground.points.size());
        for (Point point : ground.points)
            pixels.push_back(request.pixelFromGPS(point));
        benchmark::DoNotOptimize(pixels.data());
        times.push_back(millisecondsSinceStart(start));
    }
    reportPercentiles(state, times);
}
BENCHMARK(BM_PlainLoopConvertingTheSamePoints)->Unit(benchmark::kMillisecond)->Iterations(30);

// The map window redrawn whole with the 100,000 fetched records all selected: the map with its track
// lines and the track table; first after the tracks changed (the track lines drawn anew), then with
// the tracks kept. The anchor: the window of the same map without tracks.
void redrawWindow(benchmark::State& state, SRMapViewController& viewer, bool tracksChanged)
{
    View& content = *viewer.mainWin()->contentView();
    std::vector<double> times;
    for (auto _ : state) {
        if (tracksChanged)
            viewer.mapView()->updateDrawPath();
        const auto start = std::chrono::steady_clock::now();
        content.display();
        times.push_back(millisecondsSinceStart(start));
    }
    reportPercentiles(state, times);
}

void BM_RedrawAfterTheTracksOf100000RecordsChanged(benchmark::State& state) { redrawWindow(state, *mapTracksGround().viewer, true); }
BENCHMARK(BM_RedrawAfterTheTracksOf100000RecordsChanged)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RedrawWithTheTracksOf100000RecordsKept(benchmark::State& state) { redrawWindow(state, *mapTracksGround().viewer, false); }
BENCHMARK(BM_RedrawWithTheTracksOf100000RecordsKept)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_RedrawOfTheWindowWithoutTracks(benchmark::State& state) { redrawWindow(state, *mapTracksGround().overlayViewer, false); }
BENCHMARK(BM_RedrawOfTheWindowWithoutTracks)->Unit(benchmark::kMillisecond)->Iterations(20);

// The second request of a run: the overlay ways added, the request sent, until its map is shown.
void BM_SecondRequestWithOverlayWays(benchmark::State& state)
{
    MapTracksBenchGround& ground = mapTracksGround();
    Array::Elements entries;
    for (int way = 0; way < state.range(0); ++way) {
        Array::Elements nodes;
        for (int node = 0; node < 8; ++node)
            nodes.push_back(Dictionary::withEntries({{"x"_s, Number::numberWithFloat(8.546F + 0.005F * node)}, {"y"_s, Number::numberWithFloat(50.091F + 0.0002F * way)}}));
        entries.push_back(Dictionary::withEntries({{"nodeArray"_s, Array::withElements(std::move(nodes))}, {"publicID"_s, Number::numberWithInt(-1 - way)}}));
    }
    const Ref<Array> overlay = Array::withElements(std::move(entries));
    std::vector<double> times;
    SRMapViewController& viewer = *ground.overlayViewer;
    for (auto _ : state) {
        viewer.mapRequest()->removeAllHintPaths();
        viewer.mapView()->setShapeData(nullptr);
        const auto start = std::chrono::steady_clock::now();
        viewer.core().addOSMHintPathDics(*overlay);
        if (!MapTracksBenchGround::waitForMap(viewer))
            state.SkipWithError("no map came");
        times.push_back(millisecondsSinceStart(start));
    }
    reportPercentiles(state, times);
}
BENCHMARK(BM_SecondRequestWithOverlayWays)->Arg(0)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
