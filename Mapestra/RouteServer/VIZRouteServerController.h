#pragma once

#include "Mapestra/Import/VIZOSMRefresh.h"
#include "Mapestra/Support/VIZServerPrograms.h"

#include "Baserik/RemoteMessaging/SRProtocol.h"
#include "Mapestra/RouteTiles/VIZRouteGraph.h"
#include "Mapestra/Tiles/VIZMapServerConfiguration.h"
#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Class.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class Data;
class Number;
class OVEditingContext;
class SRVehicleProfile;
class String;
class VIZRoutePath;
class VIZRouteServerMaster;
class VIZRect;
class VIZRouteTile;
struct VIZRouteSearchArena;

// A knote of the route graph with the tile that holds it: whoever keeps the knote keeps its tile.
struct VIZKnote {
    VIZRouteNode node;
    Ref<VIZRouteTile> tile;

    explicit operator bool() const noexcept { return static_cast<bool>(node); }
};

// The answer of one route search: the winning path, or an error text. The arena keeps the paths
// and every tile they pass through alive as long as the answer is held.
struct VIZRouteSearchResult {
    VIZRoutePath* resultPath = nullptr;
    Ref<String> errorMessage;
    std::shared_ptr<VIZRouteSearchArena> arena;
};

// The root object of the route server: it answers serialized route requests (points, a vehicle
// kind and an optimization) with serialized route responses. Every point is snapped to a knote of
// the route graph, the route between each pair of consecutive knotes is searched (the first pair
// on the calling thread, the others on the segment pool, each on a copy of the controller), and the
// segments are joined into one response.
//
// The route server program serves a copy per client connection (threadSecureCopy). The copies
// share the process's tile cache; each keeps its own black lists and retry counter. The profile and
// the optimization belong to each request: nothing here reads or changes the class-wide vehicle
// profile.
//
// Made from a command and a configuration: a property list with the data folder ("path") and the
// log-on of the map database ("database", "host", "user", "password"). "serve", "Serve" and
// "serve:/data/path" leave a controller. The one-shot commands do their job on the map database
// and the tile files and leave none: "writeTiles:/data@x,y,w,h" ("rewriteTiles:" rebuilds young
// tiles too),
// "writeHyperTiles:/data@x,y,w,h", "clean", "checkNode:<publicID>", "checkHighway:<publicID>" and
// "generateEdges[:<first nodeId>]", which never ends.
//
// "updateRect:/data@x,y,w,h" leaves a controller that refreshes the area from the OSM API
// (VIZOSMRefresh) and then rebuilds it: the route tiles ("rewriteTiles:" of the route/tile program)
// and the map tiles of the three levels ("writeTiles:" of the map server program), one program after
// another, each awaited. areaUpdateStatus() tells when that ended and how; the program then exits
// with it.
class VIZRouteServerController : public Object, public SRThreadSecureCopying, public VIZOSMRefreshDelegate {
    OBJECT_CLASS(VIZRouteServerController)
public:
    VIZRouteServerController();
    ~VIZRouteServerController() override;

    // initWithOption:configPath:routeServerMaster: — reads the configuration file; when it cannot
    // be read, the configuration is {"path": the map data path}.
    static Ref<VIZRouteServerController> initWithOption(const String& option, const String* configPath, VIZRouteServerMaster& master);
    // initWithOption:config:routeServerMaster: — configPath is the file the configuration came
    // from (nil: none), handed on to rebuilds.
    static Ref<VIZRouteServerController> initWithOption(const String& option, const VIZMapServerConfiguration& config, const String* configPath,
        VIZRouteServerMaster& master);

    // A new controller of the same command, configuration and cache, with empty black lists.
    Ref<Object> threadSecureCopy() override;

    // The archive of a route response for the archive of a route request; failures travel in the
    // response's errorMessage.
    Ref<Data> serializedRouteResponseForSerializedRouteRequest(Ref<Data> archive);
    Ref<Number> isAlive();

    // The route folder ("RouteNet" below the data folder) and the data folder.
    const Ref<String>& path() const noexcept;
    const Ref<String>& dataPath() const noexcept;
    const VIZMapServerConfiguration& config() const noexcept { return config_; }
    VIZRouteServerMaster& routeServerMaster() const noexcept;

    // The route or hyper route tile of the key: cached, or read from its file in the route folder
    // and cached. Without a hyper tile file the hyper layer answers the normal tile. nil without
    // a file.
    Ref<VIZRouteTile> routeTileForKey(const String* key, bool hyperTile);
    // The knote a route starting (forward) or ending at the point uses: the nearest OSM node of
    // the point's map tile when that is a knote, else the nearer junction along its highway, else
    // the nearest usable knote of the route tile. pointValues, when given, receives the points from
    // that OSM node to the knote (backward: from the knote to the node).
    VIZKnote knoteForPoint(Point point, std::vector<Point>* pointValues, bool forward, const SRVehicleProfile& profile);
    // calculatePairWithFirstNode:secondNode:optimization: — the route search between two knotes
    // for the profile; optimization 0 is the shortest route, 100 the fastest.
    VIZRouteSearchResult calculatePair(const VIZKnote& first, const VIZKnote& second, uint32_t optimization, const SRVehicleProfile& profile);

    // The search that the segments of a request run: calculatePair unless another is set; copies
    // take it over. Tests put a failing one in.
    using SegmentSearch = std::function<VIZRouteSearchResult(VIZRouteServerController&, const VIZKnote&, const VIZKnote&, uint32_t,
        const SRVehicleProfile&)>;
    void setSegmentSearch(SegmentSearch search) { segmentSearch_ = std::move(search); }
    // The search of one segment of a request: the segment search when one is set, else
    // calculatePair.
    VIZRouteSearchResult searchSegment(const VIZKnote& first, const VIZKnote& second, uint32_t optimization, const SRVehicleProfile& profile);

