/*
 * Computes the totals, the target distance and the penalty by which a route search ranks its
 * partial routes, and reads whole routes back out of the parent chain. A new child links itself to
 * its parent; its distance and costs then come from its edge plus the parent's stored totals, and
 * the penalty comes last because it reads all of them. Parents therefore have to be calculated
 * before their children. Queries over a whole route climb from the last path to the root and
 * reverse the chain where order matters. Disabling runs the other way, down the child lists.
 */
#include "Mapestra/RouteServer/VIZRoutePath.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Maps/SRMapNode.h"
#include "Mapestra/Routing/VIZNode.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>
#include <vector>

namespace {

// Large enough to rank such a path far behind: with origin and target 100 km apart, its distance
// term alone is about 22000.
constexpr float unknownDistanceToTarget = 999999;

// The smaller of two limits where both exist, else the one that does; 0 for none.
float smallerLimit(float edgeLimit, float parentLimit)
{
    // Zero means no limit here, so a plain minimum would let it win: 0 and 3.5 give 3.5, while 4
    // and 3.5 also give 3.5.
    if (!(edgeLimit > 0))
        return parentLimit;
    if (!(parentLimit > 0))
        return edgeLimit;
    return std::min(edgeLimit, parentLimit);
}

} // namespace

// The cap has to come before the narrowing: 300 becomes 100, whereas a bare cast to eight bits
// would make it 44.
VIZRoutePath::VIZRoutePath(uint32_t optimizationPercentage) : optimizationPercentage_(static_cast<uint8_t>(std::min(optimizationPercentage, 100U))) {}

VIZRoutePath::VIZRoutePath(VIZRoutePath& parent) : parent_(handleOf(&parent)), optimizationPercentage_(parent.optimizationPercentage_)
{
    // The child goes to the front of the parent's list, so siblings run from newest to oldest.
    // Both paths must lie in a path block, since handleOf reads the block's number from its first
    // slot.
    nextSibling_ = parent.firstChild_;
    parent.firstChild_ = handleOf(this);
    // A child made under a disabled path starts disabled, as setDisabled only reaches children
    // that exist when it runs.
    disabled_ = parent.disabled_;
}

VIZRoutePath* VIZRoutePath::rootPath() noexcept
{
    VIZRoutePath* path = this;
    while (VIZRoutePath* parent = path->parentPath())
        path = parent;
    return path;
}

VIZRouteNode VIZRoutePath::endOfEdge() const noexcept
{
    const VIZRouteEdge edge = this->edge();
    if (!edge)
        return {};
    if (VIZRouteNode stop = edge.stopNode())
        return stop;
    return edge.hyperStopNode();
}

VIZRouteNode VIZRoutePath::firstNode() const noexcept
{
    const VIZRoutePath* root = this;
    while (const VIZRoutePath* parent = root->parentPath())
        root = parent;
    return root->edgeGraph_ ? root->edge().startNode() : VIZRouteNode {};
}

std::vector<VIZRouteNode> VIZRoutePath::nodeArray() const
{
    std::vector<const VIZRoutePath*> chain;
    for (const VIZRoutePath* path = this; path; path = path->parentPath())
        chain.push_back(path);
    // The start node comes first, so a chain of n paths gives n + 1 nodes.
    std::vector<VIZRouteNode> nodes {firstNode()};
    for (auto path = chain.rbegin(); path != chain.rend(); ++path)
        nodes.push_back((*path)->lastNode());
    return nodes;
}

std::vector<Point> VIZRoutePath::pointArray() const
{
    std::vector<const VIZRoutePath*> chain;
    for (const VIZRoutePath* path = this; path; path = path->parentPath())
        chain.push_back(path);
    std::vector<Point> points;
    auto add = [&points](Point point, const char* what) {
        if (SRMapNode::isValidLocation(point))
            points.push_back(point);
        else
            SRLog("%s somePoint %@ is no valid location", what, textFromPoint(point));
    };
    if (const VIZRouteNode start = firstNode())
        add(start.point(), "startNode");
    for (auto step = chain.rbegin(); step != chain.rend(); ++step) {
        const VIZRoutePath& path = **step;
        if (!path.edgeGraph_)
            continue;
        const std::span<const float> pairs = path.edge().otherNodesPairs();
        // Each pair is one point. Testing index + 1 skips an unpaired last value and keeps an
        // empty span from underflowing the unsigned arithmetic.
        for (size_t index = 0; index + 1 < pairs.size(); index += 2)
            add(Point {pairs[index], pairs[index + 1]}, "middle");
        const VIZRouteNode stop = path.lastNode();
        if (stop && !stop.isHyperTileNode())
            add(stop.point(), "stopNode");
    }
    return points;
}

