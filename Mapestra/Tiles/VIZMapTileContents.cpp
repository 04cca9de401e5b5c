// A map tile's contents and the queries the servers run on a loaded tile.

#include "Mapestra/Tiles/VIZMapTile.h"
#include "Mapestra/Tiles/VIZMapTileContent.h"

#include "Baserik/Logging/SRLog.h"
#include "Mapestra/Entities/Highway.h"
#include "Mapestra/Entities/KindNode.h"
#include "Entavo/Model/OVEntity.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Runtime/Key.h"

#include <algorithm>
#include <cmath>

namespace {

// The left and bottom edges belong to the rect, the right and top edges do not, so a point on the
// border of two adjoining rects counts for one of them. With origin.x 10 and width 1, x = 10 is
// inside and x = 11 is outside.
bool pointInRect(Point point, const Rect& rect)
{
    return point.x >= rect.origin.x && point.x < rect.origin.x + rect.size.width && point.y >= rect.origin.y
        && point.y < rect.origin.y + rect.size.height;
}

// A null list holds no number, and elements that are not a Number are passed over.
bool containsNumber(const Array* numbers, int64_t value)
{
    if (!numbers)
        return false;
    return std::any_of(numbers->elements().begin(), numbers->elements().end(), [value](const Ref<Object>& element) {
        auto* number = as<Number>(element.get());
        return number && number->longLongValue() == value;
    });
}

} // namespace

VIZMapTile::VIZMapTile() : content_(std::make_unique<Content>()) {}

// This body runs before content_ is destroyed, so the nodes are still alive while the ways let go
// of them.
VIZMapTile::~VIZMapTile()
{
    // The ways may outlive the tile; the nodes they point at do not.
    content_->emptyNodeListsOfWays();
}

Ref<VIZMapTile> VIZMapTile::mapTileWithKey(const String* key, int32_t detailLevel)
{
    auto tile = make<VIZMapTile>();
    tile->content_->detailLevel = detailLevel;
    // Without a key the tile keeps its default rect and a null key; the detail level alone is set.
    if (key) {
        tile->content_->mapTileKey = as<String>(key->copy());
        Rect corner = rectForMapTileKey(*key, 0);
        // Just the corner is taken from the key's rect. The edge length follows from the detail
        // level and serves as width and height alike.
        const double edge = sizeForDetailLevel(detailLevel);
        tile->content_->rect = {corner.origin.x, corner.origin.y, corner.origin.x + edge, corner.origin.y + edge};
    }
    return tile;
}

const Ref<String>& VIZMapTile::mapTileKey() const noexcept { return content_->mapTileKey; }
int32_t VIZMapTile::detailLevel() const noexcept { return content_->detailLevel; }
const VIZBounds& VIZMapTile::rect() const noexcept { return content_->rect; }
// The three lists are reached through the content's accessors, which first make objects of records
// still waiting in the flat stores. A call can therefore change the content and take time,
// although these methods are const.
MutableArray& VIZMapTile::namedNodes() const { return content_->namedNodes(); }
MutableArray& VIZMapTile::highways() const { return content_->highways(); }
MutableArray& VIZMapTile::ways() const { return content_->ways(); }
// Holds the registered nodes: one from newNode or adoptNode is absent until registerNode is called
// with it.
const std::vector<VIZNode*>& VIZMapTile::nodes() const noexcept { return content_->registeredNodes; }

VIZNode* VIZMapTile::nodeForNodeID(int64_t nodeID) const
{
    // The result is null for an unknown ID and also for an entry that addHighwayForNodeID made
    // before a node came under that ID.
    const Content::NodeEntry* entry = content_->nodesByID.find(nodeID);
    return entry ? entry->node : nullptr;
}

// The first node registered under an ID stays. A later one is not stored, so the caller must go on
// with the returned node rather than the one it passed. In both cases the way is linked to the
// entry if its entity name starts with "Highway" and the entry does not list it yet.
VIZNode* VIZMapTile::registerNode(VIZNode* registered, int64_t nodeID, Waybase& way)
{
    Content::NodeEntry& entry = content_->nodesByID[nodeID];
    if (!entry.node) {
        content_->registeredNodes.push_back(registered);
        entry.node = registered;
    }
    if (way.entity() && way.entity()->name() && way.entity()->name()->hasPrefix(*"Highway"_s) && !content_->listsHighway(entry, way))
        content_->appendHighway(entry, way);
    return entry.node;
}

// A new ID gets an entry without a node here, which registerNode can fill in later while the links
// stay. Unlike registerNode, this adds the link without looking for an existing one.
void VIZMapTile::addHighwayForNodeID(int64_t nodeID, Waybase& highway) { content_->appendHighway(content_->nodesByID[nodeID], highway); }

