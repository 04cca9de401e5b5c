#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Ref.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class Array;
class Object;
class String;
class VIZTile;

// A node of the road graph as an object of its own: the OSM nodes of map tiles and of the node
// lists of ways (which fill its list of ways), and the values that a node of a route tile is
// made of or answers (VIZRouteNode): point, keys and marks. Route tiles keep their nodes in
// arrays of their own (VIZRouteGraph).
//
// Plain C++, not an Object: map tiles hold hundreds of thousands of them; a node meets objects
// only through its key-value access.
class VIZNode final {
public:
    explicit VIZNode(Point point);
    // From an OSM node row: "publicID" and "nodeId" as they come, the point from the
    // single-precision values of "x" and "y".
    explicit VIZNode(Object& nodeRow);
    ~VIZNode();
    VIZNode(const VIZNode&) = delete;
    VIZNode& operator=(const VIZNode&) = delete;

    // The route engine's one distance in km: the flat-earth distance with the longitude scaled at
    // the second point's latitude (so it is not symmetric), earth radius 6420.7 km.
    static float distanceBetweenPoint(Point point1, Point point2);
    // The same with the cosine of the second point's latitude given: searches measure many
    // distances to one target and work its cosine out once.
    static float distanceBetweenPoint(Point point1, Point point2, double cosineOfLatitude2)
    {
        const double dx = (point2.x - point1.x) * earthRadiusKm / 180 * distancePi * cosineOfLatitude2;
        const double dy = (point2.y - point1.y) * earthRadiusKm / 180 * distancePi;
        return static_cast<float>(std::sqrt(dx * dx + dy * dy));
    }
    static double cosineOfLatitude(Point point);
    // 100000000 when either node is missing.
    static float distanceBetweenVIZNode(const VIZNode* node1, const VIZNode* node2);
    // Store the distance from the node into distanceToDestination, a scratch value of searches.
    void calculateDistanceToPoint(Point point);
    void calculateDistanceToDesitination(const VIZNode& destination);
    float distanceToDestination() const noexcept { return distanceToDestination_; }

    // The stored hyper mark, written to and read from tile files ("isHyperKnote").
    bool storedIsHyperNode() const noexcept { return storedIsHyperNode_; }
    void setIsHyperNode(bool isHyperNode) noexcept { storedIsHyperNode_ = isHyperNode; }
    // Loaded from a hyper route tile: sets that flag and the stored hyper mark.
    void markNodeAsHyperTileNode() noexcept;
    bool isHyperTileNode() const noexcept { return isHyperTileNode_; }
    // A node with outgoing edges in its route tile.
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
    static constexpr double distancePi = 3.141592654;
    static constexpr double earthRadiusKm = 6420.7;

    // A node on one way keeps it here; from the second way on, all are in the list.
    Ref<Object> onlyWay_;
    std::unique_ptr<std::vector<Ref<Object>>> ways_;
    Point point_;
    int64_t publicID_ = 0;
    uint32_t primaryKey_ = 0;
    float distanceToDestination_ = 0;
    bool isKnote_ : 1 = false;
    bool isHyperTileNode_ : 1 = false;
    bool storedIsHyperNode_ : 1 = false;
    bool hasPublicID_ : 1 = false;
    bool hasPrimaryKey_ : 1 = false;
};
