#pragma once

// The route graph of one route tile, kept as plain arrays, and the handles that name its nodes and
// edges by their position in them.
//
// Route tiles hold millions of nodes and edges. A node is 20 bytes (point, primary key, the
// stretch of its outgoing edges, flags) and an edge 16 (km, end, kind and limits); what few
// nodes or edges have lies beside them: public IDs, intermediate points, explicit driving times
// (hyper edges), ends in other tiles. An edge's end in its own tile is the node's position; an
// end in another tile is named by node id and tile key and reached through that tile.
//
// A handle is a graph and a position: nullable and pointer-like (`node->point()`), compared by
// identity, valid as long as its tile lives. An edge's handle carries its start node too. Tiles
// are built (read, made from rows, or assembled node by node) before they are shared, and only
// read afterwards; building a node's next edge may move the node's edges, so a handle of an edge
// of that node is taken anew afterwards.

#include "Mapestra/Routing/VIZEdge.h"
#include "Mapestra/Support/VIZNumberedObjects.h"
#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Ref.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class Object;
class SRVehicleProfile;
class String;
class VIZNode;
class VIZRouteEdge;
class VIZRouteGraph;
class VIZRouteTile;

struct VIZRouteNodeRecord {
    float x;
    float y;
    uint32_t nodeId;
    uint32_t firstEdge;
    uint32_t edgeCount : 27;
    uint32_t hasNodeId : 1;
    uint32_t hasPublicID : 1;
    uint32_t storedHyperMark : 1;
    uint32_t isHyperTileNode : 1;
    uint32_t unused : 1;
};

struct VIZRouteEdgeRecord {
    float km;
    // A node's position in the tile, foreignEnd | the index of a foreign end, or noEnd.
    uint32_t end;
    int16_t kind;
    uint16_t maxspeed;
    uint16_t maxheightTenths;
    uint16_t maxweightTenths;
};

// The end of an edge named by destIdent ("nodeId#tileKey"), with the end in the edge's own tile
// that a tile may know as well.
struct VIZRouteForeignEnd {
    uint32_t nodeId;
    uint32_t stopPosition;
    // Index into the graph's tile keys; none when the text has no "#".
    uint32_t key;
    // Index into the graph's kept texts when the text is not "<nodeId>#<key>" as made; else none.
    uint32_t text;
    // Where the end was last found in the tile of its key, of the normal and of the hyper layer
    // (none before): a guess checked by node id before use, which spares searches a lookup in
    // another tile. Written by searches that share the tile, through std::atomic_ref.
    mutable uint32_t foundPosition[2];
};

// A node of a route tile.
class VIZRouteNode {
public:
    VIZRouteNode() = default;
    VIZRouteNode(VIZRouteGraph* graph, uint32_t position) noexcept : graph_(graph), position_(position) {}

    explicit operator bool() const noexcept { return graph_ != nullptr; }
    friend bool operator==(const VIZRouteNode&, const VIZRouteNode&) = default;
    const VIZRouteNode* operator->() const noexcept { return this; }
    const VIZRouteNode& operator*() const noexcept { return *this; }

    VIZRouteGraph* graph() const noexcept { return graph_; }
    VIZRouteTile* tile() const noexcept;
    uint32_t position() const noexcept { return position_; }
    const VIZRouteNodeRecord& record() const noexcept;

    Point point() const noexcept;
    bool hasPrimaryKey() const noexcept { return record().hasNodeId; }
    uint32_t primaryKey() const noexcept { return record().nodeId; }
    bool hasPublicID() const noexcept { return record().hasPublicID; }
    int64_t publicID() const noexcept;
    // A node with an outgoing edge.
    bool isKnote() const noexcept { return record().edgeCount > 0; }
    // Read from a hyper route tile.
    bool isHyperTileNode() const noexcept { return record().isHyperTileNode; }
    // The stored hyper mark of the tile files ("isHyperKnote").
    bool storedIsHyperNode() const noexcept { return record().storedHyperMark; }
    void setIsHyperNode(bool isHyperNode) const noexcept;
    // Whether the node joins hyper edges: read from a hyper route tile, or with more than two
    // outgoing hyper edges, or with two whose first two edges are a road and its own link
    // (motorway, trunk, primary, secondary or tertiary). The stored hyper mark plays no part.
    bool isHyperNode() const noexcept;