VIZNode* VIZMapTile::newNode(Point point) { return &content_->madeNodes.emplace_back(point); }

VIZNode* VIZMapTile::adoptNode(std::unique_ptr<VIZNode> node)
{
    // The tile takes ownership. Growth of the vector moves the unique_ptrs, not the nodes, so the
    // returned pointer stays good.
    content_->ownedNodes.push_back(std::move(node));
    return content_->ownedNodes.back().get();
}

// Follows the entry's chain from its first link to noLink, so the highways come in the order they
// were linked. A link without an object names a record, whose object is obtained through
// highwayOfRecord. With no highway linked the result is null, not an empty array, and callers have
// to test for it.
Ref<Array> VIZMapTile::highwaysForNodeID(int64_t nodeID) const
{
    const Content::NodeEntry* entry = content_->nodesByID.find(nodeID);
    if (!entry || entry->firstHighway == Content::noLink)
        return nullptr;
    Array::Elements highways;
    for (uint32_t link = entry->firstHighway; link != Content::noLink; link = content_->highwayLinks[link].next) {
        const Content::HighwayLink& highway = content_->highwayLinks[link];
        highways.emplace_back(highway.highway ? highway.highway : &content_->highwayOfRecord(highway.record));
    }
    return Array::withElements(std::move(highways));
}

Ref<Array> VIZMapTile::highwaysReferencingNodeWithPublicID(int64_t nodeID) const { return highwaysForNodeID(nodeID); }

Ref<Highway> VIZMapTile::highwayWithPublicID(const Number& publicID) const
{
    Ref<Highway> found;
    // The loop does not stop at a match, so with duplicate IDs the last highway in the list is
    // returned. A highway whose publicID is missing or Null is passed over.
    for (const auto& element : content_->highways().elements()) {
        auto* highway = as<Highway>(element.get());
        auto id = highway ? as<Number>(nilForNull(highway->valueForKey("publicID"_key))) : nullptr;
        if (id && id->isEqualToNumber(publicID))
            found = highway;
    }
    if (!found)
        SRLog("Ups, found no way with publicID %@ in %@", &publicID, content_->mapTileKey);
    return found;
}

void VIZMapTile::removeWay(Waybase& way)
{
    // The lists below may hold the last references; without this one the way could be destroyed
    // while it is still in use here.
    const Ref<Waybase> keepAlive(&way);
    // Listing the ways first, so that no node lists the way again afterwards.
    content_->highways();
    for (VIZNode* node : way.nodesArray()) {
        node->removeWay(&way);
        if (node->hasPublicID())
            content_->unlistHighway(node->publicID(), way);
    }
    for (auto* list : {&content_->ways(), &content_->highways()})
        std::erase_if(list->mutableElements(), [&way](const Ref<Object>& element) { return element.get() == &way; });
}

void VIZMapTile::removeHighwayWithPublicID(const Number& publicID)
{
    SRLog("removeHighwayWithPublicID %@", &publicID);
    auto highway = highwayWithPublicID(publicID);
    if (!highway)
        return;
    SRLog("removing highway %@", highway);
    removeWay(*highway);
}

std::vector<VIZNode*> VIZMapTile::filteredNodesForRect(const Rect& rect) const
{
    std::vector<VIZNode*> inside;
    for (VIZNode* node : content_->registeredNodes) {
        if (pointInRect(node->point(), rect))
            inside.push_back(node);
    }
    return inside;
}

Ref<Array> VIZMapTile::filteredNamedNodesForRect(const Rect& rect) const
{
    auto inside = MutableArray::array();
    for (const auto& element : content_->namedNodes().elements()) {
        // A missing or Null coordinate leaves the named node out instead of placing it at zero.
        auto x = as<Number>(nilForNull(element->valueForKey("x"_key)));
        auto y = as<Number>(nilForNull(element->valueForKey("y"_key)));
        if (x && y && pointInRect({x->floatValue(), y->floatValue()}, rect))
            inside->addObject(element.get());
    }
    return inside;
}

