#include "Mapestra/tests/RouteSearchTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Mapestra/RouteServer/VIZRoutePathTable.h"
#include "Mapestra/RouteServer/VIZRouteSearch.h"
#include "Mapestra/Tiles/VIZRect.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <deque>
#include <limits>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double kmPerDegree = 6420.7 / 180 * 3.141592654;

float distanceBetween(VIZRouteNode from, VIZRouteNode to) { return VIZNode::distanceBetweenPoint(from.point(), to.point()); }

struct SearchCase {
    const char* name;
    int fromTown;
    int toTown;
};

// A tile of hand-made knotes, stored in the controller's cache as the route tile of its key.
class HandMadeTile {
public:
    HandMadeTile(VIZRouteServerController& controller, Point anyPoint, int64_t firstID = 1)
        : key(VIZMapTile::mapTileKeyForPoint(anyPoint, 2)), tile(VIZRouteTile::routeTileWithKey(*key)), nextID_(firstID)
    {
        controller.routeServerMaster().setRouteTile(tile, *key, false);
    }

    VIZRouteNode node(Point point)
    {
        VIZNode made(point);
        made.setPublicID(nextID_);
        made.setPrimaryKey(static_cast<uint32_t>(nextID_++));
        return tile->insertVIZNode(made);
    }
    VIZRouteEdge edge(VIZRouteNode from, VIZRouteNode to, float km, int32_t kind = 11, float maxheight = 0)
    {
        VIZEdge values;
        values.setKind(kind);
        values.setKm(km);
        values.setMaxheight(maxheight);
        const VIZRouteEdge made = from.addStartEdge(values);
        made.setStopNode(to);
        return made;
    }
    // A two-way residential street of the length between the points.
    void street(VIZRouteNode a, VIZRouteNode b)
    {
        const float km = distanceBetween(a, b);
        edge(a, b, km);
        edge(b, a, km);
    }
    VIZKnote knote(VIZRouteNode node) const { return {node, tile}; }

    Ref<String> key;
    Ref<VIZRouteTile> tile;

private:
    int64_t nextID_;
};

// A point km east and north of the centre, on the engine's flat earth.
Point offset(Point centre, double eastKm, double northKm)
{
    return {centre.x + eastKm / (kmPerDegree * std::cos(centre.y / 180 * 3.141592654)), centre.y + northKm / kmPerDegree};
}

const Point tileCentre {8.55, 49.15};

} // namespace

class RouteSearchOnNetwork : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        map = new SyntheticMap(generateSyntheticRoadNetwork(3, 10, 8, 6));
        network = new RouteNetworkFolder(*map);
    }
    static void TearDownTestSuite()
    {
        delete network;
        delete map;
    }

    static inline SyntheticMap* map = nullptr;
    static inline RouteNetworkFolder* network = nullptr;
};

namespace {

// Searches from one public ID to another on a fresh controller of the folder and checks the route
// against the exact one: drivable for the profile, from the first knote to the last, never
// cheaper, and no step promising less than the route got (the search drops paths by this bound
// once it has a result). Answers the ratio of the route's cost to the exact route's.
double foundToExactCost(const RouteNetworkFolder& network, const SyntheticMap& map, const ReferenceRouteGraph& reference, int64_t fromID,
    int64_t toID, uint32_t optimization, const SRVehicleProfile& profile)
{
    auto controller = network.controller();
    const VIZKnote from = knoteOf(*controller, map, fromID);
    const VIZKnote to = knoteOf(*controller, map, toID);
    EXPECT_TRUE(from && to);
    if (!from || !to)
        return 0;
    const VIZRouteSearchResult found = controller->calculatePair(from, to, optimization, profile);
    EXPECT_TRUE(found.resultPath) << (found.errorMessage ? found.errorMessage->utf8() : "");
    if (!found.resultPath)
        return std::numeric_limits<double>::infinity();
    expectContinuousAndDrivable(*found.resultPath, *from.node, *to.node, profile);
    const double exact = reference.cost(from.node->primaryKey(), to.node->primaryKey(), optimization);
    const double cost = costOf(*found.resultPath, optimization);
    EXPECT_GE(cost, exact * (1 - 1e-5));
    const float originToTarget = distanceBetween(from.node, to.node);
    for (const VIZRoutePath* step : stepsOf(*found.resultPath))
        EXPECT_LE(step->lowestPenaltyOfContinuations(originToTarget), found.resultPath->penalty());
    return cost / exact;
}

std::array<const SRVehicleProfile*, 2> carAndTruck() { return {&SRVehicleProfile::PKWProfile(), &SRVehicleProfile::LKW40tProfile()}; }

} // namespace

TEST_F(RouteSearchOnNetwork, RoutesAreDrivableAndNeverCheaperThanTheExactRoute)
{
    // Across tiles (towns are 0.05° apart, tiles 0.1°), for a car and the heaviest truck.
    const SearchCase cases[] = {{"across the network", 0, 79}, {"diagonal", 9, 70}, {"along a row", 30, 39}, {"up a column", 4, 74}, {"short", 22, 23}, {"middle", 33, 56}};
    // The worst ratio of a found route's cost to the exact route's over these cases, as measured
    // (1.153), with room: the search is a heuristic, this keeps it from getting worse.
    constexpr double tolerance = 1.2;
    double worst = 1;
    for (const SRVehicleProfile* profile : carAndTruck()) {
        const ReferenceRouteGraph reference(network->graph.routeTiles(), *profile);
        for (uint32_t optimization : {0U, 31U, 100U}) {
            for (const SearchCase& route : cases) {
                SCOPED_TRACE(std::string(route.name) + " kind " + std::to_string(profile->kind()) + " optimization " + std::to_string(optimization));
                const double ratio = foundToExactCost(*network, *map, reference, syntheticTownNode(route.fromTown, 0, 0),
                    syntheticTownNode(route.toTown, 1, 0), optimization, *profile);
                EXPECT_LE(ratio, tolerance);
                worst = std::max(worst, ratio);
            }
        }
    }
    std::printf("worst ratio of found to exact cost: %.4f\n", worst);
}

