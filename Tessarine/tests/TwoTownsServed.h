#pragma once

#include "Baserik/tests/ServiceProcess.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Mapestra/tests/MapAndRouteDataSupport.h"
#include "Platform/Core/Geometry/Geometry.h"

#include <memory>
#include <string>
#include <vector>

// The map and route data of two towns under a folder and a server program of the map engine
// (route or map server) serving it, for every test of a suite.
struct TwoTownsServed {
    explicit TwoTownsServed(const char* serverProgram) : network(TwoTownsWithRoutes::network())
    {
        writeMapAndRouteDataRoot(network, TwoTownsWithRoutes::columns * TwoTownsWithRoutes::rows, TwoTownsWithRoutes::grid, folder.path->utf8());
        const std::string configuration = folder.path->utf8() + "/etc/VIZMapServer.conf";
        server = std::make_unique<ServiceProcess>(serverProgram, [configuration](int port, const std::string& portFile, const std::string&) {
            return std::vector<std::string> {"--port-file", portFile, std::to_string(port), "serve", configuration};
        });
    }
    // A place a little off a street node of a town.
    Point near(int town, int row, int column) const
    {
        const SyntheticNode& node = network.node(syntheticTownNode(town, row, column));
        return makePoint(node.x + 0.0002, node.y + 0.0001);
    }

    ScratchFolder folder;
    SyntheticMap network;
    std::unique_ptr<ServiceProcess> server;
};
