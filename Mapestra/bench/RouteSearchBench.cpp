// Route searches on synthetic road networks of towns of about 100,000, 300,000 and 1,000,000 route
// graph nodes and on an irregular one of about 1,000,000, read from route and hyper route tile
// files: queries of about 5, 50 and 100 km with a warm and a cold tile cache, beside a plain
// bidirectional Dijkstra over arrays of the same graph (the anchor), with the cost of the found
// routes against the exact ones; route tile decoding beside a raw pass over the same bytes; the
// memory of the loaded tiles per node beside the Dijkstra's.

#include "Mapestra/tests/SyntheticRouteGraphSupport.h"

#include "Entavo/tests/ChannelTestSupport.h"
#include "Mapestra/RouteServer/VIZRoutePath.h"
#include "Mapestra/RouteServer/VIZRouteSearch.h"
#include "Mapestra/RouteServer/VIZRouteServerController.h"
#include "Mapestra/RouteServer/VIZRouteServerMaster.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Values/Data.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int benchGrid = 12;
constexpr uint32_t benchOptimization = 31;
const double queryKm[] = {5, 50, 100};

// The networks of the benchmarks: towns × towns towns of the road network generator, or an
// irregular network of side × side crossings.
struct NetworkShape {
    bool irregular;
    int side;
};
const NetworkShape networkShapes[] = {{false, 41}, {false, 71}, {false, 129}, {true, 1000}};
constexpr int64_t numberOfNetworks = std::size(networkShapes);

// The arrays of ReferenceRouteGraph with the arcs reversed, for the backward half of the search.
struct ReverseArcs {
    std::vector<uint32_t> offsets;
    std::vector<uint32_t> sources;
    std::vector<uint32_t> arcs;

    explicit ReverseArcs(const ReferenceRouteGraph& graph)
    {
        const size_t nodes = graph.points.size();
        offsets.assign(nodes + 1, 0);
        for (uint32_t target : graph.targets)
            ++offsets[target + 1];
        for (size_t node = 0; node < nodes; ++node)
            offsets[node + 1] += offsets[node];
        sources.resize(graph.targets.size());
        arcs.resize(graph.targets.size());
        std::vector<uint32_t> next(offsets.begin(), offsets.end() - 1);
        for (uint32_t node = 0; node < nodes; ++node) {
            for (uint32_t arc = graph.offsets[node]; arc < graph.offsets[node + 1]; ++arc) {
                const uint32_t slot = next[graph.targets[arc]]++;
                sources[slot] = node;
                arcs[slot] = arc;
            }
        }
    }
};

// The plain bidirectional Dijkstra: both halves grow by the smaller queue top until the sum of
// the tops reaches the best meeting found. Its cost arrays and queues are made once and reset
// after each query at the nodes it reached, so that a query is timed without allocating them.
class BidirectionalSearch {
public:
    BidirectionalSearch(const ReferenceRouteGraph& graph, const ReverseArcs& reverse)
        : graph(graph), reverse(reverse), forward(graph.points.size(), infinity), backward(graph.points.size(), infinity)
    {
    }

