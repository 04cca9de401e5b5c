// The nearest usable knote of a route tile to a point: where a route may start or end.

#include "Mapestra/RouteTiles/VIZRouteTile.h"

#include "Baserik/Logging/SRLog.h"
#include "Mapestra/Routing/VIZNode.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Searches a growing square around a point for the nearest knote that the given vehicle profile
// can use. knotesNear collects the knotes in the square; knoteForPoint drops the banned ones,
// sorts the rest by distance and takes the first that passes its edge tests. Knotes that fail are
// remembered across at most three passes, each starting with a wider square. Margins are in
// degrees of latitude.
constexpr double knoteMarginStep = 0.0015;
constexpr double knoteMarginLimit = 0.045;
constexpr int knotePasses = 3;

bool isListed(const std::vector<VIZRouteNode>& list, VIZRouteNode node) { return std::find(list.begin(), list.end(), node) != list.end(); }

// The knotes within the margin of the point, as the in-memory qualifiers compare them: the square
// of half-width m / cos(latitude) by m, bounds as single-precision numbers.
std::vector<VIZRouteNode> knotesNear(const VIZRouteTile::Nodes& nodes, Point point, double margin)
{
    // A degree of longitude shrinks with the cosine of the latitude, so the x margin is divided by
    // it: at y = 60 the cosine is about 0.5, and a margin of 0.0015 reaches about 0.003 to each
    // side in x.
    const double scale = std::cos(point.y / 180 * 3.1416);
    const auto left = static_cast<float>(point.x - margin / scale);
    const auto right = static_cast<float>(point.x - margin / scale + 2 * margin / scale);
    const auto bottom = static_cast<float>(point.y - margin);
    const auto top = static_cast<float>(point.y - margin + 2 * margin);
    std::vector<VIZRouteNode> near;
    for (const VIZRouteNode node : nodes) {
        const float x = node.record().x;
        const float y = node.record().y;
        if (node.isKnote() && x >= left && x <= right && y >= bottom && y <= top)
            near.push_back(node);
    }
    return near;
}

} // namespace

VIZRouteNode VIZRouteTile::knoteForPoint(Point point, const SRVehicleProfile& profile) const { return knoteForPoint(point, {}, profile); }

VIZRouteNode VIZRouteTile::knoteForPoint(Point point, const std::vector<VIZRouteNode>& blackListedNodes, const SRVehicleProfile& profile) const
{
    // The distances stay here: the nodes are shared with searches on other threads.
    std::vector<VIZRouteNode> discarded;
    double margin = knoteMarginStep;
    for (int pass = 0; pass < knotePasses; ++pass) {
        std::vector<VIZRouteNode> candidates;
        do {
            candidates = knotesNear(nodes(), point, margin);
            // Done inside the loop, so a square holding only blacklisted knotes counts as empty
            // and the search widens.
            std::erase_if(candidates, [&](VIZRouteNode node) { return isListed(blackListedNodes, node); });
            // Grows even after a hit: a find at 0.0015 leaves 0.003 here and 0.0045 at the end of
            // the pass, where the next one starts. Past the limit, a pass still searches once.
            margin += knoteMarginStep;
        } while (candidates.empty() && margin < knoteMarginLimit);
        // Wider squares contain the earlier ones, so knotes that already failed turn up again.
        std::erase_if(candidates, [&](VIZRouteNode node) { return isListed(discarded, node); });
        std::vector<std::pair<float, VIZRouteNode>> byDistance;
        for (const VIZRouteNode candidate : candidates)
            byDistance.emplace_back(VIZNode::distanceBetweenPoint(candidate.point(), point), candidate);
        // Knotes at equal distance keep the tile's node order.
        std::stable_sort(byDistance.begin(), byDistance.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [distance, candidate] : byDistance) {
            const std::vector<VIZRouteEdge> routable = candidate.routableStartEdges(profile);
            if (routable.size() < 2) {
                SRLog("Only %d startEdge(s) for %@. We better look for another one ...", static_cast<int>(routable.size()), candidate->description());
                discarded.push_back(candidate);
                continue;
            }
            // A single edge that passes is enough to accept the candidate.
            for (const VIZRouteEdge edge : routable) {
                if (!edge.isRoutableUnderCircumstances()) {
                    SRLog("Discarding B %@", candidate->description());
                    discarded.push_back(candidate);
                    continue;
                }
                SRLog("Yiepp, found %@ on routable edge %@", candidate->description(), edge->description());
                return candidate;
            }
        }
        margin += knoteMarginStep;
    }
    // The result is empty when no pass found a usable knote, so callers have to test it.
    return {};
}
