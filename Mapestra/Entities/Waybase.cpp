/*
 * Derives what the map needs from a way's stored node list: tile keys, bounds, the closed test and
 * the shared nodes of a tile. The tile keys are recomputed after a fetch and whenever the node
 * list changes. The node array is separate: createNodesArrayWithMapTile must fill it before
 * determineRectFromNodesArray or dicRepresentation has anything to work on. Values handed over by
 * a tile reader are kept in tileValues_ and take part in answering the object's keys.
 */
#include "Mapestra/Entities/Waybase.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Model/OVEntity.h"
#include "Mapestra/Drawing/VIZMapPath.h"
#include "Mapestra/Entities/VIZNodeList.h"
#include "Mapestra/Routing/VIZNode.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Runtime/Key.h"

#include <algorithm>
#include <limits>
#include <optional>

DEFINE_CLASS(Waybase, VIZEntityObject);

namespace {

// Row 0 holds the keys of the last tile and row 1 those of the first. The level indexes the array
// unchecked, so callers must stay within 0 to 2, by their loop or through isTileDetailLevel.
const String& tileKeyName(bool first, int32_t detailLevel)
{
    static const String* const names[2][3] = {
        {&"lastOverviewTile"_key, &"lastRoughTile"_key, &"lastFineTile"_key},
        {&"firstOverviewTile"_key, &"firstRoughTile"_key, &"firstFineTile"_key},
    };
    return *names[first ? 1 : 0][detailLevel];
}

bool isTileDetailLevel(int32_t level) { return level >= 0 && level <= 2; }

// The lower-left and upper-right corners of the entries with coordinates; the first and last
// entry's own points when none has any.
std::optional<std::pair<Point, Point>> tileCorners(const std::vector<std::string_view>& entries)
{
    // The limits start out beyond any longitude or latitude, so the first point replaces all four,
    // and limits left untouched show that no point was found. The list must not be empty, since
    // its front and back are read below.
    float minX = 1000, minY = 1000, maxX = -1000, maxY = -1000;
    for (auto entry : entries) {
        auto point = VIZNodeList::coordinatesOfEntry(entry);
        if (!point)
            continue;
        minX = std::min(minX, point->x);
        maxX = std::max(maxX, point->x);
        minY = std::min(minY, point->y);
        maxY = std::max(maxY, point->y);
    }
    if (maxY > -1000 && maxX > -1000 && minY < 1000 && minX < 1000)
        return std::pair {Point {minX, minY}, Point {maxX, maxY}};
    auto first = VIZNodeList::coordinatesOfEntry(entries.front());
    auto last = VIZNodeList::coordinatesOfEntry(entries.back());
    if (!first || !last)
        return std::nullopt;
    return std::pair {Point {first->x, first->y}, Point {last->x, last->y}};
}

} // namespace

const String& Waybase::commaSeparatedNodesKey()
{
    return "commaSeparatedNodes"_key;
}

const String& Waybase::thinnedNodesKey()
{
    return "commaSeparatedNodes_thinned"_key;
}

// No name, an unknown name and a number that does not fit below noKindCode all end as noKindCode,
// so the cast to a byte cannot cut off a larger value.
uint8_t Waybase::kindCodeForWayKindName(const String* name)
{
    int32_t kind = name ? VIZMapPath::waykindForString(*name) : -1;
    return kind >= 0 && kind < noKindCode ? static_cast<uint8_t>(kind) : noKindCode;
}

const String& Waybase::kindKey() const
{
    return "kind"_key;
}

// Returns a copy, empty when no list is stored. Callers keep it in a variable while they use its
// entries, because those are views into the text.
std::string Waybase::nodeListText()
{
    auto* list = as<String>(nilForNull(valueForKey(commaSeparatedNodesKey()).get()));
    return list ? list->utf8() : std::string();
}

