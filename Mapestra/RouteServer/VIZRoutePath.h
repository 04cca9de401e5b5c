#pragma once

#include "Mapestra/RouteTiles/VIZRouteGraph.h"
#include "Mapestra/Routing/VIZNode.h"
#include "Mapestra/Support/VIZNumberedObjects.h"
#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Ref.h"

#include <cstdint>
#include <vector>

class Object;
class SRVehicleProfile;
class String;

// One partial route of a route search: its last edge and the partial route before it (its parent),
// with the totals of the whole route, its distance to the target and its penalty (lower is
// better). Paths form trees: many children share one parent. Disabling a path disables its whole
// subtree, so that paths beaten by a cheaper one stop being extended at once.
//
// Plain C++: a search makes hundreds of thousands of them in an arena it owns (VIZRouteSearch),
// and paths name each other and edges and nodes of tiles the search holds, without owning them.
// A path is one cache line: what extending it or comparing with it reads is one load. So it names
// paths and graphs by 32-bit numbers: a path by its block's number and its slot there (paths live
// in blocks of blockSlots slots aligned to their size, whose first slot holds the block's number;
// VIZRoutePathStore), a graph by its number (VIZRouteGraph::number).
class alignas(64) VIZRoutePath {
public:
    static constexpr unsigned slotBits = 12;
    static constexpr uint32_t blockSlots = 1U << slotBits;
    // The blocks of paths by number, and the number a block holds in its first slot.
    using BlockNumbers = VIZNumberedObjects<VIZRoutePath, (1U << (32 - slotBits)) - 1>;
    static BlockNumbers& blockNumbers()
    {
        static auto* numbers = new BlockNumbers;
        return *numbers;
    }
    struct BlockHeader {
        uint32_t number;
    };

    // initWithOptimization: — an initial path; optimization is the percentage of time against
    // distance (0 shortest, 100 fastest; more counts as 100).
    explicit VIZRoutePath(uint32_t optimizationPercentage);
    // initWithParentPath: — a child of the parent, with its optimization.
    explicit VIZRoutePath(VIZRoutePath& parent);
    VIZRoutePath(const VIZRoutePath&) = delete;
    VIZRoutePath& operator=(const VIZRoutePath&) = delete;

    VIZRouteEdge edge() const noexcept { return edgeGraph_ ? VIZRouteEdge {VIZRouteGraph::withNumber(edgeGraph_), edgeIndex_, edgeStart_} : VIZRouteEdge {}; }
    void setEdge(VIZRouteEdge edge) noexcept
    {
        edgeGraph_ = edge ? edge.graph()->number() : 0;
        edgeIndex_ = edge.index();
        edgeStart_ = edge.startNode().position();
        edgeKind_ = static_cast<int16_t>(edge.kind());
    }
    // The kind of the edge, kept beside it: extending a path asks for it when the edge's record
    // has long left the processor's cache.
    int32_t edgeKind() const noexcept { return edgeKind_; }
    VIZRoutePath* parentPath() const noexcept { return withHandle(parent_); }
    // Makes the path a child of another, as joining the segments of a route does.
    void setParentPath(VIZRoutePath* parent) noexcept { parent_ = handleOf(parent); }
    VIZRoutePath* rootPath() noexcept;

