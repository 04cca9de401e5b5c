#include "Mapestra/RouteServer/VIZRouteSearch.h"

#include "Baserik/Logging/SRLog.h"
#include "Mapestra/RouteServer/VIZRouteServerController.h"
#include "Mapestra/RouteTiles/VIZRouteTile.h"
#include "Mapestra/Routing/VIZEdge.h"
#include "Mapestra/Routing/VIZNode.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>
#include <optional>
#include <string>

namespace {

constexpr float nearTargetForStreetRulesKm = 5;
constexpr int32_t componentsBeforeMainStreetRule = 11;

void logMissingStopNode(const VIZEdge& edge, bool hyperLayer, const String* key, std::optional<uint32_t> id)
{
    SRLog("%s", std::string(88, '*').c_str());
    SRLog("ATTENTION (hyperLayer = %d): We should have a stopNode by now! key %@ destTile %@ idOfDestNode %@", hyperLayer ? 1 : 0, key,
        edge.keyForDestTile(), id ? Number::numberWithUnsignedInt(*id) : nullptr);
    SRLog("%@", edge.description());
    SRLog("%s", std::string(88, '*').c_str());
}

} // namespace

VIZRouteSearch::VIZRouteSearch(VIZRouteServerController& controller, const SRVehicleProfile& profile)
    : controller_(controller), profile_(profile), arena_(std::make_shared<VIZRouteSearchArena>())
{
}

void VIZRouteSearch::holdTile(Ref<VIZRouteTile> tile)
{
    if (tile)
        arena_->tiles.push_back(std::move(tile));
}

VIZRoutePath& VIZRouteSearch::newPath(uint32_t optimizationPercentage) { return arena_->paths.emplace_back(optimizationPercentage); }

VIZRoutePath& VIZRouteSearch::newPath(VIZRoutePath& parent, VIZEdge& edge)
{
    VIZRoutePath& path = arena_->paths.emplace_back(parent);
    path.setEdge(&edge);
    return path;
}

Ref<VIZRouteTile> VIZRouteSearch::tileForKey(const String& key, bool hyperTile)
{
    auto& known = tiles_[hyperTile ? 1 : 0];
    const std::string name = key.utf8();
    if (auto found = known.find(name); found != known.end())
        return found->second;
    Ref<VIZRouteTile> tile = controller_.routeTileForKey(&key, hyperTile);
    known.emplace(name, tile);
    holdTile(tile);
    return tile;
}

VIZNode* VIZRouteSearch::stopNodeForEdge(VIZEdge* edge, bool hyperLayer)
{
    if (!edge) {
        SRLog("stopNodeForEdge: called with nil");
        return nullptr;
    }
    VIZNode* start = edge->startNode();
    bool hyper = hyperLayer && start && start->isHyperNode() && edge->isHyperEdge();
    if (VIZNode* known = hyper ? edge->hyperStopNode() : edge->stopNode())
        return known;
    const auto edgeKey = reinterpret_cast<uintptr_t>(edge);
    const bool askedHyper = hyper;
    auto& remembered = endsNotKeptByEdge_[askedHyper ? 1 : 0];
    if (VIZNode** found = remembered.find(edgeKey))
        return *found;
    // What the edge does not answer for this layer by itself is remembered: looking it up again
    // would parse its destIdent, find the tile and probe it on every visit.
    auto remember = [&](VIZNode* node) {
        if ((askedHyper ? edge->hyperStopNode() : edge->stopNode()) != node)
            remembered[edgeKey] = node;
        return node;
    };
    Ref<String> key = edge->keyForDestTileTryHard();
    const std::optional<uint32_t> id = edge->idOfDestNodeTryHard();
    VIZNode* node = nullptr;
    Ref<VIZRouteTile> tile;
    if (key && id) {
        tile = tileForKey(*key, hyper);
        node = tile ? tile->nodeForNodeId(*id) : nullptr;
        if (hyper && !node) {
            if (VIZNode* stop = edge->stopNode())
                return remember(stop);
            tile = tileForKey(*key, false);
            node = tile ? tile->nodeForNodeId(*id) : nullptr;
            hyper = false;
        }
    }
    if (!node) {
        logMissingStopNode(*edge, hyperLayer, key.get(), id);
        if (key)
            controller_.requestRebuildOfTileKey(*key);
        return nullptr;
    }
    // Only an end in the edge's own tile is kept in the shared edge; an end in another tile is
    // reached through that tile, which may be dropped from the cache while this edge lives on.
    const bool ownTile = start && start->hasPrimaryKey() && tile->nodeForNodeId(start->primaryKey()) == start;
    if (!ownTile)
        return remember(node);
    return remember(hyper && tile->isHyperRouteTile() ? edge->resolveHyperStopNode(node) : edge->resolveStopNode(node));
}