TEST_F(RouteSearchOnNetwork, AnAnswerKeepsItsTilesWhenTheCacheDropsThem)
{
    auto controller = network->controller();
    VIZRouteSearchResult found;
    Ref<String> firstKey;
    {
        const VIZKnote from = knoteOf(*controller, *map, syntheticTownNode(0, 0, 0));
        const VIZKnote to = knoteOf(*controller, *map, syntheticTownNode(79, 1, 0));
        ASSERT_TRUE(from && to);
        firstKey = from.tile->mapTileKey();
        found = controller->calculatePair(from, to, 31, SRVehicleProfile::PKWProfile());
    }
    ASSERT_TRUE(found.resultPath);
    const std::vector<Point> points = found.resultPath->pointArray();
    const std::vector<VIZRouteNode> nodes = found.resultPath->nodeArray();
    // Every node of the route belongs to a tile the answer holds.
    for (const VIZRouteNode node : nodes) {
        const bool held = std::any_of(found.arena->tiles.begin(), found.arena->tiles.end(),
            [node](const Ref<VIZRouteTile>& tile) { return tile && tile->nodeForNodeId(node->primaryKey()) == node; });
        EXPECT_TRUE(held) << node->description()->utf8();
    }
    controller->routeServerMaster().collectGarbageKeepTiles(0);
    controller->routeServerMaster().unloadTileForKey(*firstKey);
    EXPECT_FALSE(controller->routeServerMaster().routeTileForKey(*firstKey, false));
    EXPECT_EQ(found.resultPath->pointArray(), points);
    EXPECT_EQ(found.resultPath->nodeArray(), nodes);
}

TEST_F(RouteSearchOnNetwork, TheHyperLayerOfAKeyWithoutHyperTileFileIsItsRouteTile)
{
    auto controller = network->controller();
    const VIZKnote knote = knoteOf(*controller, *map, syntheticTownNode(0, 0, 0));
    ASSERT_TRUE(knote);
    const Ref<String> key = knote.tile->mapTileKey();
    ASSERT_FALSE(FileManager::defaultManager().fileExistsAtPath(*network->routeFolder()->stringByAppendingPathComponent(*String::format("%@.hntf", key.get()))));
    EXPECT_EQ(controller->routeTileForKey(key.get(), true), knote.tile);
    // Also when the route tile is not cached yet: it is read once, as the route tile.
    auto fresh = network->controller();
    Ref<VIZRouteTile> asked = fresh->routeTileForKey(key.get(), true);
    ASSERT_TRUE(asked);
    EXPECT_FALSE(asked->isHyperRouteTile());
    EXPECT_EQ(fresh->routeTileForKey(key.get(), false), asked);
    EXPECT_EQ(fresh->routeTileForKey(nullptr, true), nullptr);
}

TEST_F(RouteSearchOnNetwork, TheTruckKeepsOffTheLowBridgeAndTheWeakRoad)
{
    // Town 1 to town 2 is one road over the 3.8 m bridge; town 1 up to town 7 is limited to 7.5 t.
    auto passesLimits = [](const VIZRoutePath& route) {
        for (const VIZRoutePath* step : stepsOf(route)) {
            if (step->edge()->maxheight() > 0 || step->edge()->maxweight() > 0)
                return true;
        }
        return false;
    };
    for (int toTown : {2, 7}) {
        auto controller = network->controller();
        const VIZKnote from = knoteOf(*controller, *map, syntheticTownNode(1, 2, 3));
        const VIZKnote to = knoteOf(*controller, *map, syntheticTownNode(toTown, 2, 0));
        ASSERT_TRUE(from && to);
        const VIZRouteSearchResult car = controller->calculatePair(from, to, 31, SRVehicleProfile::PKWProfile());
        ASSERT_TRUE(car.resultPath);
        EXPECT_TRUE(passesLimits(*car.resultPath)) << "the car takes the limited road to town " << toTown;
        const VIZRouteSearchResult truck = controller->calculatePair(from, to, 31, SRVehicleProfile::LKW40tProfile());
        ASSERT_TRUE(truck.resultPath) << (truck.errorMessage ? truck.errorMessage->utf8() : "");
        EXPECT_FALSE(passesLimits(*truck.resultPath)) << "the truck detours on the way to town " << toTown;
        expectContinuousAndDrivable(*truck.resultPath, *from.node, *to.node, SRVehicleProfile::LKW40tProfile());
    }
}

