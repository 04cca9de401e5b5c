// Map data: decoding map tile files (against a raw pass over the same bytes), chaining the ways of
// a chunk (against a plain version of the same passes) and generating route edges on SQLite.

#include "Mapestra/tests/SyntheticMapSupport.h"

#include "Mapestra/bench/MapDatabaseBenchSupport.h"

#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Mapestra/Routing/VIZNode.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Values/Data.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <map>
#include <stdexcept>
#include <vector>

namespace {

// The bytes of the map tile file of a synthetic map of so many towns.
Ref<Data> tileFileOfTowns(int towns)
{
    auto tile = syntheticMapTile(generateSyntheticMap(1, towns, 10));
    auto folder = FileManager::defaultManager().createPrivateTemporaryDirectory();
    if (!tile->writeNewTileToDirectory(*folder))
        throw std::runtime_error("the tile could not be written");
    // The name is the key of the one tile that the benchmarks decode. The bytes are fetched before
    // the folder is removed.
    auto data = FileManager::defaultManager().contentsAtPath(*folder->stringByAppendingPathComponent(*"8.5_50.1.ntf"_s));
    FileManager::defaultManager().removeItemAtPath(*folder);
    return data;
}

// About 400,000 and 4,000,000 bytes.
const Data& tileFile(int64_t size)
{
    // Each size is generated once and kept for the process, so the benchmarks share the same
    // bytes. The returned reference stays valid because the map holds on to the data. Size 0 takes
    // 139 towns, any other size 1390.
    static std::map<int64_t, Ref<Data>> files;
    auto& file = files[size];
    if (!file)
        file = tileFileOfTowns(size == 0 ? 139 : 1390);
    return *file;
}

void DecodeMapTileFile(benchmark::State& state)
{
    // Fetched ahead of the loop, so that generating the map and writing its file stay out of the
    // measured time.
    const Data& data = tileFile(state.range(0));
    for (auto _ : state) {
        // A new tile per iteration keeps decoded records of the previous one out of the
        // measurement; making and releasing the tile is part of the time.
        auto tile = VIZMapTile::mapTileWithKey(&*"8.5_50.1"_s, 2);
        benchmark::DoNotOptimize(tile->setFileData(data));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.length()));
    state.SetLabel(std::to_string(data.length()) + " bytes");
}
BENCHMARK(DecodeMapTileFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Decoding and then asking for every list, which makes the objects of all records.
void DecodeMapTileFileAndMakeItsObjects(benchmark::State& state)
{
    const Data& data = tileFile(state.range(0));
    for (auto _ : state) {
        auto tile = VIZMapTile::mapTileWithKey(&*"8.5_50.1"_s, 2);
        benchmark::DoNotOptimize(tile->setFileData(data));
        // The counts are used so that the calls cannot be dropped as having no effect.
        benchmark::DoNotOptimize(tile->namedNodes().count() + tile->highways().count() + tile->ways().count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.length()));
}
BENCHMARK(DecodeMapTileFileAndMakeItsObjects)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The anchor: one pass over the same bytes that reads every one of them.
void RawReadOfTheSameBytes(benchmark::State& state)
{
    const Data& data = tileFile(state.range(0));
    for (auto _ : state) {
        uint64_t sum = 0;
        for (size_t index = 0; index < data.length(); ++index)
            sum += data.bytes()[index];
        // Without a use of the sum the compiler could remove the whole loop.
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.length()));
}
BENCHMARK(RawReadOfTheSameBytes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 100 runs of 300 nodes cut into pieces of 1 to 5 segments, shuffled: about 10,000 ways.
SyntheticMap chainingMap()
{
    // The fixed seed gives both chaining benchmarks the same ways in the same order.
    SyntheticRandom random(3);
    SyntheticMap map;
    for (int64_t run = 0; run < 100; ++run) {
        std::vector<int64_t> nodes;
        for (int64_t step = 0; step < 300; ++step) {
            // Runs start 1000 ids apart but have 300 nodes: run 2 holds 2001 to 2300. No two runs
            // share a node, so ways of different runs can never be chained together.
            nodes.push_back(run * 1000 + step + 1);
            map.addNode(nodes.back(), 8.5 + static_cast<double>(step) * 1e-4, 50.1 + static_cast<double>(run) * 1e-3);
        }
        for (size_t start = 0; start + 1 < nodes.size();) {
            // A piece ends on the node where the next one starts, which is what makes them
            // joinable. The end is clipped to the last node: from start 297 a draw of 4 gives
            // min(299, 302) = 299, a piece of two segments.
            const size_t end = std::min(nodes.size() - 1, start + 1 + random.below(5));
            map.ways.push_back(syntheticHighway("residential", std::vector<int64_t>(nodes.begin() + static_cast<std::ptrdiff_t>(start),
                                                                   nodes.begin() + static_cast<std::ptrdiff_t>(end) + 1)));
            start = end;
        }
    }
    // A shuffle from the back; each place swaps with a random one at or before it.
    for (size_t index = map.ways.size(); index > 1; --index)
        std::swap(map.ways[index - 1], map.ways[random.below(static_cast<uint32_t>(index))]);
    return map;
}

void ChainTenThousandWays(benchmark::State& state)
{
    auto tile = syntheticMapTile(chainingMap());
    for (auto _ : state) {
        state.PauseTiming();
        // Chaining changes the array it is given, so each iteration needs a fresh unchained copy,
        // made while the clock is stopped.
        auto chunk = MutableArray::withArray(tile->highways());
        auto chunks = Array::withElements({chunk});
        state.ResumeTiming();
        VIZMapTile::chainChunks(*chunks);
        benchmark::DoNotOptimize(chunk->count());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(tile->highways().count()));
}
BENCHMARK(ChainTenThousandWays)->Unit(benchmark::kMillisecond);

// The same passes on plain elements: an element is the list of its ways' indexes with its end
// nodes.
struct PlainElement {
    // A deque, since joins add ways at the front as well as at the back.
    std::deque<size_t> ways;
    int64_t first;
    int64_t last;
};

// One pass lets each element take in those that continue it at either end, and tells whether
// anything was joined. With 1-3, 5-7, 3-5 the first element passes over 5-7, then takes 3-5 and
// becomes 1-5. Next 5-7 finds 1-5 before it and puts its ways in front, leaving 1-7. Ways are not
// reversed, so two that meet at their last nodes stay apart.
bool plainChainingPass(std::vector<PlainElement>& elements)
{
    bool joined = false;
    for (size_t a = 0; a < elements.size(); ++a) {
        size_t b = 0;
        while (b < elements.size()) {
            // An element must not meet itself: a closed one, with equal first and last node, would
            // be joined to itself and erased.
            if (b == a) {
                ++b;
                continue;
            }
            if (elements[a].last == elements[b].first) {
                elements[a].ways.insert(elements[a].ways.end(), elements[b].ways.begin(), elements[b].ways.end());
                elements[a].last = elements[b].last;
            } else if (elements[a].first == elements[b].last) {
                elements[a].ways.insert(elements[a].ways.begin(), elements[b].ways.begin(), elements[b].ways.end());
                elements[a].first = elements[b].first;
            } else {
                ++b;
                continue;
            }
            // The element after the erased one moves into slot b, so b stays put. If b lay before
            // a, the growing element has moved down by one and a must follow it.
            elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(b));
            if (b < a)
                --a;
            joined = true;
        }
    }
    return joined;
}

