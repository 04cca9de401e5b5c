/*
 * Keeps the nodes and edges of route tiles in flat arrays and answers lookups on them. A node's
 * edges lie together in one run, and so do each edge's points in a shared array, which adding
 * edges has to preserve. An edge ends nowhere, at a node position, or at a foreign end, which
 * describes a node of a tile by id and key. Nodes and edges are handed out as small handles of a
 * graph pointer and positions; these work on the records and build full VIZNode or VIZEdge objects
 * only for copies, key lookups and descriptions.
 */
#include "Mapestra/RouteTiles/VIZRouteGraph.h"

#include "Mapestra/Routing/VIZEdge.h"
#include "Mapestra/Routing/VIZNode.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>
#include <charconv>

namespace {

// A road and its own link: motorway, trunk, primary, secondary or tertiary.
bool areRoadAndItsLink(int32_t kind1, int32_t kind2)
{
    // A link has the kind of its road plus one, and roads are even: 4 and 5 match in either order,
    // 5 and 6 do not, because the smaller one is odd.
    const int32_t road = std::min(kind1, kind2);
    return std::max(kind1, kind2) == road + 1 && road >= 0 && road <= 8 && road % 2 == 0;
}

// The node id of a destIdent "<id>#<key>" whose id is written as the tile files write it: decimal
// digits without leading zeros, within 32 bits. Anything else is kept as text.
std::optional<uint32_t> plainIdOfDestIdent(std::string_view idText)
{
    // Only a number that destIdentOf writes back unchanged is accepted: "0" and "12" pass, while
    // "007", "12a" and "4294967296", which overflows 32 bits, do not.
    if (idText.empty() || (idText.size() > 1 && idText.front() == '0'))
        return std::nullopt;
    uint32_t id = 0;
    const auto [end, error] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
    if (error != std::errc() || end != idText.data() + idText.size())
        return std::nullopt;
    return id;
}

VIZEdge::NodeKeys keysOfNode(VIZRouteNode node)
{
    VIZEdge::NodeKeys keys;
    if (node && node.hasPrimaryKey())
        keys.nodeId = node.primaryKey();
    if (node && node.hasPublicID())
        keys.publicID = node.publicID();
    return keys;
}

} // namespace

// Nodes.

VIZRouteNode VIZRouteGraph::nodeForNodeId(uint32_t nodeId) noexcept
{
    const int64_t found = nodeIdIndex_.position(nodeId, [this](uint32_t position) { return nodes[position].nodeId; });
    return found < 0 ? VIZRouteNode {} : VIZRouteNode {this, static_cast<uint32_t>(found)};
}

VIZRouteNode VIZRouteGraph::nodeForPublicID(int64_t publicID)
{
    auto keyAt = [this](uint32_t position) { return publicIDs[position]; };
    // The index is built at the first lookup. The lock lets one thread build it while others wait;
    // the release store pairs with this acquire load, so a thread that sees the flag without
    // taking the lock also sees the finished index.
    if (!hasPublicIDIndex_.load(std::memory_order_acquire)) {
        std::lock_guard guard(publicIDIndexLock_);
        if (!hasPublicIDIndex_.load(std::memory_order_relaxed)) {
            publicIDIndex_.reserve(nodes.size(), keyAt);
            for (uint32_t position = 0; position < nodes.size(); ++position) {
                // Nodes without a public ID have 0 in publicIDs; indexing them would make a lookup
                // of 0 find them.
                if (nodes[position].hasPublicID)
                    publicIDIndex_.insert(publicIDs[position], position, keyAt);
            }
            hasPublicIDIndex_.store(true, std::memory_order_release);
        }
    }
    const int64_t found = publicIDIndex_.position(publicID, keyAt);
    return found < 0 ? VIZRouteNode {} : VIZRouteNode {this, static_cast<uint32_t>(found)};
}