void VIZRoutePath::raiseCostsNotCalculated()
{
    throw InternalInconsistencyException("calculateCosts should have beed called");
}

// For 100 km with 70 of them on motorways this gives 30 / 50 + 70 / 70 = 1.6 hours, whatever the
// vehicle profile.
float VIZRoutePath::roughDrivingTime() const { return (km_ - motorwayKm_) / 50 + motorwayKm_ / 70; }

float VIZRoutePath::trunkKm() const
{
    // Called just for its check: the sum below is not stored, but asking too early raises as it
    // does for the other totals.
    requireCosts(0);
    // From the first edge on, as the other totals are summed.
    std::vector<const VIZRoutePath*> chain;
    for (const VIZRoutePath* path = this; path; path = path->parentPath())
        chain.push_back(path);
    float total = 0;
    for (auto path = chain.rbegin(); path != chain.rend(); ++path) {
        if ((*path)->edgeGraph_)
            total = (*path)->edge().trunkKm() + total;
    }
    return total;
}

void VIZRoutePath::calculateCosts(const SRVehicleProfile& profile) { calculateCostsWithEdgeDrivingTime(edgeGraph_ ? edge().drivingTime(profile) : 0); }

void VIZRoutePath::calculateCostsWithEdgeDrivingTime(float edgeDrivingTime)
{
    // Starting from zero lets the costs be calculated again without adding up twice. A path
    // without an edge ends with exactly its parent's totals.
    motorwayKm_ = 0;
    km_ = 0;
    drivingTime_ = 0;
    if (edgeGraph_) {
        const VIZRouteEdgeRecord& edge = this->edge().record();
        motorwayKm_ = VIZEdge::motorwayKmOf(edge.kind, edge.km);
        km_ = edge.km;
        drivingTime_ = edgeDrivingTime;
    }
    // Just the direct parent is read, as its totals already cover everything before it: 12 km
    // there and an edge of 3 km make 15.
    if (const VIZRoutePath* parent = parentPath()) {
        motorwayKm_ += parent->motorwayKm_;
        km_ += parent->km_;
        drivingTime_ += parent->drivingTime_;
    }
    costsHaveBeenCalculated_ = true;
}

void VIZRoutePath::calculateDistanceToTarget(VIZRouteNode target, const SRVehicleProfile& profile)
{
    calculateDistanceToTarget(target, VIZNode::cosineOfLatitude(target.point()), edgeGraph_ ? edge().drivingTime(profile) : 0);
}

void VIZRoutePath::calculateDistanceToTarget(VIZRouteNode target, double targetCosine, float edgeDrivingTime)
{
    if (const VIZRouteNode end = lastNode()) {
        distanceToTarget_ = VIZNode::distanceBetweenPoint(end.point(), target.point(), targetCosine);
    } else {
        SRLog("Failure in calculateDistanceToTarget ...");
        SRLog("stopNode really should exist here. Check edges of %@", edgeGraph_ ? edge().startNode().description() : nullptr);
        distanceToTarget_ = unknownDistanceToTarget;
    }
    if (const VIZRoutePath* parent = parentPath()) {
        // An equal distance does not count as closer. Both counters start at 1 and the approaching
        // one grows no faster than the components, so their ratio stays at 1 or more and never
        // divides by zero.
        approaching_ = parent->approaching_ + (parent->distanceToTarget_ > distanceToTarget_ ? 1 : 0);
        numberOfComponents_ = parent->numberOfComponents_ + 1;
    } else {
        approaching_ = 1;
        numberOfComponents_ = 1;
    }
    calculateCostsWithEdgeDrivingTime(edgeDrivingTime);
}

// With 100 km between origin and target, 50 km left, 4 components, 3 of them approaching, 60 km
// and 1 hour driven at 50 percent, the terms are 1.1 + 2.93 + 0.25 + 0.3, about 4.58. A distance
// of 0 yields infinity or no number, which callers must be able to rank.
void VIZRoutePath::calculatePenaltyWithDistanceBetweenOriginAndTarget(float distance)
{
    const double toTarget = 2.2 * distanceToTarget_ / distance;
    const double detours = 2.2 * numberOfComponents_ / approaching_;
    penalty_ = penaltyWith(toTarget + detours, distance);
}

