#pragma once

#include "Mapestra/Geometry/VIZBounds.h"
#include "Mapestra/Tiles/VIZTile.h"
#include "Platform/Core/Geometry/Geometry.h"

#include <cstdint>
#include <memory>
#include <vector>

class Array;
class Data;
class Highway;
class MutableArray;
class MutableString;
class Number;
class OVEditingContext;
class OVModel;
class OVQualifier;
class String;
class VIZNode;
class VIZRect;
class Waybase;

// A map tile. Its class operations are the grid that names every tile of the engine (map, route,
// hyper route and locate tiles alike): square tiles of 2.0, 0.2 and 0.1 degrees at the detail
// levels 0 (overview), 1 (rough) and 2 (fine), each named by the text of its lower-left corner,
// "X_Y" with one decimal ("8.5_50.1"). Coordinates are degrees, x the longitude and y the
// latitude.
//
// A rough integer is a coordinate in tenths of a degree snapped down to a level's grid (a
// multiple of the grid step 20, 2 or 1); a fine integer is a coordinate in hundredths of a degree
// snapped down, the cells in which single nodes are hashed.
//
// A tile object holds the map content of one tile of one detail level: named places (KindNode),
// highways and other ways, filled once from the map database or from its map tile file
// (VIZMapTileFile.cpp) or text tile (VIZMapTileText.cpp), then marked loaded. The tile owns every
// route-graph node its ways use: one node per public ID, shared by all highways through it, plus
// the unnamed points of the other ways. Its ways hold the nodes without owning them, so a tile
// that goes empties the node lists of its ways (also of those made for one query and never
// listed).
//
// Only the load flag is locked. A tile filled on a loader thread must not be read before it is
// loaded (waitUntilLoaded).
class VIZMapTile : public VIZTile {
    OBJECT_CLASS(VIZMapTile)
public:
    VIZMapTile();
    ~VIZMapTile() override;
    // initWithMapTileKey:detailLevel: — empty, not loaded, its rectangle from the key when one is
    // given.
    static Ref<VIZMapTile> mapTileWithKey(const String* key, int32_t detailLevel);

    const Ref<String>& mapTileKey() const noexcept;
    int32_t detailLevel() const noexcept;
    const VIZBounds& rect() const noexcept;

    // The contents. The lists are the tile's own (readers and way editing change them). A tile
    // read from a map tile file makes the objects of its records when one of the lists is first
    // asked for (the nodes list their highways from then on); highwaysForNodeID makes only the
    // highways through that node.
    MutableArray& namedNodes() const;
    MutableArray& highways() const;
    MutableArray& ways() const;
    // The node of a public ID; nullptr when the tile has none.
    VIZNode* nodeForNodeID(int64_t nodeID) const;
    // Every node of a public ID, in the order they were registered.
    const std::vector<VIZNode*>& nodes() const noexcept;
    // Registers a node of the tile (newNode, adoptNode) under the ID; a highway joins the node's
    // highway list. Answers the node.
    VIZNode* registerNode(VIZNode* node, int64_t nodeID, Waybase& way);
    // Adds the highway to the highways through the node of the ID.
    void addHighwayForNodeID(int64_t nodeID, Waybase& highway);
    // Takes a node that has no public ID (a point of a way that is no highway).
    VIZNode* adoptNode(std::unique_ptr<VIZNode> node);
    // A new node at the point, owned by the tile and not registered.
    VIZNode* newNode(Point point);
    // The highways through the node of the ID; nil when none.
    Ref<Array> highwaysForNodeID(int64_t nodeID) const;
    Ref<Array> highwaysReferencingNodeWithPublicID(int64_t nodeID) const;
    // The last highway whose "publicID" equals the number; nil (logged) when none does.
    Ref<Highway> highwayWithPublicID(const Number& publicID) const;
    // Takes the way out of its nodes' way lists, then out of the way and highway lists; the
    // node-to-highway lists stay.
    void removeWay(Waybase& way);
    void removeHighwayWithPublicID(const Number& publicID);
    // Nodes and named nodes whose point lies in the rectangle (left ≤ x < right, bottom ≤ y < top).
    std::vector<VIZNode*> filteredNodesForRect(const Rect& rect) const;
    Ref<Array> filteredNamedNodesForRect(const Rect& rect) const;
    // The dictionary forms of the ways through the first node found in the rectangle; nil when no
    // node lies in it.
    Ref<Array> referencedWaysForGPSRect(const Rect& rect) const;
    // The public ID of the nearest node on a routable highway, searched in a window growing from
    // 0.0015° by 0.0015° up to 0.045°, in three attempts; never one of the excluded IDs (numbers).
    // nil when none is found.
    Ref<Number> publicIDOfNodeCloseToPoint(Point point, const Array* blackListedNodeIDs = nullptr) const;

