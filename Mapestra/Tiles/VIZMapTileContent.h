#pragma once

// The state of a map tile object, shared by the files that implement VIZMapTile.

#include "Mapestra/Entities/Waybase.h"
#include "Mapestra/Geometry/VIZBounds.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Mapestra/Routing/VIZNode.h"
#include "Mapestra/Support/VIZBlockStore.h"
#include "Mapestra/Support/VIZFlatIndex.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/String.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct VIZMapTile::Content {
    Ref<String> mapTileKey;
    VIZBounds rect;
    int32_t detailLevel = 0;

    mutable std::mutex loadTileLock;
    mutable std::condition_variable loadedCondition;
    bool isLoaded = false;

    // Node public ID → its node and the highways through it, in the order they were read (a
    // chain of links; the tile's highway list holds the highways). registeredNodes keeps the
    // nodes in the order they came.
    static constexpr uint32_t noLink = UINT32_MAX;
    struct NodeEntry {
        VIZNode* node = nullptr;
        uint32_t firstHighway = noLink;
        uint32_t lastHighway = noLink;
    };
    struct HighwayLink {
        Waybase* highway;
        uint32_t next;
    };
    VIZFlatIndex<int64_t, NodeEntry> nodesByID;
    std::vector<HighwayLink> highwayLinks;
    std::vector<VIZNode*> registeredNodes;

    // The node of a highway's entry: the one registered under the ID, or a new one at the point,
    // registered (with the highway when it is one). One probe of the index either way.
    VIZNode* nodeOfHighwayEntry(int64_t nodeID, Point point, Waybase& highway, bool isHighway)
    {
        NodeEntry& entry = nodesByID[nodeID];
        if (entry.node) {
            appendHighway(entry, highway);
            return entry.node;
        }
        VIZNode& node = madeNodes.emplace_back(point);
        node.setPublicID(nodeID);
        entry.node = &node;
        registeredNodes.push_back(&node);
        if (isHighway)
            appendHighway(entry, highway);
        return &node;
    }

    void appendHighway(NodeEntry& entry, Waybase& highway)
    {
        const auto link = static_cast<uint32_t>(highwayLinks.size());
        highwayLinks.push_back({&highway, noLink});
        if (entry.lastHighway == noLink)
            entry.firstHighway = link;
        else
            highwayLinks[entry.lastHighway].next = link;
        entry.lastHighway = link;
    }
    // Every node of the tile, registered or not: those the tile made in blocks, others one by one.
    VIZBlockStore<VIZNode> madeNodes;
    std::vector<std::unique_ptr<VIZNode>> ownedNodes;

    Ref<MutableArray> namedNodes = MutableArray::array();
    Ref<MutableArray> highways = MutableArray::array();
    Ref<MutableArray> ways = MutableArray::array();
};
