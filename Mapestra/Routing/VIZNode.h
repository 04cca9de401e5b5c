#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Ref.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class Array;
class Object;
class SRVehicleProfile;
class String;
class VIZEdge;
class VIZTile;

// A node of the in-memory road graph that route searches walk: a junction or the end of a way,
// called a knote once it has an outgoing edge. Map tiles and the node lists of ways use the same
// class for their OSM nodes, and fill its list of ways.
//
// Route tiles hold millions of nodes, so a node is plain C++, not an Object; it meets objects only
// through its key-value access. A tile owns its nodes and keeps each at one address (edges point
// at them); a node owns the outgoing edges handed to it, the tile those it read from its file,
// and then the list of them too.
class VIZNode final {
public:
    explicit VIZNode(Point point);
    // From an OSM node row: "publicID" and "nodeId" as they come, the point from the
    // single-precision values of "x" and "y".
    explicit VIZNode(Object& nodeRow);
    // A node with the other's publicID, nodeId and point, without edges or ways.
    static std::unique_ptr<VIZNode> nodeWithVIZNode(const VIZNode& other);
    ~VIZNode();
    VIZNode(const VIZNode&) = delete;
    VIZNode& operator=(const VIZNode&) = delete;

    // The route engine's one distance in km: the flat-earth distance with the longitude scaled at
    // the second point's latitude (so it is not symmetric), earth radius 6420.7 km.
    static float distanceBetweenPoint(Point point1, Point point2);
    // The same with the cosine of the second point's latitude given: searches measure many
    // distances to one target and work its cosine out once.
    static float distanceBetweenPoint(Point point1, Point point2, double cosineOfLatitude2);
    static double cosineOfLatitude(Point point);
    // 100000000 when either node is missing.
    static float distanceBetweenVIZNode(const VIZNode* node1, const VIZNode* node2);
    // Store the distance from the node into distanceToDestination, a scratch value of searches.
    void calculateDistanceToPoint(Point point);
    void calculateDistanceToDesitination(const VIZNode& destination);
    float distanceToDestination() const noexcept { return distanceToDestination_; }

    // Takes the edge into the node's outgoing edges, makes the node its start node and the node a
    // knote; answers the edge.
    VIZEdge& addStartEdge(std::unique_ptr<VIZEdge> edge);
    // The same for an edge the node's tile owns and keeps as long as the node.
    VIZEdge& addTileEdge(VIZEdge& edge);
    // Hands the node its outgoing edges, listed by its tile, which keeps the list and the edges as
    // long as the node; the node becomes their start node. Replaces the edges the node had.
    void setTileStartEdges(VIZEdge* const* edges, uint32_t count) noexcept;
    std::span<VIZEdge* const> startEdges() const noexcept { return {startEdges_, numberOfStartEdges_}; }
    // The outgoing edges that the profile may drive, in order.
    std::vector<VIZEdge*> routableStartEdges(const SRVehicleProfile& profile) const;
    size_t numberOfHyperStartEdges() const;

    // Whether the node joins hyper edges: loaded from a hyper route tile, or with more than two
    // outgoing hyper edges, or with two whose first two edges are a road and its own link (motorway,
    // trunk, primary, secondary or tertiary). The stored hyper mark plays no part.
    bool isHyperNode() const;
    // The stored hyper mark, written to and read from tile files ("isHyperKnote").
    bool storedIsHyperNode() const noexcept { return storedIsHyperNode_; }
    void setIsHyperNode(bool isHyperNode) noexcept { storedIsHyperNode_ = isHyperNode; }
    // Loaded from a hyper route tile: sets that flag and the stored hyper mark.
    void markNodeAsHyperTileNode() noexcept;
    bool isHyperTileNode() const noexcept { return isHyperTileNode_; }
    bool isKnote() const noexcept { return isKnote_; }
    void setIsKnote(bool isKnote) noexcept { isKnote_ = isKnote; }

    // The OpenStreetMap id and the primary key of the node's row ("nodeId"); a node made from a
    // point has neither.
    bool hasPublicID() const noexcept { return hasPublicID_; }
    int64_t publicID() const noexcept { return publicID_; }
    void setPublicID(int64_t publicID) noexcept;
    bool hasPrimaryKey() const noexcept { return hasPrimaryKey_; }
    uint32_t primaryKey() const noexcept { return primaryKey_; }
    void setPrimaryKey(uint32_t primaryKey) noexcept;
    Point point() const noexcept { return point_; }

    // The ways that reference the node (map side).
    void addWay(Object* way);
    // Removes every way equal to the given one.
    void removeWay(const Object* way);
    std::span<const Ref<Object>> ways() const noexcept;

    // Qualifiers for filtering nodes in memory: x ≥ left, x ≤ right, y ≥ bottom, y ≤ top, the
    // bounds as single-precision numbers.
    static Ref<Array> qualifiersForRect(const Rect& rect);

    // "x" and "y" (single-precision numbers), "publicID", "nodeId", "isKnoteAsNumber" (1 for a
    // knote, nil otherwise), "isHyperKnote" (the stored mark, 1 or 0), "distanceToDestination",
    // "description"; nil for every other key.
    Ref<Object> valueForKey(const String& key) const;
    // "x" and "y" (single precision), "publicID", "nodeId", "isHyperKnote"; the tile is not used.
    void takeValue(Object* value, const String& key, VIZTile* tile);
    // "<VIZNode nodeId (publicID) {x, y} HTN=hyper-tile flag>"
    Ref<String> description() const;

private:
    void releaseStartEdges() noexcept;

    // The outgoing edges: a list the node owns (its room the next power of two from 2), or its
    // tile's.
    VIZEdge** startEdges_ = nullptr;
    // A node on one way keeps it here; from the second way on, all are in the list.
    Ref<Object> onlyWay_;
    std::unique_ptr<std::vector<Ref<Object>>> ways_;
    Point point_;
    int64_t publicID_ = 0;
    uint32_t primaryKey_ = 0;
    float distanceToDestination_ = 0;
    uint32_t numberOfStartEdges_ = 0;
    bool ownsStartEdgeList_ : 1 = false;
    bool isKnote_ : 1 = false;
    bool isHyperTileNode_ : 1 = false;
    bool storedIsHyperNode_ : 1 = false;
    bool hasPublicID_ : 1 = false;
    bool hasPrimaryKey_ : 1 = false;
};