    // Builds the hyper route tile of every tile key of the rectangle whose route tile this
    // controller finds, into "<key>.hntf" files of the folder, with the roads the profile may
    // drive. Answers NO when the folder is none.
    bool writeHyperTilesToPath(const String& folder, const VIZRect& rect, const SRVehicleProfile& profile);
    // The command "writeHyperTiles:/data@x,y,width,height": the hyper route tiles of the
    // rectangle, for the car, from the route tiles of "RouteNet" below the path (or the path itself
    // when it ends in "RouteNet"). A rectangle text of another form is taken from the map database
    // of the configuration. NO (logged) for a path that is no folder or a rectangle that cannot be
    // made.
    bool writeHyperTilesToPath(const String& path, const String* rectString);

    // The command "writeTiles:/data@x,y,width,height": the route tiles of the rectangle, built from
    // the node and edge rows of the map database into "<key>.ntf" files of "RouteNet" below the
    // path (or the path itself when it ends in "RouteNet"). A file changed within the last 14 days
    // is kept. A rectangle text of another form, or none ("rect" of "/etc/VIZService.conf"), is
    // taken from the map database. NO (logged) without a database, for a path that is no folder or
    // a rectangle that cannot be made.
    bool writeTilesToPath(const String& path, const String* rectString);
    // Builds the route tile of every tile key of the rectangle whose file is missing or older than
    // 14 days into the folder, renewing the database connection after every fifth tile and every
    // row of tiles. NO without a database.
    bool writeTilesToPath(const String& folder, const VIZRect& rect);

    // Asks the tile cache to rebuild the route tile of the key with this controller's data folder
    // and configuration.
    void requestRebuildOfTileKey(const String& key);
    // Schedules the repair of a knote without outgoing edges on the main thread: its row
    // recalculates its junction count and regenerates its edges, and the rebuild of its tile starts.
    // Each knote is repaired once for the life of the tile cache, whichever controller finds it.
    void scheduleFixStartEdgesOfNode(VIZRouteNode node);
    // The area refresh of "updateRect": nothing while it runs, then 0 when the area was imported
    // and every rebuild ended with status 0, else 1.
    std::optional<int> areaUpdateStatus() const noexcept { return areaUpdateStatus_; }
    // How the rebuild programs run; tests record them. The default waits for each.
    void setProgramRunner(VIZServerPrograms::Runner runner) { programRunner_ = std::move(runner); }
    void osmRefreshDidImportArea(const VIZRect& area) override;
    void osmRefreshDidEndArea(const VIZRect& area, bool imported) override;

    // Opens the map database of the configuration; whether the controller has a context.
    bool createDatabaseConnectionWithConfig();

    // The restarts of the current segment and the knotes no search of this controller starts from
    // again.
    uint32_t retryCounter() const noexcept { return retryCounter_; }
    void setRetryCounter(uint32_t counter) noexcept { retryCounter_ = counter; }
    void blackListStartNode(VIZRouteNode node);
    std::vector<VIZRouteNode> blackListedStartNodes() const;
    std::vector<int64_t> blackListedStartNodeIDs() const;

    // The detail-level-2 tile keys of the rectangle, a row per rough y from bottom to top, each row
    // from left to right.
    static std::vector<std::vector<Ref<String>>> tileKeyRowsOfRect(const VIZRect& rect);
    static bool isFolderAtPath(const String& path);

private:
    bool interpretOption(const String& option);
    bool interpretServeOption(const String& option);
    bool startAreaUpdate(const String* argument);
    // The route folder of a tile command's path and its rectangle; NO (logged) when either fails.
    bool routeFolderAndRect(const String& path, const String* rectString, Ref<String>& folder, Ref<VIZRect>& rect);
    bool buildRouteTile(const String& key, const String& file);
    void renewDatabaseConnection();
    void deleteDirtyEdges();
    void checkNode(const String& publicID);
    void checkHighway(const String& publicID);
    [[noreturn]] void generateEdgesForever(int64_t firstNodeId);
    void fixStartEdgesOfNode(uint32_t nodeId, int64_t publicID, bool hasNodeId);
    Ref<String> configurationPathForRebuilds() const;

    Ref<OVEditingContext> editingContext_;
    Ref<VIZRouteServerMaster> routeServerMaster_;
    Ref<String> path_;
    Ref<String> dataPath_;
    VIZMapServerConfiguration config_;
    Ref<String> configPath_;
    Ref<String> option_;
    uint32_t retryCounter_ = 0;
    mutable std::mutex pairCalculationLock_;
    std::vector<VIZRouteNode> blackListedStartNodes_;
    std::vector<int64_t> blackListedStartNodeIDs_;
    SegmentSearch segmentSearch_;
    bool rewriteMode_ = false;
    Ref<VIZOSMRefresh> osmRefresh_;
    std::optional<int> areaUpdateStatus_;
    int rebuildStatus_ = 0;
    VIZServerPrograms::Runner programRunner_ = VIZServerPrograms::runAndWait;
};

// The route server's remote protocol, VIZRouteServerProtocol:
// serializedRouteResponseForSerializedRouteRequest: and showEdgesOfKnoteAtPointDic:.
const SRProtocol& vizRouteServerProtocol();

// The route server's port; route requests go there unless the setting "OSM_ROUTE_PORT" names
// another.
inline constexpr int VIZRouteServerDefaultPort = 47005;