VIZRouteNode VIZRouteGraph::addNode(Point point, std::optional<int64_t> publicID, std::optional<uint32_t> nodeId, bool storedHyperMark,
    bool isHyperTileNode)
{
    VIZRouteNodeRecord record {};
    record.x = static_cast<float>(point.x);
    record.y = static_cast<float>(point.y);
    record.nodeId = nodeId.value_or(0);
    record.firstEdge = static_cast<uint32_t>(edges.size());
    record.hasNodeId = nodeId.has_value();
    record.hasPublicID = publicID.has_value();
    record.storedHyperMark = storedHyperMark;
    record.isHyperTileNode = isHyperTileNode;
    // nodes and publicIDs grow together and share positions. Both must hold the new entry before
    // indexNode runs, as the indexes read their keys from them.
    nodes.push_back(record);
    publicIDs.push_back(publicID.value_or(0));
    const auto position = static_cast<uint32_t>(nodes.size() - 1);
    indexNode(position);
    return {this, position};
}

void VIZRouteGraph::indexNode(uint32_t position)
{
    const VIZRouteNodeRecord& record = nodes[position];
    if (record.hasNodeId)
        nodeIdIndex_.insert(record.nodeId, position, [this](uint32_t at) { return nodes[at].nodeId; });
    // Before the first public ID lookup there is nothing to update, as that lookup indexes the
    // nodes present by then. Adding takes no lock, so it must not run beside lookups from other
    // threads.
    if (record.hasPublicID && hasPublicIDIndex_.load(std::memory_order_relaxed))
        publicIDIndex_.insert(publicIDs[position], position, [this](uint32_t at) { return publicIDs[at]; });
}

void VIZRouteGraph::reserve(size_t nodeCount, size_t edgeCount, size_t pointCount)
{
    nodes.reserve(nodes.size() + nodeCount);
    publicIDs.reserve(publicIDs.size() + nodeCount);
    edges.reserve(edges.size() + edgeCount);
    pointEnds.reserve(pointEnds.size() + edgeCount);
    // The counts are additions to what the graph holds. A point takes two floats, so 100 points
    // reserve room for 200.
    points.reserve(points.size() + 2 * pointCount);
    nodeIdIndex_.reserve(nodes.size() + nodeCount, [this](uint32_t at) { return nodes[at].nodeId; });
}

// Edges.

VIZRouteEdge VIZRouteGraph::addStartEdge(uint32_t start, const VIZEdge& values)
{
    VIZRouteEdgeRecord record {};
    record.km = values.km();
    record.kind = static_cast<int16_t>(values.kind());
    record.maxspeed = static_cast<uint16_t>(values.maxspeed());
    record.maxheightTenths = values.maxheightTenths();
    record.maxweightTenths = values.maxweightTenths();
    record.end = noEnd;
    if (const Ref<String>& destIdent = values.destIdent())
        record.end = foreignEndOfDestIdent(destIdent->utf8());
    const std::vector<float> pairs = values.otherNodesPairs();
    return appendEdge(start, record, pairs, values.explicitDrivingTime());
}

// Keeps the node's edges in one run. If they lie at 3 and 4 and the graph has 9 edges, they are
// first copied to 9 and 10, and the new one becomes 11. The record and pairs passed in must not
// lie in the graph's own arrays, which may be reallocated on the way.
VIZRouteEdge VIZRouteGraph::appendEdge(uint32_t start, const VIZRouteEdgeRecord& record, std::span<const float> pairs, float explicitDrivingTime)
{
    VIZRouteNodeRecord& node = nodes[start];
    if (node.edgeCount > 0 && node.firstEdge + node.edgeCount != edges.size())
        moveEdgesToTheEnd(node);
    if (node.edgeCount == 0)
        node.firstEdge = static_cast<uint32_t>(edges.size());
    edges.push_back(record);
    points.insert(points.end(), pairs.begin(), pairs.end());
    pointEnds.push_back(static_cast<uint32_t>(points.size()));
    // The times take no space until an edge has one of its own. If that is the fifth edge, the
    // array becomes four zeros and the time, and from then on it has an entry for each edge.
    if (explicitDrivingTime != 0 || !explicitDrivingTimes.empty()) {
        explicitDrivingTimes.resize(edges.size(), 0.0f);
        explicitDrivingTimes.back() = explicitDrivingTime;
    }
    ++node.edgeCount;
    return {this, static_cast<uint32_t>(edges.size() - 1), start};
}

