#pragma once

// The state of a route tile, shared by the files that implement VIZRouteTile.

#include "Mapestra/RouteTiles/VIZRouteTile.h"
#include "Mapestra/Routing/VIZEdge.h"
#include "Mapestra/Routing/VIZNode.h"
#include "Mapestra/Support/VIZBlockStore.h"
#include "Mapestra/Support/VIZFlatIndex.h"
#include "Platform/Core/Values/String.h"

#include <memory>
#include <vector>

struct VIZRouteTile::Content {
    Ref<String> mapTileKey;
    // The edges read from the tile's file, side by side; their start nodes list them. Declared
    // before the nodes, so that the nodes go first.
    VIZBlockStore<VIZEdge> madeEdges;
    // Nodes made by the tile (addresses stay) and nodes handed to it.
    VIZBlockStore<VIZNode> madeNodes;
    std::vector<std::unique_ptr<VIZNode>> ownedNodes;
    // Every node in the order it came; the two indexes of the same nodes.
    std::vector<VIZNode*> nodes;
    VIZFlatIndex<uint32_t, VIZNode*> nodeIdDic;
    VIZFlatIndex<int64_t, VIZNode*> nodeIDDic;

    // Puts a node of the tile into the list and under its keys.
    VIZNode* index(VIZNode* node)
    {
        nodes.push_back(node);
        if (node->hasPrimaryKey())
            indexOnce(nodeIdDic, node->primaryKey(), node);
        if (node->hasPublicID())
            indexOnce(nodeIDDic, node->publicID(), node);
        return node;
    }

    // The first node under a key stays.
    template <class Key>
    static void indexOnce(VIZFlatIndex<Key, VIZNode*>& index, Key key, VIZNode* node)
    {
        bool isNew = false;
        VIZNode*& indexed = index.emplace(key, isNew);
        if (isNew)
            indexed = node;
    }
};