void ChainTenThousandPlainWays(benchmark::State& state)
{
    SyntheticMap map = chainingMap();
    std::vector<PlainElement> ways;
    for (size_t index = 0; index < map.ways.size(); ++index)
        ways.push_back({{index}, map.ways[index].nodes.front(), map.ways[index].nodes.back()});
    for (auto _ : state) {
        state.PauseTiming();
        auto elements = ways;
        state.ResumeTiming();
        // The condition does the work: it stops after a pass without a join, or after ten passes.
        for (int pass = 0; pass < 10 && plainChainingPass(elements); ++pass) {
        }
        benchmark::DoNotOptimize(elements.size());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(ways.size()));
}
BENCHMARK(ChainTenThousandPlainWays)->Unit(benchmark::kMillisecond);

// A fresh VIZ database on SQLite holding the synthetic map of so many towns.
struct MapDatabase {
    explicit MapDatabase(int towns)
    {
        folder = FileManager::defaultManager().createPrivateTemporaryDirectory();
        context = createMapDatabase(*folder->stringByAppendingPathComponent(*"VIZ.sqlite"_s));
        nodes = storeSyntheticMap(*context, generateSyntheticMap(2, towns, 8));
    }
    // The context is shut down before the folder holding its database file is removed.
    ~MapDatabase()
    {
        context->shutdown();
        FileManager::defaultManager().removeItemAtPath(*folder);
    }

    Ref<String> folder;
    Ref<OVDatabaseEditingContext> context;
    std::map<int64_t, Ref<Node>> nodes;
};

void GenerateEdgesOnSQLite(benchmark::State& state)
{
    size_t nodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration needs a database without the edges of the last one. Building it, and
        // destroying it through the reset below, happen with the clock stopped.
        auto database = std::make_unique<MapDatabase>(2);
        nodes = database->nodes.size();
        state.ResumeTiming();
        for (auto& [id, node] : database->nodes)
            node->generateEdges();
        // Saving is inside the timed part, so the figure covers the writes to SQLite too.
        database->context->saveChanges();
        state.PauseTiming();
        database.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(nodes));
    state.SetLabel(std::to_string(nodes) + " nodes");
}
// The fixed count limits the untimed database builds to five per run.
BENCHMARK(GenerateEdgesOnSQLite)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