// Edge handles taken before the move keep their old index and go on reading the old record, so
// they must be fetched again from the node afterwards.
void VIZRouteGraph::moveEdgesToTheEnd(VIZRouteNodeRecord& node)
{
    // The old places stay unused: tiles read from files list each node's edges together, only
    // tiles assembled node by node come here.
    const uint32_t first = node.firstEdge;
    const uint32_t count = node.edgeCount;
    node.firstEdge = static_cast<uint32_t>(edges.size());
    for (uint32_t index = first; index < first + count; ++index) {
        const std::span<const float> pairs = pointsOfEdge(index);
        // The copy is needed because inserting into points may reallocate the array that the span
        // looks into.
        const std::vector<float> copied(pairs.begin(), pairs.end());
        edges.push_back(edges[index]);
        points.insert(points.end(), copied.begin(), copied.end());
        pointEnds.push_back(static_cast<uint32_t>(points.size()));
        if (!explicitDrivingTimes.empty())
            explicitDrivingTimes.push_back(explicitDrivingTimes[index]);
    }
}

uint32_t VIZRouteGraph::indexOfTileKey(std::string_view key)
{
    // Texts and String objects of a key share one index, and a key met again gets its earlier one.
    // The search is linear in the number of different keys.
    const auto found = std::find(tileKeyTexts.begin(), tileKeyTexts.end(), key);
    if (found != tileKeyTexts.end())
        return static_cast<uint32_t>(found - tileKeyTexts.begin());
    tileKeyTexts.emplace_back(key);
    tileKeys.push_back(String::withUTF8(key));
    return static_cast<uint32_t>(tileKeys.size() - 1);
}

// For "12#-8.5_49.1" the end stores 12 and the index of the key, but no text. "007#-8.5_49.1"
// keeps its text too, so that destIdentOf returns it as it was read. The answer is the index of
// the new end with the foreignEnd flag set, which tells it from a node position.
uint32_t VIZRouteGraph::foreignEndOfDestIdent(std::string_view destIdent)
{
    VIZRouteForeignEnd end {0, none, none, none, {none, none}};
    const size_t separator = destIdent.find('#');
    const std::optional<uint32_t> plainId = separator == std::string_view::npos ? std::nullopt : plainIdOfDestIdent(destIdent.substr(0, separator));
    if (plainId) {
        end.nodeId = *plainId;
        end.key = indexOfTileKey(destIdent.substr(separator + 1));
    } else {
        // Read as the text answers: its number and key, when it has "#".
        Ref<String> text = String::withUTF8(destIdent);
        if (auto id = VIZEdge::idOfDestIdent(text.get())) {
            end.nodeId = *id;
            end.key = indexOfTileKey(VIZEdge::keyOfDestIdent(text.get())->utf8());
        }
        end.text = static_cast<uint32_t>(keptTexts.size());
        keptTexts.push_back(std::move(text));
    }
    foreignEnds.push_back(end);
    return foreignEnd | static_cast<uint32_t>(foreignEnds.size() - 1);
}

uint32_t VIZRouteGraph::foreignEndOfNode(uint32_t nodeId, const String& tileKey)
{
    foreignEnds.push_back({nodeId, none, indexOfTileKey(tileKey.utf8()), none, {none, none}});
    return foreignEnd | static_cast<uint32_t>(foreignEnds.size() - 1);
}

Ref<String> VIZRouteGraph::destIdentOf(const VIZRouteForeignEnd& end) const
{
    // An end without a kept text has a key, as both methods that create ends see to, so the index
    // into tileKeys below is valid.
    if (end.text != none)
        return keptTexts[end.text];
    return String::format("%u#%@", end.nodeId, tileKeys[end.key].get());
}

// Node handles.

void VIZRouteNode::setIsHyperNode(bool isHyperNode) const noexcept { graph_->nodes[position_].storedHyperMark = isHyperNode; }

