#pragma once

#include "Mapestra/Styles/VIZWayKind.h"
#include "Platform/Core/Runtime/Ref.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class Object;
class SRVehicleProfile;
class String;
class VIZTile;

// The values of a directed edge of the route graph: a length, a way kind and the legal limits of
// the way, the end in another tile (`destIdent`, "nodeId#tileKey"), intermediate points, and a
// driving time that hyper edges carry. Route tiles keep their edges in arrays of their own
// (VIZRouteGraph); an edge object carries values into a tile (from text tiles, the map database,
// the hyper tile builder) and out of it (key-value access, descriptions). The cost model of edges
// is here, for both.
//
// Limits are kept in the units of the tile file (height and weight in tenths, truncated).
class VIZEdge final {
public:
    VIZEdge() = default;

    // Kinds of the hyper layer: motorway to tertiary link, and ferries.
    static constexpr bool isHyperEdgeWayKind(int32_t kind) noexcept
    {
        return (kind >= VIZWayKind::Motorway && kind <= VIZWayKind::TertiaryLink) || kind == VIZWayKind::Ferry;
    }
    // Motorway to tertiary link, residential, unclassified and ferries.
    static constexpr bool isMainStreetWayKind(int32_t kind) noexcept
    {
        return isHyperEdgeWayKind(kind) || kind == VIZWayKind::Residential || kind == VIZWayKind::Unclassified;
    }
    // Motorway to residential, unclassified and ferries.
    static constexpr bool isPublicStreetWayKind(int32_t kind) noexcept
    {
        return (kind >= VIZWayKind::Motorway && kind <= VIZWayKind::Residential) || kind == VIZWayKind::Unclassified || kind == VIZWayKind::Ferry;
    }
    // Public streets, paths, service ways and tracks: where a route may start or end.
    static constexpr bool isRoutableUnderCircumstancesWayKind(int32_t kind) noexcept
    {
        return isPublicStreetWayKind(kind) || kind == VIZWayKind::Path || kind == VIZWayKind::Service || kind == VIZWayKind::Track;
    }
    static constexpr float motorwayKmOf(int32_t kind, float km) noexcept { return kind == VIZWayKind::Motorway ? km : 0; }
    static constexpr float trunkKmOf(int32_t kind, float km) noexcept { return kind == VIZWayKind::Trunk || kind == VIZWayKind::Primary ? km : 0; }
    // Hours: -1 when the profile gives the way no speed above 0 (also with an explicit driving
    // time: a hyper edge over a low bridge stays closed for trucks); else the explicit driving
    // time when above 0, else km over the speed.
    static float drivingTimeOf(const SRVehicleProfile& profile, int32_t kind, int32_t maxspeed, float maxheight, float maxweight, float km,
        float explicitDrivingTime);
    static bool isRoutableOf(const SRVehicleProfile& profile, int32_t kind, int32_t maxspeed, float maxheight, float maxweight);
    // The number before "#" of a destIdent (its integer value) and the text after it; nothing
    // without "#".
    static std::optional<uint32_t> idOfDestIdent(const String* destIdent);
    static Ref<String> keyOfDestIdent(const String* destIdent);
    // Intermediate points as text, "x;y" each ("%f;%f"), joined by ","; points outside the world
    // box are logged (with the description of the edge) and left out.
    static Ref<String> textOfPoints(std::span<const float> pairs, const std::function<Ref<String>()>& describeEdge);
    // The points of such a text as x, y pairs of floats: each "x;y" part split at ";" (a part
    // without ";" has y 0); none when the text holds no ";".
    static std::vector<float> pairsOfPointsText(const String* text);
    // Metres and tonnes as single-precision tenths, truncated: 3.85 is 38, as the tile file has it.
    static uint16_t tenthsOf(float value) noexcept;

