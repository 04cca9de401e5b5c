#pragma once

#include "Mapestra/Routing/VIZRouteNodeLookup.h"
#include "Mapestra/Tiles/VIZTile.h"
#include "Platform/Core/Geometry/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class Array;
class Data;
class OVObject;
class SRVehicleProfile;
class String;
class VIZNode;

// A route tile: the part of the route graph whose knotes lie in one detail-level-2 tile
// (0.1 × 0.1 degrees, keyed "8.5_49.1"), with their outgoing edges and the end nodes of those edges
// that lie in the square or end a way. An edge whose end lies in another tile names that end by
// node id and tile key (destIdent); searches reach it through the other tile.
//
// The tile owns its nodes, each at one address for the tile's life, indexed by primary key
// ("nodeId") and by public ID. It is filled once, from a file or from the map database, and only
// read afterwards; tiles are shared by every search of the process and live as long as a search
// or the tile cache holds them.
class VIZRouteTile : public VIZTile, public VIZRouteNodeLookup {
    OBJECT_CLASS(VIZRouteTile)
public:
    VIZRouteTile();
    ~VIZRouteTile() override;
    // initWithMapTileKey: — an empty tile of the key.
    static Ref<VIZRouteTile> routeTileWithKey(const String& key);

    const Ref<String>& mapTileKey() const noexcept;
    // "<VIZRouteTile key n nodes>"
    Ref<String> description() const override;

    VIZNode* nodeForNodeId(uint32_t nodeId) const override;
    VIZNode* nodeForNodeID(int64_t publicID) const;
    // Every node, in the order it came into the tile.
    const std::vector<VIZNode*>& nodes() const noexcept;
    bool isHyperRouteTile() const override { return false; }

    // Takes the node under both keys (a node without a key is kept under the other one only).
    VIZNode* insertVIZNode(std::unique_ptr<VIZNode> node);
    // The tile's node of the node's primary key, or a copy of it (point and keys, no edges)
    // taken into the tile.
    VIZNode* insertVIZNode(const VIZNode& node);
    // The node of an OSM node row of the map database with its outgoing edges, taken into the tile
    // with the end nodes of those edges that lie in the tile or end a way (recursively); other ends
    // are named by destIdent. nullptr for no row.
    VIZNode* insertNode(OVObject* nodeRow);

    // A binary route tile (.ntf/.hntf): node records, then edge records. Reading never fails as a
    // whole: a stray byte is skipped, an edge without start node dropped, a record cut off by the
    // end of the data ends reading (logged). Answers YES.
    virtual bool setFileData(const Data& data);
    // The older text form (.tile/.htile): sections of VIZNode and VIZEdge lines. Answers YES.
    virtual bool setFileContents(const String& contents);
    // Writes the binary form; a path ending in ".tile" or ".htile" is written as ".ntf" or ".hntf".
    // An empty tile writes nothing. NO when the file cannot be written (logged).
    bool writeToPath(const String& path) const;
    bool writeNewTileToPath(const String& path) const;
    // The binary form of the tile.
    std::vector<uint8_t> fileBytes() const;

    // The nearest knote of the tile to the point that the profile can leave on at least two edges,
    // one of them a public street, path, service way or track; never one of the black-listed
    // nodes. Searched in a square growing from 0.0015° in three passes; nullptr when none is found.
    VIZNode* knoteForPoint(Point point, const std::vector<const VIZNode*>& blackListedNodes, const SRVehicleProfile& profile) const;
    VIZNode* knoteForPoint(Point point, const SRVehicleProfile& profile) const;

    // The node properties of the text form: "x", "y", "publicID", "nodeId".
    static const Array& nodeKeys();
    // Keys of squares of any size: "x_y" of the lower-left corner of the square of the size that
    // holds the point (floor(coordinate / size) × size), or of the rectangle's origin, each in single
    // precision with three decimals ("8.500_49.100"). Route tiles themselves are keyed by their map
    // tile keys ("8.5_49.1").
    static Ref<String> keyForPoint(Point point, double size);
    static Ref<String> keyForRect(const Rect& rect);

    // The tile's state, known to the files that implement the tile (VIZRouteTileContent.h).
    struct Content;

protected:
    void setMapTileKey(const String& key);

private:
    std::unique_ptr<Content> content_;
};

// A tile of the coarse layer: only hyper nodes, joined by hyper edges that stand for whole chains
// of major roads. Every node read is marked as hyper tile node, and edge ends inside the tile are
// hyper stop nodes.
class VIZHyperRouteTile final : public VIZRouteTile {
    OBJECT_CLASS(VIZHyperRouteTile)
public:
    static Ref<VIZHyperRouteTile> hyperRouteTileWithKey(const String& key);

    bool isHyperRouteTile() const override { return true; }
    bool setFileData(const Data& data) override;
    bool setFileContents(const String& contents) override;

private:
    void markNodesAsHyperTileNodes();
};