size_t VIZRouteNode::numberOfHyperStartEdges() const noexcept
{
    const Edges edges = startEdges();
    return static_cast<size_t>(std::count_if(edges.records(), edges.records() + edges.size(),
        [](const VIZRouteEdgeRecord& edge) { return VIZEdge::isHyperEdgeWayKind(edge.kind); }));
}

bool VIZRouteNode::isHyperNode() const noexcept
{
    if (isHyperTileNode())
        return true;
    // The answer comes from the edges; the stored mark plays no part. Two hyper edges guarantee at
    // least two records, so reading the first two stays in range.
    const size_t hyperEdges = numberOfHyperStartEdges();
    if (hyperEdges > 2)
        return true;
    const VIZRouteEdgeRecord* edges = startEdges().records();
    return hyperEdges == 2 && areRoadAndItsLink(edges[0].kind, edges[1].kind);
}

std::vector<VIZRouteEdge> VIZRouteNode::routableStartEdges(const SRVehicleProfile& profile) const
{
    std::vector<VIZRouteEdge> routable;
    for (VIZRouteEdge edge : startEdges()) {
        if (edge.isRoutable(profile))
            routable.push_back(edge);
    }
    return routable;
}

VIZRouteEdge VIZRouteNode::addStartEdge(const VIZEdge& values) const { return graph_->addStartEdge(position_, values); }

// Makes a separate object from the record. Missing ids stay unset, and the hyper mark passed on is
// the stored one, not the answer of isHyperNode.
std::unique_ptr<VIZNode> VIZRouteNode::values() const
{
    auto node = std::make_unique<VIZNode>(point());
    if (hasPublicID())
        node->setPublicID(publicID());
    if (hasPrimaryKey())
        node->setPrimaryKey(primaryKey());
    if (isHyperTileNode())
        node->markNodeAsHyperTileNode();
    node->setIsHyperNode(storedIsHyperNode());
    node->setIsKnote(isKnote());
    return node;
}

Ref<Object> VIZRouteNode::valueForKey(const String& key) const { return values()->valueForKey(key); }

Ref<String> VIZRouteNode::description() const { return values()->description(); }

// Edge handles.

float VIZRouteEdge::drivingTime(const SRVehicleProfile& profile) const
{
    const VIZRouteEdgeRecord& edge = record();
    return VIZEdge::drivingTimeOf(profile, edge.kind, edge.maxspeed, maxheight(), maxweight(), edge.km, explicitDrivingTime());
}

bool VIZRouteEdge::isRoutable(const SRVehicleProfile& profile) const
{
    return VIZEdge::isRoutableOf(profile, record().kind, record().maxspeed, maxheight(), maxweight());
}


void VIZRouteEdge::setStopNode(VIZRouteNode node) const noexcept
{
    VIZRouteEdgeRecord& edge = graph_->edges[index_];
    // A foreign end keeps its id and key and notes the position beside them; otherwise the
    // position replaces the end itself. noEnd is ruled out first, as it is no index into
    // foreignEnds. An empty handle clears the stop node.
    if (edge.end != VIZRouteGraph::noEnd && (edge.end & VIZRouteGraph::foreignEnd))
        graph_->foreignEnds[edge.end & ~VIZRouteGraph::foreignEnd].stopPosition = node ? node.position() : VIZRouteGraph::none;
    else
        edge.end = node ? node.position() : VIZRouteGraph::noEnd;
}

Ref<String> VIZRouteEdge::destIdent() const
{
    const VIZRouteForeignEnd* end = foreignEnd();
    return end ? graph_->destIdentOf(*end) : nullptr;
}

std::optional<uint32_t> VIZRouteEdge::idOfDestNode() const
{
    const VIZRouteForeignEnd* end = foreignEnd();
    // The key is missing when no id could be read from the destIdent; the node id of such an end
    // is only the initial 0.
    if (!end || end->key == VIZRouteGraph::none)
        return std::nullopt;
    return end->nodeId;
}

