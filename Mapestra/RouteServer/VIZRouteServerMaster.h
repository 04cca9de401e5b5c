#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Class.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class Array;
class String;
class VIZMapTile;
class VIZRect;
class VIZRouteTile;

// The cache of loaded tiles that all route computations of a process share: route tiles, hyper
// route tiles and the map tiles used for snapping, by tile key. It keeps the 2350 most recently
// stored route tiles; a route tile that goes takes the hyper and map tile of its key with it.
//
// Tiles are shared-owned: the cache holds them, and so does every search that touched them, so a
// tile the cache drops lives on until the last search using it ends. Every operation holds the
// cache's lock; the tiles handed out are used without it.
//
// It also starts the rebuild of tiles that searches found broken, each key at most once.
class VIZRouteServerMaster : public Object {
    OBJECT_CLASS(VIZRouteServerMaster)
public:
    // Runs the program with the arguments and does not wait for it.
    using ProgramRunner = std::function<void(const String& program, const Array& arguments)>;

    VIZRouteServerMaster();
    ~VIZRouteServerMaster() override;
    // The process's cache, made on first use.
    static VIZRouteServerMaster& sharedRouteServerMaster();

    // The cached route or hyper route tile of the key; nil when none is cached.
    Ref<VIZRouteTile> routeTileForKey(const String& key, bool hyperTile) const;
    // Stores the tile unless one is stored under the key already, and answers the one stored (the
    // earlier one wins). A route tile's key becomes the most recent and is no longer being loaded.
    // Garbage collection is then scheduled on the main thread.
    // A tile read from a file names the file and the time it was written before the reading.
    Ref<VIZRouteTile> setRouteTile(Ref<VIZRouteTile> tile, const String& key, bool hyperTile, const String* file = nullptr,
        std::optional<std::filesystem::file_time_type> written = std::nullopt);
    // Drops the route and hyper route tiles whose files were written again since they were read,
    // once the folder itself shows a change (tile files are renamed into it whole): the next
    // search reads the rebuilt tile, while searches under way keep the one they hold.
    void dropTilesRewrittenInFolder(const String& folder);
    Ref<VIZMapTile> mapTileForKey(const String& key) const;
    Ref<VIZMapTile> setMapTile(Ref<VIZMapTile> tile, const String& key);

    void registerTileIsBeingLoaded(const String& key);
    bool isTileBeingLoaded(const String& key) const;

    // Runs collectGarbage at the next pass of the main run loop (main thread).
    void startCollectGarbage();
    void collectGarbage();
    // Drops the oldest stored route tiles beyond the newest count, each with the hyper and map
    // tile of its key.
    void collectGarbageKeepTiles(size_t count);
    // Runs unloadTileForKey 120 seconds later (main thread).
    void startUnloadTileForKey(const String& key);
    // Drops the route and hyper route tile of the key; its map tile stays.
    void unloadTileForKey(const String& key);

    // Starts the rebuild of the route tile of the key in a program of its own: the route/tile
    // program (setting "VIZRouteServerProgram"; default the "RouteServer" program beside this
    // process's) with the arguments "0", "rewriteTiles:<data path>@<x>,<y>,0.01,0.01" and the
    // configuration path, without a shell. Only keys of the form "-8.5_49.1" are taken, each at
    // most once for the life of the cache; its outcome is not watched.
    void startVIZServiceForTileKey(const String& key, const String& dataPath, const String& configurationPath);
    // Whether the knote of the keys is to be repaired: YES the first time it is asked for, NO ever
    // after for the life of the cache, whichever controller asks.
    bool registerRepairOfNode(uint32_t nodeId, int64_t publicID);
    // The default runner starts the program on a thread of its own and logs how it ended.
    void setProgramRunner(ProgramRunner runner);

    // Finds the point of a postal code.
    using Locator = std::function<std::optional<Point>(const String& zip)>;
    // The point of a postal code and city through a locate request of the process's locate
    // settings: the one address found, else among several the one of the city, else the last;
    // nothing (logged) when the request fails or finds none.
    static std::optional<Point> pointValueForZipCity(const String* zip, const String* city);

    // Tiles are loaded as requests need them; nothing is read in advance.
    void preloadTiles();
    // The warm-up: every text route tile "<key>.tile" of the rectangle in "RouteNet" below the
    // data path that is larger than 1,250,000 bytes is read and stored; then a route for the car
    // (optimization 31) from every origin to every target postal code of "/etc/VIZService.conf"
    // ("preRouteOriginZips", "preRouteTargetZips") is computed by a serving controller of the
    // configuration and dropped. Codes the locator cannot place are skipped. Answers the number of
    // tiles read.
    int preloadBigTilesInVIZRect(const VIZRect& rect, const String& dataPath, const String* configPath, const Locator& locator);

private:
    struct Content;
    std::unique_ptr<Content> content_;
};
