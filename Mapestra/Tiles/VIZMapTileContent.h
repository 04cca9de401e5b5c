#pragma once

// The state of a map tile object, shared by the files that implement VIZMapTile.

#include "Mapestra/Entities/Waybase.h"
#include "Mapestra/Geometry/VIZBounds.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Mapestra/Routing/VIZNode.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/String.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

struct VIZMapTile::Content {
    Ref<String> mapTileKey;
    VIZBounds rect;
    // Node public ID → the highways through the node, in the order they were read; the tile's
    // highway list holds them.
    std::unordered_map<int64_t, std::vector<Waybase*>> nodeToHighways;
    int32_t detailLevel = 0;

    mutable std::mutex loadTileLock;
    mutable std::condition_variable loadedCondition;
    bool isLoaded = false;

    // Node public ID → node; registeredNodes keeps them in the order they came.
    std::unordered_map<int64_t, VIZNode*> nodeDic;
    std::vector<VIZNode*> registeredNodes;
    // Every node of the tile, registered or not: those the tile made in blocks, others one by one.
    std::deque<VIZNode> madeNodes;
    std::vector<std::unique_ptr<VIZNode>> ownedNodes;

    Ref<MutableArray> namedNodes = MutableArray::array();
    Ref<MutableArray> highways = MutableArray::array();
    Ref<MutableArray> ways = MutableArray::array();
};
