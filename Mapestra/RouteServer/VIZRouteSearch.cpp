#include "Mapestra/RouteServer/VIZRouteSearch.h"

#include "Baserik/Logging/SRLog.h"
#include "Mapestra/RouteServer/VIZRouteServerController.h"
#include "Mapestra/RouteTiles/VIZRouteTile.h"
#include "Mapestra/Routing/VIZEdge.h"
#include "Mapestra/Routing/SRVehicleProfileWayKindExtension.h"
#include "Mapestra/Routing/VIZNode.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>
#include <optional>
#include <string>

namespace {

constexpr float nearTargetForStreetRulesKm = 5;
constexpr int32_t componentsBeforeMainStreetRule = 11;

void logMissingStopNode(VIZRouteEdge edge, bool hyperLayer, const String* key, std::optional<uint32_t> id)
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
    for (int32_t kind = 0; kind < 256; ++kind)
        speedOfKind_[kind] = static_cast<float>(velocityForWayKind(profile, kind, 0, 0, 0));
}

float VIZRouteSearch::drivingTimeOfLimitedEdge(VIZRouteEdge edge)
{
    const VIZRouteEdgeRecord& fields = edge.record();
    const uint64_t kindAndLimits = (static_cast<uint64_t>(static_cast<uint16_t>(fields.kind)) << 48) | (static_cast<uint64_t>(fields.maxspeed) << 32)
        | (static_cast<uint64_t>(fields.maxheightTenths) << 16) | fields.maxweightTenths;
    LimitedSpeed& known = limitedSpeeds_[((kindAndLimits * 0x9E3779B97F4A7C15ULL) >> 56) & 0xFF];
    if (!known.filled || known.kindAndLimits != kindAndLimits)
        known = {true, kindAndLimits, static_cast<float>(velocityForWayKind(profile_, fields.kind, fields.maxspeed, edge.maxheight(), edge.maxweight()))};
    // As VIZEdge::drivingTimeOf.
    if (!(known.speed > 0))
        return -1;
    const float explicitTime = edge.explicitDrivingTime();
    return explicitTime > 0 ? explicitTime : fields.km / known.speed;
}

void VIZRouteSearch::holdTile(Ref<VIZRouteTile> tile)
{
    if (tile)
        arena_->tiles.push_back(std::move(tile));
}

VIZRouteTile* VIZRouteSearch::tileForKey(const String& key, std::string_view text, bool hyperTile)
{
    // One tile per key and layer for the whole search, also should the cache drop it meanwhile:
    // a node is the same node on every way to it.
    auto& known = tiles_[hyperTile ? 1 : 0];
    std::string name(text);
    if (auto found = known.find(name); found != known.end())
        return found->second;
    Ref<VIZRouteTile> tile = controller_.routeTileForKey(&key, hyperTile);
    VIZRouteTile* looked = tile.get();
    known.emplace(std::move(name), looked);
    holdTile(std::move(tile));
    return looked;
}

VIZRouteTile* VIZRouteSearch::tileOfEnd(VIZRouteEdge edge, bool hyperTile)
{
    const int layer = hyperTile ? 1 : 0;
    if (const String* key = edge.destTileKey()) {
        // The key is an object of the edge's tile: the same object for every edge that names it.
        bool isNew = false;
        VIZRouteTile*& tile = tilesByKeyObject_[layer].emplace(reinterpret_cast<uintptr_t>(key), isNew);
        if (isNew)
            tile = tileForKey(*key, edge.destTileKeyText(), hyperTile);
        return tile;
    }
    VIZRouteNode node = edge.stopNode() ? edge.stopNode() : edge.hyperStopNode();
    if (!node)
        return nullptr;
    const Point point = node.point();
    const int32_t roughX = VIZMapTile::roughIntegerForDouble(point.x, 2);
    const int32_t roughY = VIZMapTile::roughIntegerForDouble(point.y, 2);
    bool isNew = false;
    const uint64_t code = (static_cast<uint64_t>(static_cast<uint32_t>(roughX)) << 32) | static_cast<uint32_t>(roughY);
    VIZRouteTile*& tile = tilesByRoughIntegers_[layer].emplace(code, isNew);
    if (isNew) {
        Ref<String> key = VIZMapTile::keyForRoughX(roughX, roughY);
        tile = tileForKey(*key, key->utf8(), hyperTile);
    }
    return tile;
}

VIZRouteNode VIZRouteSearch::stopNodeForEdge(VIZRouteEdge edge, bool hyperLayer)
{
    if (!edge) {
        SRLog("stopNodeForEdge: called with nil");
        return {};
    }
    return endOfEdge(edge, hyperLayer && edge.isHyperEdge() && edge.startNode().isHyperNode(), hyperLayer);
}

