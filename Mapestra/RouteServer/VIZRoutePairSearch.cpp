// The route search between two knotes: a best-first search over partial routes in iterations.
// Every iteration extends each path of a bounded frontier by one edge, scores the new frontier with
// a penalty that rewards closeness to the target, and the search ends when no progress has been
// made for a number of iterations, or as soon as no path is left that could beat a route found.
// Far from the target it goes over hyper route tiles.

#include "Mapestra/RouteServer/VIZRouteServerController.h"

#include "Baserik/Logging/SRLog.h"
#include "Mapestra/RouteServer/VIZRouteSearch.h"
#include "Mapestra/RouteTiles/VIZRouteTile.h"
#include "Mapestra/Routing/VIZNode.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr size_t frontierLimit = 1200;
constexpr uint32_t maxRestarts = 5;
constexpr int staleIterationsWithResult = 160;
constexpr int staleIterationsWithoutResult = 680;
constexpr int staleIterationsBeforePenaltyReset = 11;
constexpr float hyperLayerOriginDistanceKm = 100;
constexpr float hyperLayerTargetDistanceKm = 30;
constexpr float keptNearTargetKm = 0.2f;
constexpr float acceptedDistanceKm = 1.0f;

VIZRouteSearchResult failure(Ref<String> message)
{
    SRLog("%@", message);
    return {nullptr, std::move(message), nullptr};
}

Ref<String> describe(VIZRouteNode node) { return node ? node.description() : nullptr; }

// Equal penalties keep the order in which the paths came.
void sortByPenalty(std::vector<VIZRoutePath*>& paths)
{
    std::stable_sort(paths.begin(), paths.end(), [](const VIZRoutePath* a, const VIZRoutePath* b) { return a->penalty() < b->penalty(); });
}

// The penalty above the arrival as one number that orders as they do: the penalty's bits turned so
// that they order as the penalties, the two zeros alike and no number last.
uint64_t rankOf(float penalty, uint32_t arrival)
{
    if (std::isnan(penalty))
        penalty = std::numeric_limits<float>::infinity();
    const uint32_t bits = std::bit_cast<uint32_t>(penalty == 0 ? 0.0f : penalty);
    const uint32_t ordered = (bits & 0x80000000U) ? ~bits : bits | 0x80000000U;
    return (static_cast<uint64_t>(ordered) << 32) | arrival;
}

// Sorts the numbers, each a rank of rankOf in arrival order, ascending: a stable counting pass per
// byte of the penalty, from the lowest, leaving out the bytes all of them share. Stable passes keep
// equal penalties in arrival order, so the bytes of the arrival need no pass of their own. Scratch
// is room the passes take turns with.
void sortByBytes(std::vector<uint64_t>& numbers, std::vector<uint64_t>& scratch)
{
    if (numbers.empty())
        return;
    constexpr unsigned firstPenaltyByte = 4;
    std::array<std::array<uint32_t, 256>, 8 - firstPenaltyByte> counts {};
    for (const uint64_t number : numbers) {
        for (unsigned byte = firstPenaltyByte; byte < 8; ++byte)
            ++counts[byte - firstPenaltyByte][(number >> (8 * byte)) & 0xFF];
    }
    scratch.resize(numbers.size());
    for (unsigned byte = firstPenaltyByte; byte < 8; ++byte) {
        std::array<uint32_t, 256>& starts = counts[byte - firstPenaltyByte];
        if (starts[(numbers.front() >> (8 * byte)) & 0xFF] == numbers.size())
            continue;
        uint32_t start = 0;
        for (uint32_t& count : starts)
            start += std::exchange(count, start);
        for (const uint64_t number : numbers)
            scratch[starts[(number >> (8 * byte)) & 0xFF]++] = number;
        numbers.swap(scratch);
    }
}

// The paths of the next frontier, in the order they came, each with what choosing among them
// needs: its penalty, the lowest penalty its continuations can get and whether it ends at the
// target. Worked out once a path's turn is over (a path extended may end at another node then),
// while it is still in the processor's cache.
class NextFrontier {
public:
    NextFrontier(VIZRouteNode target, float originToTarget) : target_(target), originToTarget_(originToTarget) {}

    std::vector<VIZRoutePath*>& paths() noexcept { return paths_; }
    void clear() noexcept
    {
        paths_.clear();
        values_.clear();
    }