    // The node the path ends at, as the search resolved it (in this tile or in another one);
    // without it the edge's stop node, else its hyper stop node.
    VIZRouteNode lastNode() const noexcept { return endGraph_ ? VIZRouteNode {VIZRouteGraph::withNumber(endGraph_), endPosition_} : endOfEdge(); }
    // Sets the end as the search resolved it on the layer asked (VIZRouteSearch::stopNodeForEdge).
    void setEndNode(VIZRouteNode node, bool hyperLayerAsked) noexcept
    {
        endGraph_ = node ? node.graph()->number() : 0;
        endPosition_ = node.position();
        endOnHyperLayerAsked_ = hyperLayerAsked;
    }
    // The end resolved when the same layer was asked; none when another layer was or none is set.
    VIZRouteNode endResolvedOnLayer(bool hyperLayerAsked) const noexcept
    {
        return endGraph_ && endOnHyperLayerAsked_ == hyperLayerAsked ? VIZRouteNode {VIZRouteGraph::withNumber(endGraph_), endPosition_} : VIZRouteNode {};
    }
    // The parent's first node, or the edge's start node.
    VIZRouteNode firstNode() const noexcept;
    // The start node, then the last node of every path down to this one.
    std::vector<VIZRouteNode> nodeArray() const;
    // The route's points: the start node's, every intermediate point of every edge and the end
    // node of each edge that is no node of a hyper tile; points outside the world box are logged
    // and left out.
    std::vector<Point> pointArray() const;

    // Totals of the whole route, computed by calculateCosts; reading them before raises
    // InternalInconsistencyException.
    float km() const { return requireCosts(km_); }
    float motorwayKm() const { return requireCosts(motorwayKm_); }
    // The km on trunk and primary roads, summed along the route when asked: nothing in a search
    // reads it.
    float trunkKm() const;
    float drivingTime() const { return requireCosts(drivingTime_); }
    // Overwrite the totals (joining segments).
    void setKm(float km) noexcept { km_ = km; }
    void setMotorwayKm(float km) noexcept { motorwayKm_ = km; }
    void setDrivingTime(float hours) noexcept { drivingTime_ = hours; }
    // Hours at 50 km/h off motorways and 70 km/h on them: what route responses report.
    float roughDrivingTime() const;

    // Each total is the edge's value for the profile plus the parent's total.
    void calculateCosts(const SRVehicleProfile& profile);
    // The same with the edge's driving time for the profile known already.
    void calculateCostsWithEdgeDrivingTime(float edgeDrivingTime);
    // The distance from the last node to the target (999999 without last node, logged), the count
    // of steps that came closer and of edges, then the costs.
    void calculateDistanceToTarget(VIZRouteNode target, const SRVehicleProfile& profile);
    // The same with the edge's driving time and the cosine of the target's latitude
    // (VIZNode::cosineOfLatitude) known already.
    void calculateDistanceToTarget(VIZRouteNode target, double targetCosine, float edgeDrivingTime);
    // The same for a path just made as a child, whose end lies at the point and whose edge has the
    // kind, length and driving time given: what a search does for each path it makes.
    void calculateDistanceToTargetAsChild(Point end, Point target, double targetCosine, int32_t edgeKind, float edgeKm, float edgeDrivingTime) noexcept
    {
        const VIZRoutePath& parent = *parentPath();
        distanceToTarget_ = VIZNode::distanceBetweenPoint(end, target, targetCosine);
        approaching_ = parent.approaching_ + (parent.distanceToTarget_ > distanceToTarget_ ? 1 : 0);
        numberOfComponents_ = parent.numberOfComponents_ + 1;
        motorwayKm_ = VIZEdge::motorwayKmOf(edgeKind, edgeKm) + parent.motorwayKm_;
        km_ = edgeKm + parent.km_;
        drivingTime_ = edgeDrivingTime + parent.drivingTime_;
        costsHaveBeenCalculated_ = true;
    }
    // 2.2 × distanceToTarget / D + 2.2 × components / approaching + o × drivingTime / (D / 50)
    // + (1 − o) × km / D, with D the straight distance from origin to target.
    void calculatePenaltyWithDistanceBetweenOriginAndTarget(float distance);
    float penalty() const noexcept { return penalty_; }
    // The lowest penalty any route continuing this one can get at the target: the distance term
    // gone, every further edge coming closer, no more time driven and no more km than (nine
    // tenths of) the straight distance left. Totals only grow, so no continuation goes below it.
    float lowestPenaltyOfContinuations(float distance) const noexcept;
    float distanceToTarget() const noexcept { return distanceToTarget_; }
    float optimization() const noexcept { return static_cast<float>(optimizationPercentage_) / 100; }
    int32_t approaching() const noexcept { return approaching_; }
    int32_t numberOfComponents() const noexcept { return numberOfComponents_; }