    class Edges;
    Edges startEdges() const noexcept;
    // The outgoing edges that the profile may drive, in order.
    std::vector<VIZRouteEdge> routableStartEdges(const SRVehicleProfile& profile) const;
    size_t numberOfHyperStartEdges() const noexcept;
    // Takes an edge of the values (km, kind, limits, explicit driving time, destIdent and
    // intermediate points) into the tile as the node's last outgoing edge.
    VIZRouteEdge addStartEdge(const VIZEdge& values) const;

    // The node's values as a node of its own: point, keys, marks and whether it is a knote.
    std::unique_ptr<VIZNode> values() const;
    // The keys of VIZNode ("x", "y", "publicID", "nodeId", "isKnoteAsNumber", "isHyperKnote",
    // "distanceToDestination", "description").
    Ref<Object> valueForKey(const String& key) const;
    // "<VIZNode nodeId (publicID) {x, y} HTN=hyper-tile flag>"
    Ref<String> description() const;

private:
    VIZRouteGraph* graph_ = nullptr;
    uint32_t position_ = 0;
};

// An edge of a route tile: its index in the tile's edges and its start node.
class VIZRouteEdge {
public:
    VIZRouteEdge() = default;
    VIZRouteEdge(VIZRouteGraph* graph, uint32_t index, uint32_t start) noexcept : graph_(graph), index_(index), start_(start) {}

    explicit operator bool() const noexcept { return graph_ != nullptr; }
    friend bool operator==(const VIZRouteEdge&, const VIZRouteEdge&) = default;
    const VIZRouteEdge* operator->() const noexcept { return this; }
    const VIZRouteEdge& operator*() const noexcept { return *this; }

    VIZRouteGraph* graph() const noexcept { return graph_; }
    uint32_t index() const noexcept { return index_; }
    const VIZRouteEdgeRecord& record() const noexcept;
    // The same edge for every handle of it: the address of its record.
    const void* identity() const noexcept { return &record(); }

    float km() const noexcept { return record().km; }
    int32_t kind() const noexcept { return record().kind; }
    int32_t maxspeed() const noexcept { return record().maxspeed; }
    // Metres and tonnes from the tenths kept: 3.85 was kept as 3.8.
    float maxheight() const noexcept { return static_cast<float>(record().maxheightTenths / 10.0); }
    float maxweight() const noexcept { return static_cast<float>(record().maxweightTenths / 10.0); }
    float explicitDrivingTime() const noexcept;
    // Hours: -1 when the edge is closed for the profile, else the explicit driving time when above
    // 0, else km over the profile's speed (VIZEdge::drivingTimeOf).
    float drivingTime(const SRVehicleProfile& profile) const;
    bool isRoutable(const SRVehicleProfile& profile) const;
    bool isHyperEdge() const noexcept { return VIZEdge::isHyperEdgeWayKind(kind()); }
    bool isMainStreet() const noexcept { return VIZEdge::isMainStreetWayKind(kind()); }
    bool isPublicStreet() const noexcept { return VIZEdge::isPublicStreetWayKind(kind()); }
    bool isRoutableUnderCircumstances() const noexcept { return VIZEdge::isRoutableUnderCircumstancesWayKind(kind()); }
    float motorwayKm() const noexcept { return VIZEdge::motorwayKmOf(kind(), km()); }
    float trunkKm() const noexcept { return VIZEdge::trunkKmOf(kind(), km()); }

    VIZRouteNode startNode() const noexcept { return {graph_, start_}; }
    // The end in the edge's own tile: of a route tile the stop node, of a hyper route tile the
    // hyper stop node; none for an end in another tile.
    VIZRouteNode stopNode() const noexcept;
    VIZRouteNode hyperStopNode() const noexcept;
    // Sets the end in the edge's own tile (the stop node, or in a hyper route tile the hyper stop
    // node).
    void setStopNode(VIZRouteNode node) const noexcept;