const String* VIZRouteEdge::destTileKey() const noexcept
{
    const VIZRouteForeignEnd* end = foreignEnd();
    if (!end || end->key == VIZRouteGraph::none)
        return nullptr;
    return graph_->tileKeys[end->key].get();
}

std::string_view VIZRouteEdge::destTileKeyText() const noexcept
{
    const VIZRouteForeignEnd* end = foreignEnd();
    if (!end || end->key == VIZRouteGraph::none)
        return {};
    return graph_->tileKeyTexts[end->key];
}

VIZRouteNode VIZRouteEdge::destNodeInGraph(VIZRouteGraph& graph, uint32_t nodeId, bool hyperTile) const noexcept
{
    const VIZRouteForeignEnd* end = foreignEnd();
    if (!end)
        return graph.nodeForNodeId(nodeId);
    std::atomic_ref<uint32_t> found(end->foundPosition[hyperTile ? 1 : 0]);
    const uint32_t guess = found.load(std::memory_order_relaxed);
    // The position found last time is only a guess, since the graph passed in may be another one
    // than before. It counts only if the node there carries the id, which is why relaxed access is
    // enough; otherwise the index is asked. Route and hyper tiles have a slot each and so do not
    // overwrite each other's guess.
    if (guess < graph.numberOfNodes() && graph.nodes[guess].hasNodeId && graph.nodes[guess].nodeId == nodeId)
        return graph.node(guess);
    const VIZRouteNode node = graph.nodeForNodeId(nodeId);
    if (node)
        found.store(node.position(), std::memory_order_relaxed);
    return node;
}

std::optional<uint32_t> VIZRouteEdge::idOfDestNodeTryHard() const
{
    if (auto id = idOfDestNode())
        return id;
    for (const VIZRouteNode node : {stopNode(), hyperStopNode()}) {
        // A stop node without a primary key does not end the search: the hyper stop node is tried
        // next.
        if (node && node.hasPrimaryKey())
            return node.primaryKey();
    }
    return std::nullopt;
}

Ref<String> VIZRouteEdge::keyForDestTileTryHard() const
{
    if (Ref<String> key = keyForDestTile())
        return key;
    for (const VIZRouteNode node : {stopNode(), hyperStopNode()}) {
        // A stop node is enough here even without an id, as the key follows from its point.
        if (node)
            return VIZMapTile::mapTileKeyForPoint(node.point(), 2);
    }
    return nullptr;
}

void VIZRouteEdge::setDestIdentWithNodeId(uint32_t nodeId, const String& tileKey) const
{
    // The new end starts without a stop node, so one set before is lost; setStopNode belongs after
    // this call.
    graph_->edges[index_].end = graph_->foreignEndOfNode(nodeId, tileKey);
}

Ref<String> VIZRouteEdge::otherNodesString() const
{
    return VIZEdge::textOfPoints(otherNodesPairs(), [this] { return description(); });
}

std::unique_ptr<VIZEdge> VIZRouteEdge::values() const
{
    auto edge = std::make_unique<VIZEdge>();
    const VIZRouteEdgeRecord& fields = record();
    edge->setKm(fields.km);
    edge->setKind(fields.kind);
    edge->setMaxspeed(fields.maxspeed);
    edge->setMaxheight(maxheight());
    edge->setMaxweight(maxweight());
    edge->setExplicitDrivingTime(explicitDrivingTime());
    edge->setDestIdent(destIdent());
    const std::span<const float> pairs = otherNodesPairs();
    edge->setOtherNodesPairs(std::vector<float>(pairs.begin(), pairs.end()));
    // The start and stop nodes go in as ids only, so the VIZEdge gets no handle into the graph.
    edge->setStartNode(keysOfNode(startNode()));
    edge->setStopNode(keysOfNode(stopNode()));
    return edge;
}

Ref<Object> VIZRouteEdge::valueForKey(const String& key) const { return values()->valueForKey(key); }

// Builds a whole VIZEdge for each call, with its destIdent text and a copy of its points.
Ref<String> VIZRouteEdge::description() const { return values()->description(); }
