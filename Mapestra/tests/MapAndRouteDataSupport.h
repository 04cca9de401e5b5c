#pragma once

// A root prefix holding the map and route data of a road network of towns, as a machine that runs
// the map server in the process and a route server beside it holds them: "/VIZ/Data" with the map
// tiles of three levels, the land outlines and the route tiles ("RouteNet"), "/etc/VIZMapServer.conf"
// naming it (the configuration of both servers), and the bundles of the current root. The map
// viewer's tests write one into a scratch folder, its visible check with a program of its own.

#include "Mapestra/tests/MapServerTestSupport.h"
#include "Mapestra/tests/SyntheticRouteGraphSupport.h"

#include <string>

// Two towns of 4 × 4 streets side by side, joined by roads.
struct TwoTownsWithRoutes {
    static constexpr int columns = 2;
    static constexpr int rows = 1;
    static constexpr int grid = 4;

    static SyntheticMap network() { return generateSyntheticRoadNetwork(23, columns, rows, grid); }
};

// Writes the network's data under the root (an existing folder), the data folder being
// "<root>/data". Answers whether the land outlines could be written (pyshp).
inline bool writeMapAndRouteDataRoot(const SyntheticMap& network, int towns, int grid, const std::string& root)
{
    const Ref<String> data = String::withUTF8(root + "/data");
    const bool landOutlines = writeMapServerData(network, *data, towns, grid);
    FileManager::defaultManager().createDirectoryAtPath(*data->stringByAppendingPathComponent(*"RouteNet"_s), true);
    SyntheticRouteGraph(network).writeRouteTiles(root + "/data/RouteNet");
    layOutLocalMapDataRoot(root, *data);
    return landOutlines;
}