    // destIdent, "nodeId#tileKey"; nil for an edge whose end lies in its own tile.
    Ref<String> destIdent() const;
    // The node id before "#" and the tile key after it.
    std::optional<uint32_t> idOfDestNode() const;
    Ref<String> keyForDestTile() const { return Ref<String>(const_cast<String*>(destTileKey())); }
    // The same key, one object of the tile for every edge that names the key; nullptr for none.
    const String* destTileKey() const noexcept;
    // Its text; empty for none.
    std::string_view destTileKeyText() const noexcept;
    // The node of the id in the graph, of the tile of the key on the layer: where it was found for
    // the edge before, else looked up (VIZRouteGraph::nodeForNodeId); none when not there.
    VIZRouteNode destNodeInGraph(VIZRouteGraph& graph, uint32_t nodeId, bool hyperTile) const noexcept;
    // The same, falling back on the stop node and then the hyper stop node.
    std::optional<uint32_t> idOfDestNodeTryHard() const;
    Ref<String> keyForDestTileTryHard() const;
    // Names the end in another tile, forgetting the end in this one.
    void setDestIdentWithNodeId(uint32_t nodeId, const String& tileKey) const;

    uint32_t numberOfOtherNodes() const noexcept { return static_cast<uint32_t>(otherNodesPairs().size() / 2); }
    // The intermediate points: x, y pairs of floats.
    std::span<const float> otherNodesPairs() const noexcept;
    // Their text, "x;y" each ("%f;%f"), joined by ","; points outside the world box are logged
    // and left out; empty without points.
    Ref<String> otherNodesString() const;

    // The edge's values as an edge of its own, with the keys of its start and stop node.
    std::unique_ptr<VIZEdge> values() const;
    // The keys of VIZEdge.
    Ref<Object> valueForKey(const String& key) const;
    Ref<String> description() const;

private:
    const VIZRouteForeignEnd* foreignEnd() const noexcept;
    VIZRouteNode ownEnd() const noexcept;

    VIZRouteGraph* graph_ = nullptr;
    uint32_t index_ = 0;
    uint32_t start_ = 0;
};

// The outgoing edges of a node, in order.
class VIZRouteNode::Edges {
public:
    class iterator {
    public:
        using value_type = VIZRouteEdge;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        iterator(VIZRouteGraph* graph, uint32_t index, uint32_t start) noexcept : graph_(graph), index_(index), start_(start) {}
        VIZRouteEdge operator*() const noexcept { return {graph_, index_, start_}; }
        iterator& operator++() noexcept
        {
            ++index_;
            return *this;
        }
        iterator operator++(int) noexcept
        {
            iterator before = *this;
            ++index_;
            return before;
        }
        friend bool operator==(const iterator&, const iterator&) = default;

    private:
        VIZRouteGraph* graph_ = nullptr;
        uint32_t index_ = 0;
        uint32_t start_ = 0;
    };

    Edges(VIZRouteGraph* graph, uint32_t first, uint32_t count, uint32_t start) noexcept : graph_(graph), first_(first), count_(count), start_(start) {}
    iterator begin() const noexcept { return {graph_, first_, start_}; }
    iterator end() const noexcept { return {graph_, first_ + count_, start_}; }
    size_t size() const noexcept { return count_; }
    bool empty() const noexcept { return count_ == 0; }
    VIZRouteEdge operator[](size_t index) const noexcept { return {graph_, first_ + static_cast<uint32_t>(index), start_}; }
    // The edge records, side by side.
    const VIZRouteEdgeRecord* records() const noexcept;

private:
    VIZRouteGraph* graph_;
    uint32_t first_;
    uint32_t count_;
    uint32_t start_;
};

// A tile's index of its nodes under one integer key (node id or public ID): four bytes a slot,
// the node's position plus one, up to three quarters full; a probe compares the key of the node
// there. The first node under a key stays; entries are never removed.
template <class Key>
class VIZRouteNodeIndex {
public:
    // The position of the node under the key; -1 for none. keyAt(position) answers a node's key.
    template <class KeyAt>
    int64_t position(Key key, const KeyAt& keyAt) const noexcept
    {
        if (!slots_)
            return -1;
        for (size_t index = start(key);; index = (index + 1) & mask_) {
            const uint32_t slot = slots_[index];
            if (slot == 0)
                return -1;
            if (keyAt(slot - 1) == key)
                return slot - 1;
        }
    }

    template <class KeyAt>
    void insert(Key key, uint32_t position, const KeyAt& keyAt)
    {
        if (4 * (count_ + 1) > 3 * capacity())
            grow(capacity() == 0 ? 16 : 2 * capacity(), keyAt);
        uint32_t& slot = slotFor(key, keyAt);
        if (slot != 0)
            return;
        slot = position + 1;
        ++count_;
    }

