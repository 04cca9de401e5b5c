#pragma once

// The state of a route tile, shared by the files that implement VIZRouteTile.

#include "Mapestra/RouteTiles/VIZRouteTile.h"
#include "Mapestra/Routing/VIZNode.h"
#include "Platform/Core/Values/String.h"

#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

struct VIZRouteTile::Content {
    Ref<String> mapTileKey;
    // Nodes made by the tile (deque: addresses stay) and nodes handed to it.
    std::deque<VIZNode> madeNodes;
    std::vector<std::unique_ptr<VIZNode>> ownedNodes;
    // Every node in the order it came; the two indexes of the same nodes.
    std::vector<VIZNode*> nodes;
    std::unordered_map<uint32_t, VIZNode*> nodeIdDic;
    std::unordered_map<int64_t, VIZNode*> nodeIDDic;

    // Puts a node of the tile into the list and under its keys.
    VIZNode* index(VIZNode* node)
    {
        nodes.push_back(node);
        if (node->hasPrimaryKey())
            nodeIdDic.emplace(node->primaryKey(), node);
        if (node->hasPublicID())
            nodeIDDic.emplace(node->publicID(), node);
        return node;
    }
};