    double cost(uint32_t from, uint32_t to, double weight)
    {
        forwardQueue.clear();
        backwardQueue.clear();
        reach(forward, forwardQueue, from, 0);
        reach(backward, backwardQueue, to, 0);
        double best = infinity;
        while (!forwardQueue.empty() && !backwardQueue.empty()) {
            if (forwardQueue.top().first + backwardQueue.top().first >= best)
                break;
            const bool goForward = forwardQueue.top().first <= backwardQueue.top().first;
            Queue& queue = goForward ? forwardQueue : backwardQueue;
            std::vector<double>& own = goForward ? forward : backward;
            const std::vector<double>& other = goForward ? backward : forward;
            auto [cost, node] = queue.pop();
            if (cost > own[node])
                continue;
            const uint32_t begin = goForward ? graph.offsets[node] : reverse.offsets[node];
            const uint32_t end = goForward ? graph.offsets[node + 1] : reverse.offsets[node + 1];
            for (uint32_t slot = begin; slot < end; ++slot) {
                const uint32_t arc = goForward ? slot : reverse.arcs[slot];
                const uint32_t next = goForward ? graph.targets[slot] : reverse.sources[slot];
                const double reached = cost + graph.arcCost(arc, weight);
                if (reached < own[next]) {
                    reach(own, queue, next, reached);
                    best = std::min(best, reached + other[next]);
                }
            }
        }
        for (uint32_t node : touched)
            forward[node] = backward[node] = infinity;
        touched.clear();
        return best;
    }

private:
    using Entry = std::pair<double, uint32_t>;
    // A binary heap, least cost on top, over a vector that keeps its storage from query to query.
    struct Queue {
        std::vector<Entry> heap;
        bool empty() const { return heap.empty(); }
        const Entry& top() const { return heap.front(); }
        void clear() { heap.clear(); }
        void push(Entry entry)
        {
            heap.push_back(entry);
            std::push_heap(heap.begin(), heap.end(), std::greater<Entry>());
        }
        Entry pop()
        {
            std::pop_heap(heap.begin(), heap.end(), std::greater<Entry>());
            const Entry entry = heap.back();
            heap.pop_back();
            return entry;
        }
    };
    static constexpr double infinity = std::numeric_limits<double>::infinity();

    void reach(std::vector<double>& costs, Queue& queue, uint32_t node, double cost)
    {
        if (forward[node] == infinity && backward[node] == infinity)
            touched.push_back(node);
        costs[node] = cost;
        queue.push({cost, node});
    }

    const ReferenceRouteGraph& graph;
    const ReverseArcs& reverse;
    std::vector<double> forward, backward;
    std::vector<uint32_t> touched;
    Queue forwardQueue, backwardQueue;
};

struct Query {
    int64_t from;
    int64_t to;
};

// A network written as route and hyper route tiles, with its reference graph for the car and its
// queries. With TESSARINE_ROUTE_BENCH_NETWORKS naming a folder, each network is kept there
// ("towns-N", "irregular-N") and later runs read it instead of building it again.
struct BenchNetwork {
    explicit BenchNetwork(NetworkShape shape) : name(shape.irregular ? "irregular" : "towns")
    {
        std::vector<std::vector<Query>> candidates;
        for (double km : queryKm)
            candidates.push_back(shape.irregular ? irregularQueries(shape.side, km) : townQueries(shape.side, km));
        const char* kept = std::getenv("TESSARINE_ROUTE_BENCH_NETWORKS");
        if (kept) {
            folderPath = String::format("%s/%s-%d", kept, shape.irregular ? "irregular" : "towns", shape.side);
            if (readKeptFacts()) {
                std::fprintf(stderr, "read the kept network from %s\n", folderPath->utf8().c_str());
                reference = std::make_unique<ReferenceRouteGraph>(readRouteTiles(), SRVehicleProfile::PKWProfile());
                reverse = std::make_unique<ReverseArcs>(*reference);
                keepReachable(candidates);
                return;
            }
            FileManager::defaultManager().createDirectoryAtPath(*folderPath, true);
        } else {
            scratch = std::make_unique<ScratchFolder>();
            folderPath = scratch->path;
        }
        std::fprintf(stderr, "building a network of %d × %d %s ...\n", shape.side, shape.side, shape.irregular ? "crossings" : "towns");
        const SyntheticMap map = shape.irregular ? generateIrregularRoadNetwork(29, shape.side, shape.side)
                                                 : generateSyntheticRoadNetwork(23, shape.side, shape.side, benchGrid);
        const SyntheticRouteGraph graph(map);
        junctions = graph.numberOfJunctions();
        auto routeFolder = folderPath->stringByAppendingPathComponent(*"RouteNet"_s);
        FileManager::defaultManager().createDirectoryAtPath(*routeFolder, true);
        graph.writeRouteTiles(routeFolder->utf8());
        for (const std::string& key : graph.tileKeys())
            tileFiles.push_back(routeFolder->stringByAppendingPathComponent(*String::format("%s.ntf", key.c_str())));
        const double width = shape.irregular ? shape.side * 0.003 + 0.2 : shape.side * townSpacing() + 0.2;
        const double height = shape.irregular ? shape.side * 0.002 + 0.2 : width;
        VIZRouteServerController::initWithOption(*String::format("writeHyperTiles:%@@7.9,48.9,%f,%f", folderPath.get(), width, height),
            VIZMapServerConfiguration::withPath(folderPath), nullptr, *make<VIZRouteServerMaster>());
        reference = std::make_unique<ReferenceRouteGraph>(graph.routeTiles(), SRVehicleProfile::PKWProfile());
        reverse = std::make_unique<ReverseArcs>(*reference);
        for (const auto& list : candidates) {
            for (const Query& query : list) {
                for (int64_t id : {query.from, query.to}) {
                    const SyntheticNode& node = map.node(id);
                    points[id] = Point {static_cast<float>(node.x), static_cast<float>(node.y)};
                    nodeIds[id] = graph.nodeIdOf(id);
                }
            }
        }
        if (kept)
            writeKeptFacts();
        keepReachable(candidates);
        std::fprintf(stderr, "... %zu route graph nodes in %zu tiles\n", junctions, tileFiles.size());
    }

