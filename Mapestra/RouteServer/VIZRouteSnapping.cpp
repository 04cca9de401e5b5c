// Snapping a point of a route request to a knote of the route graph: through the nearest OSM node
// of the point's map tile, along its highway to the nearer junction.

#include "Mapestra/RouteServer/VIZRouteServerController.h"

#include "Baserik/Logging/SRLog.h"
#include "Mapestra/Entities/Highway.h"
#include "Mapestra/RouteServer/VIZRouteServerMaster.h"
#include "Mapestra/RouteTiles/VIZRouteTile.h"
#include "Mapestra/Routing/VIZNode.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <optional>

namespace {

// Map tiles larger than this take too long to read for one point.
constexpr unsigned long long largestSnappingMapTileBytes = 400000;

std::optional<unsigned long long> fileSizeAtPath(const String& path)
{
    auto attributes = FileManager::defaultManager().attributesOfItemAtPath(path);
    auto* size = attributes ? as<Number>(attributes->objectForKey("FileSize")) : nullptr;
    if (!size)
        return std::nullopt;
    return size->unsignedLongLongValue();
}

Ref<Array> numbersOf(const std::vector<int64_t>& ids)
{
    auto numbers = MutableArray::array();
    for (int64_t id : ids)
        numbers->addObject(Number::numberWithLongLong(id).get());
    return numbers;
}

} // namespace