namespace {

// The motorways of the map as pieces from junction to junction of which the second half is a
// trunk road: a chain of major roads between two hyper nodes then is of two kinds, driven at two
// speeds.
SyntheticMap withHalfTrunkMotorways(SyntheticMap map)
{
    std::vector<SyntheticWay> pieces;
    for (SyntheticWay& way : map.ways) {
        if (way.kind != "motorway")
            continue;
        // The junctions come every fourth node, from the first; the middle of each stretch in between.
        for (size_t first = 0; first + 4 < way.nodes.size(); first += 4) {
            const auto at = [&](size_t index) { return way.nodes[index]; };
            pieces.push_back(syntheticHighway("motorway", {at(first), at(first + 1), at(first + 2)}, way.name));
            pieces.push_back(syntheticHighway("trunk", {at(first + 2), at(first + 3), at(first + 4)}, way.name));
        }
        way.nodes.clear();
    }
    std::erase_if(map.ways, [](const SyntheticWay& way) { return way.nodes.empty(); });
    int64_t nextID = 1;
    for (const SyntheticWay& way : map.ways)
        nextID = std::max(nextID, way.id + 1);
    for (SyntheticWay& piece : pieces) {
        piece.id = nextID++;
        map.ways.push_back(std::move(piece));
    }
    return map;
}

// 32 towns in a row with a motorway below the top row, whose west end to its east end is about
// 114 km, written as route tiles and hyper route tiles.
struct HyperTileNetwork {
    HyperTileNetwork() : map(withHalfTrunkMotorways(generateSyntheticRoadNetwork(5, 32, 3, 3))), network(map)
    {
        // The one-shot command builds the hyper route tiles and leaves no controller.
        auto command = String::format("writeHyperTiles:%@@7.95,48.95,1.7,0.25", network.folder.path.get());
        madeNoController = !VIZRouteServerController::initWithOption(*command, VIZMapServerConfiguration::withPath(network.folder.path), nullptr,
            *make<VIZRouteServerMaster>());
    }

    static HyperTileNetwork& shared()
    {
        static HyperTileNetwork built;
        return built;
    }

    SyntheticMap map;
    RouteNetworkFolder network;
    bool madeNoController = false;
};

bool samePoint(float x1, float y1, float x2, float y2) { return std::abs(x1 - x2) < 1e-5 && std::abs(y1 - y2) < 1e-5; }

// The edges of route tiles that a hyper edge stands for, in order: from its start node along the
// major roads whose points are the hyper edge's points, to its end.
std::vector<VIZRouteEdge> chainOfHyperEdge(VIZRouteServerController& controller, VIZRouteEdge hyperEdge, uint32_t endNodeId)
{
    auto routeTileOf = [&](const String& key) { return controller.routeTileForKey(&key, false); };
    const std::span<const float> points = hyperEdge.otherNodesPairs();
    size_t next = 0;
    VIZRouteNode at = routeTileOf(*hyperEdge.graph()->tile.mapTileKey())->nodeForNodeId(hyperEdge.startNode().primaryKey());
    std::vector<VIZRouteEdge> chain;
    while (at && at.primaryKey() != endNodeId && chain.size() < 1000) {
        VIZRouteEdge taken;
        VIZRouteNode end;
        for (const VIZRouteEdge edge : at.startEdges()) {
            VIZRouteNode stop = edge.stopNode();
            if (!stop && edge.keyForDestTile())
                stop = routeTileOf(*edge.keyForDestTile())->nodeForNodeId(*edge.idOfDestNode());
            if (!edge.isHyperEdge() || !stop)
                continue;
            const std::span<const float> own = edge.otherNodesPairs();
            bool fits = next + own.size() / 2 + (stop.primaryKey() == endNodeId ? 0 : 1) <= points.size() / 2;
            for (size_t index = 0; fits && index + 1 < own.size(); index += 2)
                fits = samePoint(own[index], own[index + 1], points[2 * next + index], points[2 * next + index + 1]);
            const size_t after = next + own.size() / 2;
            if (fits && stop.primaryKey() != endNodeId)
                fits = samePoint(static_cast<float>(stop.point().x), static_cast<float>(stop.point().y), points[2 * after], points[2 * after + 1]);
            if (fits) {
                taken = edge;
                end = stop;
                next = after + (stop.primaryKey() == endNodeId ? 0 : 1);
                break;
            }
        }
        if (!taken)
            return {};
        chain.push_back(taken);
        at = end;
    }
    return at ? chain : std::vector<VIZRouteEdge> {};
}

} // namespace

// The same checks on a network without the towns' order: random kinds, one-ways, speed, height
// and weight limits, footways and gaps, about 15 km square over several tiles.
TEST(RouteSearchOnIrregularNetwork, RoutesAreDrivableAndNeverCheaperThanTheExactRoute)
{
    constexpr int side = 70;
    const SyntheticMap map = generateIrregularRoadNetwork(11, side, side);
    const RouteNetworkFolder network(map);
    // The worst ratio over these pairs as measured (1.312, median 1.004), with room.
    constexpr double tolerance = 1.4;
    SyntheticRandom random(17);
    std::vector<double> ratios;
    size_t unreachable = 0;
    for (const SRVehicleProfile* profile : carAndTruck()) {
        const ReferenceRouteGraph reference(network.graph.routeTiles(), *profile);
        // Pairs of crossings apart by at least a quarter of the side, of which the second can be
        // reached from the first.
        std::vector<std::pair<int64_t, int64_t>> pairs;
        while (pairs.size() < 12) {
            const int fromRow = static_cast<int>(random.below(side)), fromColumn = static_cast<int>(random.below(side));
            const int toRow = static_cast<int>(random.below(side)), toColumn = static_cast<int>(random.below(side));
            const int64_t from = irregularCrossing(side, fromRow, fromColumn), to = irregularCrossing(side, toRow, toColumn);
            if (std::abs(fromRow - toRow) + std::abs(fromColumn - toColumn) < side / 4 || network.graph.junctionCountOf(from) < 2
                || network.graph.junctionCountOf(to) < 2)
                continue;
            if (std::isinf(reference.cost(network.graph.nodeIdOf(from), network.graph.nodeIdOf(to), 31))) {
                ++unreachable;
                continue;
            }
            pairs.emplace_back(from, to);
        }
        for (uint32_t optimization : {0U, 31U, 100U}) {
            for (const auto& [from, to] : pairs) {
                SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to) + " kind " + std::to_string(profile->kind()) + " optimization "
                    + std::to_string(optimization));
                ratios.push_back(foundToExactCost(network, map, reference, from, to, optimization, *profile));
                EXPECT_LE(ratios.back(), tolerance);
            }
        }
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("ratio of found to exact cost over %zu searches: median %.4f, worst %.4f; pairs drawn without a route: %zu\n", ratios.size(),
        ratios[ratios.size() / 2], ratios.back(), unreachable);
}