    static double townSpacing() { return std::max(0.05, (benchGrid - 1) * 0.002 + 0.03); }

    // Eight queries along rows of towns, the columns apart that make the length.
    static std::vector<Query> townQueries(int towns, double km)
    {
        const double townKm = townSpacing() * kmPerDegreeOfLongitude();
        const int apart = std::max(1, static_cast<int>(km / townKm + 0.5)) + (km >= 100 ? 1 : 0);
        std::vector<Query> list;
        for (int index = 0; index < 8; ++index) {
            const int row = (index * 7 + 3) % towns;
            const int column = (index * 5) % std::max(1, towns - apart);
            list.push_back({syntheticTownNode(row * towns + column, 1, 0), syntheticTownNode(row * towns + column + apart, 1, 0)});
        }
        return list;
    }

    // 32 pairs of crossings the length apart in random directions, of which the first eight the
    // car can drive between become the queries.
    static std::vector<Query> irregularQueries(int side, double km)
    {
        const double columnKm = 0.003 * kmPerDegreeOfLongitude(), rowKm = 0.002 * kmPerDegreeOfLatitude();
        SyntheticRandom random(static_cast<uint64_t>(km));
        std::vector<Query> list;
        while (list.size() < 32) {
            const double angle = random.below(360) * 3.141592654 / 180;
            const int rows = static_cast<int>(std::lround(km * std::sin(angle) / rowKm));
            const int columns = static_cast<int>(std::lround(km * std::cos(angle) / columnKm));
            const int row = static_cast<int>(random.below(static_cast<uint32_t>(side))), column = static_cast<int>(random.below(static_cast<uint32_t>(side)));
            if (row + rows < 0 || row + rows >= side || column + columns < 0 || column + columns >= side)
                continue;
            list.push_back({irregularCrossing(side, row, column), irregularCrossing(side, row + rows, column + columns)});
        }
        return list;
    }

    void keepReachable(const std::vector<std::vector<Query>>& candidates)
    {
        for (const auto& list : candidates) {
            std::vector<Query>& chosen = queries.emplace_back();
            for (const Query& query : list) {
                const uint32_t from = nodeIds.at(query.from), to = nodeIds.at(query.to);
                if (chosen.size() < 8 && reference->indexOfNodeId.count(from) && reference->indexOfNodeId.count(to)
                    && std::isfinite(reference->cost(from, to, benchOptimization)))
                    chosen.push_back(query);
            }
        }
    }

    // What a kept network needs beside its tiles: the node count, the tile files and the queries'
    // node ids and points, written last so that a network cut off while building is built again.
    Ref<String> keptFactsPath() const { return folderPath->stringByAppendingPathComponent(*"network.txt"_s); }

