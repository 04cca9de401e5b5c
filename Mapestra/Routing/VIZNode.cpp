#include "Mapestra/Routing/VIZNode.h"

#include "Baserik/Collections/ScalarValues.h"
#include "Mapestra/Routing/VIZEdge.h"
#include "Mapestra/Tiles/VIZRectQualifiers.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

constexpr double nodeDistancePi = 3.141592654;
constexpr double earthRadiusKm = 6420.7;
constexpr float missingNodeDistance = 100000000;

// A road and its own link: motorway, trunk, primary, secondary or tertiary.
bool areRoadAndItsLink(int32_t kind1, int32_t kind2)
{
    const int32_t road = std::min(kind1, kind2);
    return std::max(kind1, kind2) == road + 1 && road >= 0 && road <= 8 && road % 2 == 0;
}

Ref<Number> optionalLongLong(bool present, long long value) { return present ? Number::numberWithLongLong(value) : nullptr; }

} // namespace

VIZNode::VIZNode(Point point) : point_(point) {}

VIZNode::VIZNode(Object& nodeRow)
{
    if (auto publicID = longLongValueOf(nilForNull(nodeRow.valueForKey(*"publicID"_s).get())))
        setPublicID(*publicID);
    if (auto nodeId = longLongValueOf(nilForNull(nodeRow.valueForKey(*"nodeId"_s).get())))
        setPrimaryKey(static_cast<uint32_t>(*nodeId));
    point_.x = floatValueOf(nodeRow.valueForKey(*"x"_s).get()).value_or(0);
    point_.y = floatValueOf(nodeRow.valueForKey(*"y"_s).get()).value_or(0);
}

std::unique_ptr<VIZNode> VIZNode::nodeWithVIZNode(const VIZNode& other)
{
    auto node = std::make_unique<VIZNode>(other.point_);
    node->publicID_ = other.publicID_;
    node->hasPublicID_ = other.hasPublicID_;
    node->primaryKey_ = other.primaryKey_;
    node->hasPrimaryKey_ = other.hasPrimaryKey_;
    return node;
}

VIZNode::~VIZNode() { releaseStartEdges(); }

void VIZNode::releaseStartEdges() noexcept
{
    for (VIZEdge* edge : startEdges()) {
        if (edge->isOwnedByStartNode())
            delete edge;
    }
    if (ownsStartEdgeList_)
        delete[] startEdges_;
    startEdges_ = nullptr;
    numberOfStartEdges_ = 0;
    ownsStartEdgeList_ = false;
}

float VIZNode::distanceBetweenPoint(Point point1, Point point2) { return distanceBetweenPoint(point1, point2, cosineOfLatitude(point2)); }

double VIZNode::cosineOfLatitude(Point point) { return std::cos(point.y / 180 * nodeDistancePi); }