TEST(RouteSearchOnHyperTiles, LongRoutesTakeHyperEdgesUntil30KmBeforeTheTarget)
{
    const HyperTileNetwork& built = HyperTileNetwork::shared();
    const SyntheticMap& map = built.map;
    const RouteNetworkFolder& network = built.network;
    EXPECT_TRUE(built.madeNoController);
    EXPECT_TRUE(FileManager::defaultManager().fileExistsAtPath(*(network.folder / "RouteNet/8.0_49.1.hntf")));

    auto controller = network.controller();
    const VIZKnote from = knoteOf(*controller, map, syntheticTownNode(2 * 32, 1, 0));
    const VIZKnote to = knoteOf(*controller, map, syntheticTownNode(2 * 32 + 31, 1, 0));
    ASSERT_TRUE(from && to);
    ASSERT_GT(distanceBetween(from.node, to.node), 100);
    const VIZRouteSearchResult found = controller->calculatePair(from, to, 31, SRVehicleProfile::PKWProfile());
    ASSERT_TRUE(found.resultPath) << (found.errorMessage ? found.errorMessage->utf8() : "");
    expectContinuousAndDrivable(*found.resultPath, *from.node, *to.node, SRVehicleProfile::PKWProfile());
    size_t hyperSteps = 0;
    const VIZRoutePath* previous = nullptr;
    for (const VIZRoutePath* step : stepsOf(*found.resultPath)) {
        const bool onHyperTile = step->edge()->startNode()->isHyperTileNode();
        hyperSteps += onHyperTile ? 1 : 0;
        if (onHyperTile) {
            ASSERT_TRUE(previous);
            EXPECT_GT(previous->distanceToTarget(), 30) << "hyper edges serve only paths more than 30 km from the target";
        }
        previous = step;
    }
    EXPECT_GT(hyperSteps, 0U) << "the long route goes over hyper tiles";
    EXPECT_FALSE(found.resultPath->edge()->startNode()->isHyperTileNode()) << "the last stretch is on route tiles";

    // A route of less than 100 km stays on route tiles.
    const VIZKnote near = knoteOf(*controller, map, syntheticTownNode(2 * 32 + 12, 1, 0));
    const VIZRouteSearchResult shorter = controller->calculatePair(from, near, 31, SRVehicleProfile::PKWProfile());
    ASSERT_TRUE(shorter.resultPath);
    for (const VIZRoutePath* step : stepsOf(*shorter.resultPath))
        EXPECT_FALSE(step->edge()->startNode()->isHyperTileNode());
}

TEST(RouteSearchOnHyperTiles, ARouteOverHyperStepsTakesAsLongAsTheRoadsTheyStandFor)
{
    const HyperTileNetwork& built = HyperTileNetwork::shared();
    auto controller = built.network.controller();
    const VIZKnote from = knoteOf(*controller, built.map, syntheticTownNode(2 * 32, 1, 0));
    const VIZKnote to = knoteOf(*controller, built.map, syntheticTownNode(2 * 32 + 31, 1, 0));
    ASSERT_TRUE(from && to);
    for (uint32_t optimization : {31U, 100U}) {
        SCOPED_TRACE(optimization);
        controller->setRetryCounter(0);
        const VIZRouteSearchResult found = controller->calculatePair(from, to, optimization, SRVehicleProfile::PKWProfile());
        ASSERT_TRUE(found.resultPath);
        // The hours and km of the route edge by edge, each hyper step replaced by its roads.
        double hours = 0, km = 0;
        size_t hyperSteps = 0;
        for (const VIZRoutePath* step : stepsOf(*found.resultPath)) {
            const VIZRouteEdge edge = step->edge();
            if (!edge.startNode().isHyperTileNode()) {
                hours += edge.drivingTime(SRVehicleProfile::PKWProfile());
                km += edge.km();
                continue;
            }
            ++hyperSteps;
            const std::vector<VIZRouteEdge> chain = chainOfHyperEdge(*controller, edge, step->lastNode().primaryKey());
            ASSERT_FALSE(chain.empty()) << "the roads of " << edge.description()->utf8();
            double chainHours = 0;
            for (const VIZRouteEdge road : chain) {
                chainHours += road.drivingTime(SRVehicleProfile::PKWProfile());
                km += road.km();
            }
            EXPECT_NEAR(edge.drivingTime(SRVehicleProfile::PKWProfile()), chainHours, 1e-5 * chainHours) << edge.description()->utf8();
            hours += chainHours;
        }
        EXPECT_GT(hyperSteps, 0U);
        EXPECT_NEAR(found.resultPath->drivingTime(), hours, 1e-5 * hours);
        EXPECT_NEAR(found.resultPath->km(), km, 1e-5 * km);
    }
}