    void writeKeptFacts() const
    {
        std::FILE* file = std::fopen(keptFactsPath()->utf8().c_str(), "w");
        if (!file)
            return;
        std::fprintf(file, "%zu %zu\n", junctions, tileFiles.size());
        for (const auto& path : tileFiles)
            std::fprintf(file, "%s\n", path->lastPathComponent()->utf8().c_str());
        // Coordinates are written and read with a point whatever the locale, so that a network
        // kept by one run reads alike in another.
        auto text = [](double coordinate) {
            char buffer[32];
            return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(coordinate)).ptr);
        };
        for (const auto& [id, point] : points)
            std::fprintf(file, "%lld %u %s %s\n", static_cast<long long>(id), nodeIds.at(id), text(point.x).c_str(), text(point.y).c_str());
        std::fclose(file);
    }

    bool readKeptFacts()
    {
        std::FILE* file = std::fopen(keptFactsPath()->utf8().c_str(), "r");
        if (!file)
            return false;
        size_t files = 0;
        bool complete = std::fscanf(file, "%zu %zu", &junctions, &files) == 2;
        auto routeFolder = folderPath->stringByAppendingPathComponent(*"RouteNet"_s);
        char name[256];
        for (size_t index = 0; complete && index < files; ++index) {
            complete = std::fscanf(file, "%255s", name) == 1;
            tileFiles.push_back(routeFolder->stringByAppendingPathComponent(*String::withUTF8(name)));
        }
        long long id = 0;
        uint32_t nodeId = 0;
        auto parse = [](const char* text, float& value) { return std::from_chars(text, text + std::strlen(text), value).ec == std::errc(); };
        char xText[32], yText[32];
        while (complete && std::fscanf(file, "%lld %u %31s %31s", &id, &nodeId, xText, yText) == 4) {
            float x = 0, y = 0;
            complete = parse(xText, x) && parse(yText, y);
            points[id] = Point {x, y};
            nodeIds[id] = nodeId;
        }
        std::fclose(file);
        if (complete && !points.empty())
            return true;
        tileFiles.clear();
        points.clear();
        nodeIds.clear();
        return false;
    }

    std::map<std::string, Ref<VIZRouteTile>> readRouteTiles() const
    {
        std::map<std::string, Ref<VIZRouteTile>> tiles;
        for (const auto& path : tileFiles) {
            auto key = path->lastPathComponent()->stringByDeletingPathExtension();
            auto tile = VIZRouteTile::routeTileWithKey(*key);
            tile->setFileData(*Data::withContentsOfFile(*path));
            tiles.emplace(key->utf8(), tile);
        }
        return tiles;
    }

    static double kmPerDegreeOfLatitude() { return 6420.7 / 180 * 3.141592654; }
    static double kmPerDegreeOfLongitude() { return kmPerDegreeOfLatitude() * std::cos(49.0 / 180 * 3.141592654); }

    Ref<VIZRouteServerController> controller() const
    {
        auto option = String::format("serve:%@", folderPath.get());
        return VIZRouteServerController::initWithOption(*option, VIZMapServerConfiguration::withPath(folderPath), nullptr, *make<VIZRouteServerMaster>());
    }

    VIZKnote knote(VIZRouteServerController& controller, int64_t publicID) const
    {
        const Point point = points.at(publicID);
        Ref<VIZRouteTile> tile = controller.routeTileForKey(VIZMapTile::mapTileKeyForPoint(point, 2).get(), false);
        return {tile ? tile->nodeForNodeID(publicID) : VIZRouteNode {}, tile};
    }

    std::string name;
    std::unique_ptr<ScratchFolder> scratch;
    Ref<String> folderPath;
    size_t junctions = 0;
    std::vector<Ref<String>> tileFiles;
    std::unique_ptr<ReferenceRouteGraph> reference;
    std::unique_ptr<ReverseArcs> reverse;
    std::vector<std::vector<Query>> queries;
    std::map<int64_t, Point> points;
    std::map<int64_t, uint32_t> nodeIds;
};

const BenchNetwork& network(int64_t index)
{
    static std::map<int64_t, std::unique_ptr<BenchNetwork>> networks;
    auto& made = networks[index];
    if (!made)
        made = std::make_unique<BenchNetwork>(networkShapes[index]);
    return *made;
}

VIZRouteSearchResult search(VIZRouteServerController& controller, const BenchNetwork& bench, const Query& query)
{
    controller.setRetryCounter(0);
    return controller.calculatePair(bench.knote(controller, query.from), bench.knote(controller, query.to), benchOptimization,
        SRVehicleProfile::PKWProfile());
}