Ref<Array> VIZMapTile::referencedWaysForGPSRect(const Rect& rect) const
{
    SRLog("MapTile referencedWaysForGPSRect %@", String::format("{{%f, %f}, {%f, %f}}", rect.origin.x, rect.origin.y, rect.size.width, rect.size.height));
    SRLog("Iteration through %d nodes ...", static_cast<int>(content_->registeredNodes.size()));
    // The first registered node inside the rect decides; ways of further nodes in the rect are not
    // gathered. No node gives null, a node without ways an empty array.
    auto node = std::find_if(content_->registeredNodes.begin(), content_->registeredNodes.end(),
        [&rect](const VIZNode* candidate) { return pointInRect(candidate->point(), rect); });
    if (node == content_->registeredNodes.end()) {
        SRLog("Found nothing! :-( count = %d", static_cast<int>(content_->registeredNodes.size()));
        return nullptr;
    }
    // The nodes list their ways once the ways are objects.
    content_->highways();
    auto ways = MutableArray::array();
    for (const auto& way : (*node)->ways()) {
        if (auto* waybase = as<Waybase>(way.get()))
            ways->addObject(waybase->dicRepresentation().get());
    }
    return ways;
}

Ref<Number> VIZMapTile::publicIDOfNodeCloseToPoint(Point point, const Array* blackListedNodeIDs) const
{
    SRLog("publicIDOfNodeCloseToPoint %@", String::format("{%f, %f}", point.x, point.y));
    const auto& candidates = content_->registeredNodes;
    std::vector<const VIZNode*> rejected;
    auto isRejected = [&rejected](const VIZNode* node) { return std::find(rejected.begin(), rejected.end(), node) != rejected.end(); };
    // A degree of longitude shrinks with the cosine of the latitude, so the box is widened to stay
    // about square on the ground: at latitude 60 the factor is 0.5 and halfWidth is twice
    // halfHeight.
    const auto widthFactor = static_cast<float>(std::cos(point.y / 180 * 3.1416));
    float halfHeight = 0.0015F;
    for (int attempt = 0; attempt < 3; ++attempt) {
        SRLog("expansion attempt %d allNodes %d", attempt, static_cast<int>(candidates.size()));
        std::vector<const VIZNode*> selected;
        // The box grows until it holds a node or halfHeight reaches 0.045. It grows after a hit
        // too: a node found at 0.0030 leaves 0.0045, and the step at the end of the attempt makes
        // the next attempt start at 0.0060.
        do {
            const float halfWidth = halfHeight / widthFactor;
            const auto left = static_cast<float>(point.x - halfWidth), right = static_cast<float>(point.x + halfWidth);
            const auto bottom = static_cast<float>(point.y - halfHeight), top = static_cast<float>(point.y + halfHeight);
            for (const VIZNode* node : candidates) {
                const auto x = static_cast<float>(node->point().x), y = static_cast<float>(node->point().y);
                if (x >= left && x <= right && y >= bottom && y <= top)
                    selected.push_back(node);
            }
            halfHeight = static_cast<float>(static_cast<double>(halfHeight) + 0.0015);
        } while (selected.empty() && halfHeight < 0.045F);
        SRLog("Reduced %d nodes to %d nodes", static_cast<int>(candidates.size()), static_cast<int>(selected.size()));
        // Rejected nodes are taken out after the box has stopped growing, so a box that holds
        // nothing else uses up one of the three attempts.
        std::erase_if(selected, isRejected);

        // Distances are kept here rather than in the nodes, which other searches share.
        std::vector<std::pair<float, const VIZNode*>> byDistance;
        for (const VIZNode* node : selected)
            byDistance.emplace_back(VIZNode::distanceBetweenPoint(node->point(), point), node);
        // Comparing distances alone and sorting stably keeps nodes at equal distance in the order
        // they were registered.
        std::stable_sort(byDistance.begin(), byDistance.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        SRLog("Iterating through %d nodes ...", static_cast<int>(byDistance.size()));
        for (const auto& [distance, node] : byDistance) {
            if (containsNumber(blackListedNodeIDs, node->publicID())) {
                // Remembering the node spares the next, wider box another look through the black
                // list.
                rejected.push_back(node);
                continue;
            }
            // The highways in their order: the first routable one answers the node, a highway that
            // is not routable rejects it for good.
            auto highways = highwaysForNodeID(node->publicID());
            // A node without highways gives null and thus an empty loop: it is neither the answer
            // nor rejected.
            for (const auto& element : highways ? highways->elements() : Array::Elements {}) {
                auto* highway = as<Highway>(element.get());
                if (highway && highway->isRoutable()) {
                    auto publicID = Number::numberWithLongLong(node->publicID());
                    SRLog("Yiepp, found %@ on routable highway %@", publicID, highway);
                    return publicID;
                }
                SRLog("highway %@ is not routable!", element.get());
                rejected.push_back(node);
                break;
            }
        }
        halfHeight = static_cast<float>(static_cast<double>(halfHeight) + 0.0015);
    }
    return nullptr;
}