    // Room for so many keys without growing.
    template <class KeyAt>
    void reserve(size_t count, const KeyAt& keyAt)
    {
        size_t size = 16;
        while (3 * size < 4 * count)
            size *= 2;
        if (size > capacity())
            grow(size, keyAt);
    }

private:
    size_t capacity() const noexcept { return slots_ ? mask_ + 1 : 0; }
    // Fibonacci hashing of the key's group of eight, the group's keys side by side: neighbouring
    // ids often lie in one cache line.
    size_t start(Key key) const noexcept
    {
        const auto bits = static_cast<uint64_t>(key);
        return (static_cast<size_t>(((bits >> 3) * 0x9E3779B97F4A7C15ULL) >> shift_) + (bits & 7)) & mask_;
    }

    template <class KeyAt>
    uint32_t& slotFor(Key key, const KeyAt& keyAt) noexcept
    {
        for (size_t index = start(key);; index = (index + 1) & mask_) {
            uint32_t& slot = slots_[index];
            if (slot == 0 || keyAt(slot - 1) == key)
                return slot;
        }
    }

    template <class KeyAt>
    void grow(size_t size, const KeyAt& keyAt)
    {
        const size_t oldCapacity = capacity();
        std::unique_ptr<uint32_t[]> old = std::move(slots_);
        slots_ = std::make_unique<uint32_t[]>(size);
        mask_ = size - 1;
        shift_ = 64;
        for (size_t bits = size; bits > 1; bits >>= 1)
            --shift_;
        for (size_t index = 0; index < oldCapacity; ++index) {
            if (old[index] != 0)
                slotFor(keyAt(old[index] - 1), keyAt) = old[index];
        }
    }

    std::unique_ptr<uint32_t[]> slots_;
    size_t mask_ = 0;
    size_t count_ = 0;
    unsigned shift_ = 64;
};

// The storage of a route tile's graph.
class VIZRouteGraph {
public:
    static constexpr uint32_t none = UINT32_MAX;
    static constexpr uint32_t foreignEnd = 0x80000000U;
    static constexpr uint32_t noEnd = UINT32_MAX;

    VIZRouteGraph(VIZRouteTile& tile, bool isHyper) : tile(tile), isHyper(isHyper), number_(numbers().add(this)) {}
    ~VIZRouteGraph() { numbers().remove(number_); }
    VIZRouteGraph(const VIZRouteGraph&) = delete;
    VIZRouteGraph& operator=(const VIZRouteGraph&) = delete;

    // The graph's number while it lives, never 0: how route paths name it in 32 bits.
    uint32_t number() const noexcept { return number_; }
    static VIZRouteGraph* withNumber(uint32_t number) noexcept { return numbers().at(number); }

    VIZRouteNode node(uint32_t position) noexcept { return {this, position}; }
    uint32_t numberOfNodes() const noexcept { return static_cast<uint32_t>(nodes.size()); }
    VIZRouteNode nodeForNodeId(uint32_t nodeId) noexcept;
    // Made on first use: only snapping asks tiles by public ID.
    VIZRouteNode nodeForPublicID(int64_t publicID);

    // Takes a node of the point, keys (those given) and marks, without edges.
    VIZRouteNode addNode(Point point, std::optional<int64_t> publicID, std::optional<uint32_t> nodeId, bool storedHyperMark, bool isHyperTileNode);
    // Room for so many nodes, edges and intermediate points.
    void reserve(size_t nodeCount, size_t edgeCount, size_t pointCount);
    // Takes an edge of the values as the node's last outgoing edge.
    VIZRouteEdge addStartEdge(uint32_t start, const VIZEdge& values);
    // Takes the record as the node's last outgoing edge, with its intermediate points and explicit
    // driving time; the node's edges move to the end of the edges when others came after them.
    VIZRouteEdge appendEdge(uint32_t start, const VIZRouteEdgeRecord& record, std::span<const float> pairs, float explicitDrivingTime);
    // The end that a destIdent text names, as an edge record's end (foreignEnd | index).
    uint32_t foreignEndOfDestIdent(std::string_view destIdent);
    uint32_t foreignEndOfNode(uint32_t nodeId, const String& tileKey);
    // The text of a foreign end: kept, or made of node id and tile key.
    Ref<String> destIdentOf(const VIZRouteForeignEnd& end) const;