// The path of the example above, 4.58 now, gets 2.2 + 0.25 + 0.5 × (60 + 45) / 100 = 2.975.
// NextFrontier drops paths by this value once a result exists, so a bound set too high would
// discard routes that could still win.
float VIZRoutePath::lowestPenaltyOfContinuations(float distance) const noexcept
{
    // Components over approaching steps is at least 1, and a road to the target is no shorter than
    // the straight line: of that, nine tenths are counted, which leaves room for road lengths
    // kept in hundredths of a km and for distances measured at the target's latitude. The sum is
    // formed in the penalty's order.
    return penaltyWith(2.2, distance, 0.9f * distanceToTarget_);
}

float VIZRoutePath::penaltyWith(double distanceTerms, float distance, float kmStillToDrive) const noexcept
{
    const float optimization = this->optimization();
    // Time is measured against driving the straight distance at 50 km/h, which makes it a plain
    // ratio like the length term. At 100 percent the length drops out, at 0 percent the time.
    const float time = optimization * drivingTime_ / (distance / 50);
    const float length = (1 - optimization) * (km_ + kmStillToDrive) / distance;
    return static_cast<float>(distanceTerms + time + length);
}

void VIZRoutePath::setDisabled() noexcept
{
    // Set before the early return, so a path that was disabled through its parent is also marked
    // as disabled by itself.
    enabling_ = disabledByItself;
    if (disabled_)
        return;
    // Iteratively down the subtree (routes are thousands of edges deep), on a stack each thread
    // keeps: a search disables paths for many of its candidates.
    thread_local std::vector<VIZRoutePath*> pending;
    // Clearing keeps the capacity, so later calls on the thread can reuse the memory.
    pending.clear();
    pending.push_back(this);
    while (!pending.empty()) {
        VIZRoutePath* path = pending.back();
        pending.pop_back();
        if (path->disabled_)
            continue;
        path->disabled_ = true;
        for (VIZRoutePath* child = withHandle(path->firstChild_); child; child = withHandle(child->nextSibling_)) {
            // A child marked enabled shields its whole subtree, since nothing below it is pushed.
            // One disabled by itself needs no visit: its own call has already gone down from
            // there.
            if (child->enabling_ == inherited)
                pending.push_back(child);
        }
    }
}

float VIZRoutePath::smallestMaxheight() const noexcept
{
    // Starting from 0, no limit, the climb takes the first limit it meets and then lowers it. A
    // path without an edge leaves it unchanged.
    float smallest = 0;
    for (const VIZRoutePath* path = this; path; path = path->parentPath())
        smallest = smallerLimit(path->edgeGraph_ ? path->edge().maxheight() : 0, smallest);
    return smallest;
}

float VIZRoutePath::smallestMaxweight() const noexcept
{
    float smallest = 0;
    for (const VIZRoutePath* path = this; path; path = path->parentPath())
        smallest = smallerLimit(path->edgeGraph_ ? path->edge().maxweight() : 0, smallest);
    return smallest;
}

Ref<Object> VIZRoutePath::valueForKey(const String& key) const
{
    // An absent limit becomes null, so the caller cannot mistake it for a limit of 0.
    auto limit = [](float value) -> Ref<Object> { return value > 0 ? Number::numberWithFloat(value) : nullptr; };
    if (key.isEqualToASCII("distance"))
        return Number::numberWithFloat(km());
    if (key.isEqualToASCII("tollDistance"))
        return Number::numberWithFloat(motorwayKm());
    if (key.isEqualToASCII("timeToDrive")) {
        // The rough estimate is reported here, not the profile's driving time that the penalty
        // uses.
        const float hours = roughDrivingTime();
        SRLog("roughDrivingTime %fh", hours);
        return Number::numberWithFloat(hours);
    }
    if (key.isEqualToASCII("maxheight"))
        return limit(smallestMaxheight());
    if (key.isEqualToASCII("maxweight"))
        return limit(smallestMaxweight());
    return nullptr;
}

Ref<String> VIZRoutePath::description() const
{
    // The fields are read directly, so a path can be logged before its costs are calculated, where
    // km() would raise.
    return String::format("<VIZRoutePath penalty %f distanceToTarget %f km %f components %d %@>", penalty_, distanceToTarget_, km_,
        numberOfComponents_, edgeGraph_ ? edge().description() : nullptr);
}
