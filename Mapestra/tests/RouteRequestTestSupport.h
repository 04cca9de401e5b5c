#pragma once

// What route request tests share, in the map engine's tests and in those of the route server
// program: a road network with a knote that no route reaches, written as route tiles, map tiles
// and a configuration into a data folder; route requests of points near its nodes.

#include "Mapestra/tests/RouteSearchTestSupport.h"

#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Maps/SRMapNode.h"
#include "Baserik/Routing/SRRouteRequest.h"
#include "Baserik/Routing/SRRouteResponse.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Data.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// 4 × 3 towns of 4 × 4 streets and a motorway below the top row, plus a junction 2 km south of the
// first town that two one-way roads leave and nothing enters.
struct RouteRequestNetwork {
    static constexpr int columns = 4;
    static constexpr int rows = 3;
    static constexpr int64_t sink = (int64_t {1} << 42);

    static SyntheticMap map()
    {
        SyntheticMap network = generateSyntheticRoadNetwork(17, columns, rows, 4);
        const SyntheticNode& first = network.node(syntheticTownNode(0, 0, 0));
        network.addNode(sink, first.x + 0.01, first.y - 0.02);
        int64_t nextID = sink + 1;
        for (int64_t target : {syntheticTownNode(0, 0, 0), syntheticTownNode(1, 0, 0)}) {
            SyntheticWay way = syntheticHighway("tertiary", {sink}, "Leaving Road");
            way.oneway = true;
            const SyntheticNode start = network.node(sink), end = network.node(target);
            for (int step = 1; step <= 3; ++step) {
                network.addNode(nextID, start.x + (end.x - start.x) * step / 4, start.y + (end.y - start.y) * step / 4);
                way.nodes.push_back(nextID++);
            }
            way.nodes.push_back(target);
            way.id = nextID++;
            network.ways.push_back(std::move(way));
        }
        return network;
    }

    // The points of the road with the height limit between its ends.
    static std::vector<Point> bridgePoints(const SyntheticMap& map)
    {
        std::vector<Point> points;
        for (const SyntheticWay& way : map.ways) {
            if (way.maxheight <= 0)
                continue;
            for (size_t index = 1; index + 1 < way.nodes.size(); ++index) {
                const SyntheticNode& node = map.node(way.nodes[index]);
                points.push_back(Point {static_cast<float>(node.x), static_cast<float>(node.y)});
            }
        }
        return points;
    }
};

// The network's route tiles, map tiles ("S_0.1") and configuration ({path = the folder}).
class RouteRequestFolder : public RouteNetworkFolder {
public:
    explicit RouteRequestFolder(const SyntheticMap& map) : RouteNetworkFolder(map)
    {
        auto mapTiles = folder / "S_0.1";
        FileManager::defaultManager().createDirectoryAtPath(*mapTiles, true);
        for (const std::string& key : graph.tileKeys())
            syntheticMapTile(map, key.c_str(), 2)->writeToDirectory(*mapTiles);
        Data::withString(String::format("{ path = \"%@\"; }", folder.path.get())->utf8())->writeToFile(*configPath(), true);
    }

    Ref<String> configPath() const { return folder / "VIZMapServer.conf"; }
};

// A point a little off a node of the map (degrees east and north).
inline Point pointNear(const SyntheticMap& map, int64_t publicID, double east = 0.0002, double north = 0.0001)
{
    const SyntheticNode& node = map.node(publicID);
    return {node.x + east, node.y + north};
}

// A new route request of the class the route server type chooses, with the points.
inline Ref<SRRouteRequest> routeRequestThrough(const std::vector<Point>& points, int32_t vehicleKind = 0, uint32_t optimization = 31)
{
    Ref<SRRouteRequest> request = SRRouteRequest::create();
    for (Point point : points)
        request->addNodes(Array::withObjects({SRMapNode::initWithPoint(point, false)}).get());
    request->setVehicleKind(vehicleKind);
    request->setOptimization(optimization);
    return request;
}

// The response's error message; empty for none.
inline std::string errorOf(const SRRouteResponse* response)
{
    return response && response->errorMessage() ? response->errorMessage()->utf8() : "";
}

// The points of a response's nodes.
inline std::vector<Point> pointsOf(const SRRouteResponse& response)
{
    std::vector<Point> points;
    for (const auto& node : response.nodes()->elements())
        points.push_back(static_cast<SRMapNode*>(node.get())->point());
    return points;
}

inline bool passesAnyOf(const std::vector<Point>& route, const std::vector<Point>& points)
{
    return std::any_of(route.begin(), route.end(), [&](Point at) {
        return std::any_of(points.begin(), points.end(), [&](Point point) { return std::abs(at.x - point.x) < 1e-5 && std::abs(at.y - point.y) < 1e-5; });
    });
}
