#include "Mapestra/RouteTiles/VIZRouteTile.h"
#include "Mapestra/RouteTiles/VIZRouteTileContent.h"

#include "Baserik/Formatters/FBNumberFormatter.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"

#include <cmath>

DEFINE_CLASS(VIZRouteTile, VIZTile);
DEFINE_CLASS(VIZHyperRouteTile, VIZRouteTile);

VIZRouteTile::VIZRouteTile() : content_(std::make_unique<Content>()) {}

VIZRouteTile::~VIZRouteTile() = default;

Ref<VIZRouteTile> VIZRouteTile::routeTileWithKey(const String& key)
{
    auto tile = make<VIZRouteTile>();
    tile->setMapTileKey(key);
    return tile;
}

void VIZRouteTile::setMapTileKey(const String& key) { content_->mapTileKey = as<String>(key.copy()); }

const Ref<String>& VIZRouteTile::mapTileKey() const noexcept { return content_->mapTileKey; }

Ref<String> VIZRouteTile::description() const
{
    return String::format("<%s %@ %d nodes>", objectClass().name().c_str(), content_->mapTileKey, static_cast<int>(content_->nodes.size()));
}

VIZNode* VIZRouteTile::nodeForNodeId(uint32_t nodeId) const
{
    return content_->nodeForNodeId(nodeId);
}

VIZNode* VIZRouteTile::nodeForNodeID(int64_t publicID) const
{
    return content_->nodeForPublicID(publicID);
}

const std::vector<VIZNode*>& VIZRouteTile::nodes() const noexcept { return content_->nodes; }

VIZNode* VIZRouteTile::insertVIZNode(std::unique_ptr<VIZNode> node)
{
    content_->ownedNodes.push_back(std::move(node));
    return content_->index(content_->ownedNodes.back().get());
}

VIZNode* VIZRouteTile::insertVIZNode(const VIZNode& node)
{
    if (node.hasPrimaryKey()) {
        if (VIZNode* present = nodeForNodeId(node.primaryKey()))
            return present;
    }
    return insertVIZNode(VIZNode::nodeWithVIZNode(node));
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

Ref<String> VIZRouteTile::keyForPoint(Point point, double size)
{
    // The small addition keeps a coordinate on a border, such as 8.6 / 0.1 = 85.99999999999999, in
    // the square it starts.
    auto corner = [size](double coordinate) { return std::floor(coordinate / size + 0.0000001) * size; };
    return squareKeyOfCorner(corner(point.x), corner(point.y));
}

Ref<String> VIZRouteTile::keyForRect(const Rect& rect) { return squareKeyOfCorner(rect.origin.x, rect.origin.y); }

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
    for (VIZNode* node : nodes())
        node->markNodeAsHyperTileNode();
}