float VIZNode::distanceBetweenPoint(Point point1, Point point2, double cosineOfLatitude2)
{
    const double dx = (point2.x - point1.x) * earthRadiusKm / 180 * nodeDistancePi * cosineOfLatitude2;
    const double dy = (point2.y - point1.y) * earthRadiusKm / 180 * nodeDistancePi;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

float VIZNode::distanceBetweenVIZNode(const VIZNode* node1, const VIZNode* node2)
{
    if (!node1 || !node2)
        return missingNodeDistance;
    return distanceBetweenPoint(node1->point_, node2->point_);
}

void VIZNode::calculateDistanceToPoint(Point point) { distanceToDestination_ = distanceBetweenPoint(point_, point); }

void VIZNode::calculateDistanceToDesitination(const VIZNode& destination) { calculateDistanceToPoint(destination.point_); }

VIZEdge& VIZNode::addStartEdge(std::unique_ptr<VIZEdge> edge)
{
    addTileEdge(*edge);
    edge->setOwnedByStartNode();
    return *edge.release();
}

VIZEdge& VIZNode::addTileEdge(VIZEdge& edge)
{
    // The node's own list is full at 2, 4, 8, ... edges; a list of the tile's is copied into one
    // of the node's own.
    const uint32_t count = numberOfStartEdges_;
    if (!ownsStartEdgeList_ || (count >= 2 && std::has_single_bit(count))) {
        auto* grown = new VIZEdge*[std::max<uint32_t>(2, std::bit_ceil(count + 1))];
        std::copy_n(startEdges_, count, grown);
        if (ownsStartEdgeList_)
            delete[] startEdges_;
        startEdges_ = grown;
        ownsStartEdgeList_ = true;
    }
    startEdges_[numberOfStartEdges_++] = &edge;
    edge.setStartNode(this);
    isKnote_ = true;
    return edge;
}

void VIZNode::setTileStartEdges(VIZEdge* const* edges, uint32_t count) noexcept
{
    releaseStartEdges();
    startEdges_ = const_cast<VIZEdge**>(edges);
    numberOfStartEdges_ = count;
    for (VIZEdge* edge : startEdges())
        edge->setStartNode(this);
    if (count > 0)
        isKnote_ = true;
}

std::vector<VIZEdge*> VIZNode::routableStartEdges(const SRVehicleProfile& profile) const
{
    std::vector<VIZEdge*> routable;
    for (VIZEdge* edge : startEdges()) {
        if (edge->isRoutable(profile))
            routable.push_back(edge);
    }
    return routable;
}

size_t VIZNode::numberOfHyperStartEdges() const
{
    const auto edges = startEdges();
    return static_cast<size_t>(std::count_if(edges.begin(), edges.end(), [](const VIZEdge* edge) { return edge->isHyperEdge(); }));
}

bool VIZNode::isHyperNode() const
{
    if (isHyperTileNode_)
        return true;
    const size_t hyperEdges = numberOfHyperStartEdges();
    if (hyperEdges > 2)
        return true;
    return hyperEdges == 2 && areRoadAndItsLink(startEdges_[0]->kind(), startEdges_[1]->kind());
}

void VIZNode::markNodeAsHyperTileNode() noexcept
{
    isHyperTileNode_ = true;
    storedIsHyperNode_ = true;
}

void VIZNode::setPublicID(int64_t publicID) noexcept
{
    publicID_ = publicID;
    hasPublicID_ = true;
}

void VIZNode::setPrimaryKey(uint32_t primaryKey) noexcept
{
    primaryKey_ = primaryKey;
    hasPrimaryKey_ = true;
}

void VIZNode::addWay(Object* way)
{
    // Most nodes lie on one way only: they keep it without a list of their own.
    if (!ways_ && !onlyWay_) {
        onlyWay_ = way;
        return;
    }
    if (!ways_) {
        ways_ = std::make_unique<std::vector<Ref<Object>>>();
        ways_->reserve(2);
        ways_->push_back(std::move(onlyWay_));
    }
    ways_->emplace_back(way);
}

void VIZNode::removeWay(const Object* way)
{
    if (ways_)
        std::erase_if(*ways_, [way](const Ref<Object>& listed) { return isEqual(listed.get(), way); });
    else if (onlyWay_ && isEqual(onlyWay_.get(), way))
        onlyWay_ = nullptr;
}

std::span<const Ref<Object>> VIZNode::ways() const noexcept
{
    if (ways_)
        return *ways_;
    return {&onlyWay_, onlyWay_ ? size_t {1} : size_t {0}};
}

Ref<Array> VIZNode::qualifiersForRect(const Rect& rect) { return qualifiersForRectKeys(rect, "x"_s, "y"_s); }

Ref<Object> VIZNode::valueForKey(const String& key) const
{
    if (key.isEqualToASCII("x"))
        return Number::numberWithFloat(static_cast<float>(point_.x));
    if (key.isEqualToASCII("y"))
        return Number::numberWithFloat(static_cast<float>(point_.y));
    if (key.isEqualToASCII("publicID"))
        return optionalLongLong(hasPublicID_, publicID_);
    if (key.isEqualToASCII("nodeId"))
        return hasPrimaryKey_ ? Number::numberWithUnsignedInt(primaryKey_) : nullptr;
    if (key.isEqualToASCII("isKnoteAsNumber"))
        return isKnote_ ? Number::numberWithInt(1) : nullptr;
    if (key.isEqualToASCII("isHyperKnote"))
        return Number::numberWithInt(storedIsHyperNode_ ? 1 : 0);
    if (key.isEqualToASCII("distanceToDestination"))
        return Number::numberWithFloat(distanceToDestination_);
    if (key.isEqualToASCII("description"))
        return description();
    return nullptr;
}

void VIZNode::takeValue(Object* value, const String& key, VIZTile*)
{
    value = nilForNull(value);
    if (key.isEqualToASCII("x")) {
        point_.x = floatValueOf(value).value_or(0);
    } else if (key.isEqualToASCII("y")) {
        point_.y = floatValueOf(value).value_or(0);
    } else if (key.isEqualToASCII("publicID")) {
        if (auto publicID = longLongValueOf(value))
            setPublicID(*publicID);
    } else if (key.isEqualToASCII("nodeId")) {
        if (auto nodeId = longLongValueOf(value))
            setPrimaryKey(static_cast<uint32_t>(*nodeId));
    } else if (key.isEqualToASCII("isHyperKnote")) {
        storedIsHyperNode_ = intValueOf(value).value_or(0) != 0;
    }
}

Ref<String> VIZNode::description() const
{
    return String::format("<VIZNode %@ (%@) %@ HTN=%d>", valueForKey(*"nodeId"_s), optionalLongLong(hasPublicID_, publicID_),
        textFromPoint(point_), isHyperTileNode_ ? 1 : 0);
}