TEST(RouteSearchOnHyperTiles, AHyperEdgeNamesTheTileThatHoldsItsEndNotTheTileOfItsPoint)
{
    ScratchFolder folder;
    auto controller = VIZRouteServerController::initWithOption(*"serve:/nonexistent"_s, VIZMapServerConfiguration::withPath("/nonexistent"_s),
        nullptr, *make<VIZRouteServerMaster>());
    HandMadeTile west(*controller, {8.55f, 49.15f});
    HandMadeTile east(*controller, {8.65f, 49.15f}, 100);
    // Motorway junctions: one in the west tile, one that the east tile holds though its point
    // lies just west of the border; the motorway between them crosses into the east tile.
    VIZRouteNode from = west.node({8.55f, 49.15f});
    VIZRouteNode border = east.node({8.5999f, 49.15f});
    ASSERT_TRUE(VIZMapTile::mapTileKeyForPoint(border->point(), 2)->isEqualToString(west.key.get()));
    west.edge(*from, *west.node({8.55f, 49.16f}), 1, 0);
    west.edge(*from, *west.node({8.55f, 49.14f}), 1, 0);
    west.edge(*from, *west.node({8.54f, 49.15f}), 1, 0);
    VIZRouteNode onTheWay = west.node({8.57f, 49.15f});
    west.edge(*from, *onTheWay, 1, 0);
    west.edge(*onTheWay, *border, 2, 0).setDestIdentWithNodeId(border->primaryKey(), *east.key);
    for (float y : {49.16f, 49.14f, 49.15f})
        east.edge(*border, *east.node({8.65f, y}), 4, 0);
    ASSERT_TRUE(from->isHyperNode() && border->isHyperNode());

    ASSERT_TRUE(controller->writeHyperTilesToPath(*folder.path, *make<VIZRect>(makeRect(8.5, 49.1, 0.05, 0.05)), SRVehicleProfile::PKWProfile()));
    auto hyperTile = VIZHyperRouteTile::hyperRouteTileWithKey(*west.key);
    auto file = folder.path->stringByAppendingPathComponent(*String::format("%@.hntf", west.key.get()));
    ASSERT_TRUE(hyperTile->setFileData(*Data::withContentsOfFile(*file)));
    const VIZRouteNode copy = hyperTile->nodeForNodeId(from->primaryKey());
    ASSERT_TRUE(copy);
    size_t acrossTheBorder = 0;
    for (const auto& edge : copy->startEdges()) {
        if (edge->km() != 3)
            continue;
        ++acrossTheBorder;
        ASSERT_TRUE(edge->keyForDestTile());
        EXPECT_EQ(edge->keyForDestTile()->utf8(), east.key->utf8());
        EXPECT_EQ(edge->idOfDestNode(), border->primaryKey());
    }
    EXPECT_EQ(acrossTheBorder, 1U);
}

class RouteSearchEdgeCases : public ::testing::Test {
protected:
    RouteSearchEdgeCases()
        : controller(VIZRouteServerController::initWithOption(*"serve:/nonexistent"_s, VIZMapServerConfiguration::withPath("/nonexistent"_s), nullptr,
              *make<VIZRouteServerMaster>()))
        , tile(*controller, tileCentre)
    {
    }

    // knotes from the first along a spiral around the target: each farther from it than the one
    // before, from the first radius to the last (km), one-way onwards.
    VIZRouteNode spiral(VIZRouteNode target, size_t knotes, double firstRadius, double lastRadius)
    {
        VIZRouteNode first;
        VIZRouteNode previous;
        for (size_t index = 0; index < knotes; ++index) {
            const double turn = 2 * 3.141592654 * 0.9 * index / knotes;
            const double radius = firstRadius + (lastRadius - firstRadius) * index / (knotes - 1);
            VIZRouteNode node = tile.node(offset(target.point(), radius * std::cos(turn), radius * std::sin(turn)));
            if (previous)
                tile.edge(previous, node, distanceBetween(previous, node));
            first = first ? first : node;
            previous = node;
        }
        return first;
    }

    Ref<VIZRouteServerController> controller;
    HandMadeTile tile;
};

TEST_F(RouteSearchEdgeCases, AnUnreachedTargetWithinAKilometreIsAcceptedAfter681StaleIterations)
{
    VIZRouteNode target = tile.node(tileCentre);
    tile.edge(*target, *tile.node(offset(tileCentre, 0, 3)), 3);
    VIZRouteNode start = spiral(*target, 720, 0.45, 0.80);
    LogCapture log;
    const VIZRouteSearchResult found = controller->calculatePair(tile.knote(start), tile.knote(target), 31, SRVehicleProfile::PKWProfile());
    ASSERT_TRUE(found.resultPath) << (found.errorMessage ? found.errorMessage->utf8() : "");
    // One iteration of progress, then 681 without: a path of 1 + 682 edges.
    EXPECT_EQ(found.resultPath->numberOfComponents(), 683);
    EXPECT_LT(found.resultPath->distanceToTarget(), 0.8);
    EXPECT_GT(found.resultPath->distanceToTarget(), 0.75);
    EXPECT_TRUE(log.containsText("ATTENTION: Accepting RoutePath with distanceToTarget"));
}

