#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class Object;
class SRVehicleProfile;
class String;
class VIZNode;
class VIZTile;

// A directed edge of the route graph: a length, a way kind and the legal limits of the way, from
// its start node to its stop node. An edge whose end lies in another tile names that end in
// `destIdent` ("nodeId#tileKey") until a search resolves it to the node of the other tile.
//
// Plain C++ like the nodes: the start node or its route tile owns an edge; edges point at nodes
// without owning them. The setters serve the building and reading of a tile, before the tile is
// shared; searches on several threads then read edges at the same time. The one thing a search
// writes into a shared edge is an end node of the edge's own tile that it resolved late
// (resolveStopNode, resolveHyperStopNode): set atomically, once.
//
// Route tiles hold millions of edges, so an edge keeps its limits in the units of the tile file
// (height and weight in tenths, truncated), its intermediate points in an array of its tile, and
// what few edges have (destIdent, points given as text, an explicit driving time) apart.
class VIZEdge final {
public:
    VIZEdge();
    ~VIZEdge();
    VIZEdge(const VIZEdge&) = delete;
    VIZEdge& operator=(const VIZEdge&) = delete;

    // Hands an edge whose start node was set by reading "startNodeId" to that node, which owns it
    // from then on, and answers it; an edge without start node is dropped (nullptr).
    static VIZEdge* attachToStartNode(std::unique_ptr<VIZEdge> edge);

    // Kinds of the hyper layer: motorway to tertiary link, and ferries.
    static bool isHyperEdgeWayKind(int32_t kind);
    bool isHyperEdge() const noexcept;
    // Motorway to tertiary link, residential, unclassified and ferries.
    bool isMainStreet() const noexcept;
    // Motorway to residential, unclassified and ferries.
    bool isPublicStreet() const noexcept;
    // Public streets, paths, service ways and tracks: where a route may start or end.
    bool isRoutableUnderCircumstances() const noexcept;
    // Whether the profile gives the edge a speed above 0.
    bool isRoutable(const SRVehicleProfile& profile) const;
    float motorwayKm() const noexcept;
    // The km of trunk and primary roads.
    float trunkKm() const noexcept;
    // Hours: -1 when the edge is closed for the profile (also an edge with an explicit driving
    // time: a hyper edge over a low bridge stays closed for trucks); else the explicit driving
    // time when above 0, else km over the profile's speed.
    float drivingTime(const SRVehicleProfile& profile) const;

    // The node id before "#" in destIdent, and the tile key after it.
    std::optional<uint32_t> idOfDestNode() const;
    Ref<String> keyForDestTile() const;
    // The same, falling back on the stop node and then the hyper stop node.
    std::optional<uint32_t> idOfDestNodeTryHard() const;
    Ref<String> keyForDestTileTryHard() const;
    // Names the end in another tile, forgetting the stop node.
    void setDestIdentWithNodeId(uint32_t nodeId, const String& tileKey);

