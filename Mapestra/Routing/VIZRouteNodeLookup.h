#pragma once

#include <cstdint>

class VIZNode;

// What an edge read from a route tile asks of the tile: the tile's node of a primary key, and
// whether the tile is a hyper route tile, whose end nodes are kept as hyper stop nodes. Route
// tiles implement it beside VIZTile.
class VIZRouteNodeLookup {
public:
    virtual VIZNode* nodeForNodeId(uint32_t nodeId) const = 0;
    virtual bool isHyperRouteTile() const = 0;

protected:
    ~VIZRouteNodeLookup() = default;
};