TEST_F(RouteSearchEdgeCases, AnUnreachedTargetFartherAwayEndsInDesperation)
{
    VIZRouteNode target = tile.node(tileCentre);
    tile.edge(*target, *tile.node(offset(tileCentre, 0, 3)), 3);
    VIZRouteNode start = spiral(*target, 720, 1.15, 1.50);
    const VIZRouteSearchResult found = controller->calculatePair(tile.knote(start), tile.knote(target), 31, SRVehicleProfile::PKWProfile());
    ASSERT_FALSE(found.resultPath);
    ASSERT_TRUE(found.errorMessage);
    const std::string message = found.errorMessage->utf8();
    const std::string prefix = "DESPERATIONCOUNT reached! Best path is still ";
    ASSERT_EQ(message.substr(0, prefix.size()), prefix);
    // Parsed whatever the process's locale, as the message is written: with a point.
    double distance = 0;
    const char* number = message.data() + prefix.size();
    ASSERT_EQ(std::from_chars(number, message.data() + message.size(), distance).ec, std::errc());
    EXPECT_GT(distance, 1.45);
    EXPECT_LE(distance, 1.5);
    EXPECT_EQ(message.substr(message.size() - 25), " km away from the target!");
}

TEST_F(RouteSearchEdgeCases, TheFrontierKeepsThe1200LowestPenaltiesInTheOrderTheyCame)
{
    // A start with 5000 edges, each on to a knote more than a kilometre short of the target. The
    // path to the knote of one rank goes on to the target; the others end there. Penalties differ
    // by the distance to the target, or are all equal, when the order the paths came in decides.
    const Point targetPoint = offset(tileCentre, 3.6, 0);
    for (bool equalPenalties : {false, true}) {
        for (size_t rank : {1199U, 1200U}) {
            SCOPED_TRACE((equalPenalties ? "equal penalties, rank " : "ranked by distance, rank ") + std::to_string(rank));
            HandMadeTile fresh(*controller, tileCentre);
            VIZRouteNode start = fresh.node(tileCentre);
            VIZRouteNode target = fresh.node(targetPoint);
            std::vector<std::pair<VIZRouteNode, VIZRouteNode>> ways;
            for (size_t index = 0; index < 5000; ++index) {
                VIZRouteNode onTheWay = fresh.node(offset(tileCentre, -0.1, 0.001 * static_cast<double>(index % 7)));
                ways.emplace_back(onTheWay, fresh.node(offset(targetPoint, 0, 1.05 + (equalPenalties ? 0 : 0.0005 * static_cast<double>(index)))));
            }
            // The start's edges one after another: an edge added to a knote whose edges are not
            // the last ones of the tile moves them all, which 5000 times over took a minute.
            for (const auto& [onTheWay, near] : ways)
                fresh.edge(*start, *onTheWay, 1);
            for (size_t index = 0; index < ways.size(); ++index) {
                const auto& [onTheWay, near] = ways[index];
                fresh.edge(*onTheWay, *near, 1);
                if (index == rank)
                    fresh.edge(*near, *target, 1);
            }
            controller->setRetryCounter(0);
            const VIZRouteSearchResult found = controller->calculatePair(fresh.knote(start), fresh.knote(target), 0, SRVehicleProfile::PKWProfile());
            if (rank < 1200) {
                ASSERT_TRUE(found.resultPath) << (found.errorMessage ? found.errorMessage->utf8() : "");
                EXPECT_EQ(found.resultPath->lastNode(), target);
            } else {
                EXPECT_FALSE(found.resultPath) << "the 1201st path was cut";
            }
        }
    }
}

TEST_F(RouteSearchEdgeCases, AStartThatLeadsNowhereIsReplacedFiveTimesThenGivenUp)
{
    // A ring of eight knotes with no way out, the target elsewhere.
    std::vector<VIZRouteNode> ring;
    for (int index = 0; index < 8; ++index)
        ring.push_back(tile.node(offset(tileCentre, 0.1 * std::cos(index * 0.785), 0.1 * std::sin(index * 0.785))));
    for (size_t index = 0; index < ring.size(); ++index)
        tile.street(*ring[index], *ring[(index + 1) % ring.size()]);
    VIZRouteNode target = tile.node(offset(tileCentre, 4, 0));
    tile.street(*target, *tile.node(offset(tileCentre, 4.5, 0)));
    controller->setRetryCounter(0);
    const VIZRouteSearchResult found = controller->calculatePair(tile.knote(ring[0]), tile.knote(target), 31, SRVehicleProfile::PKWProfile());
    ASSERT_TRUE(found.errorMessage);
    EXPECT_EQ(found.errorMessage->utf8(), "Retry counter reached max number of attempts: 6");
    // Each restart began at another knote, never at one given up before.
    const std::vector<VIZRouteNode> givenUp = controller->blackListedStartNodes();
    EXPECT_EQ(givenUp.size(), 6U);
    std::set<uint32_t> distinct;
    for (const VIZRouteNode node : givenUp)
        distinct.insert(node.position());
    EXPECT_EQ(distinct.size(), 6U);
    EXPECT_EQ(givenUp.front(), ring[0]);
}