// Replaces the node array with the tile's nodes for this way. Nodes are looked up by id first, so
// ways that meet share one node object. Entries without a readable id or coordinates are left out,
// and a closed way has its first node in the array twice.
void Waybase::createNodesArrayWithMapTile(VIZMapTile& tile, bool debug)
{
    nodes_.clear();
    std::string list = nodeListText();
    for (auto entry : VIZNodeList::entries(list)) {
        if (debug)
            SRLog("entry %@", String::withUTF8(entry));
        auto id = VIZNodeList::leadingInteger(VIZNodeList::idText(entry));
        auto point = VIZNodeList::coordinatesOfEntry(entry);
        if (!id || !point)
            continue;
        VIZNode* node = tile.nodeForNodeID(*id);
        if (!node) {
            // The entry's coordinates are used just for a new node; one found in the tile keeps
            // the point it has.
            node = tile.newNode(Point {point->x, point->y});
            node->setPublicID(*id);
        }
        // Also for a node another way made: a highway joins its highways.
        tile.registerNode(node, *id, *this);
        node->addWay(this);
        nodes_.push_back(node);
    }
}

// Reads the stored text in double precision and needs no node array. "1;10;50,2;11;49" gives left
// 10, bottom 49, right 11 and top 50. Entries that are malformed or off the earth are passed over.
VIZBounds Waybase::rect()
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    VIZBounds bounds {infinity, infinity, -infinity, -infinity};
    std::string list = nodeListText();
    auto entries = VIZNodeList::entries(list);
    bool counted = false;
    if (entries.size() >= 2) {
        for (auto entry : entries) {
            auto parts = VIZNodeList::split(entry, ';');
            auto x = parts.size() == 3 ? VIZNodeList::leadingNumber(parts[1]) : std::nullopt;
            auto y = parts.size() == 3 ? VIZNodeList::leadingNumber(parts[2]) : std::nullopt;
            if (!x || !y || !VIZNodeList::isValidCoordinate(*x, *y))
                continue;
            counted = true;
            bounds = {std::min(bounds.left, *x), std::min(bounds.bottom, *y), std::max(bounds.right, *x), std::max(bounds.top, *y)};
        }
    }
    // With fewer than two entries or no usable one the result is an inverted rectangle, left
    // greater than right, which callers can tell from a real one.
    return counted ? bounds : VIZBounds {9999, 9999, -9999, -9999};
}

// Works on the node array, not on the text, and in float precision. With an empty array the
// rectangle stays inverted, from 1000 down to -1000.
void Waybase::determineRectFromNodesArray()
{
    float left = 1000, bottom = 1000, right = -1000, top = -1000;
    for (const VIZNode* node : nodes_) {
        auto x = static_cast<float>(node->point().x);
        auto y = static_cast<float>(node->point().y);
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
    }
    nodesRect_ = {left, bottom, right, top};
}

// Compares node ids, not coordinates: two different nodes at the same place do not close a way. A
// single entry is not closed either, though its first and last are the same.
bool Waybase::isClosedWay()
{
    std::string list = nodeListText();
    auto entries = VIZNodeList::entries(list);
    return entries.size() >= 2 && VIZNodeList::idText(entries.front()) == VIZNodeList::idText(entries.back());
}

// Writes the tile keys of the lower-left and upper-right corner for the three detail levels, six
// in all, then the rough bounds where the entity has them. A list of fewer than two entries leaves
// the stored values as they are. takeChangedValue passes over equal values, so running this on
// each fetch changes nothing when the keys already agree.
void Waybase::determineTileValuesFromCommaSeparatedNodes()
{
    std::string list = nodeListText();
    auto entries = VIZNodeList::entries(list);
    if (entries.size() < 2)
        return;
    if (auto corners = tileCorners(entries)) {
        for (int32_t level = 0; level <= 2; ++level) {
            takeChangedValue(VIZMapTile::hashKeyForPointDetailLevel(corners->first, level).get(), tileKeyName(true, level));
            takeChangedValue(VIZMapTile::hashKeyForPointDetailLevel(corners->second, level).get(), tileKeyName(false, level));
        }
    }
    // Entities whose model lacks "roughLeft" stop here, before any of the four rough keys is
    // written.
    if (!entity() || !entity()->attributeNamed("roughLeft"_key))
        return;
    std::optional<int32_t> left, right, bottom, top;
    for (auto entry : entries) {
        auto point = VIZNodeList::coordinatesOfEntry(entry);
        if (!point)
            continue;
        int32_t x = VIZMapTile::roughIntegerForDouble(point->x, 2);
        int32_t y = VIZMapTile::roughIntegerForDouble(point->y, 2);
        // value_or makes the first point set its own limits. The four are set together, so testing
        // left alone below is enough before all of them are read.
        left = std::min(left.value_or(x), x);
        right = std::max(right.value_or(x), x);
        bottom = std::min(bottom.value_or(y), y);
        top = std::max(top.value_or(y), y);
    }
    if (!left)
        return;
    takeChangedValue(Number::numberWithInt(*left).get(), "roughLeft"_key);
    takeChangedValue(Number::numberWithInt(*right).get(), "roughRight"_key);
    takeChangedValue(Number::numberWithInt(*bottom).get(), "roughBottom"_key);
    takeChangedValue(Number::numberWithInt(*top).get(), "roughTop"_key);
}

