// Building hyper route tiles from route tiles: per tile, every hyper node with one hyper edge for
// each chain of major roads that leads from it to the next hyper node.

#include "Mapestra/RouteServer/VIZRouteServerController.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Maps/SRMapNode.h"
#include "Baserik/Routing/SRVehicleProfile.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Mapestra/RouteServer/VIZRouteSearch.h"
#include "Mapestra/RouteServer/VIZRouteServerMaster.h"
#include "Mapestra/RouteTiles/VIZRouteTile.h"
#include "Mapestra/Routing/VIZEdge.h"
#include "Mapestra/Routing/VIZNode.h"
#include "Mapestra/Tiles/VIZRect.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t hyperTileOptimization = 31;

// The route's points without its first and last, "x;y" each, joined by ",".
Ref<String> innerPointsText(const VIZRoutePath& path)
{
    const std::vector<Point> points = path.pointArray();
    Ref<MutableString> text = MutableString::string();
    for (size_t index = 1; index + 1 < points.size(); ++index) {
        if (text->length())
            text->appendString(*","_s);
        text->appendString(*String::format("%f;%f", points[index].x, points[index].y));
    }
    return as<String>(text->copy());
}

// The key of the route tile that holds the path's last node: the tile named by the last edge that
// left its tile, else the tile the path started in. A node's point does not tell: a node on a
// tile's border may lie in the tile on either side.
Ref<String> keyOfTileOfLastNode(const VIZRoutePath& path, const String& startKey)
{
    for (const VIZRoutePath* step = &path; step; step = step->parentPath()) {
        if (Ref<String> key = step->edge().keyForDestTile())
            return key;
    }
    return Ref<String>(const_cast<String*>(&startKey));
}

// A hyper edge whose end lies in the hyper tile itself: the node's copy may come later.
struct HyperEdgeEndingInTile {
    uint32_t from;
    size_t edge;
    uint32_t endNodeId;
};

// A hyper edge standing for the whole path, from the hyper node's copy to the path's last node.
void addHyperEdge(VIZRouteNode from, const VIZRoutePath& path, VIZRouteNode last, const String& tileKey, std::vector<HyperEdgeEndingInTile>& endsInTile)
{
    VIZEdge values;
    auto lastKey = keyOfTileOfLastNode(path, tileKey);
    const bool endsInThisTile = lastKey->isEqualToString(&tileKey);
    if (!endsInThisTile)
        values.setDestIdentWithNodeId(last.primaryKey(), *lastKey);
    values.setKm(path.km());
    values.setExplicitDrivingTime(path.drivingTime());
    values.setKind(path.edge().kind());
    values.setMaxheight(path.smallestMaxheight());
    values.setMaxweight(path.smallestMaxweight());
    values.setOtherNodesString(innerPointsText(path));
    from.addStartEdge(values);
    if (endsInThisTile)
        endsInTile.push_back({from.position(), from.startEdges().size() - 1, last.primaryKey()});
}

} // namespace

bool VIZRouteServerController::writeHyperTilesToPath(const String& path, const String* rectString)
{
    Ref<String> folder;
    Ref<VIZRect> rect;
    if (!routeFolderAndRect(path, rectString, folder, rect))
        return false;
    // The route tiles are read from that folder.
    dataPath_ = folder->stringByDeletingLastPathComponent();
    path_ = folder;
    return writeHyperTilesToPath(*folder, *rect, SRVehicleProfile::PKWProfile());
}

bool VIZRouteServerController::writeHyperTilesToPath(const String& folder, const VIZRect& rect, const SRVehicleProfile& profile)
{
    if (!isFolderAtPath(folder)) {
        SRLog("%@ is not a directory!", &folder);
        return false;
    }
    for (const auto& row : tileKeyRowsOfRect(rect)) {
        for (const Ref<String>& key : row) {
            Ref<VIZRouteTile> routeTile = routeTileForKey(key.get(), false);
            if (!routeTile)
                continue;
            auto hyperTile = VIZHyperRouteTile::hyperRouteTileWithKey(*key);
            VIZRouteSearch search(*this, profile);
            search.holdTile(routeTile);
            std::vector<HyperEdgeEndingInTile> endsInTile;
            for (const VIZRouteNode node : routeTile->nodes()) {
                if (!node.isHyperNode())
                    continue;
                const VIZRouteNode copy = hyperTile->insertCopyOfNode(node);
                search.startNewTable();
                std::vector<VIZRoutePath*> paths;
                // What each initial path's end was known as before the search resolved it.
                std::vector<VIZRouteNode> knownEnds;
                for (const VIZRouteEdge edge : node.routableStartEdges(profile)) {
                    if (!edge.isHyperEdge())
                        continue;
                    VIZRoutePath& path = search.newPath(hyperTileOptimization);
                    path.setEdge(edge);
                    path.setEnabled();
                    path.calculateCosts(profile);
                    knownEnds.push_back(path.lastNode());
                    const VIZRouteNode end = search.stopNodeForEdge(edge, false);
                    path.setEndNode(end, false);
                    search.registerRoutePath(path, end);
                    paths.push_back(&path);
                }
                bool firstPass = true;
                while (!paths.empty()) {
                    std::vector<VIZRoutePath*> next;
                    for (size_t index = 0; index < paths.size(); ++index) {
                        VIZRoutePath& path = *paths[index];
                        const VIZRouteNode last = firstPass ? knownEnds[index] : path.lastNode();
                        if (last == node)
                            continue;
                        if (last && last.isHyperNode() && !path.isDisabled()) {
                            addHyperEdge(copy, path, last, *key, endsInTile);
                        } else if (path.isExpandable()) {
                            search.generateExtensions(path, {}, true, false, next);
                        }
                    }
                    paths = std::move(next);
                    firstPass = false;
                }
            }
            for (const HyperEdgeEndingInTile& end : endsInTile)
                hyperTile->graph().node(end.from).startEdges()[end.edge].setStopNode(hyperTile->nodeForNodeId(end.endNodeId));
            if (!hyperTile->nodes().empty()) {
                SRLog("Saving route tile with %d nodes", static_cast<int>(hyperTile->nodes().size()));
                hyperTile->writeToPath(*folder.stringByAppendingPathComponent(*String::format("%@.htile", key.get())));
            }
        }
        routeServerMaster_->collectGarbage();
    }
    return true;
}
