// Tracing a 512 by 512 bitmap that holds a black disc of radius 200 into polygons (goal: at most
// 50 ms on one core), beside one pass over the same pixels through the sample interface alone
// (the anchor).

#include "Appterra/Tracing/MagicWall.h"
#include "Appterra/Tracing/SRImageBitmapRepExtension.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <benchmark/benchmark.h>

namespace {

constexpr size_t discBitmapSide = 512;

// Draws the disc on the first call and keeps it for the whole process, so both benchmarks read the
// same pixels.
const BitmapImageRep& discBitmap()
{
    static const Ref<BitmapImageRep> bitmap = [] {
        auto made = BitmapImageRep::imageRepWithPixelsWide(discBitmapSide, discBitmapSide, false);
        auto context = GraphicsContext::graphicsContextWithBitmapImageRep(*made);
        {
            // The context is current only within this block, which ends before the flush.
            CurrentGraphicsContext current(*context);
            Color::blackColor()->setFill();
            // A side of 400 from 56 leaves 56 pixels free on each side of the 512, so the disc's
            // outline doesn't reach the border.
            BezierPath::bezierPathWithOvalInRect(makeRect(56, 56, 400, 400))->fill();
        }
        context->flushGraphics();
        return made;
    }();
    return *bitmap;
}

void BM_TraceDisc(benchmark::State& state)
{
    // Fetched ahead of the loop, so drawing the disc isn't timed.
    const BitmapImageRep& bitmap = discBitmap();
    size_t edges = 0;
    for (auto _ : state) {
        const auto polygons = magicWallPolygons(bitmap);
        // Starts over in each pass, so the counter reports the edges of one tracing and not their
        // sum over all passes.
        edges = 0;
        for (const auto& polygon : polygons)
            edges += polygon->edges().size();
        benchmark::DoNotOptimize(edges);
    }
    state.counters["edges"] = static_cast<double>(edges);
}
BENCHMARK(BM_TraceDisc)->Unit(benchmark::kMillisecond);

void BM_ReadDiscPixelsAnchor(benchmark::State& state)
{
    const BitmapImageRep& bitmap = discBitmap();
    unsigned samples[4] = {};
    for (auto _ : state) {
        unsigned long long sum = 0;
        for (size_t row = 0; row < discBitmapSide; ++row) {
            for (size_t x = 0; x < discBitmapSide; ++x) {
                bitmap.getPixel(samples, x, row);
                // The sum uses the values read, which keeps the compiler from dropping the loop as
                // dead code.
                sum += samples[0];
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReadDiscPixelsAnchor)->Unit(benchmark::kMillisecond);

} // namespace
