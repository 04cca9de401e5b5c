#pragma once

#include "Mapestra/RouteServer/VIZRoutePath.h"
#include "Mapestra/Support/VIZBlockStore.h"
#include "Mapestra/Support/VIZFlatIndex.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class SRVehicleProfile;
class String;
class VIZEdge;
class VIZNode;
class VIZRouteServerController;
class VIZRouteTile;

// What a search's answer keeps alive: its paths and every tile they pass through.
struct VIZRouteSearchArena {
    VIZBlockStore<VIZRoutePath, 4096> paths;
    std::vector<Ref<VIZRouteTile>> tiles;
};

// The state of one route search for one vehicle profile: the node-to-path table (one path per node,
// the cheapest so far), the paths made and the tiles touched. Searches share tiles and nodes with
// other threads, so a search writes nothing into them but an edge's end node in the edge's own
// tile, once; ends in other tiles are reached through those tiles, which the search holds.
class VIZRouteSearch {
public:
    VIZRouteSearch(VIZRouteServerController& controller, const SRVehicleProfile& profile);
    VIZRouteSearch(const VIZRouteSearch&) = delete;
    VIZRouteSearch& operator=(const VIZRouteSearch&) = delete;

    const SRVehicleProfile& profile() const noexcept { return profile_; }
    const std::shared_ptr<VIZRouteSearchArena>& arena() const noexcept { return arena_; }
    // Keeps the tile for the life of the arena.
    void holdTile(Ref<VIZRouteTile> tile);

    VIZRoutePath& newPath(uint32_t optimizationPercentage);
    VIZRoutePath& newPath(VIZRoutePath& parent, VIZEdge& edge);

    // The end node of the edge: on the hyper layer when asked and the edge leaves a hyper node
    // along a major road, else on the normal layer; an end in another tile is looked up there.
    // nullptr when it cannot be found (logged; the tile of the end is sent to be rebuilt).
    VIZNode* stopNodeForEdge(VIZEdge* edge, bool hyperLayer);

    // Extends the path by every outgoing edge of its end node that the profile may drive (only
    // hyper edges when asked), keeping for each node only the cheapest path that reaches it:
    // a cheaper one disables the one registered before. With a target, the new paths know their
    // distance to it. Marks the path extended; appends the new paths to the list.
    void generateExtensions(VIZRoutePath& path, const VIZNode* target, bool hyperEdgesOnly, bool hyperLayer, std::vector<VIZRoutePath*>& extensions);

    void registerRoutePath(VIZRoutePath& path, const VIZNode* node);
    // The path registered at the node; a disabled one is taken out of the table and nil answered.
    VIZRoutePath* registeredRoutePathToNode(const VIZNode* node);
    // Starts an empty node-to-path table.
    void startNewTable() { table_.clear(); }

private:
    Ref<VIZRouteTile> tileForKey(const String& key, bool hyperTile);
    void prefetchExtensionsOf(const VIZNode& node) const;
    // The target's VIZNode::cosineOfLatitude, kept for the target last asked for.
    double cosineOfLatitude(const VIZNode& target);
    // The registered path when it is enabled; a disabled one is taken out of the table.
    static VIZRoutePath* enabledOrForgotten(VIZRoutePath*& registered);

    VIZRouteServerController& controller_;
    const SRVehicleProfile& profile_;
    std::shared_ptr<VIZRouteSearchArena> arena_;
    // Node primary key → the path registered there; a path taken out leaves nullptr.
    VIZFlatIndex<uint32_t, VIZRoutePath*> table_;
    // Edge → its end node, per layer, where the edge does not keep it for that layer: an end in
    // another tile, or on the hyper layer the normal end of a hyper edge of a route tile.
    VIZFlatIndex<uintptr_t, VIZNode*> endsNotKeptByEdge_[2];
    const VIZNode* cosineTarget_ = nullptr;
    double targetCosine_ = 0;
    // The tiles looked up so far by key, per layer; nil where none exists.
    std::unordered_map<std::string, Ref<VIZRouteTile>> tiles_[2];
};
