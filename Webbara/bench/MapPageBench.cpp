// A map page answered with its picture, drawn by the own map engine inside the process over three
// of the generator's towns (goal: the picture's own time plus at most 5 ms), beside the engine's
// request alone drawing the same sections in the same order.

#include "Mapestra/tests/MapServerTestSupport.h"

#include "Baserik/Maps/SRMapRequest.h"
#include "Baserik/Maps/SRMapResponse.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Values/Number.h"
#include "Webbara/Pages/WOMapPage.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

struct MapPageBenchGround {
    MapPageBenchGround() : towns(31, 3, 12), root(*towns.root())
    {
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        defaults.setObjectForKey(Number::numberWithInt(0).get(), *"OSM_PORT"_s);
        defaults.setObjectForKey("NO"_s.get(), *"OSM_USEVECTOR"_s);
        page = as<WOMapPage>(WOPage::pageOfClass(WOMapPage::staticClass(), nullptr, String::withUTF8("<html><body><content/></body></html>").get(),
            String::withUTF8("sss1/WOMapPage").get()));
        if (!page)
            throw std::runtime_error("the map page could not be made");
    }
    // A request of the own engine for the section at 600 × 400 pixels.
    static Ref<SRMapRequest> request(Rect section)
    {
        auto made = as<SRMapRequest>(SRMapRequest::classForMapServer(2)->createInstance());
        made->setImageSize(makeSize(600, 400));
        made->setVisibleMapSection(section);
        made->setVisibleRect(section);
        return made;
    }
    // Two sections in turn, so that each run draws a picture the last one did not.
    Rect section(int64_t iteration) const { return iteration % 2 ? makeRect(8.55, 50.09, 0.05, 0.035) : makeRect(8.56, 50.095, 0.04, 0.028); }

    LocalMapDataRoot towns;
    RootPrefixScope root;
    Ref<WOMapPage> page;
};

MapPageBenchGround& ground()
{
    static MapPageBenchGround made;
    return made;
}

void BM_MapPictureAlone(benchmark::State& state)
{
    MapPageBenchGround& bench = ground();
    int64_t iteration = 0;
    for (auto _ : state) {
        auto response = MapPageBenchGround::request(bench.section(iteration++))->executeRequest();
        if (!response || !response->imageData())
            state.SkipWithError("no picture");
        benchmark::DoNotOptimize(response.get());
    }
}
BENCHMARK(BM_MapPictureAlone)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_MapPageAnsweredWithItsPicture(benchmark::State& state)
{
    MapPageBenchGround& bench = ground();
    int64_t iteration = 0;
    for (auto _ : state) {
        bench.page->setMapRequest(MapPageBenchGround::request(bench.section(iteration++)).get());
        auto answer = bench.page->processSessionInfo(nullptr, nullptr, false);
        if (!answer || !bench.page->contentDicForKey(*bench.page->uniqueIdent()))
            state.SkipWithError("no page or no picture");
        benchmark::DoNotOptimize(answer.get());
    }
}
BENCHMARK(BM_MapPageAnsweredWithItsPicture)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

