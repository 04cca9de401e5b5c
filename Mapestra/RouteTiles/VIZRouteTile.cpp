/*
 * Creates normal and hyper route tiles, takes nodes into a tile's graph and builds text keys for
 * map squares. Whether a tile is hyper is fixed at construction, and by that the graph tells stop
 * nodes from hyper stop nodes. Both insert methods here pass through one helper that hands point,
 * keys and marks to the graph and returns a handle. A hyper tile loads through the base class
 * first and marks its nodes afterwards.
 */
#include "Mapestra/RouteTiles/VIZRouteTile.h"

#include "Baserik/Formatters/FBNumberFormatter.h"
#include "Mapestra/Routing/VIZNode.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <cmath>
#include <optional>

DEFINE_CLASS(VIZRouteTile, VIZTile);
DEFINE_CLASS(VIZHyperRouteTile, VIZRouteTile);

VIZRouteTile::VIZRouteTile() : VIZRouteTile(false) {}

VIZRouteTile::VIZRouteTile(bool isHyper) : graph_(*this, isHyper) {}

VIZRouteTile::~VIZRouteTile() = default;

Ref<VIZRouteTile> VIZRouteTile::routeTileWithKey(const String& key)
{
    auto tile = make<VIZRouteTile>();
    tile->setMapTileKey(key);
    return tile;
}

void VIZRouteTile::setMapTileKey(const String& key) { mapTileKey_ = as<String>(key.copy()); }

Ref<String> VIZRouteTile::description() const
{
    return String::format("<%s %@ %d nodes>", objectClass().name().c_str(), mapTileKey_, static_cast<int>(graph_.numberOfNodes()));
}

namespace {

// A node of the point and keys of a node object or another tile's node.
template <class Node>
VIZRouteNode addNodeLike(VIZRouteGraph& graph, const Node& node, bool storedHyperMark, bool isHyperTileNode)
{
    // A missing key goes in as nullopt, not 0, so the graph can tell it from a real key of 0.
    auto publicID = node.hasPublicID() ? std::optional<int64_t>(node.publicID()) : std::nullopt;
    auto nodeId = node.hasPrimaryKey() ? std::optional<uint32_t>(node.primaryKey()) : std::nullopt;
    return graph.addNode(node.point(), publicID, nodeId, storedHyperMark, isHyperTileNode);
}

} // namespace

VIZRouteNode VIZRouteTile::insertVIZNode(const VIZNode& node)
{
    return addNodeLike(graph_, node, node.storedIsHyperNode(), node.isHyperTileNode());
}

VIZRouteNode VIZRouteTile::insertCopyOfNode(VIZRouteNode node)
{
    // Without a primary key there is nothing to look up, so each call adds another node.
    if (node.hasPrimaryKey()) {
        if (VIZRouteNode present = nodeForNodeId(node.primaryKey()))
            return present;
    }
    // The source's hyper marks are dropped, even when it comes from a hyper tile.
    return addNodeLike(graph_, node, false, false);
}

const Array& VIZRouteTile::nodeKeys()
{
    static const Ref<Array> keys = Array::withObjects({"x"_s, "y"_s, "publicID"_s, "nodeId"_s});
    return *keys;
}

namespace {

Ref<String> squareKeyOfCorner(double x, double y)
{
    auto text = [](double value) { return FBNumberFormatter::stringForNumber(Number::numberWithFloat(static_cast<float>(value)).get(), 3); };
    return String::format("%@_%@", text(x), text(y));
}

} // namespace

// With size 0.1, 8.57 gives floor(85.7) = 85 and the corner 8.5; -0.05 gives floor(-0.5) = -1 and
// the corner -0.1, since floor rounds down below zero too.
Ref<String> VIZRouteTile::keyForPoint(Point point, double size)
{
    // The small addition keeps a coordinate on a border, such as 8.6 / 0.1 = 85.99999999999999, in
    // the square it starts.
    auto corner = [size](double coordinate) { return std::floor(coordinate / size + 0.0000001) * size; };
    return squareKeyOfCorner(corner(point.x), corner(point.y));
}

// The origin is not snapped to a grid, so this matches keyForPoint only for a rectangle that
// starts on a square's corner.
Ref<String> VIZRouteTile::keyForRect(const Rect& rect) { return squareKeyOfCorner(rect.origin.x, rect.origin.y); }

VIZHyperRouteTile::VIZHyperRouteTile() : VIZRouteTile(true) {}

Ref<VIZHyperRouteTile> VIZHyperRouteTile::hyperRouteTileWithKey(const String& key)
{
    auto tile = make<VIZHyperRouteTile>();
    tile->setMapTileKey(key);
    return tile;
}

bool VIZHyperRouteTile::setFileData(const Data& data)
{
    VIZRouteTile::setFileData(data);
    markNodesAsHyperTileNodes();
    return true;
}

bool VIZHyperRouteTile::setFileContents(const String& contents)
{
    VIZRouteTile::setFileContents(contents);
    markNodesAsHyperTileNodes();
    return true;
}

void VIZHyperRouteTile::markNodesAsHyperTileNodes()
{
    // Covers the nodes present now; one added later keeps the marks it was added with.
    for (VIZRouteNodeRecord& node : graph().nodes) {
        node.isHyperTileNode = true;
        node.storedHyperMark = true;
    }
}