    bool isHyperEdge() const noexcept { return isHyperEdgeWayKind(kind_); }
    bool isMainStreet() const noexcept { return isMainStreetWayKind(kind_); }
    bool isPublicStreet() const noexcept { return isPublicStreetWayKind(kind_); }
    bool isRoutableUnderCircumstances() const noexcept { return isRoutableUnderCircumstancesWayKind(kind_); }
    bool isRoutable(const SRVehicleProfile& profile) const;
    float motorwayKm() const noexcept { return motorwayKmOf(kind_, km_); }
    // The km of trunk and primary roads.
    float trunkKm() const noexcept { return trunkKmOf(kind_, km_); }
    float drivingTime(const SRVehicleProfile& profile) const;

    std::optional<uint32_t> idOfDestNode() const { return idOfDestIdent(destIdent_.get()); }
    Ref<String> keyForDestTile() const { return keyOfDestIdent(destIdent_.get()); }
    // Names the end in another tile, forgetting the stop node.
    void setDestIdentWithNodeId(uint32_t nodeId, const String& tileKey);
    const Ref<String>& destIdent() const noexcept { return destIdent_; }
    void setDestIdent(Ref<String> destIdent) noexcept { destIdent_ = std::move(destIdent); }

    float km() const noexcept { return km_; }
    void setKm(float km) noexcept { km_ = km; }
    int32_t kind() const noexcept { return kind_; }
    void setKind(int32_t kind) noexcept;
    int32_t maxspeed() const noexcept { return maxspeed_; }
    // Km/h, kept within 0 to 65535.
    void setMaxspeed(int32_t maxspeed) noexcept;
    float maxheight() const noexcept { return fromTenths(maxheightTenths_); }
    void setMaxheight(float maxheight) noexcept { maxheightTenths_ = tenthsOf(maxheight); }
    float maxweight() const noexcept { return fromTenths(maxweightTenths_); }
    void setMaxweight(float maxweight) noexcept { maxweightTenths_ = tenthsOf(maxweight); }
    uint16_t maxheightTenths() const noexcept { return maxheightTenths_; }
    uint16_t maxweightTenths() const noexcept { return maxweightTenths_; }
    float explicitDrivingTime() const noexcept { return explicitDrivingTime_; }
    void setExplicitDrivingTime(float hours) noexcept { explicitDrivingTime_ = hours; }

    // The keys of the start and stop node, as a text tile names them ("startNodeId",
    // "stopNodeId") or as a tile's edge knows its nodes.
    struct NodeKeys {
        std::optional<uint32_t> nodeId;
        std::optional<int64_t> publicID;
    };
    const NodeKeys& startNode() const noexcept { return startNode_; }
    void setStartNode(NodeKeys keys) noexcept { startNode_ = keys; }
    const NodeKeys& stopNode() const noexcept { return stopNode_; }
    void setStopNode(NodeKeys keys) noexcept { stopNode_ = keys; }

    // The intermediate points: x, y pairs of floats, or a text given (otherNodesString).
    void setOtherNodesPairs(std::vector<float> pairs);
    void setOtherNodesString(Ref<String> text);
    uint32_t numberOfOtherNodes() const;
    // The text given, else the text of the pairs; empty without points.
    Ref<String> otherNodesString() const;
    // The pairs, else those of the text.
    std::vector<float> otherNodesPairs() const;

    // "km", "maxspeed" (nil below 1), "maxheight" and "maxweight" (nil unless above 0), "kind",
    // "startNodeId" and "stopNodeId", "destIdent", "otherNodesString"; nil for every other key.
    Ref<Object> valueForKey(const String& key) const;
    // The same keys; limits are taken only when given, a missing kind is 0. The tile is not used.
    void takeValue(Object* value, const String& key, VIZTile* tile);
    // "<VIZEdge km k kind n _startNode nodeId (publicID) -> nodeId publicID destIdent >"
    Ref<String> description() const;

private:
    static float fromTenths(uint16_t tenths) noexcept { return static_cast<float>(tenths / 10.0); }

    Ref<String> destIdent_;
    Ref<String> otherNodesString_;
    std::vector<float> otherNodesPairs_;
    NodeKeys startNode_;
    NodeKeys stopNode_;
    float km_ = 0;
    float explicitDrivingTime_ = 0;
    int16_t kind_ = 0;
    uint16_t maxspeed_ = 0;
    uint16_t maxheightTenths_ = 0;
    uint16_t maxweightTenths_ = 0;
};
