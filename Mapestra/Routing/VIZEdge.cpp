#include "Mapestra/Routing/VIZEdge.h"

#include "Baserik/Collections/ScalarValues.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Maps/SRMapNode.h"
#include "Mapestra/Routing/SRVehicleProfileWayKindExtension.h"
#include "Mapestra/Routing/VIZNode.h"
#include "Mapestra/Routing/VIZRouteNodeLookup.h"
#include "Mapestra/Styles/VIZWayKind.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

namespace {

Ref<Object> nodeIdOf(const VIZNode* node) { return node ? node->valueForKey(*"nodeId"_s) : nullptr; }

// The text of the intermediate points, each "x;y" with six decimals, joined by ","; points
// outside the world box are logged and left out.
Ref<String> pointsText(const VIZEdge& edge, const float* pairs, uint32_t numberOfPairs)
{
    Ref<MutableString> text = MutableString::string();
    for (uint32_t index = 0; index < numberOfPairs; ++index) {
        const Point point {pairs[2 * index], pairs[2 * index + 1]};
        if (!SRMapNode::isValidLocation(point)) {
            SRLog("%@ invalid location %@ ignored", edge.description(), textFromPoint(point));
            continue;
        }
        if (text->length())
            text->appendString(*","_s);
        text->appendString(*String::format("%f;%f", point.x, point.y));
    }
    return as<String>(text->copy());
}

} // namespace

struct VIZEdge::Extras {
    Ref<String> destIdent;
    Ref<String> otherNodesString;
    std::unique_ptr<float[]> ownedPairs;
    float explicitDrivingTime = 0;
};

VIZEdge::VIZEdge() = default;

VIZEdge::~VIZEdge() = default;

VIZEdge* VIZEdge::attachToStartNode(std::unique_ptr<VIZEdge> edge)
{
    VIZNode* node = edge ? edge->startNode_ : nullptr;
    if (!node)
        return nullptr;
    return &node->addStartEdge(std::move(edge));
}

bool VIZEdge::isHyperEdgeWayKind(int32_t kind)
{
    return (kind >= VIZWayKind::Motorway && kind <= VIZWayKind::TertiaryLink) || kind == VIZWayKind::Ferry;
}

VIZEdge::Extras& VIZEdge::extras()
{
    if (!extras_)
        extras_ = std::make_unique<Extras>();
    return *extras_;
}

uint16_t VIZEdge::toTenths(float value) noexcept
{
    // In single precision, as the limits are given: 3.8 × 10 is 38 there, 37.99… in double.
    const float tenths = value * 10.0f;
    if (!(tenths > 0))
        return 0;
    return tenths >= 65535 ? uint16_t {65535} : static_cast<uint16_t>(tenths);
}

void VIZEdge::setKind(int32_t kind) noexcept { kind_ = static_cast<int16_t>(std::clamp(kind, -32768, 32767)); }

void VIZEdge::setMaxspeed(int32_t maxspeed) noexcept { maxspeed_ = static_cast<uint16_t>(std::clamp(maxspeed, 0, 65535)); }

float VIZEdge::explicitDrivingTime() const noexcept { return extras_ ? extras_->explicitDrivingTime : 0; }

void VIZEdge::setExplicitDrivingTime(float hours)
{
    if (hours != 0 || extras_)
        extras().explicitDrivingTime = hours;
}

const Ref<String>& VIZEdge::destIdent() const noexcept
{
    static const Ref<String> none;
    return extras_ ? extras_->destIdent : none;
}

bool VIZEdge::isHyperEdge() const noexcept { return isHyperEdgeWayKind(kind_); }

bool VIZEdge::isMainStreet() const noexcept
{
    return isHyperEdgeWayKind(kind_) || kind_ == VIZWayKind::Residential || kind_ == VIZWayKind::Unclassified;
}

bool VIZEdge::isPublicStreet() const noexcept
{
    return (kind_ >= VIZWayKind::Motorway && kind_ <= VIZWayKind::Residential) || kind_ == VIZWayKind::Unclassified
        || kind_ == VIZWayKind::Ferry;
}

