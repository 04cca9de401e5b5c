#pragma once

// The state of a route tile, shared by the files that implement VIZRouteTile.

#include "Mapestra/RouteTiles/VIZRouteTile.h"
#include "Mapestra/RouteTiles/VIZRouteTileNodeIndex.h"
#include "Mapestra/Routing/VIZEdge.h"
#include "Mapestra/Routing/VIZNode.h"
#include "Mapestra/Support/VIZBlockStore.h"
#include "Platform/Core/Values/String.h"

#include <memory>
#include <vector>

namespace VIZRouteTileKeys {
inline uint32_t nodeId(const VIZNode& node) { return node.primaryKey(); }
inline int64_t publicID(const VIZNode& node) { return node.publicID(); }
} // namespace VIZRouteTileKeys

struct VIZRouteTile::Content {
    Ref<String> mapTileKey;
    // The edges read from the tile's files, side by side; per file read, the lists of outgoing
    // edges that its nodes were handed (one after the other, by node) and the intermediate points
    // of its edges (x, y pairs). Declared before the nodes, so that the nodes go first.
    VIZBlockStore<VIZEdge> madeEdges;
    std::vector<std::vector<VIZEdge*>> startEdgeLists;
    std::vector<std::vector<float>> otherNodePairs;
    // Nodes made by the tile (addresses stay) and nodes handed to it.
    VIZBlockStore<VIZNode> madeNodes;
    std::vector<std::unique_ptr<VIZNode>> ownedNodes;
    // Every node in the order it came; the two indexes of the same nodes.
    std::vector<VIZNode*> nodes;
    VIZRouteTileNodeIndex<uint32_t, VIZRouteTileKeys::nodeId> nodeIdDic;
    VIZRouteTileNodeIndex<int64_t, VIZRouteTileKeys::publicID> nodeIDDic;

    // Puts a node of the tile into the list and under its keys; the first node under a key stays.
    VIZNode* index(VIZNode* node)
    {
        nodes.push_back(node);
        const auto position = static_cast<uint32_t>(nodes.size() - 1);
        if (node->hasPrimaryKey())
            nodeIdDic.insert(node->primaryKey(), position, nodes.data());
        if (node->hasPublicID())
            nodeIDDic.insert(node->publicID(), position, nodes.data());
        return node;
    }

    void reserveNodes(size_t count)
    {
        nodes.reserve(nodes.size() + count);
        nodeIdDic.reserve(nodes.size() + count, nodes.data());
        nodeIDDic.reserve(nodes.size() + count, nodes.data());
    }

    VIZNode* nodeForNodeId(uint32_t nodeId) const { return nodeIdDic.find(nodeId, nodes.data()); }
    // The node's place in the node list; -1 for none.
    int64_t positionOfNodeId(uint32_t nodeId) const { return nodeIdDic.position(nodeId, nodes.data()); }
    VIZNode* nodeForPublicID(int64_t publicID) const { return nodeIDDic.find(publicID, nodes.data()); }
};