    // The map tile file "<key>.ntf" in the folder: named nodes, highways, ways. An empty tile
    // writes nothing and leaves an earlier file. NO when the file cannot be written.
    bool writeToDirectory(const String& folder);
    bool writeNewTileToDirectory(const String& folder);
    // Fills the tile from a map tile file's bytes; NO at an unknown tag or a record that does not
    // fit the bytes left (logged with its offset), keeping the records before it. With ignoreWays
    // the way records are skipped.
    bool setFileData(const Data& data, bool ignoreWays = false);
    // Fills the tile on a loader thread of the shared bounded pool, then marks it loaded; data
    // that cannot be read whole leaves the tile empty (logged).
    void setFileDataInBackground(Ref<Data> data);

    // The load flag, under the tile's lock.
    void setLoaded();
    bool isLoaded() const;
    // Waits until the tile is loaded or the seconds have passed; answers isLoaded.
    bool waitUntilLoaded(double seconds) const;

    // Chains: joins, in each chunk (a mutable array of ways and chains), the elements that meet
    // end to start into chains, in place.
    static void chainChunks(const Array& chunks);
    // Chains the chunks, then appends one data line per element of every chunk.
    static void chainChunksAndExportIntoString(const Array& chunks, MutableString& text, const Array& propertyNames);

    // The text tile separators.
    static const String& fieldSep();
    static const String& lineSep();
    static const String& nilMarker();
    // Reads a text tile into the lists; blocks whose list name the white list lacks are skipped.
    // Answers YES.
    bool setFileContents(const String& contents, const Array* whiteList = nullptr);
    // Reads a text tile on a loader thread, builds the node lists of its ways, then marks it
    // loaded.
    void setFileContentsInBackground(Ref<String> contents);

    // The map database. The model is read once from the resource "VIZ.eomodeld"; the shared
    // context is made from "/etc/VIZMapServer.conf" on first use (nil while that cannot be read).
    static OVModel* model();
    static Ref<OVModel> createModel();
    static OVEditingContext* editingContext();
    static Ref<OVEditingContext> createEditingContext();
    // A new context on a new model, logged on with the values given, its session named after the
    // process; nil when the log-on fails. The port and the database password are not passed on.
    static Ref<OVEditingContext> createEditingContextWithHost(const String* host, const String* database, const Object* port,
        const String* username, const String* password, const String* databasePassword);
    // The rectangle to work on: a text of four numbers as it stands; otherwise the extent of the
    // stored highways (level-2 rough integers), whose bottom a single number above it raises.
    static Ref<VIZRect> rectForRectString(const String* rectString, OVEditingContext& context, int32_t detailLevel, OVQualifier* qualifier);

    // In IEEE doubles as the tile files were cut: level 0 floor(v × 0.5) × 20, level 1
    // floor(v / 0.2) × 2 (so 0.6 gives 4: 0.6 / 0.2 lies just below 3), level 2 floor(v × 10);
    // 0 for any other level.
    static int32_t roughIntegerForDouble(double value, int32_t detailLevel);
    // floor(v × 100) on the value's six-decimal text, in decimal arithmetic.
    static int32_t fineIntegerForDouble(double value);
    // "X_Y" with the rough integers divided by 10, one decimal each ("-0.1_50.1").
    static Ref<String> keyForRoughX(int32_t roughX, int32_t roughY);
    // "X_Y" with the fine integers divided by 100, two decimals each ("8.53_50.17").
    static Ref<String> keyForFineX(int32_t fineX, int32_t fineY);
    // The tile edge in degrees (2.0, 0.2, 0.1) and the grid step in tenths (20, 2, 1); 0 for any
    // other level.
    static double sizeForDetailLevel(int32_t detailLevel);
    static int32_t intSizeForDetailLevel(int32_t detailLevel);

    // The key of the tile holding the point; another level snaps both coordinates to 0.
    static Ref<String> mapTileKeyForPoint(Point point, int32_t detailLevel);
    // The same for levels 0 to 2, nil for any other.
    static Ref<String> hashKeyForPointDetailLevel(Point point, int32_t detailLevel);
    // Hash level 0: the key at detail level 2; hash level 1: the fine key; nil otherwise.
    static Ref<String> hashKeyForPointHashLevel(Point point, int32_t hashLevel);
    // The key of the level-0 or level-1 tile that holds the corner of a level-2 key; for target
    // levels above 1 the key itself. Nil for a key that starts with "_" or has none.
    static Ref<String> mapTileKeyFromRoughHashKey(const String& key, uint32_t detailLevel);
    // The tile of a key with the given edge, its origin read as 32-bit floats; the zero
    // rectangle for a key without "_".
    static Rect rectForMapTileKey(const String& key, float size);

    // The root of the map data: "path" of "/etc/VIZMapServer.conf" (nil when the file has none);
    // "/VIZ/Data" while the file cannot be read. Both under the root prefix.
    static Ref<String> VIZDataPath();

    // Qualifiers of the objects inside a rectangle: x ≥ left, x ≤ left + width, y ≥ bottom,
    // y ≤ bottom + height, compared as 32-bit floats; on "x" and "y" for nodes, on "location.x"
    // and "location.y" for timber piles.
    static Ref<Array> nodeQualifiersForRect(const Rect& rect);
    static Ref<Array> polterQualifiersForRect(const Rect& rect);

    // The tile's state, known to the files that implement the tile (VIZMapTileContent.h).
    struct Content;

private:
    std::unique_ptr<Content> content_;
};