bool VIZEdge::isRoutableUnderCircumstances() const noexcept
{
    return isPublicStreet() || kind_ == VIZWayKind::Path || kind_ == VIZWayKind::Service || kind_ == VIZWayKind::Track;
}

bool VIZEdge::isRoutable(const SRVehicleProfile& profile) const
{
    return velocityForWayKind(profile, kind_, maxspeed_, maxheight(), maxweight()) > 0;
}

float VIZEdge::motorwayKm() const noexcept { return kind_ == VIZWayKind::Motorway ? km_ : 0; }

float VIZEdge::trunkKm() const noexcept { return kind_ == VIZWayKind::Trunk || kind_ == VIZWayKind::Primary ? km_ : 0; }

float VIZEdge::drivingTime(const SRVehicleProfile& profile) const
{
    const auto speed = static_cast<float>(velocityForWayKind(profile, kind_, maxspeed_, maxheight(), maxweight()));
    if (!(speed > 0))
        return -1;
    if (extras_ && extras_->explicitDrivingTime > 0)
        return extras_->explicitDrivingTime;
    return km_ / speed;
}

std::optional<uint32_t> VIZEdge::idOfDestNode() const
{
    const Ref<String>& ident = destIdent();
    if (!ident)
        return std::nullopt;
    const Range separator = ident->rangeOfString(*"#"_s);
    if (!separator.found())
        return std::nullopt;
    return static_cast<uint32_t>(ident->substringToIndex(separator.location)->longLongValue());
}

Ref<String> VIZEdge::keyForDestTile() const
{
    const Ref<String>& ident = destIdent();
    if (!ident)
        return nullptr;
    const Range separator = ident->rangeOfString(*"#"_s);
    return separator.found() ? ident->substringFromIndex(separator.end()) : nullptr;
}

std::optional<uint32_t> VIZEdge::idOfDestNodeTryHard() const
{
    if (auto id = idOfDestNode())
        return id;
    for (const VIZNode* node : {stopNode(), hyperStopNode()}) {
        if (node && node->hasPrimaryKey())
            return node->primaryKey();
    }
    return std::nullopt;
}

Ref<String> VIZEdge::keyForDestTileTryHard() const
{
    if (Ref<String> key = keyForDestTile())
        return key;
    for (const VIZNode* node : {stopNode(), hyperStopNode()}) {
        if (node)
            return VIZMapTile::mapTileKeyForPoint(node->point(), 2);
    }
    return nullptr;
}

void VIZEdge::setDestIdentWithNodeId(uint32_t nodeId, const String& tileKey)
{
    setStopNode(nullptr);
    extras().destIdent = String::format("%u#%@", nodeId, &tileKey);
}

void VIZEdge::setDestIdent(Ref<String> destIdent)
{
    if (destIdent || extras_)
        extras().destIdent = std::move(destIdent);
}

void VIZEdge::setOtherNodePairs(const float* pairs, uint16_t numberOfPairs) noexcept
{
    otherNodePairs_ = pairs;
    numberOfOtherNodes_ = pairs ? numberOfPairs : 0;
}

void VIZEdge::setOtherNodesBuffer(std::unique_ptr<float[]> pairs, uint16_t numberOfPairs)
{
    setOtherNodePairs(pairs.get(), numberOfPairs);
    if (pairs || extras_)
        extras().ownedPairs = std::move(pairs);
}

void VIZEdge::setOtherNodesString(Ref<String> text)
{
    if (text || extras_)
        extras().otherNodesString = std::move(text);
}

Ref<String> VIZEdge::otherNodesString() const
{
    // Made anew on each request: edges are shared by searches on several threads, and only the
    // few routes answered need the text.
    if (extras_ && extras_->otherNodesString)
        return extras_->otherNodesString;
    return pointsText(*this, otherNodePairs_, numberOfOtherNodes_);
}