TEST_F(RouteSearchEdgeCases, StartsThatCannotBeLeftAndStartsWithoutEdges)
{
    // A footway-only knote next to a street: the search starts from the street's knote instead.
    VIZRouteNode west = tile.node(offset(tileCentre, -0.3, 0));
    VIZRouteNode street = tile.node(offset(tileCentre, 0, 0));
    VIZRouteNode east = tile.node(offset(tileCentre, 0.5, 0));
    VIZRouteNode target = tile.node(offset(tileCentre, 1.0, 0));
    tile.street(*west, *street);
    tile.street(*street, *east);
    tile.street(*east, *target);
    VIZRouteNode footwayOnly = tile.node(offset(tileCentre, 0, 0.05));
    tile.edge(*footwayOnly, *street, 0.05f, 21);
    tile.edge(*footwayOnly, *west, 0.3f, 21);
    controller->setRetryCounter(0);
    const VIZRouteSearchResult found = controller->calculatePair(tile.knote(footwayOnly), tile.knote(target), 31, SRVehicleProfile::PKWProfile());
    ASSERT_TRUE(found.resultPath) << (found.errorMessage ? found.errorMessage->utf8() : "");
    EXPECT_EQ(found.resultPath->firstNode(), street);
    EXPECT_EQ(controller->retryCounter(), 1U);

    VIZRouteNode lonely = tile.node(offset(tileCentre, 0, -0.5));
    const VIZRouteSearchResult none = controller->calculatePair(tile.knote(lonely), tile.knote(target), 31, SRVehicleProfile::PKWProfile());
    ASSERT_TRUE(none.errorMessage);
    EXPECT_EQ(none.errorMessage->utf8(), "firstNode " + lonely->description()->utf8() + " has no startEdges!");
    EXPECT_EQ(controller->calculatePair({}, tile.knote(target), 31, SRVehicleProfile::PKWProfile()).errorMessage->utf8().rfind("Cannot start with firstNode", 0), 0U);
}

TEST_F(RouteSearchEdgeCases, ARestartKeepsTheTrucksProfile)
{
    // The start can be left only under a 3.8 m bridge. Its neighbour reaches the target directly
    // under another such bridge, or by a detour.
    VIZRouteNode neighbour = tile.node(tileCentre);
    VIZRouteNode target = tile.node(offset(tileCentre, 1, 0));
    VIZRouteNode detour = tile.node(offset(tileCentre, 0.5, 0.6));
    VIZRouteNode start = tile.node(offset(tileCentre, 0, 0.05));
    tile.street(*neighbour, *tile.node(offset(tileCentre, -0.5, 0)));
    tile.street(*neighbour, *detour);
    tile.street(*detour, *target);
    for (auto [from, to] : {std::pair {neighbour, target}, std::pair {target, neighbour}, std::pair {start, neighbour}, std::pair {start, detour}})
        tile.edge(from, to, distanceBetween(from, to), 11, 3.8f);
    auto underABridge = [](const VIZRoutePath& route) {
        for (const VIZRoutePath* step : stepsOf(route)) {
            if (step->edge()->maxheight() > 0)
                return true;
        }
        return false;
    };

    const VIZRouteSearchResult car = controller->calculatePair(tile.knote(start), tile.knote(target), 31, SRVehicleProfile::PKWProfile());
    ASSERT_TRUE(car.resultPath);
    EXPECT_EQ(car.resultPath->firstNode(), start);
    EXPECT_TRUE(underABridge(*car.resultPath));

    controller->setRetryCounter(0);
    const VIZRouteSearchResult truck = controller->calculatePair(tile.knote(start), tile.knote(target), 31, SRVehicleProfile::LKW40tProfile());
    ASSERT_TRUE(truck.resultPath) << (truck.errorMessage ? truck.errorMessage->utf8() : "");
    EXPECT_EQ(controller->retryCounter(), 1U);
    EXPECT_EQ(truck.resultPath->firstNode(), neighbour);
    EXPECT_EQ(truck.resultPath->lastNode(), target);
    EXPECT_FALSE(underABridge(*truck.resultPath)) << "the restarted search still plans for the truck";
}

TEST(RoutePathTable, KeepsEveryKeyAndIsEmptyForTheNextSearch)
{
    // Runs of neighbouring keys, keys far apart (the last ones of the key range among them), enough
    // of them that the table grows while it holds them.
    std::vector<uint32_t> keys;
    for (uint32_t key = 0; key < 3000; ++key)
        keys.push_back(key * (key % 3 == 0 ? 1 : 7919));
    keys.insert(keys.end(), {UINT32_MAX, UINT32_MAX - 1, UINT32_MAX - 64});
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::deque<VIZRoutePath> paths;
    const VIZRoutePathTable* used = nullptr;
    {
        VIZRoutePathTable::Holder table = VIZRoutePathTable::take();
        used = table.get();
        for (uint32_t key : keys) {
            EXPECT_EQ((*table)[key], nullptr) << key;
            (*table)[key] = &paths.emplace_back(31U);
        }
        for (size_t index = 0; index < keys.size(); ++index) {
            VIZRoutePath* const* slot = table->find(keys[index]);
            ASSERT_TRUE(slot) << keys[index];
            EXPECT_EQ(*slot, &paths[index]) << keys[index];
        }
        VIZRoutePath* const* unwritten = table->find(1);
        EXPECT_TRUE(!unwritten || !*unwritten);
    }
    // The thread's next search gets the same table back, empty.
    VIZRoutePathTable::Holder next = VIZRoutePathTable::take();
    EXPECT_EQ(next.get(), used);
    for (uint32_t key : keys) {
        VIZRoutePath* const* slot = next->find(key);
        EXPECT_TRUE(!slot || !*slot) << key;
        EXPECT_EQ((*next)[key], nullptr) << key;
    }
}

