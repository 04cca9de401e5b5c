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

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class OVEntity;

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
    // A highway object, or a record of a file (highway nullptr) whose object highwayOfRecord makes.
    struct HighwayLink {
        Waybase* highway;
        uint32_t next;
        uint32_t record;
    };
    VIZFlatIndex<int64_t, NodeEntry> nodesByID;
    std::vector<HighwayLink> highwayLinks;
    std::vector<VIZNode*> registeredNodes;

    // The node of a highway's entry: the one registered under the ID, or a new one at the point,
    // registered (with the highway when it is one). One probe of the index either way.
    VIZNode* nodeOfHighwayEntry(int64_t nodeID, Point point, uint32_t highwayRecord, bool isHighway)
    {
        NodeEntry& entry = nodesByID[nodeID];
        if (entry.node) {
            appendHighwayRecord(entry, highwayRecord);
            return entry.node;
        }
        VIZNode& node = madeNodes.emplace_back(point);
        node.setPublicID(nodeID);
        entry.node = &node;
        registeredNodes.push_back(&node);
        if (isHighway)
            appendHighwayRecord(entry, highwayRecord);
        return &node;
    }

    void appendHighway(NodeEntry& entry, Waybase& highway) { appendHighwayLink(entry, {&highway, noLink, noLink}); }
    void appendHighwayRecord(NodeEntry& entry, uint32_t record) { appendHighwayLink(entry, {nullptr, noLink, record}); }
    void appendHighwayLink(NodeEntry& entry, HighwayLink added)
    {
        const auto link = static_cast<uint32_t>(highwayLinks.size());
        highwayLinks.push_back(added);
        if (entry.lastHighway == noLink)
            entry.firstHighway = link;
        else
            highwayLinks[entry.lastHighway].next = link;
        entry.lastHighway = link;
    }
    // Every node of the tile, registered or not: those the tile made in blocks, others one by one.
    VIZBlockStore<VIZNode> madeNodes;
    std::vector<std::unique_ptr<VIZNode>> ownedNodes;

    // The lists of objects. A map tile file's records stay in the flat stores below until a
    // caller asks for a list (or for the highways through a node): making an Object with its
    // value dictionary per record is what reading a file would otherwise spend most of its time
    // on. Reaching a list through these makes the objects of the records not yet listed, in the
    // order read, after what the lists already hold.
    MutableArray& namedNodes();
    MutableArray& highways();
    MutableArray& ways();
    // The object of a highway record, made on first use (listed when the lists are next asked for).
    Waybase& highwayOfRecord(uint32_t record);
    // Empties the node lists of the way objects, listed or not, whose nodes are this tile's,
    // without making any: a way that another tile built its nodes against keeps them.
    void emptyNodeListsOfWays();
    // Drops every record a reader added (before any object was made of them), so that a tile
    // whose file could not be read stays empty.
    void forgetReadRecords();
    // Whether the tile made or took the node.
    bool ownsNode(const VIZNode* node) const;

    struct NamedNodeRecord {
        float x;
        float y;
        uint32_t textOffset;
        uint8_t kindCode;
        uint8_t nameLength;
    };
    // A highway's entries are nodes (recordNodes), a way's points (recordPoints), as read.
    struct WayRecord {
        VIZBounds bounds;
        Ref<Waybase> object;
        uint32_t firstEntry;
        uint32_t textOffset;
        uint16_t count;
        uint8_t kindCode;
        uint8_t nameLength;
        uint8_t refLength;
        bool isNamed;
    };
    std::vector<NamedNodeRecord> namedNodeRecords;
    std::vector<WayRecord> highwayRecords;
    std::vector<WayRecord> wayRecords;
    std::vector<VIZNode*> recordNodes;
    std::vector<Point> recordPoints;
    std::string recordTexts;
    // Records up to these counts are in the lists.
    size_t listedNamedNodes = 0;
    size_t listedHighways = 0;
    size_t listedWays = 0;
    // Set by a reader that added records, cleared once all are listed. The lock keeps threads that
    // ask for objects of one loaded tile at the same time from making a record's object twice.
    std::atomic<bool> hasUnlistedRecords = false;
    std::mutex recordObjectsLock;

    uint32_t addRecordText(std::string_view text)
    {
        const auto offset = static_cast<uint32_t>(recordTexts.size());
        recordTexts.append(text);
        return offset;
    }
    std::string_view recordText(uint32_t offset, uint8_t length) const { return std::string_view(recordTexts).substr(offset, length); }

private:
    void listRecordObjects();
    Waybase& objectOfHighwayRecord(WayRecord& record, OVEntity* entity);
    Waybase& objectOfWayRecord(WayRecord& record, OVEntity* entity);

    Ref<MutableArray> namedNodeList = MutableArray::array();
    Ref<MutableArray> highwayList = MutableArray::array();
    Ref<MutableArray> wayList = MutableArray::array();
};