void VIZRouteSearch::registerRoutePath(VIZRoutePath& path, const VIZNode* node)
{
    if (node && node->hasPrimaryKey())
        table_[node->primaryKey()] = &path;
}

VIZRoutePath* VIZRouteSearch::registeredRoutePathToNode(const VIZNode* node)
{
    if (!node || !node->hasPrimaryKey())
        return nullptr;
    VIZRoutePath** registered = table_.find(node->primaryKey());
    return registered ? enabledOrForgotten(*registered) : nullptr;
}

VIZRoutePath* VIZRouteSearch::enabledOrForgotten(VIZRoutePath*& registered)
{
    if (registered && registered->isDisabled())
        registered = nullptr;
    return registered;
}

double VIZRouteSearch::cosineOfLatitude(const VIZNode& target)
{
    if (&target != cosineTarget_) {
        cosineTarget_ = &target;
        targetCosine_ = VIZNode::cosineOfLatitude(target.point());
    }
    return targetCosine_;
}

void VIZRouteSearch::prefetchExtensionsOf(const VIZNode& node) const
{
    // The edges, their end nodes and those nodes' table slots lie anywhere in memory: asking for
    // each level of all edges at once lets the loads overlap instead of following one another.
    const auto edges = node.startEdges();
    for (const VIZEdge* edge : edges)
        __builtin_prefetch(edge);
    for (const VIZEdge* edge : edges) {
        if (const VIZNode* stop = edge->stopNode())
            __builtin_prefetch(stop);
    }
    for (const VIZEdge* edge : edges) {
        if (const VIZNode* stop = edge->stopNode(); stop && stop->hasPrimaryKey())
            table_.prefetch(stop->primaryKey());
    }
}

void VIZRouteSearch::generateExtensions(VIZRoutePath& path, const VIZNode* target, bool hyperEdgesOnly, bool hyperLayer,
    std::vector<VIZRoutePath*>& extensions)
{
    if (path.hasAlreadyBeenExtended()) {
        SRLog("Has already been expanded: %@", path.description());
        return;
    }
    VIZNode* end = stopNodeForEdge(path.edge(), hyperLayer);
    if (!end)
        return;
    path.setEndNode(end);
    registerRoutePath(path, end);
    prefetchExtensionsOf(*end);
    const bool streetRules = !end->isHyperTileNode() && path.distanceToTarget() > nearTargetForStreetRulesKm;
    for (VIZEdge* listed : end->startEdges()) {
        VIZEdge& edge = *listed;
        if (hyperEdgesOnly && !edge.isHyperEdge())
            continue;
        const float edgeTime = edge.drivingTime(profile_);
        if (edgeTime < 0)
            continue;
        if (streetRules) {
            if (path.edge()->isPublicStreet() && !edge.isPublicStreet())
                continue;
            if (path.numberOfComponents() >= componentsBeforeMainStreetRule && path.edge()->isMainStreet() && !edge.isMainStreet())
                continue;
        }
        VIZNode* next = stopNodeForEdge(&edge, hyperLayer);
        if (!next) {
            SRLog("Failure in generateExtensions B ...");
            continue;
        }
        // One probe of the table serves the lookup and the registration of the new path.
        VIZRoutePath* noSlot = nullptr;
        VIZRoutePath*& slot = next->hasPrimaryKey() ? table_[next->primaryKey()] : noSlot;
        VIZRoutePath* registered = enabledOrForgotten(slot);
        if (registered == &path)
            continue;
        if (registered) {
            // Both costs normalised over the two paths, so time and length weigh alike.
            const double o = path.optimization();
            const float km = path.km() + edge.km();
            const float time = path.drivingTime() + edgeTime;
            const double timeWeight = o / ((registered->drivingTime() + time) * 0.5);
            const double lengthWeight = (1 - o) / ((km + registered->km()) * 0.5);
            const double candidateCost = timeWeight * time + lengthWeight * km;
            const double registeredCost = timeWeight * registered->drivingTime() + lengthWeight * registered->km();
            if (!(registeredCost > candidateCost))
                continue;
            registered->setDisabled();
        }
        VIZRoutePath& extension = newPath(path, edge);
        extension.setEndNode(next);
        extensions.push_back(&extension);
        slot = &extension;
        if (target)
            extension.calculateDistanceToTarget(*target, cosineOfLatitude(*target), edgeTime);
        else
            extension.calculateCostsWithEdgeDrivingTime(edgeTime);
    }
    path.setHasAlreadyBeenExtended();
}