    // Works out the values of the paths added since the last call.
    void noteNewPaths()
    {
        for (size_t index = values_.size(); index < paths_.size(); ++index) {
            VIZRoutePath& path = *paths_[index];
            path.calculatePenaltyWithDistanceBetweenOriginAndTarget(originToTarget_);
            values_.push_back({path.penalty(), path.lowestPenaltyOfContinuations(originToTarget_), path.lastNode() == target_});
        }
    }

    // Appends, in order, the paths at the target that are no results yet.
    void collectResults(std::vector<VIZRoutePath*>& results) const
    {
        for (size_t index = 0; index < paths_.size(); ++index) {
            VIZRoutePath* path = paths_[index];
            if (values_[index].atTarget && std::find(results.begin(), results.end(), path) == results.end()) {
                results.push_back(path);
                SRLog("Success (%d): Found:\n%@", static_cast<int>(results.size()), path->description());
            }
        }
    }

    // Once routes to the target are found, a path whose every continuation would rank behind the
    // best of them is of no use: dropping it leaves its place in the frontier to paths that still
    // can.
    void dropPathsThatCannotBeat(const std::vector<VIZRoutePath*>& results)
    {
        float bestResult = std::numeric_limits<float>::infinity();
        for (const VIZRoutePath* result : results)
            bestResult = std::min(bestResult, result->penalty());
        size_t kept = 0;
        for (size_t index = 0; index < paths_.size(); ++index) {
            if (values_[index].atTarget || values_[index].lowestPenalty < bestResult) {
                paths_[kept] = paths_[index];
                values_[kept++] = values_[index];
            }
        }
        paths_.resize(kept);
        values_.resize(kept);
    }

    // The frontier of the next iteration: the paths of lowest penalty, at most limit of them, in
    // the order sortByPenalty gives them. Only those are ordered, by penalty and then arrival; a
    // penalty that is no number (origin and target at one point) ranks last.
    void keepBest(size_t limit, std::vector<VIZRoutePath*>& frontier)
    {
        // Penalty and arrival order the candidates totally, as one number each: sorted by their
        // bytes without a comparison, which a sort of some thousand candidates per iteration
        // would mostly guess wrong.
        ranking_.clear();
        for (size_t index = 0; index < paths_.size(); ++index)
            ranking_.push_back(rankOf(values_[index].penalty, static_cast<uint32_t>(index)));
        sortByBytes(ranking_, scratch_);
        const size_t kept = std::min(limit, ranking_.size());
        frontier.clear();
        for (size_t rank = 0; rank < kept; ++rank)
            frontier.push_back(paths_[static_cast<uint32_t>(ranking_[rank])]);
    }

private:
    struct Values {
        float penalty;
        float lowestPenalty;
        bool atTarget;
    };

    VIZRouteNode target_;
    float originToTarget_;
    std::vector<VIZRoutePath*> paths_;
    std::vector<Values> values_;
    std::vector<uint64_t> ranking_;
    std::vector<uint64_t> scratch_;
};

// Whether a further iteration can make a new path: some path of the frontier is not at the target
// and not yet extended.
bool canGoOn(const std::vector<VIZRoutePath*>& frontier, VIZRouteNode target)
{
    return std::any_of(frontier.begin(), frontier.end(), [&](const VIZRoutePath* path) { return path->lastNode() != target && path->isExpandable(); });
}

} // namespace

