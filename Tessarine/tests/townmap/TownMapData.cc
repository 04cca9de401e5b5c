// Writes the map and route data of two towns under a root prefix, for the visible check of the
// map viewer, and prints two places near streets of the towns, one "longitude latitude" a line:
// the first at the west end of a street of the first town, the second at the east end of a street
// of the second, so that the route between them crosses both towns.
//
//   TownMapData ROOT
//
// ROOT is an existing folder; the bundles are those of the root prefix the program runs under.

#include "Mapestra/tests/MapAndRouteDataSupport.h"

#include "Platform/Core/Processes/ProcessInfo.h"

#include <cstdio>

int main(int argc, char** argv)
{
    ProcessInfo::setArguments(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: TownMapData ROOT\n");
        return 2;
    }
    const SyntheticMap network = TwoTownsWithRoutes::network();
    if (!writeMapAndRouteDataRoot(network, TwoTownsWithRoutes::columns * TwoTownsWithRoutes::rows, TwoTownsWithRoutes::grid, argv[1]))
        std::fprintf(stderr, "TownMapData: no land outlines (pyshp is missing)\n");
    for (int64_t node : {syntheticTownNode(0, 1, 0), syntheticTownNode(1, 2, TwoTownsWithRoutes::grid - 1)}) {
        const SyntheticNode& place = network.node(node);
        std::printf("%.6f %.6f\n", place.x + 0.0002, place.y + 0.0001);
    }
    return 0;
}