TEST(RoutePaths, DisablingAPathDisablesItsSubtreeOnly)
{
    VIZEdge values;
    values.setKm(1);
    values.setKind(11);
    auto tile = VIZRouteTile::routeTileWithKey(*"8.5_49.1"_s);
    const VIZRouteEdge edge = tile->insertVIZNode(VIZNode(tileCentre)).addStartEdge(values);
    VIZRoutePathStore paths;
    VIZRoutePath& root = paths.emplace_back(31U);
    root.setEdge(edge);
    root.setEnabled();
    VIZRoutePath& child = paths.emplace_back(root);
    VIZRoutePath& grandchild = paths.emplace_back(child);
    VIZRoutePath& sibling = paths.emplace_back(root);
    VIZRoutePath& later = paths.emplace_back(grandchild);
    for (VIZRoutePath* path : {&child, &grandchild, &sibling, &later})
        path->setEdge(edge);
    child.setDisabled();
    EXPECT_TRUE(child.isDisabled());
    EXPECT_TRUE(grandchild.isDisabled());
    EXPECT_TRUE(later.isDisabled());
    EXPECT_FALSE(root.isDisabled());
    EXPECT_FALSE(sibling.isDisabled());
    EXPECT_FALSE(child.isExpandable());
    EXPECT_TRUE(sibling.isExpandable());
    EXPECT_EQ(later.rootPath(), &root);
    EXPECT_EQ(root.optimization(), 0.31f);
    EXPECT_THROW(later.km(), InternalInconsistencyException) << "totals are read after calculateCosts";
    root.calculateCosts(SRVehicleProfile::PKWProfile());
    child.calculateCosts(SRVehicleProfile::PKWProfile());
    EXPECT_EQ(child.km(), 2.0f);
    EXPECT_FLOAT_EQ(child.drivingTime(), 2.0f / 28);
}

TEST(RoutePaths, KeepTheirRelativesEdgesAndEndsAcrossBlocksAndTiles)
{
    VIZEdge values;
    values.setKm(1);
    values.setKind(11);
    // Tiles made and let go before, so that the tiles of the paths may take graph numbers again.
    for (int index = 0; index < 3; ++index)
        VIZRouteTile::routeTileWithKey(*"8.4_49.1"_s)->insertVIZNode(VIZNode(tileCentre)).addStartEdge(values);
    auto first = VIZRouteTile::routeTileWithKey(*"8.5_49.1"_s);
    Ref<VIZRouteTile> second = VIZHyperRouteTile::hyperRouteTileWithKey(*"8.6_49.1"_s);
    const VIZRouteEdge edges[] = {first->insertVIZNode(VIZNode(tileCentre)).addStartEdge(values),
        second->insertVIZNode(VIZNode(Point {tileCentre.x + 0.1f, tileCentre.y})).addStartEdge(values)};
    const VIZRouteNode ends[] = {edges[1].startNode(), edges[0].startNode()};

    // Two searches' paths at once, each chain longer than two blocks.
    VIZRoutePathStore stores[2];
    constexpr size_t chainLength = 2 * VIZRoutePathStore::BlockSize + 10;
    std::vector<VIZRoutePath*> chains[2];
    for (VIZRoutePathStore& store : stores) {
        std::vector<VIZRoutePath*>& chain = chains[&store - stores];
        chain.push_back(&store.emplace_back(100U));
        chain.back()->setEnabled();
        for (size_t index = 0; index < chainLength; ++index) {
            // A sibling at every step, which disabling the chain leaves alone.
            store.emplace_back(*chain.back()).setEdge(edges[0]);
            chain.push_back(&store.emplace_back(*chain.back()));
        }
        for (size_t index = 0; index < chain.size(); ++index) {
            chain[index]->setEdge(edges[index % 2]);
            chain[index]->setEndNode(ends[index % 2], index % 3 == 0);
        }
    }
    for (const std::vector<VIZRoutePath*>& chain : chains) {
        for (size_t index = 0; index < chain.size(); ++index) {
            ASSERT_EQ(chain[index]->parentPath(), index == 0 ? nullptr : chain[index - 1]) << index;
            ASSERT_EQ(chain[index]->edge(), edges[index % 2]) << index;
            ASSERT_EQ(chain[index]->lastNode(), ends[index % 2]) << index;
            ASSERT_EQ(chain[index]->endResolvedOnLayer(index % 3 == 0), ends[index % 2]) << index;
            ASSERT_FALSE(chain[index]->endResolvedOnLayer(index % 3 != 0)) << index;
        }
        EXPECT_EQ(chain.back()->rootPath(), chain.front());
        EXPECT_EQ(chain.back()->nodeArray().size(), chain.size() + 1);
    }
    chains[0][5]->setDisabled();
    EXPECT_TRUE(chains[0].back()->isDisabled()) << "the subtree reaches into later blocks";
    EXPECT_FALSE(chains[0][4]->isDisabled());
    EXPECT_FALSE(chains[1].back()->isDisabled()) << "the other search's paths";
    EXPECT_EQ(chains[0].back()->optimization(), 1.0f);
}