VIZRouteSearchResult VIZRouteServerController::calculatePair(const VIZKnote& first, const VIZKnote& second, uint32_t optimization,
    const SRVehicleProfile& profile)
{
    if (!first || !second)
        return failure(String::format("Cannot start with firstNode %@ secondNode %@", describe(first.node), describe(second.node)));
    const VIZRouteNode origin = first.node;
    const VIZRouteNode target = second.node;
    if (origin.startEdges().empty()) {
        scheduleFixStartEdgesOfNode(origin);
        return failure(String::format("firstNode %@ has no startEdges!", origin.description()));
    }

    // Restarts from the nearest other knote keep the request's profile: a restart as a car would
    // send a heavy truck over the roads it was kept off.
    auto restart = [&]() {
        blackListStartNode(origin);
        std::vector<Point>* noPoints = nullptr;
        return knoteForPoint(origin.point(), noPoints, true, profile);
    };

    VIZRouteSearch search(*this, profile);
    search.holdTile(first.tile);
    search.holdTile(second.tile);
    std::vector<VIZRoutePath*> frontier;
    for (const VIZRouteEdge edge : origin.startEdges()) {
        // A start along a road the profile may not drive would make the whole route undrivable.
        if (edge.isRoutableUnderCircumstances() && edge.drivingTime(profile) >= 0) {
            VIZRoutePath& path = search.newPath(optimization);
            path.setEdge(edge);
            frontier.push_back(&path);
        }
    }
    if (frontier.empty()) {
        ++retryCounter_;
        if (retryCounter_ > maxRestarts)
            return failure(String::format("Couldn't find routable startEdges for %@!", origin.description()));
        SRLog("We retry from another knote (_retryCounter = %d)", retryCounter_);
        return calculatePair(restart(), second, optimization, profile);
    }

    const float originToTarget = VIZNode::distanceBetweenPoint(origin.point(), target.point());
    for (VIZRoutePath* path : frontier) {
        const VIZRouteNode end = search.stopNodeForEdge(path->edge(), false);
        path->setEndNode(end, false);
        search.registerRoutePath(*path, end);
        path->calculateDistanceToTarget(target, profile);
        path->setEnabled();
        path->calculatePenaltyWithDistanceBetweenOriginAndTarget(originToTarget);
    }

    const bool longRoute = originToTarget > hyperLayerOriginDistanceKm;
    float bestDistance = 9999999;
    std::optional<float> bestPenalty;
    int staleIterations = 0;
    std::vector<VIZRoutePath*> results;
    VIZRoutePath* best = nullptr;
    NextFrontier next(target, originToTarget);
    while (true) {
        next.clear();
        for (size_t index = 0; index < frontier.size(); ++index) {
            search.prefetchAhead(frontier, index);
            VIZRoutePath* path = frontier[index];
            if (path->lastNode() != target) {
                if (path->distanceToTarget() < keptNearTargetKm)
                    next.paths().push_back(path);
                if (path->isExpandable()) {
                    const bool hyperLayer = longRoute && path->distanceToTarget() > hyperLayerTargetDistanceKm;
                    search.generateExtensions(*path, target, false, hyperLayer, next.paths());
                }
            } else {
                next.paths().push_back(path);
            }
            next.noteNewPaths();
        }
        next.collectResults(results);
        if (!results.empty())
            next.dropPathsThatCannotBeat(results);
        next.keepBest(frontierLimit, frontier);
        if (!results.empty() && !canGoOn(frontier, target))
            break;

        if (frontier.empty()) {
            SRLog("extending the initial routePaths failed (_retryCounter = %d)! We try to start from scratch with another firstNode", retryCounter_);
            VIZKnote other = restart();
            ++retryCounter_;
            if (retryCounter_ > maxRestarts)
                return failure(String::format("Retry counter reached max number of attempts: %d", retryCounter_));
            return calculatePair(other, second, optimization, profile);
        }

        best = frontier.front();
        const float penalty = best->penalty();
        const float distance = best->distanceToTarget();
        bool progress = false;
        if (distance < bestDistance) {
            bestDistance = distance;
            progress = true;
            if (staleIterations >= staleIterationsBeforePenaltyReset)
                bestPenalty = penalty;
        }
        if (!bestPenalty || penalty < *bestPenalty) {
            bestPenalty = penalty;
            staleIterations = 0;
        } else {
            staleIterations = progress ? 0 : staleIterations + 1;
        }
        if (staleIterations > (results.empty() ? staleIterationsWithoutResult : staleIterationsWithResult))
            break;
    }

    if (results.empty()) {
        if (best->distanceToTarget() < acceptedDistanceKm) {
            SRLog("ATTENTION: Accepting RoutePath with distanceToTarget %f km as a result! Is that really what you want?", best->distanceToTarget());
            results.push_back(best);
        } else {
            SRLog("RoutePath with lowest penalty has too great distance %f!", best->distanceToTarget());
        }
    }
    if (results.empty())
        return failure(String::format("DESPERATIONCOUNT reached! Best path is still %2f km away from the target!", best->distanceToTarget()));
    sortByPenalty(results);
    SRLog("We found %d resultPaths:\n%@", static_cast<int>(results.size()), results.front()->description());
    return {results.front(), nullptr, search.arena()};
}
