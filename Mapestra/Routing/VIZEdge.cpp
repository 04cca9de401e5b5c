/*
 * Works out driving times of route edges and converts their values between compact fields, text
 * and key-value objects. The static functions do the calculations on plain values, and the members
 * pass their own fields to them, so both give the same answer. Intermediate points are held as
 * text or as float pairs: each setter drops the other form, and the getters convert on demand.
 * Limits are narrowed to 16 bits as they come in, which is why they are clamped.
 */
#include "Mapestra/Routing/VIZEdge.h"

#include "Baserik/Collections/ScalarValues.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Maps/SRMapNode.h"
#include "Mapestra/Routing/SRVehicleProfileWayKindExtension.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

namespace {

Ref<Object> numberOrNil(const std::optional<uint32_t>& value) { return value ? Number::numberWithUnsignedInt(*value) : nullptr; }
Ref<Object> numberOrNil(const std::optional<int64_t>& value) { return value ? Number::numberWithLongLong(*value) : nullptr; }

} // namespace

float VIZEdge::drivingTimeOf(const SRVehicleProfile& profile, int32_t kind, int32_t maxspeed, float maxheight, float maxweight, float km,
    float explicitDrivingTime)
{
    const auto speed = static_cast<float>(velocityForWayKind(profile, kind, maxspeed, maxheight, maxweight));
    if (!(speed > 0))
        return -1;
    if (explicitDrivingTime > 0)
        return explicitDrivingTime;
    // Speed is above 0 here, so there is no division by 0: 12 km of motorway without a limit take
    // a car 12 / 120 = 0.1 hours.
    return km / speed;
}

bool VIZEdge::isRoutableOf(const SRVehicleProfile& profile, int32_t kind, int32_t maxspeed, float maxheight, float maxweight)
{
    return velocityForWayKind(profile, kind, maxspeed, maxheight, maxweight) > 0;
}

std::optional<uint32_t> VIZEdge::idOfDestIdent(const String* destIdent)
{
    if (!destIdent)
        return std::nullopt;
    const Range separator = destIdent->rangeOfString(*"#"_s);
    if (!separator.found())
        return std::nullopt;
    // The cast keeps the low 32 bits, so 4294967297 before the separator comes out as 1.
    return static_cast<uint32_t>(destIdent->substringToIndex(separator.location)->longLongValue());
}

Ref<String> VIZEdge::keyOfDestIdent(const String* destIdent)
{
    if (!destIdent)
        return nullptr;
    const Range separator = destIdent->rangeOfString(*"#"_s);
    return separator.found() ? destIdent->substringFromIndex(separator.end()) : nullptr;
}

Ref<String> VIZEdge::textOfPoints(std::span<const float> pairs, const std::function<Ref<String>()>& describeEdge)
{
    Ref<MutableString> text = MutableString::string();
    for (size_t index = 0; index + 1 < pairs.size(); index += 2) {
        const Point point {pairs[index], pairs[index + 1]};
        if (!SRMapNode::isValidLocation(point)) {
            // describeEdge is a callback so that the description is built only when a point is
            // refused.
            SRLog("%@ invalid location %@ ignored", describeEdge(), textFromPoint(point));
            continue;
        }
        // The comma depends on the text so far, not on the index: with a refused first point the
        // text still starts without one.
        if (text->length())
            text->appendString(*","_s);
        text->appendString(*String::format("%f;%f", point.x, point.y));
    }
    return as<String>(text->copy());
}

