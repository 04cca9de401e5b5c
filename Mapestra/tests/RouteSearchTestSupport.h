#pragma once

// Route searches on real route tiles: a synthetic road network written as route tile files into a
// scratch data folder, a controller serving from it with a tile cache of its own, and the checks a
// found route must pass.

#include "Mapestra/tests/SyntheticRouteGraphSupport.h"

#include "Entavo/tests/ChannelTestSupport.h"
#include "Mapestra/RouteServer/VIZRoutePath.h"
#include "Mapestra/RouteServer/VIZRouteServerController.h"
#include "Mapestra/RouteServer/VIZRouteServerMaster.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class RouteNetworkFolder {
public:
    explicit RouteNetworkFolder(const SyntheticMap& map) : graph(map)
    {
        FileManager::defaultManager().createDirectoryAtPath(*routeFolder(), true);
        graph.writeRouteTiles(routeFolder()->utf8());
    }

    Ref<String> routeFolder() const { return folder / "RouteNet"; }

    // A controller serving from the folder, with a tile cache of its own.
    Ref<VIZRouteServerController> controller() const
    {
        auto option = String::format("serve:%@", folder.path.get());
        return VIZRouteServerController::initWithOption(*option, VIZMapServerConfiguration::withPath(folder.path), nullptr, *make<VIZRouteServerMaster>());
    }

    ScratchFolder folder;
    SyntheticRouteGraph graph;
};

// The knote of a public ID in the route tile of its point.
inline VIZKnote knoteOf(VIZRouteServerController& controller, const SyntheticMap& map, int64_t publicID)
{
    const SyntheticNode& node = map.node(publicID);
    auto key = VIZMapTile::mapTileKeyForPoint(Point {static_cast<float>(node.x), static_cast<float>(node.y)}, 2);
    Ref<VIZRouteTile> tile = controller.routeTileForKey(key.get(), false);
    return {tile ? tile->nodeForNodeID(publicID) : VIZRouteNode {}, tile};
}

// The paths of a route from its first edge to its last.
inline std::vector<const VIZRoutePath*> stepsOf(const VIZRoutePath& route)
{
    std::vector<const VIZRoutePath*> steps;
    for (const VIZRoutePath* path = &route; path; path = path->parentPath())
        steps.insert(steps.begin(), path);
    return steps;
}

// Each edge starts where the one before ended (nodes compared by their keys, as a node may stand in
// several tiles), from the first knote to the last, the profile may drive every edge, and the
// route takes the hours its edges take the profile.
inline void expectContinuousAndDrivable(const VIZRoutePath& route, VIZRouteNode from, VIZRouteNode to, const SRVehicleProfile& profile)
{
    uint32_t at = from.primaryKey();
    float hours = 0;
    for (const VIZRoutePath* step : stepsOf(route)) {
        ASSERT_TRUE(step->edge() && step->edge()->startNode() && step->lastNode());
        EXPECT_EQ(step->edge()->startNode()->primaryKey(), at) << "the route breaks off";
        const float edgeHours = step->edge()->drivingTime(profile);
        EXPECT_GE(edgeHours, 0) << "the profile may not drive " << step->edge()->description()->utf8();
        hours = edgeHours + hours;
        at = step->lastNode()->primaryKey();
    }
    EXPECT_EQ(at, to.primaryKey()) << "the route ends elsewhere";
    EXPECT_FLOAT_EQ(route.drivingTime(), hours);
}