VIZRouteNode VIZRouteSearch::endOfEdge(VIZRouteEdge edge, bool hyper, bool hyperLayerAsked)
{
    if (VIZRouteNode known = hyper ? edge.hyperStopNode() : edge.stopNode())
        return known;
    // What the edge does not answer for this layer by itself is remembered: looking it up again
    // would find the tile and probe it on every visit.
    auto& remembered = endsNotKeptByEdge_[hyper ? 1 : 0];
    const auto edgeKey = reinterpret_cast<uintptr_t>(edge.identity());
    if (const VIZRouteNode* found = remembered.find(edgeKey))
        return *found;
    const VIZRouteNode node = lookUpEnd(edge, hyper, hyperLayerAsked);
    if (node)
        remembered[edgeKey] = node;
    return node;
}

VIZRouteNode VIZRouteSearch::lookUpEnd(VIZRouteEdge edge, bool hyper, bool hyperLayerAsked)
{
    const std::optional<uint32_t> id = edge.idOfDestNodeTryHard();
    VIZRouteNode node;
    if (id) {
        VIZRouteTile* tile = tileOfEnd(edge, hyper);
        node = tile ? edge.destNodeInGraph(tile->graph(), *id, hyper) : VIZRouteNode {};
        if (hyper && !node) {
            // A hyper edge of a route tile whose end is no node of the hyper layer: its normal end.
            if (VIZRouteNode stop = edge.stopNode())
                return stop;
            tile = tileOfEnd(edge, false);
            node = tile ? edge.destNodeInGraph(tile->graph(), *id, false) : VIZRouteNode {};
        }
    }
    if (!node) {
        Ref<String> key = edge.keyForDestTileTryHard();
        logMissingStopNode(edge, hyperLayerAsked, key.get(), id);
        if (key)
            controller_.requestRebuildOfTileKey(*key);
    }
    return node;
}

void VIZRouteSearch::registerRoutePath(VIZRoutePath& path, VIZRouteNode node)
{
    if (node && node.hasPrimaryKey())
        (*table_)[node.primaryKey()] = &path;
}

void VIZRouteSearch::reregister(VIZRoutePath& path, VIZRouteNode end)
{
    if (!end.hasPrimaryKey())
        return;
    VIZRoutePath*& slot = (*table_)[end.primaryKey()];
    if (slot && slot != &path)
        slotsTakenByExtensions_ = true;
    slot = &path;
}

VIZRoutePath* VIZRouteSearch::registeredRoutePathToNode(VIZRouteNode node)
{
    if (!node || !node.hasPrimaryKey())
        return nullptr;
    VIZRoutePath** registered = table_->find(node.primaryKey());
    return registered ? enabledOrForgotten(*registered) : nullptr;
}

VIZRoutePath* VIZRouteSearch::enabledOrForgotten(VIZRoutePath*& registered)
{
    if (registered && registered->isDisabled())
        registered = nullptr;
    return registered;
}

double VIZRouteSearch::cosineOfLatitude(VIZRouteNode target)
{
    if (target != cosineTarget_) {
        cosineTarget_ = target;
        targetCosine_ = VIZNode::cosineOfLatitude(target.point());
    }
    return targetCosine_;
}

namespace {

// How many paths ahead of the one being extended each step of its extension is asked for: the
// path, its end node, that node's edges and table slot, their ends, those ends' table slots and the
// paths registered there. Each load is under way some paths before it is needed and waits on the one
// before, so the loads of later paths overlap the work on this one.
constexpr size_t pathPrefetchDistance = 20;
constexpr size_t endPrefetchDistance = 12;
constexpr size_t edgesPrefetchDistance = 6;
constexpr size_t nextNodesPrefetchDistance = 3;
constexpr size_t slotsPrefetchDistance = 2;
constexpr size_t registeredPrefetchDistance = 1;

} // namespace