    float km() const noexcept { return km_; }
    void setKm(float km) noexcept { km_ = km; }
    int32_t kind() const noexcept { return kind_; }
    void setKind(int32_t kind) noexcept;
    int32_t maxspeed() const noexcept { return maxspeed_; }
    // Km/h, kept within 0 to 65535.
    void setMaxspeed(int32_t maxspeed) noexcept;
    // Metres and tonnes, as single-precision tenths: 3.85 is kept as 3.8, as the tile file has it.
    float maxheight() const noexcept { return fromTenths(maxheightTenths_); }
    void setMaxheight(float maxheight) noexcept { maxheightTenths_ = toTenths(maxheight); }
    float maxweight() const noexcept { return fromTenths(maxweightTenths_); }
    void setMaxweight(float maxweight) noexcept { maxweightTenths_ = toTenths(maxweight); }
    // The same in tenths, as the tile file holds them.
    void setMaxheightTenths(uint16_t tenths) noexcept { maxheightTenths_ = tenths; }
    void setMaxweightTenths(uint16_t tenths) noexcept { maxweightTenths_ = tenths; }
    float explicitDrivingTime() const noexcept;
    void setExplicitDrivingTime(float hours);
    VIZNode* startNode() const noexcept { return startNode_; }
    void setStartNode(VIZNode* node) noexcept { startNode_ = node; }
    VIZNode* stopNode() const noexcept { return __atomic_load_n(&stopNode_, __ATOMIC_ACQUIRE); }
    void setStopNode(VIZNode* node) noexcept { __atomic_store_n(&stopNode_, node, __ATOMIC_RELEASE); }
    VIZNode* hyperStopNode() const noexcept { return __atomic_load_n(&hyperStopNode_, __ATOMIC_ACQUIRE); }
    void setHyperStopNode(VIZNode* node) noexcept { __atomic_store_n(&hyperStopNode_, node, __ATOMIC_RELEASE); }
    // Sets the end node unless one is set already, and answers the one that stays: searches on
    // several threads may resolve the same edge at once.
    VIZNode* resolveStopNode(VIZNode* node) noexcept { return resolveOnce(stopNode_, node); }
    VIZNode* resolveHyperStopNode(VIZNode* node) noexcept { return resolveOnce(hyperStopNode_, node); }
    // nil for an edge whose end lies in its own tile.
    const Ref<String>& destIdent() const noexcept;
    void setDestIdent(Ref<String> destIdent);
    // Whether the start node owns the edge (VIZNode::addStartEdge), rather than the tile.
    bool isOwnedByStartNode() const noexcept { return isOwnedByStartNode_; }
    void setOwnedByStartNode() noexcept { isOwnedByStartNode_ = true; }

    // The intermediate points as read from a binary tile: x, y pairs of floats that the edge's
    // tile keeps for as long as the edge.
    void setOtherNodePairs(const float* pairs, uint16_t numberOfPairs) noexcept;
    // The same, owned by the edge.
    void setOtherNodesBuffer(std::unique_ptr<float[]> pairs, uint16_t numberOfPairs);
    uint32_t numberOfOtherNodes() const noexcept { return numberOfOtherNodes_; }
    void setOtherNodesString(Ref<String> text);
    // The intermediate points as text, "x;y" each ("%f;%f"), joined by ",": the text given, or
    // made from the pairs on each request, leaving out points outside the world box; empty without
    // points.
    Ref<String> otherNodesString() const;
    // The points of that text as x, y pairs of floats: each "x;y" part split at ";" (a part
    // without ";" has y 0); none when the text holds no ";".
    std::vector<float> otherNodesPairs() const;

    // "km", "maxspeed" (nil below 1), "maxheight" and "maxweight" (nil unless above 0), "kind",
    // "startNodeId" and "stopNodeId" (the nodes' "nodeId"), "destIdent", "otherNodesString"; nil
    // for every other key.
    Ref<Object> valueForKey(const String& key) const;
    // The same keys. "startNodeId" looks the node up in the route tile being read (logged when it
    // is missing, and the edge then has no start node); "stopNodeId" sets the stop node, or the
    // hyper stop node in a hyper route tile, when the tile holds it. Limits are taken only when
    // given; a missing kind is 0.
    void takeValue(Object* value, const String& key, VIZTile* tile);
    // "<VIZEdge km k kind n _startNode nodeId (publicID) -> nodeId publicID destIdent >"
    Ref<String> description() const;

private:
    static VIZNode* resolveOnce(VIZNode*& field, VIZNode* node) noexcept
    {
        VIZNode* expected = nullptr;
        if (__atomic_compare_exchange_n(&field, &expected, node, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            return node;
        return expected;
    }

    // What only some edges have.
    struct Extras;
    Extras& extras();
    static float fromTenths(uint16_t tenths) noexcept { return static_cast<float>(tenths / 10.0); }
    static uint16_t toTenths(float value) noexcept;

    VIZNode* startNode_ = nullptr;
    VIZNode* stopNode_ = nullptr;
    VIZNode* hyperStopNode_ = nullptr;
    const float* otherNodePairs_ = nullptr;
    std::unique_ptr<Extras> extras_;
    float km_ = 0;
    uint16_t numberOfOtherNodes_ = 0;
    int16_t kind_ = 0;
    uint16_t maxspeed_ = 0;
    uint16_t maxheightTenths_ = 0;
    uint16_t maxweightTenths_ = 0;
    bool isOwnedByStartNode_ = false;
};
