/*
 * Keeps a road node's point, ids, marks and referencing ways, measures distances for searches, and
 * gives and takes values by key. The ids carry presence flags that their setters raise, so 0 is an
 * id like others and absence is told apart. Ways move from a single slot to a list when a second
 * one arrives, and ways() hides which of the two is in use.
 */
#include "Mapestra/Routing/VIZNode.h"

#include "Baserik/Collections/ScalarValues.h"
#include "Mapestra/Tiles/VIZRectQualifiers.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>
#include <cmath>

namespace {

// In km this exceeds every distance on earth, so a missing node compares as farther than a real
// one.
constexpr float missingNodeDistance = 100000000;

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

VIZNode::~VIZNode() = default;

// The second point supplies the cosine: at latitude 60 it is 0.5, and one degree of longitude
// counts about 56 km instead of about 112 at the equator.
float VIZNode::distanceBetweenPoint(Point point1, Point point2) { return distanceBetweenPoint(point1, point2, cosineOfLatitude(point2)); }

double VIZNode::cosineOfLatitude(Point point) { return std::cos(point.y / 180 * distancePi); }

float VIZNode::distanceBetweenVIZNode(const VIZNode* node1, const VIZNode* node2)
{
    if (!node1 || !node2)
        return missingNodeDistance;
    return distanceBetweenPoint(node1->point_, node2->point_);
}

// The node has one field for this, so each call overwrites the distance to an earlier target.
void VIZNode::calculateDistanceToPoint(Point point) { distanceToDestination_ = distanceBetweenPoint(point_, point); }

void VIZNode::calculateDistanceToDesitination(const VIZNode& destination) { calculateDistanceToPoint(destination.point_); }

// Nothing in the class lowers isHyperTileNode_ again; setIsHyperNode(false) clears only the stored
// mark.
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
        // The first way moves over before the new one is added, which keeps the order and empties
        // the slot: after A and B the list holds A, B.
        ways_->push_back(std::move(onlyWay_));
    }
    ways_->emplace_back(way);
}

void VIZNode::removeWay(const Object* way)
{
    // The list stays in use even when it shrinks to one way or none, so a later addWay appends to
    // it and the slot stays empty.
    if (ways_)
        std::erase_if(*ways_, [way](const Ref<Object>& listed) { return isEqual(listed.get(), way); });
    else if (onlyWay_ && isEqual(onlyWay_.get(), way))
        onlyWay_ = nullptr;
}

// The span looks into the slot or the list of this node, so it must not be used after a later
// addWay or removeWay.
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
        // A missing id leaves the old one and its flag alone, while a missing coordinate becomes
        // 0.
        if (auto publicID = longLongValueOf(value))
            setPublicID(*publicID);
    } else if (key.isEqualToASCII("nodeId")) {
        if (auto nodeId = longLongValueOf(value))
            setPrimaryKey(static_cast<uint32_t>(*nodeId));
    } else if (key.isEqualToASCII("isHyperKnote")) {
        // Touches only the stored mark; a missing value clears it.
        storedIsHyperNode_ = intValueOf(value).value_or(0) != 0;
    }
}

Ref<String> VIZNode::description() const
{
    return String::format("<VIZNode %@ (%@) %@ HTN=%d>", valueForKey(*"nodeId"_s), optionalLongLong(hasPublicID_, publicID_),
        textFromPoint(point_), isHyperTileNode_ ? 1 : 0);
}