    std::span<const float> pointsOfEdge(uint32_t edge) const noexcept
    {
        const uint32_t first = edge == 0 ? 0 : pointEnds[edge - 1];
        return {points.data() + first, pointEnds[edge] - first};
    }
    float explicitDrivingTime(uint32_t edge) const noexcept { return explicitDrivingTimes.empty() ? 0 : explicitDrivingTimes[edge]; }

    VIZRouteTile& tile;
    const bool isHyper;
    std::vector<VIZRouteNodeRecord> nodes;
    // Per node; 0 where it has none.
    std::vector<int64_t> publicIDs;
    std::vector<VIZRouteEdgeRecord> edges;
    // Per edge, the end of its intermediate points in points (floats): an edge's points follow
    // those of the edge before it.
    std::vector<uint32_t> pointEnds;
    std::vector<float> points;
    // Per edge once one has an explicit driving time, else empty.
    std::vector<float> explicitDrivingTimes;
    std::vector<VIZRouteForeignEnd> foreignEnds;
    // The tile keys that foreign ends name, as objects and as UTF-8.
    std::vector<Ref<String>> tileKeys;
    std::vector<std::string> tileKeyTexts;
    std::vector<Ref<String>> keptTexts;

private:
    using Numbers = VIZNumberedObjects<VIZRouteGraph, 1U << 20>;
    static Numbers& numbers()
    {
        static auto* numbers = new Numbers;
        return *numbers;
    }
    void indexNode(uint32_t position);
    uint32_t indexOfTileKey(std::string_view key);
    void moveEdgesToTheEnd(VIZRouteNodeRecord& node);

    const uint32_t number_;
    VIZRouteNodeIndex<uint32_t> nodeIdIndex_;
    std::mutex publicIDIndexLock_;
    std::atomic<bool> hasPublicIDIndex_ = false;
    VIZRouteNodeIndex<int64_t> publicIDIndex_;
};

inline VIZRouteTile* VIZRouteNode::tile() const noexcept { return graph_ ? &graph_->tile : nullptr; }
inline const VIZRouteNodeRecord& VIZRouteNode::record() const noexcept { return graph_->nodes[position_]; }
inline Point VIZRouteNode::point() const noexcept { return Point {record().x, record().y}; }
inline int64_t VIZRouteNode::publicID() const noexcept { return graph_->publicIDs[position_]; }
inline VIZRouteNode::Edges VIZRouteNode::startEdges() const noexcept
{
    const VIZRouteNodeRecord& node = record();
    return {graph_, node.firstEdge, node.edgeCount, position_};
}
inline const VIZRouteEdgeRecord* VIZRouteNode::Edges::records() const noexcept { return graph_->edges.data() + first_; }

inline const VIZRouteEdgeRecord& VIZRouteEdge::record() const noexcept { return graph_->edges[index_]; }
inline float VIZRouteEdge::explicitDrivingTime() const noexcept { return graph_->explicitDrivingTime(index_); }
inline std::span<const float> VIZRouteEdge::otherNodesPairs() const noexcept { return graph_->pointsOfEdge(index_); }
inline const VIZRouteForeignEnd* VIZRouteEdge::foreignEnd() const noexcept
{
    const uint32_t end = record().end;
    return end != VIZRouteGraph::noEnd && (end & VIZRouteGraph::foreignEnd) ? &graph_->foreignEnds[end & ~VIZRouteGraph::foreignEnd] : nullptr;
}
inline VIZRouteNode VIZRouteEdge::ownEnd() const noexcept
{
    const uint32_t end = record().end;
    if (end == VIZRouteGraph::noEnd)
        return {};
    if (!(end & VIZRouteGraph::foreignEnd))
        return {graph_, end};
    const uint32_t stop = graph_->foreignEnds[end & ~VIZRouteGraph::foreignEnd].stopPosition;
    return stop == VIZRouteGraph::none ? VIZRouteNode {} : VIZRouteNode {graph_, stop};
}
inline VIZRouteNode VIZRouteEdge::stopNode() const noexcept { return graph_->isHyper ? VIZRouteNode {} : ownEnd(); }
inline VIZRouteNode VIZRouteEdge::hyperStopNode() const noexcept { return graph_->isHyper ? ownEnd() : VIZRouteNode {}; }
