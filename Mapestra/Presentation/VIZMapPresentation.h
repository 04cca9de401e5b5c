#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Class.h"

#include <cstdint>
#include <vector>

class Array;
class Dictionary;
class MutableArray;
class MutableDictionary;
class OVEditingContext;
class OVModel;
class String;
class Highway;
class Number;
class OVObject;
class VIZMapTile;
class VIZRect;

// The map content of a rectangle at one detail level, as cached map tiles, for the map server.
// A presentation works in one of two modes, fixed at creation:
// - database mode: tiles are filled from the map database through an editing context of its own,
//   one fetch per object kind for all missing tiles of a request;
// - file mode: tiles are read from the map tile files of one tile folder ("S_0.1", "S_0.2",
//   "S_2.0"), each on a loader thread.
//
// The cache keeps tiles by key with their use order, least recently used first; it grows with
// every request and shrinks by collectGarbage. Tiles handed out are shared with their callers.
//
// A presentation has no lock: its callers use it from one thread at a time. Loader threads fill
// the tiles of file mode; a tile is handed out only once it is loaded, waiting for it at most the
// time limit of the user default "VIZTileLoadTimeLimit" (seconds, 60 by default).
class VIZMapPresentation : public Object {
    OBJECT_CLASS(VIZMapPresentation)
public:
    // init: an empty cache.
    VIZMapPresentation();
    ~VIZMapPresentation() override;

    // initWithDatabase:host:user:password:detailLevel: — database mode on a model of its own with
    // those connection values; nil when no editing context can be opened.
    static Ref<VIZMapPresentation> presentationWithDatabase(const String* database, const String* host, const String* user,
        const String* password, int32_t detailLevel);
    // initWithPath: — file mode on a tile folder whose last path component holds "_" followed by
    // the tile edge (level 2 below 0.11, level 1 below 0.21, else 0); nil otherwise.
    static Ref<VIZMapPresentation> presentationWithPath(const String* path);

    // Shuts the current context down and opens a new one on the model (named after the process).
    void recreateDatabaseConnection();
    // The tile folder of the level: "S_0.1", "S_0.2" or "S_2.0".
    Ref<String> kind() const;
    Ref<String> description() const override;

    OVEditingContext* editingContext() const noexcept;
    const Ref<String>& path() const noexcept { return path_; }
    int32_t detailLevel() const noexcept { return detailLevel_; }
    double size() const noexcept { return size_; }
    bool shouldDrawInlays() const noexcept { return detailLevel_ == 2; }
    bool forceRewriteOfTiles() const noexcept { return forceRewriteOfTiles_; }
    void setForceRewriteOfTiles(bool force) noexcept { forceRewriteOfTiles_ = force; }

    // The tile cache.
    // The cached tile of the key, made when asked: in file mode from the key's tile file (none
    // without the file; the tile loads on a loader thread), in database mode empty. The key moves
    // to the end of the use order in every case.
    Ref<VIZMapTile> mapTileForKey(const String& key, bool create = true);
    // Drops the oldest keys beyond the maximum, and the tiles of those not also kept.
    void collectGarbage();
    void releaseAllCachedTiles();
    // Reloads every tile that meets the rectangle (degrees).
    void invalidateTilesForRect(Rect rect);
    // The same with "x", "y", "width" and "height" of a dictionary.
    void invalidateTilesForRectDic(const Dictionary& rect);
    const Array& tileKeys() const;

    // The tiles of a grid range of rough integers, x outer and y inner in steps of shift; in
    // database mode fetched for the keys that need it, in file mode each loaded (a tile that
    // does not load within the time limit is left out, logged).
    Ref<Array> mapTilesForLeftRoughX(int32_t leftRoughX, int32_t bottomRoughY, int32_t rightRoughX, int32_t topRoughY, int32_t shift,
        bool recreate = false);
    // Fills one tile from the database; NO in file mode.
    bool fetchDataForMapTile(VIZMapTile& tile);
    // The database fetch for a set of tile keys; range and shift only go into the log.
    void executeDatabaseFetchForMapTiles(const Array& mapTiles, const Array& tileIdents, int32_t leftRoughX, int32_t bottomRoughY,
        int32_t rightRoughX, int32_t topRoughY, int32_t shift);
    // The tiles of a visible section (degrees) and, in each list given, its roads, ways and named
    // places that meet it, each once (a way in several tile files too), in drawing order
    // (compareForDrawing).
    // Sections higher than 0.1 degrees take the roads of kinds 0 to 8 only, above 2.0 degrees
    // kinds 0 and 1.
    Ref<Array> mapTilesForVisibleMapSection(Rect section, MutableArray* highways, MutableArray* ways, MutableArray* namedNodes);