// A level outside 0 to 2 gives null instead of reading past the key table.
Ref<String> Waybase::firstMapTileKeyForWay(Waybase& way, int32_t detailLevel)
{
    return isTileDetailLevel(detailLevel) ? as<String>(nilForNull(way.valueForKey(tileKeyName(true, detailLevel)))) : nullptr;
}

Ref<String> Waybase::lastMapTileKeyForWay(Waybase& way, int32_t detailLevel)
{
    return isTileDetailLevel(detailLevel) ? as<String>(nilForNull(way.valueForKey(tileKeyName(false, detailLevel)))) : nullptr;
}

// Lists the nodes made by createNodesArrayWithMapTile, so "nodes" is empty before that has run.
// "publicID" is left out when there is none, as a dictionary cannot hold null.
Ref<Dictionary> Waybase::dicRepresentation()
{
    auto nodes = MutableArray::array();
    for (const VIZNode* node : nodes_) {
        nodes->addObject(Dictionary::withEntries({{"x"_s, Number::numberWithFloat(static_cast<float>(node->point().x))},
                                                     {"y"_s, Number::numberWithFloat(static_cast<float>(node->point().y))}})
                             .get());
    }
    auto representation = MutableDictionary::dictionary();
    if (auto publicID = nilForNull(valueForKey("publicID"_key)))
        representation->setObjectForKey(publicID.get(), "publicID");
    representation->setObjectForKey(nodes.get(), "nodes");
    return representation;
}

// Lower kind codes sort first. Ways of one kind compare as the same, so their order among
// themselves is left to the sort.
ComparisonResult Waybase::compareForDrawing(Waybase& other)
{
    if (kindCode_ == other.kindCode_)
        return ComparisonResult::Same;
    return kindCode_ < other.kindCode_ ? ComparisonResult::Ascending : ComparisonResult::Descending;
}

void Waybase::takeValue(Object* value, const String& key, VIZTile*)
{
    tileValues_.take(value, key);
    // The kind code is refreshed here because the value goes into tileValues_, not through the
    // change sequence of a stored property.
    if (key.isEqualToString(&kindKey()))
        kindCode_ = kindCodeForWayKindName(as<String>(value));
}

Object* Waybase::tileValueForKey(const String& key) const { return tileValues_.valueForKey(key); }

Ref<Object> Waybase::ownValueForKey(const String& key)
{
    // The thinned list is worked out from the full one on each request, so it cannot fall behind
    // it.
    if (key.isEqualToString(&thinnedNodesKey()))
        return String::withUTF8(VIZNodeList::thinned(nodeListText()));
    return tileValues_.answer(key, editingContext() != nullptr, [&] { return nilForNull(OVObject::ownValueForKey(key)); });
}

// Brings the tile keys in line with the fetched node list, also for rows stored with missing or
// differing keys.
void Waybase::awakeFromFetchInEditingContext(OVEditingContext& context)
{
    VIZEntityObject::awakeFromFetchInEditingContext(context);
    determineTileValuesFromCommaSeparatedNodes();
}

// Keeps the tile keys in step when the node list is changed. An override has to call this one, as
// Way does, or the keys go stale.
void Waybase::didChangeMapProperty(const String& key)
{
    if (key.isEqualToString(&commaSeparatedNodesKey()))
        determineTileValuesFromCommaSeparatedNodes();
}
