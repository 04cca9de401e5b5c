#pragma once

#include "Mapestra/RouteServer/VIZRoutePath.h"
#include "Mapestra/RouteServer/VIZRoutePathStore.h"
#include "Mapestra/RouteServer/VIZRoutePathTable.h"
#include "Mapestra/RouteTiles/VIZRouteGraph.h"
#include "Mapestra/Support/VIZFlatIndex.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class SRVehicleProfile;
class String;
class VIZRouteServerController;
class VIZRouteTile;

// What a search's answer keeps alive: its paths and every tile they pass through.
struct VIZRouteSearchArena {
    VIZRoutePathStore paths;
    std::vector<Ref<VIZRouteTile>> tiles;
};

// The state of one route search for one vehicle profile: the node-to-path table (one path per node,
// the cheapest so far), the paths made and the tiles touched. Searches share tiles with other
// threads and write nothing into them: an edge's end in another tile is reached through that
// tile, which the search holds, and remembered for the search.
class VIZRouteSearch {
public:
    VIZRouteSearch(VIZRouteServerController& controller, const SRVehicleProfile& profile);
    VIZRouteSearch(const VIZRouteSearch&) = delete;
    VIZRouteSearch& operator=(const VIZRouteSearch&) = delete;

    const SRVehicleProfile& profile() const noexcept { return profile_; }
    const std::shared_ptr<VIZRouteSearchArena>& arena() const noexcept { return arena_; }
    // Keeps the tile for the life of the arena.
    void holdTile(Ref<VIZRouteTile> tile);

    VIZRoutePath& newPath(uint32_t optimizationPercentage) { return arena_->paths.emplace_back(optimizationPercentage); }
    VIZRoutePath& newPath(VIZRoutePath& parent, VIZRouteEdge edge)
    {
        VIZRoutePath& path = arena_->paths.emplace_back(parent);
        path.setEdge(edge);
        return path;
    }

    // The end node of the edge: on the hyper layer when asked and the edge leaves a hyper node
    // along a major road, else on the normal layer; an end in another tile is looked up there.
    // None when it cannot be found (logged; the tile of the end is sent to be rebuilt).
    VIZRouteNode stopNodeForEdge(VIZRouteEdge edge, bool hyperLayer);

    // Extends the path by every outgoing edge of its end node that the profile may drive (only
    // hyper edges when asked), keeping for each node only the cheapest path that reaches it:
    // a cheaper one disables the one registered before. With a target, the new paths know their
    // distance to it. Marks the path extended; appends the new paths to the list.
    void generateExtensions(VIZRoutePath& path, VIZRouteNode target, bool hyperEdgesOnly, bool hyperLayer, std::vector<VIZRoutePath*>& extensions);

    // Asks the processor for what extending the paths after the one at the index will read.
    void prefetchAhead(const std::vector<VIZRoutePath*>& frontier, size_t index) const;

    void registerRoutePath(VIZRoutePath& path, VIZRouteNode node);
    // The path registered at the node; a disabled one is taken out of the table and nil answered.
    VIZRoutePath* registeredRoutePathToNode(VIZRouteNode node);
    // Starts an empty node-to-path table.
    void startNewTable()
    {
        table_->clear();
        slotsTakenByExtensions_ = false;
    }

private:
    // The end of the edge on the layer (hyper: the edge leaves a hyper node along a major road).
    VIZRouteNode endOfEdge(VIZRouteEdge edge, bool hyper, bool hyperLayerAsked);
    VIZRouteNode lookUpEnd(VIZRouteEdge edge, bool hyper, bool hyperLayerAsked);
    // The tile of the layer that holds the edge's end: named by its destIdent, else the tile of the
    // point of its stop node, else of its hyper stop node.
    VIZRouteTile* tileOfEnd(VIZRouteEdge edge, bool hyperTile);
    // The tile of the key, whose text is given beside it.
    VIZRouteTile* tileForKey(const String& key, std::string_view text, bool hyperTile);
    // The target's VIZNode::cosineOfLatitude, kept for the target last asked for.
    double cosineOfLatitude(VIZRouteNode target);
    // The registered path when it is enabled; a disabled one is taken out of the table.
    static VIZRoutePath* enabledOrForgotten(VIZRoutePath*& registered);
    // Registers a path being extended at its end, noting when that takes the slot of another.
    void reregister(VIZRoutePath& path, VIZRouteNode end);
    // VIZRouteEdge::drivingTime for the search's profile, with the speeds of ways looked up by kind
    // (and limits) instead of asked: wanted for every edge a search considers.
    float drivingTime(VIZRouteEdge edge)
    {
        const VIZRouteEdgeRecord& fields = edge.record();
        if (fields.maxspeed != 0 || fields.maxheightTenths != 0 || fields.maxweightTenths != 0 || fields.kind < 0 || fields.kind > 255)
            return drivingTimeOfLimitedEdge(edge);
        const float speed = speedOfKind_[fields.kind];
        if (!(speed > 0))
            return -1;
        const float explicitTime = edge.explicitDrivingTime();
        return explicitTime > 0 ? explicitTime : fields.km / speed;
    }
    // The same for a way with limits (or of a kind outside the table).
    [[gnu::noinline]] float drivingTimeOfLimitedEdge(VIZRouteEdge edge);

    VIZRouteServerController& controller_;
    const SRVehicleProfile& profile_;
    std::shared_ptr<VIZRouteSearchArena> arena_;
    // Node primary key → the path registered there; a path taken out leaves nullptr.
    VIZRoutePathTable::Holder table_ = VIZRoutePathTable::take();
    // Whether an extension registered its path over another one: until then, every path not yet
    // extended and not disabled is registered at the end it was made with.
    bool slotsTakenByExtensions_ = false;
    // Edge → its end node, per layer, where the edge does not keep it for that layer: an end in
    // another tile, or on the hyper layer the normal end of a hyper edge of a route tile.
    VIZFlatIndex<uintptr_t, VIZRouteNode> endsNotKeptByEdge_[2];
    // The profile's speed (km/h) on a way of each kind without limits; kinds outside are asked.
    float speedOfKind_[256];
    // The profile's speeds on ways with limits as asked last, by kind and limits (a few dozen
    // kinds of limits come up again and again).
    struct LimitedSpeed {
        bool filled = false;
        uint64_t kindAndLimits = 0;
        float speed = 0;
    };
    std::array<LimitedSpeed, 256> limitedSpeeds_;
    VIZRouteNode cosineTarget_;
    double targetCosine_ = 0;
    // The tiles looked up so far, per layer: by key text (nil where none exists), and the same by
    // the key objects of tiles and by the rough integers of points.
    std::unordered_map<std::string, VIZRouteTile*> tiles_[2];
    VIZFlatIndex<uintptr_t, VIZRouteTile*> tilesByKeyObject_[2];
    VIZFlatIndex<uint64_t, VIZRouteTile*> tilesByRoughIntegers_[2];
};