// For example "1.5;2, 3" is cut at the comma into "1.5;2" and " 3" and yields 1.5, 2, 3, 0.
std::vector<float> VIZEdge::pairsOfPointsText(const String* text)
{
    auto coordinate = [](std::string_view part) {
        // std::from_chars does not skip leading blanks, so they go first. It leaves value
        // untouched when it finds no number, which makes such a coordinate 0.
        while (!part.empty() && part.front() == ' ')
            part.remove_prefix(1);
        float value = 0;
        std::from_chars(part.data(), part.data() + part.size(), value);
        return value;
    };
    std::vector<float> pairs;
    if (!text || !text->rangeOfString(*";"_s).found())
        return pairs;
    // The views below point into this string, so it has to live until the loop ends.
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

uint16_t VIZEdge::tenthsOf(float value) noexcept
{
    // In single precision, as the limits are given: 3.8 × 10 is 38 there, 37.99… in double.
    const float tenths = value * 10.0f;
    // Written as a negation so that NaN also ends here as 0.
    if (!(tenths > 0))
        return 0;
    // The bound comes before the cast, because converting a float beyond the range of uint16_t is
    // undefined: 7000 gives 70000 tenths and is stored as 65535.
    return tenths >= 65535 ? uint16_t {65535} : static_cast<uint16_t>(tenths);
}

// Clamping avoids wrapping: 40000 is kept as 32767 and not as -25536.
void VIZEdge::setKind(int32_t kind) noexcept { kind_ = static_cast<int16_t>(std::clamp(kind, -32768, 32767)); }

void VIZEdge::setMaxspeed(int32_t maxspeed) noexcept { maxspeed_ = static_cast<uint16_t>(std::clamp(maxspeed, 0, 65535)); }

bool VIZEdge::isRoutable(const SRVehicleProfile& profile) const { return isRoutableOf(profile, kind_, maxspeed_, maxheight(), maxweight()); }

float VIZEdge::drivingTime(const SRVehicleProfile& profile) const
{
    return drivingTimeOf(profile, kind_, maxspeed_, maxheight(), maxweight(), km_, explicitDrivingTime_);
}

void VIZEdge::setDestIdentWithNodeId(uint32_t nodeId, const String& tileKey)
{
    // The destIdent now names the end, so keys of an earlier stop node must not remain beside it.
    // Plain setDestIdent leaves them.
    stopNode_ = {};
    destIdent_ = String::format("%u#%@", nodeId, &tileKey);
}

void VIZEdge::setOtherNodesPairs(std::vector<float> pairs)
{
    otherNodesPairs_ = std::move(pairs);
    // The getters prefer the text, so one left here would hide the new pairs.
    otherNodesString_ = nullptr;
}

void VIZEdge::setOtherNodesString(Ref<String> text)
{
    otherNodesString_ = std::move(text);
    otherNodesPairs_.clear();
}

// With a text set, this parses it anew on every call.
uint32_t VIZEdge::numberOfOtherNodes() const { return static_cast<uint32_t>(otherNodesPairs().size() / 2); }

Ref<String> VIZEdge::otherNodesString() const
{
    if (otherNodesString_)
        return otherNodesString_;
    // description() does not print the points, so logging from inside textOfPoints cannot lead
    // back here.
    return textOfPoints(otherNodesPairs_, [this] { return description(); });
}

std::vector<float> VIZEdge::otherNodesPairs() const
{
    return otherNodesString_ ? pairsOfPointsText(otherNodesString_.get()) : otherNodesPairs_;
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
        return numberOrNil(startNode_.nodeId);
    if (key.isEqualToASCII("stopNodeId"))
        return numberOrNil(stopNode_.nodeId);
    if (key.isEqualToASCII("destIdent"))
        return destIdent_;
    if (key.isEqualToASCII("otherNodesString"))
        return otherNodesString();
    return nullptr;
}

void VIZEdge::takeValue(Object* value, const String& key, VIZTile*)
{
    // Comes before the lambda, which copies the pointer: a Null object has to count as missing
    // there too.
    value = nilForNull(value);
    auto nodeId = [value]() -> std::optional<uint32_t> {
        auto id = longLongValueOf(value);
        return id ? std::optional<uint32_t>(static_cast<uint32_t>(*id)) : std::nullopt;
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
        // A missing id clears the start node, whereas a missing stop id below leaves the stop node
        // as it was. In both, a new id drops the public id stored before.
        startNode_ = {nodeId(), std::nullopt};
    } else if (key.isEqualToASCII("stopNodeId")) {
        if (auto id = nodeId())
            stopNode_ = {id, std::nullopt};
    } else if (key.isEqualToASCII("destIdent")) {
        setDestIdent(as<String>(value));
    } else if (key.isEqualToASCII("otherNodesString")) {
        setOtherNodesString(as<String>(value));
    }
}

Ref<String> VIZEdge::description() const
{
    return String::format("<VIZEdge km %2f kind %@ _startNode %@ (%@) -> %@ %@ %@ >", km_, Number::numberWithInt(kind_), numberOrNil(startNode_.nodeId),
        numberOrNil(startNode_.publicID), numberOrNil(stopNode_.nodeId), numberOrNil(stopNode_.publicID), destIdent_);
}