// The distinct route tiles (not hyper tiles) a search's answer holds: every one it touched.
size_t routeTilesHeld(const VIZRouteSearchResult& found)
{
    std::set<const VIZRouteTile*> tiles;
    if (found.arena) {
        for (const Ref<VIZRouteTile>& tile : found.arena->tiles) {
            if (!tile->isHyperRouteTile())
                tiles.insert(tile.get());
        }
    }
    return tiles.size();
}

void setLabel(benchmark::State& state, const BenchNetwork& bench)
{
    state.SetLabel(bench.name + ", " + std::to_string(bench.junctions) + " nodes, " + std::to_string(static_cast<int>(queryKm[state.range(1)])) + " km");
}

// Every iteration runs the whole list of queries, so that a search and the Dijkstra are timed on
// the same queries however few iterations the slower one gets; the time per query is a counter.
void countQueries(benchmark::State& state, size_t queries)
{
    state.counters["ms per query"] = benchmark::Counter(static_cast<double>(queries) / 1000,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Searches with every tile the queries need already cached; the found routes' cost against the
// exact routes' (median and worst) as counters.
void RouteSearchWarm(benchmark::State& state)
{
    const BenchNetwork& bench = network(state.range(0));
    const std::vector<Query>& queries = bench.queries[static_cast<size_t>(state.range(1))];
    auto controller = bench.controller();
    std::vector<double> ratios;
    std::vector<double> tilesHeld;
    for (const Query& query : queries) {
        const VIZRouteSearchResult found = search(*controller, bench, query);
        const double exact = bench.reference->cost(bench.nodeIds.at(query.from), bench.nodeIds.at(query.to), benchOptimization);
        ratios.push_back(found.resultPath ? costOf(*found.resultPath, benchOptimization) / exact : std::numeric_limits<double>::infinity());
        tilesHeld.push_back(static_cast<double>(routeTilesHeld(found)));
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(tilesHeld.begin(), tilesHeld.end());
    for (auto _ : state) {
        for (const Query& query : queries)
            benchmark::DoNotOptimize(search(*controller, bench, query).resultPath);
    }
    countQueries(state, queries.size());
    state.counters["cost ratio median"] = ratios[ratios.size() / 2];
    state.counters["cost ratio worst"] = ratios.back();
    // With more route tiles per search than the cache keeps (2350), a server would read tiles
    // again between its searches.
    state.counters["tiles per search median"] = tilesHeld[tilesHeld.size() / 2];
    state.counters["tiles per search most"] = tilesHeld.back();
    setLabel(state, bench);
}

// Searches on a tile cache of their own, so that every tile is read from its file.
void RouteSearchCold(benchmark::State& state)
{
    const BenchNetwork& bench = network(state.range(0));
    const std::vector<Query>& queries = bench.queries[static_cast<size_t>(state.range(1))];
    for (auto _ : state) {
        for (const Query& query : queries) {
            state.PauseTiming();
            auto controller = bench.controller();
            state.ResumeTiming();
            benchmark::DoNotOptimize(search(*controller, bench, query).resultPath);
            state.PauseTiming();
            controller = nullptr;
            state.ResumeTiming();
        }
    }
    countQueries(state, queries.size());
    setLabel(state, bench);
}

// The anchor: the exact route by a bidirectional Dijkstra over the graph's arrays, its cost
// arrays made before the timing as the search's tables are kept by its thread.
void BidirectionalDijkstra(benchmark::State& state)
{
    const BenchNetwork& bench = network(state.range(0));
    const std::vector<Query>& queries = bench.queries[static_cast<size_t>(state.range(1))];
    BidirectionalSearch dijkstra(*bench.reference, *bench.reverse);
    for (const Query& query : queries) {
        const uint32_t from = bench.nodeIds.at(query.from), to = bench.nodeIds.at(query.to);
        const double found = dijkstra.cost(bench.reference->indexOfNodeId.at(from), bench.reference->indexOfNodeId.at(to), benchOptimization / 100.0);
        if (std::abs(found - bench.reference->cost(from, to, benchOptimization)) > 1e-9 * found) {
            state.SkipWithError("the bidirectional Dijkstra's cost differs from the exact route's");
            return;
        }
    }
    for (auto _ : state) {
        for (const Query& query : queries) {
            const uint32_t from = bench.reference->indexOfNodeId.at(bench.nodeIds.at(query.from));
            const uint32_t to = bench.reference->indexOfNodeId.at(bench.nodeIds.at(query.to));
            benchmark::DoNotOptimize(dijkstra.cost(from, to, benchOptimization / 100.0));
        }
    }
    countQueries(state, queries.size());
    setLabel(state, bench);
}

void queryArguments(benchmark::internal::Benchmark* benchmark)
{
    for (int64_t index = 0; index < numberOfNetworks; ++index)
        for (int64_t km = 0; km < 3; ++km)
            benchmark->Args({index, km});
    benchmark->Unit(benchmark::kMillisecond);
}
BENCHMARK(RouteSearchWarm)->Apply(queryArguments);
BENCHMARK(RouteSearchCold)->Apply(queryArguments);
BENCHMARK(BidirectionalDijkstra)->Apply(queryArguments);

// The bytes of the route tile files of the 100,000-node network.
const std::vector<Ref<Data>>& tileBytes()
{
    static const std::vector<Ref<Data>> files = [] {
        std::vector<Ref<Data>> read;
        for (const auto& file : network(0).tileFiles)
            read.push_back(Data::withContentsOfFile(*file));
        return read;
    }();
    return files;
}

int64_t totalBytes(const std::vector<Ref<Data>>& files)
{
    int64_t total = 0;
    for (const auto& file : files)
        total += static_cast<int64_t>(file->length());
    return total;
}

void DecodeRouteTiles(benchmark::State& state)
{
    const auto& files = tileBytes();
    for (auto _ : state) {
        for (const auto& file : files) {
            auto tile = VIZRouteTile::routeTileWithKey(*"8.0_49.0"_s);
            benchmark::DoNotOptimize(tile->setFileData(*file));
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * totalBytes(files));
    state.SetLabel(std::to_string(files.size()) + " tiles");
}
BENCHMARK(DecodeRouteTiles)->Unit(benchmark::kMillisecond);

// The anchor: one pass over the same bytes that reads every one of them.
void RawReadOfRouteTileBytes(benchmark::State& state)
{
    const auto& files = tileBytes();
    for (auto _ : state) {
        uint64_t sum = 0;
        for (const auto& file : files) {
            for (size_t index = 0; index < file->length(); ++index)
                sum += file->bytes()[index];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * totalBytes(files));
}
BENCHMARK(RawReadOfRouteTileBytes)->Unit(benchmark::kMillisecond);

// The heap the loaded route tiles take per route graph node (edges, points and indexes
// included), beside the Dijkstra's: its graph arrays (offsets, targets, km and hours) and the
// cost array of one search.
void RouteGraphMemory(benchmark::State& state)
{
    const BenchNetwork& bench = network(state.range(0));
    double tileBytesPerNode = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        std::vector<Ref<VIZRouteTile>> tiles;
        for (const auto& file : bench.tileFiles) {
            auto tile = VIZRouteTile::routeTileWithKey(*"8.0_49.0"_s);
            tile->setFileData(*Data::withContentsOfFile(*file));
            tiles.push_back(tile);
        }
        tileBytesPerNode = static_cast<double>(mallinfo2().uordblks - before) / static_cast<double>(bench.junctions);
    }
    const ReferenceRouteGraph& reference = *bench.reference;
    const double arrays = static_cast<double>(reference.offsets.size() * 4 + reference.targets.size() * 12 + reference.points.size() * 8);
    state.counters["tile bytes per node"] = tileBytesPerNode;
    state.counters["Dijkstra bytes per node"] = arrays / static_cast<double>(reference.points.size());
    state.SetLabel(bench.name + ", " + std::to_string(bench.junctions) + " nodes");
}
BENCHMARK(RouteGraphMemory)->DenseRange(0, numberOfNetworks - 1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