    // Tile writing (database mode). The map tile files of the presentation's level for a
    // rectangle, in the tile folder kind() of the data folder. A rectangle text of four numbers is
    // taken as it stands; any other, or none ("rect" of "/etc/VIZService.conf"), is made from the
    // map database. NO (logged "... is not a directory!") when the data folder or the tile folder
    // is a file, and for a rectangle that cannot be made; folders are not made.
    bool writeTilesToPath(const String& dataFolder, const String* rectString);
    // Every tile of the rectangle's grid cells, rows from bottom to top, whose file in the folder is
    // missing or older than two days (any, with forceRewriteOfTiles) is fetched alone and written;
    // after each the cache is emptied and the connection renewed, so memory stays flat over large
    // areas and an interrupted run resumes where it stopped. Answers the number of files written.
    int writeFlatFileDataForMapTileWithVIZRect(const VIZRect& rect, const String& folder);

    // Way editing (VIZMapPresentationEditing.cpp). Database mode: the road ("Highway") of the
    // public ID (a number or its text) read, changed or deleted in the map database; changes answer
    // the keys of the tiles at the presentation's level to patch, its first and, when different,
    // its last; none without road or context. The info keys "maxHeight", "maxSpeed", "maxWeight"
    // read and write the columns "maxheight", "maxspeed", "maxweight" that routing uses. A change
    // clears "isEdged" of the road's nodes, so the route tools make their edges again; a deletion
    // also deletes the nodes made by editing (negative public IDs) that no other road holds.
    Ref<Dictionary> infoDicForWayWithPublicID(Object* publicID);
    Ref<Array> setNameForWayWithPublicID(Object* name, Object* maxHeight, Object* maxSpeed, Object* maxWeight, Object* streetCategory,
        Object* publicID);
    Ref<Array> deleteWayWithPublicID(Object* publicID);
    // Draws a road (database mode) from its text "x,y#x,y..." (degrees): the first point snaps to
    // the nearest node of a routable road of its fine tile, then every point becomes a new node;
    // the road ("highway" the kind, "residential" without one) gets the nodes in order with their
    // intermediates. New public IDs are negative, counting down from -1 for nodes and ways apart
    // (the "State" row, saved with the new rows). A save that clashes with another editor's public
    // IDs is made again from the counters as stored, at most three times. nil, and nothing
    // stored, when the first point does not snap, a point is no point on earth, fewer than two
    // nodes result or the clashes go on.
    Ref<Highway> createNewWayWithStringRepresentation(const String& text, const String* kind);
    Ref<Number> nextNodeID();
    Ref<Number> nextWayID();
    // The single "State" row, made when missing.
    Ref<OVObject> stateObject();
    // File mode: the same change on the road in the tile file of the key, written at once; NO
    // without tile file or road.
    bool setNameForWayWithPublicIDInTile(Object* name, Object* maxHeight, Object* maxSpeed, Object* maxWeight, Object* streetCategory,
        Object* publicID, const String& mapTileKey);
    bool deleteWayWithPublicIDInTile(Object* publicID, const String& mapTileKey);
    // File mode: a copy of the database road (its highwayId, publicID, node list and kind) added
    // to the tile of its first and, when different, of its last key at the presentation's level,
    // with the nodes of that tile, and each tile file written at once. Answers the road's public ID;
    // nil without road and in database mode.
    Ref<Number> createNewWayWithHighway(Highway* databaseHighway);
    // The dictionary forms ("publicID" where known, "nodes" of "x" and "y") of the ways through the
    // first node in the rectangle (degrees) of the tile that holds its origin, the tile loaded
    // first; nil when none lies in it or the tile cannot be had.
    Ref<Array> referencedWaysForGPSRect(Rect rect);

    // Class-wide: the most tile keys kept (1000), and whether database fetches leave named nodes
    // out (NO).
    static void setMaxNumberOfCachedTiles(uint32_t maximum);
    static uint32_t maxNumberOfCachedTiles();
    static void setSkipNodes(bool skip);
    static bool skipNodes();
    // The rows one fetch of named nodes or highways answers at most, and one fetch of ways.
    static constexpr int32_t nodeAndHighwayFetchLimit = 30000;
    static constexpr int32_t wayFetchLimit = 6500;

protected:
    Ref<Object> ownValueForKey(const String& key) override;

private:
    // The rows of a new way from the snapped node and the points, saved with the "State" row in
    // one save; raises what the save raised.
    Ref<Highway> savedNewWay(const Number& startID, const std::vector<Point>& points, const String* kind);
    // A road just drawn joins the cached, loaded tiles of its first and last key with the nodes of
    // each tile, so that the next road drawn from its nodes snaps to them.
    void addNewWayToCachedTile(Highway& highway);
    // Waits for the tiles of file mode; answers those loaded in time.
    Ref<Array> loadedTiles(const Array& tiles) const;
    bool isDatabaseMode() const noexcept { return editingContext_ != nullptr; }

    Ref<OVEditingContext> editingContext_;
    Ref<OVModel> model_;
    Ref<String> path_;
    Ref<MutableDictionary> mapTileDic_;
    Ref<MutableArray> tileKeys_;
    int32_t detailLevel_ = 0;
    double size_ = 0;
    bool forceRewriteOfTiles_ = false;
};