void VIZRouteSearch::prefetchAhead(const std::vector<VIZRoutePath*>& frontier, size_t index) const
{
    auto ahead = [&](size_t distance) { return index + distance < frontier.size() ? frontier[index + distance] : nullptr; };
    // The end nodes of the edges of a path's end, within its tile, in turn.
    auto forEachNextNode = [](const VIZRoutePath& path, const auto& visit) {
        const VIZRouteNode end = path.lastNode();
        if (!end)
            return;
        const VIZRouteNode::Edges edges = end.startEdges();
        const VIZRouteEdgeRecord* records = edges.records();
        const VIZRouteNodeRecord* nodes = end.graph()->nodes.data();
        for (size_t edge = 0; edge < edges.size(); ++edge) {
            if (!(records[edge].end & VIZRouteGraph::foreignEnd))
                visit(nodes[records[edge].end]);
        }
    };
    if (const VIZRoutePath* path = ahead(pathPrefetchDistance))
        __builtin_prefetch(path);
    if (const VIZRoutePath* path = ahead(endPrefetchDistance)) {
        if (const VIZRouteNode end = path->lastNode())
            __builtin_prefetch(&end.record());
    }
    if (const VIZRoutePath* path = ahead(edgesPrefetchDistance)) {
        if (const VIZRouteNode end = path->lastNode()) {
            // A node's edges often cross a cache line.
            const VIZRouteNode::Edges edges = end.startEdges();
            if (!edges.empty()) {
                __builtin_prefetch(edges.records());
                __builtin_prefetch(edges.records() + edges.size() - 1);
            }
            if (end.hasPrimaryKey())
                table_->prefetch(end.primaryKey());
        }
    }
    if (const VIZRoutePath* path = ahead(nextNodesPrefetchDistance))
        forEachNextNode(*path, [](const VIZRouteNodeRecord& next) { __builtin_prefetch(&next); });
    if (const VIZRoutePath* path = ahead(slotsPrefetchDistance)) {
        forEachNextNode(*path, [this](const VIZRouteNodeRecord& next) {
            if (next.hasNodeId)
                table_->prefetch(next.nodeId);
        });
    }
    if (const VIZRoutePath* path = ahead(registeredPrefetchDistance)) {
        forEachNextNode(*path, [this](const VIZRouteNodeRecord& next) {
            VIZRoutePath* const* registered = next.hasNodeId ? table_->find(next.nodeId) : nullptr;
            if (registered && *registered)
                __builtin_prefetch(*registered);
        });
    }
}

void VIZRouteSearch::generateExtensions(VIZRoutePath& path, VIZRouteNode target, bool hyperEdgesOnly, bool hyperLayer,
    std::vector<VIZRoutePath*>& extensions)
{
    if (path.hasAlreadyBeenExtended()) {
        SRLog("Has already been expanded: %@", path.description());
        return;
    }
    // The end the path was made with serves as long as the same layer is asked.
    VIZRouteNode end = path.endResolvedOnLayer(hyperLayer);
    if (!end)
        end = stopNodeForEdge(path.edge(), hyperLayer);
    if (!end)
        return;
    // A path is registered at the end it was made with, as long as no extension re-registered
    // another path over it: then it needs no second probe of the table.
    if (end != path.lastNode() || slotsTakenByExtensions_) {
        path.setEndNode(end, hyperLayer);
        reregister(path, end);
    }
    const bool streetRules = !end.isHyperTileNode() && path.distanceToTarget() > nearTargetForStreetRulesKm;
    const int32_t pathKind = path.edgeKind();
    const bool fromPublicStreet = VIZEdge::isPublicStreetWayKind(pathKind);
    const bool fromMainStreet = path.numberOfComponents() >= componentsBeforeMainStreetRule && VIZEdge::isMainStreetWayKind(pathKind);
    // Whether the edges of the end node go on on the hyper layer, asked once for all of them.
    const bool endIsHyperNode = hyperLayer && end.isHyperNode();
    const Point targetPoint = target ? target.point() : Point {};
    const double targetCosine = target ? cosineOfLatitude(target) : 0;
    for (const VIZRouteEdge edge : end.startEdges()) {
        const VIZRouteEdgeRecord& fields = edge.record();
        const bool isHyperEdge = VIZEdge::isHyperEdgeWayKind(fields.kind);
        if (hyperEdgesOnly && !isHyperEdge)
            continue;
        const float edgeTime = drivingTime(edge);
        if (edgeTime < 0)
            continue;
        if (streetRules) {
            if (fromPublicStreet && !VIZEdge::isPublicStreetWayKind(fields.kind))
                continue;
            if (fromMainStreet && !VIZEdge::isMainStreetWayKind(fields.kind))
                continue;
        }
        // Most ends lie in the edge's own tile, on the layer asked.
        const bool hyper = endIsHyperNode && isHyperEdge;
        const VIZRouteNode next = fields.end < VIZRouteGraph::foreignEnd && hyper == end.graph()->isHyper ? VIZRouteNode {end.graph(), fields.end}
                                                                                                       : endOfEdge(edge, hyper, hyperLayer);
        if (!next) {
            SRLog("Failure in generateExtensions B ...");
            continue;
        }
        // One probe of the table serves the lookup and the registration of the new path.
        VIZRoutePath* noSlot = nullptr;
        VIZRoutePath*& slot = next.hasPrimaryKey() ? (*table_)[next.primaryKey()] : noSlot;
        VIZRoutePath* registered = enabledOrForgotten(slot);
        if (registered == &path)
            continue;
        if (registered) {
            // Both costs normalised over the two paths, so time and length weigh alike.
            const double o = path.optimization();
            const float km = path.km() + fields.km;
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
        extension.setEndNode(next, hyperLayer);
        extensions.push_back(&extension);
        slot = &extension;
        if (target)
            extension.calculateDistanceToTargetAsChild(next.point(), targetPoint, targetCosine, fields.kind, fields.km, edgeTime);
        else
            extension.calculateCostsWithEdgeDrivingTime(edgeTime);
    }
    path.setHasAlreadyBeenExtended();
}
