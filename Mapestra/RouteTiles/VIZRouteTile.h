#pragma once

#include "Mapestra/RouteTiles/VIZRouteGraph.h"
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
class VIZEdge;
class VIZNode;

// A route tile: the part of the route graph whose knotes lie in one detail-level-2 tile
// (0.1 × 0.1 degrees, keyed "8.5_49.1"), with their outgoing edges and the end nodes of those edges
// that lie in the square or end a way. An edge whose end lies in another tile names that end by
// node id and tile key (destIdent); searches reach it through the other tile.
//
// The tile keeps its graph in arrays (VIZRouteGraph), its nodes indexed by primary key ("nodeId")
// and by public ID. It is filled once, from a file or from the map database, and only read
// afterwards; tiles are shared by every search of the process and live as long as a search or the
// tile cache holds them.
class VIZRouteTile : public VIZTile {
    OBJECT_CLASS(VIZRouteTile)
public:
    VIZRouteTile();
    ~VIZRouteTile() override;
    // initWithMapTileKey: — an empty tile of the key.
    static Ref<VIZRouteTile> routeTileWithKey(const String& key);

    const Ref<String>& mapTileKey() const noexcept { return mapTileKey_; }
    // "<VIZRouteTile key n nodes>"
    Ref<String> description() const override;
    VIZRouteGraph& graph() const noexcept { return graph_; }
    bool isHyperRouteTile() const noexcept { return graph_.isHyper; }

    VIZRouteNode nodeForNodeId(uint32_t nodeId) const { return graph_.nodeForNodeId(nodeId); }
    VIZRouteNode nodeForNodeID(int64_t publicID) const { return graph_.nodeForPublicID(publicID); }

    // Every node, in the order it came into the tile.
    class Nodes {
    public:
        class iterator {
        public:
            using value_type = VIZRouteNode;
            using difference_type = std::ptrdiff_t;
            iterator() = default;
            iterator(VIZRouteGraph* graph, uint32_t position) noexcept : graph_(graph), position_(position) {}
            VIZRouteNode operator*() const noexcept { return {graph_, position_}; }
            iterator& operator++() noexcept
            {
                ++position_;
                return *this;
            }
            iterator operator++(int) noexcept
            {
                iterator before = *this;
                ++position_;
                return before;
            }
            friend bool operator==(const iterator&, const iterator&) = default;

        private:
            VIZRouteGraph* graph_ = nullptr;
            uint32_t position_ = 0;
        };
        explicit Nodes(VIZRouteGraph& graph) noexcept : graph_(&graph) {}
        iterator begin() const noexcept { return {graph_, 0}; }
        iterator end() const noexcept { return {graph_, graph_->numberOfNodes()}; }
        size_t size() const noexcept { return graph_->numberOfNodes(); }
        bool empty() const noexcept { return size() == 0; }
        VIZRouteNode operator[](size_t position) const noexcept { return graph_->node(static_cast<uint32_t>(position)); }

    private:
        VIZRouteGraph* graph_;
    };
    Nodes nodes() const noexcept { return Nodes(graph_); }

    // insertVIZNode: — takes a node of the point, keys and stored hyper mark of the node given
    // (a node without a key is kept under the other one only).
    VIZRouteNode insertVIZNode(const VIZNode& node);
    // insertVIZNode:rect: — the tile's node of the node's primary key, or a copy of it (point and
    // keys, no edges) taken into the tile.
    VIZRouteNode insertCopyOfNode(VIZRouteNode node);
    // The node of an OSM node row of the map database with its outgoing edges, taken into the tile
    // with the end nodes of those edges that lie in the tile or end a way (recursively); other ends
    // are named by destIdent. None for no row.
    VIZRouteNode insertNode(OVObject* nodeRow);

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
    // nodes. Searched in a square growing from 0.0015° in three passes; none when none is found.
    VIZRouteNode knoteForPoint(Point point, const std::vector<VIZRouteNode>& blackListedNodes, const SRVehicleProfile& profile) const;
    VIZRouteNode knoteForPoint(Point point, const SRVehicleProfile& profile) const;

    // The node properties of the text form: "x", "y", "publicID", "nodeId".
    static const Array& nodeKeys();
    // Keys of squares of any size: "x_y" of the lower-left corner of the square of the size that
    // holds the point (floor(coordinate / size) × size), or of the rectangle's origin, each in single
    // precision with three decimals ("8.500_49.100"). Route tiles themselves are keyed by their map
    // tile keys ("8.5_49.1").
    static Ref<String> keyForPoint(Point point, double size);
    static Ref<String> keyForRect(const Rect& rect);

protected:
    explicit VIZRouteTile(bool isHyper);
    void setMapTileKey(const String& key);

private:
    void insertEdgeOfText(const VIZEdge& edge);

    Ref<String> mapTileKey_;
    mutable VIZRouteGraph graph_;
};

// A tile of the coarse layer: only hyper nodes, joined by hyper edges that stand for whole chains
// of major roads. Every node read is marked as hyper tile node, and edge ends inside the tile are
// hyper stop nodes.
class VIZHyperRouteTile final : public VIZRouteTile {
    OBJECT_CLASS(VIZHyperRouteTile)
public:
    VIZHyperRouteTile();
    static Ref<VIZHyperRouteTile> hyperRouteTileWithKey(const String& key);

    bool setFileData(const Data& data) override;
    bool setFileContents(const String& contents) override;

private:
    void markNodesAsHyperTileNodes();
};