    void setEnabled() noexcept { enabling_ = enabled; }
    // Disables the path and every path below it that inherits its state.
    void setDisabled() noexcept;
    bool isDisabled() const noexcept { return disabled_; }
    bool hasAlreadyBeenExtended() const noexcept { return hasAlreadyBeenExtended_; }
    void setHasAlreadyBeenExtended() noexcept { hasAlreadyBeenExtended_ = true; }
    // Not yet extended and not disabled.
    bool isExpandable() const noexcept { return !hasAlreadyBeenExtended_ && !disabled_; }

    // "distance" (km), "tollDistance" (motorway km), "timeToDrive" (rough driving time),
    // "maxheight" and "maxweight" (the smallest limit along the route; nil without one); nil for
    // every other key.
    Ref<Object> valueForKey(const String& key) const;
    // The smallest limit along the route, 0 without one.
    float smallestMaxheight() const noexcept;
    float smallestMaxweight() const noexcept;
    Ref<String> description() const;

private:
    float requireCosts(float total) const
    {
        if (!costsHaveBeenCalculated_) [[unlikely]]
            raiseCostsNotCalculated();
        return total;
    }
    [[noreturn, gnu::cold]] static void raiseCostsNotCalculated();
    // The edge's stop node, else its hyper stop node.
    VIZRouteNode endOfEdge() const noexcept;
    // The penalty from its terms of the distance to the target and of detours, adding those of
    // time and length (with the km given still to drive).
    float penaltyWith(double distanceTerms, float distance, float kmStillToDrive = 0) const noexcept;

    // The path of a handle (none for 0) and the handle of a path.
    static VIZRoutePath* withHandle(uint32_t handle) noexcept
    {
        return handle ? blockNumbers().at(handle >> slotBits) + (handle & (blockSlots - 1)) : nullptr;
    }
    static uint32_t handleOf(const VIZRoutePath* path) noexcept;

    // What setEnabled and setDisabled said; a path neither was said of follows its parent.
    enum Enabling : uint8_t { inherited, enabled, disabledByItself };

    uint32_t parent_ = 0;
    // The children, for disabling a subtree.
    uint32_t firstChild_ = 0;
    uint32_t nextSibling_ = 0;
    // The edge and the node the path ends at: graph number (0 for none), index or position.
    uint32_t edgeGraph_ = 0;
    uint32_t edgeIndex_ = 0;
    uint32_t edgeStart_ = 0;
    uint32_t endGraph_ = 0;
    uint32_t endPosition_ = 0;
    float penalty_ = 0;
    float distanceToTarget_ = 0;
    float motorwayKm_ = 0;
    float km_ = 0;
    float drivingTime_ = 0;
    int32_t approaching_ = 1;
    int32_t numberOfComponents_ = 1;
    int16_t edgeKind_ = 0;
    uint8_t optimizationPercentage_ = 0;
    uint8_t enabling_ : 2 = inherited;
    bool endOnHyperLayerAsked_ : 1 = false;
    bool costsHaveBeenCalculated_ : 1 = false;
    bool hasAlreadyBeenExtended_ : 1 = false;
    bool disabled_ : 1 = false;
};
static_assert(sizeof(VIZRoutePath) == 64, "a path is one cache line");

inline uint32_t VIZRoutePath::handleOf(const VIZRoutePath* path) noexcept
{
    if (!path)
        return 0;
    const auto address = reinterpret_cast<uintptr_t>(path);
    const uintptr_t block = address & ~(uintptr_t {blockSlots * sizeof(VIZRoutePath)} - 1);
    return (reinterpret_cast<const BlockHeader*>(block)->number << slotBits) | static_cast<uint32_t>((address - block) / sizeof(VIZRoutePath));
}