// Tries the map tile first: the nearest node, a highway through it, then the nearer junction on
// that. When a step finds nothing, the route tile's own search for the point decides, and without
// a route tile the knote is empty. pointValues receives the way between the nearest node and the
// junction; null marks a middle node, for which no map tile is read from disk, though a cached one
// is used.
VIZKnote VIZRouteServerController::knoteForPoint(Point point, std::vector<Point>* pointValues, bool forward, const SRVehicleProfile& profile)
{
    auto key = VIZMapTile::mapTileKeyForPoint(point, 2);
    Ref<VIZMapTile> mapTile = routeServerMaster_->mapTileForKey(*key);
    Ref<VIZRouteTile> routeTile = routeTileForKey(key.get(), false);
    auto nearestKnoteOfRouteTile = [&]() -> VIZKnote {
        if (!routeTile)
            return {};
        return {routeTile->knoteForPoint(point, blackListedStartNodes(), profile), routeTile};
    };
    if (!mapTile) {
        if (!pointValues) {
            SRLog("No MapTile lookup for middle nodes! We lookup the node in the routeTile ...");
            return nearestKnoteOfRouteTile();
        }
        auto file = dataPath_->stringByAppendingPathComponent(*String::format("S_0.1/%@.ntf", key.get()));
        const std::optional<unsigned long long> size = fileSizeAtPath(*file);
        if (!size) {
            SRLog("No map tile %@: we lookup the node in the routeTile ...", file);
            return nearestKnoteOfRouteTile();
        }
        if (*size > largestSnappingMapTileBytes) {
            SRLog("MapTile too large (loading takes too long)! We lookup the node in the routeTile ...");
            return nearestKnoteOfRouteTile();
        }
        auto read = VIZMapTile::mapTileWithKey(key.get(), 2);
        if (Ref<Data> data = Data::withContentsOfFile(*file))
            read->setFileData(*data, true);
        // The tile is filled and marked before it is stored, because tiles in the cache are used
        // by other searches without its lock.
        read->setLoaded();
        mapTile = routeServerMaster_->setMapTile(read, *key);
    }

    const std::vector<int64_t> blackListedIDs = blackListedStartNodeIDs();
    Ref<Number> nearest = mapTile->publicIDOfNodeCloseToPoint(point, numbersOf(blackListedIDs).get());
    // From here on pointValues holds only what this call adds: an answer from the route tile, or a
    // nearest node that is itself a knote, leaves it empty.
    if (pointValues)
        pointValues->clear();
    if (!nearest)
        return nearestKnoteOfRouteTile();
    const int64_t nearestID = nearest->longLongValue();
    // A node that the route tile holds without its being a knote does not end the search; it goes
    // on along the highway.
    if (const VIZRouteNode knote = routeTile ? routeTile->nodeForNodeID(nearestID) : VIZRouteNode {}; knote && knote.isKnote()) {
        SRLog("Great, the closest node identified by nodeID %@ is already a knote!", nearest);
        return {knote, routeTile};
    }

    auto highways = mapTile->highwaysReferencingNodeWithPublicID(nearestID);
    // Several highways may share the node; only the last one listed is followed.
    auto* highway = highways && highways->count() ? as<Highway>(highways->lastObject()) : nullptr;
    if (!highway)
        return nearestKnoteOfRouteTile();
    const std::vector<VIZNode*>& records = highway->nodesArray();
    const auto count = static_cast<long>(records.size());
    long position = -1;
    for (long index = 0; index < count; ++index) {
        // There is no break, so the last occurrence counts. On a closed highway with the ids 5, 6,
        // 7, 5 and the nearest node 5 the position is 3, and only the way to the left is searched.
        if (records[static_cast<size_t>(index)]->publicID() == nearestID)
            position = index;
    }

    // The first junction from the position in one direction that its route tile holds.
    auto junctionToward = [&](long step) -> std::pair<VIZKnote, long> {
        for (long index = position + step; index >= 0 && index < count; index += step) {
            const VIZNode* record = records[static_cast<size_t>(index)];
            if (std::find(blackListedIDs.begin(), blackListedIDs.end(), record->publicID()) != blackListedIDs.end())
                continue;
            // The tile is chosen by the record's own point, as a highway can run on into another
            // tile. The knote keeps that tile with the node, which is only a graph pointer and a
            // position.
            auto tile = routeTileForKey(VIZMapTile::mapTileKeyForPoint(record->point(), 2).get(), false);
            if (const VIZRouteNode node = tile ? tile->nodeForNodeID(record->publicID()) : VIZRouteNode {})
                return {{node, tile}, index};
        }
        return {{}, -1};
    };
    auto [left, leftPosition] = position >= 1 ? junctionToward(-1) : std::pair<VIZKnote, long> {{}, -1};
    // An id not among the records leaves the position at -1, which switches off both directions;
    // at either end of the highway only the direction inward is searched.
    auto [right, rightPosition] = position >= 0 && position < count - 1 ? junctionToward(1) : std::pair<VIZKnote, long> {{}, -1};
    VIZKnote chosen;
    long chosenPosition = -1;
    if (left && right) {
        // Compares the distances from the requested point, not the length along the highway; at
        // equal distances the right one is chosen.
        const bool leftIsNearer = VIZNode::distanceBetweenPoint(left.node->point(), point) < VIZNode::distanceBetweenPoint(right.node->point(), point);
        SRLog(leftIsNearer ? "Choosing leftKnote" : "Choosing rightKnote");
        chosen = leftIsNearer ? left : right;
        chosenPosition = leftIsNearer ? leftPosition : rightPosition;
    } else if (left || right) {
        chosen = left ? left : right;
        chosenPosition = left ? leftPosition : rightPosition;
    } else {
        return nearestKnoteOfRouteTile();
    }
    if (pointValues) {
        const long step = chosenPosition >= position ? 1 : -1;
        // Both ends are included: from position 4 to a junction at 2 the points of records 4, 3
        // and 2 are added, and when forward is false they end up as 2, 3, 4.
        for (long index = position;; index += step) {
            pointValues->push_back(records[static_cast<size_t>(index)]->point());
            if (index == chosenPosition)
                break;
        }
        if (!forward)
            std::reverse(pointValues->begin(), pointValues->end());
    }
    SRLog("Identified closest knote: %@", chosen.node->description());
    return chosen;
}