std::vector<float> VIZEdge::otherNodesPairs() const
{
    auto coordinate = [](std::string_view text) {
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
        float value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    };
    std::vector<float> pairs;
    const Ref<String> text = otherNodesString();
    if (!text || !text->rangeOfString(*";"_s).found())
        return pairs;
    const std::string utf8 = text->utf8();
    std::string_view rest = utf8;
    while (true) {
        const size_t comma = rest.find(',');
        const std::string_view part = rest.substr(0, comma);
        const size_t semicolon = part.find(';');
        pairs.push_back(coordinate(part.substr(0, semicolon)));
        pairs.push_back(semicolon == std::string_view::npos ? 0.0f : coordinate(part.substr(semicolon + 1)));
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    return pairs;
}

Ref<Object> VIZEdge::valueForKey(const String& key) const
{
    if (key.isEqualToASCII("km"))
        return Number::numberWithFloat(km_);
    if (key.isEqualToASCII("maxspeed"))
        return maxspeed_ >= 1 ? Number::numberWithInt(maxspeed_) : nullptr;
    if (key.isEqualToASCII("maxheight"))
        return maxheightTenths_ > 0 ? Number::numberWithFloat(maxheight()) : nullptr;
    if (key.isEqualToASCII("maxweight"))
        return maxweightTenths_ > 0 ? Number::numberWithFloat(maxweight()) : nullptr;
    if (key.isEqualToASCII("kind"))
        return Number::numberWithInt(kind_);
    if (key.isEqualToASCII("startNodeId"))
        return nodeIdOf(startNode_);
    if (key.isEqualToASCII("stopNodeId"))
        return nodeIdOf(stopNode());
    if (key.isEqualToASCII("destIdent"))
        return destIdent();
    if (key.isEqualToASCII("otherNodesString"))
        return otherNodesString();
    return nullptr;
}

void VIZEdge::takeValue(Object* value, const String& key, VIZTile* tile)
{
    value = nilForNull(value);
    auto nodeInTile = [&]() -> VIZNode* {
        auto* lookup = dynamic_cast<VIZRouteNodeLookup*>(tile);
        auto nodeId = longLongValueOf(value);
        return lookup && nodeId ? lookup->nodeForNodeId(static_cast<uint32_t>(*nodeId)) : nullptr;
    };
    if (key.isEqualToASCII("km")) {
        km_ = floatValueOf(value).value_or(0);
    } else if (key.isEqualToASCII("maxspeed")) {
        if (auto speed = intValueOf(value))
            setMaxspeed(*speed);
    } else if (key.isEqualToASCII("maxheight")) {
        if (auto height = floatValueOf(value))
            setMaxheight(*height);
    } else if (key.isEqualToASCII("maxweight")) {
        if (auto weight = floatValueOf(value))
            setMaxweight(*weight);
    } else if (key.isEqualToASCII("kind")) {
        setKind(intValueOf(value).value_or(0));
    } else if (key.isEqualToASCII("startNodeId")) {
        startNode_ = nodeInTile();
        if (!startNode_)
            SRLog("Ganz uebel: %@ should have a node for %@", description(), value);
    } else if (key.isEqualToASCII("stopNodeId")) {
        if (VIZNode* node = nodeInTile()) {
            if (dynamic_cast<VIZRouteNodeLookup&>(*tile).isHyperRouteTile())
                setHyperStopNode(node);
            else
                setStopNode(node);
        }
    } else if (key.isEqualToASCII("destIdent")) {
        setDestIdent(as<String>(value));
    } else if (key.isEqualToASCII("otherNodesString")) {
        setOtherNodesString(as<String>(value));
    }
}

Ref<String> VIZEdge::description() const
{
    auto publicIDOf = [](const VIZNode* node) { return node ? node->valueForKey(*"publicID"_s) : nullptr; };
    return String::format("<VIZEdge km %2f kind %@ _startNode %@ (%@) -> %@ %@ %@ >", km_, Number::numberWithInt(kind_),
        nodeIdOf(startNode_), publicIDOf(startNode_), nodeIdOf(stopNode()), publicIDOf(stopNode()), destIdent());
}
