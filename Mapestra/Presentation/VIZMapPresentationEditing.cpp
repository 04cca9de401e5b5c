// Way editing: a road changed or deleted in the map database, and the same change in the tile
// files.

#include "Mapestra/Presentation/VIZMapPresentation.h"

#include "Baserik/Defaults/ServiceSettings.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Numbers/SRNumberExtension.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Mapestra/Entities/Highway.h"
#include "Mapestra/Import/VIZOSMTagRule.h"
#include "Mapestra/Support/VIZKeyClash.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <array>
#include <utility>

namespace {

// The info keys of the map viewer and the columns they stand for.
constexpr std::array<std::pair<const char*, const char*>, 5> wayInfoColumns {
    {{"name", "name"}, {"maxHeight", "maxheight"}, {"maxSpeed", "maxspeed"}, {"maxWeight", "maxweight"}, {"streetCategory", "streetCategory"}}};

// Numbers pass through as they are and text is parsed as a 64-bit integer. Nil, Null and objects
// of other classes give nil, which the callers treat as no such road.
Ref<Number> wayPublicIDNumber(Object* publicID)
{
    if (auto* number = as<Number>(nilForNull(publicID)))
        return Ref<Number>(number);
    auto* text = as<String>(publicID);
    return text ? numberWithLongLongString(*text) : nullptr;
}

// A value as the column keeps it: texts of numbers become numbers; nil clears.
Ref<Object> wayColumnValue(const OVEntity* entity, const char* column, Object* value)
{
    auto* text = as<String>(nilForNull(value));
    auto attribute = entity ? entity->attributeNamed(*String::withUTF8(column)) : nullptr;
    // Only text for an attribute the entity knows is converted. A number goes through untouched
    // and Null becomes nil, so both ways of saying "no value" clear the column.
    if (!text || !attribute)
        return Ref<Object>(nilForNull(value));
    return VIZOSMTagRule::storedValue(*attribute, text->characters());
}

// "x,y" in degrees on earth; nothing for anything else.
std::optional<Point> drawnWayPoint(const String& text)
{
    // "13.4,52.5" gives the point x 13.4, y 52.5. The text must match completely: from_chars skips
    // no blanks, so "13.4, 52.5" fails, and "1,2,3" fails because the second number ends before
    // the text does.
    const std::string point = text.utf8();
    const size_t comma = point.find(',');
    double x = 0;
    double y = 0;
    if (comma == std::string::npos)
        return std::nullopt;
    auto [xEnd, xError] = std::from_chars(point.data(), point.data() + comma, x);
    auto [yEnd, yError] = std::from_chars(point.data() + comma + 1, point.data() + point.size(), y);
    // Both end pointers are compared as well as the errors, since from_chars reports success when
    // it has read just a leading part. The finite check is needed because from_chars also accepts
    // "nan" and "inf", and NaN would pass both range comparisons.
    if (xError != std::errc() || yError != std::errc() || xEnd != point.data() + comma || yEnd != point.data() + point.size() || !std::isfinite(x)
        || !std::isfinite(y) || std::fabs(x) > 180 || std::fabs(y) > 90)
        return std::nullopt;
    return makePoint(x, y);
}

// The stored "State" row; nil without one.
Ref<OVObject> storedState(OVEditingContext& context)
{
    auto rows = context.objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(&*"State"_s, nullptr, nullptr));
    return rows && rows->count() > 0 ? Ref<OVObject>(static_cast<OVObject*>(rows->lastObject())) : nullptr;
}

// The counters of the stored "State" row as one text; empty without the row.
std::string stateCounters(OVEditingContext& context)
{
    // The text serves only for comparison: createNewWayWithStringRepresentation takes it before an
    // attempt and again after a failed save, and a difference such as "-7/-3" against "-9/-4"
    // shows that the stored counters moved in between.
    auto state = storedState(context);
    if (!state)
        return {};
    return String::format("%@/%@", nilForNull(state->valueForKey("publicNodeIDCounter"_key).get()),
        nilForNull(state->valueForKey("publicWayIDCounter"_key).get()))
        ->utf8();
}

// The keys of the tiles of the level the road's first and last node lie in, each once.
Ref<MutableArray> tileKeysOfWay(Highway& highway, int32_t detailLevel)
{
    // The first node's key comes before the last one's, and a road that starts and ends in the
    // same tile gives one key. A key that cannot be had is left out, so the list may be empty.
    auto keys = MutableArray::array();
    for (auto key : {Waybase::firstMapTileKeyForWay(highway, detailLevel), Waybase::lastMapTileKeyForWay(highway, detailLevel)})
        if (key && !keys->containsObject(key.get()))
            keys->addObject(key.get());
    return keys;
}

// A setting of zero or less still waits one second.
double tileLoadTimeLimit() { return std::max(settingInteger("VIZTileLoadTimeLimit", 60), 1); }

// The row is only registered with the context here; it reaches the database with the next
// saveChanges. Nil when the object cannot be made or the context does not take it.
Ref<OVObject> insertedEditingRow(OVEditingContext& context, const char* entityName)
{
    auto object = context.createObjectForEntity(context.model()->entityNamed(*String::withUTF8(entityName)).get());
    return object && context.insertObject(*object) ? object : nullptr;
}

} // namespace

// Needs database mode, as the context is used without a check. A row made here is not saved yet;
// it goes out with whatever the caller saves next.
Ref<OVObject> VIZMapPresentation::stateObject()
{
    auto state = storedState(*editingContext_);
    return state ? state : insertedEditingRow(*editingContext_, "State");
}

namespace {

// The counter column holds the next ID to hand out, not the last one used. Without a value the
// first call answers -1 and leaves -2 in the row, the next answers -2 and leaves -3. The lowered
// counter is a pending change of the row until the context saves.
Ref<Number> nextEditingID(OVObject& state, const String& counter)
{
    const Ref<Object> stored = state.valueForKey(counter);
    auto* number = as<Number>(nilForNull(stored.get()));
    auto next = Number::numberWithLongLong(number ? number->longLongValue() : -1);
    state.takeValueForKey(Number::numberWithLongLong(next->longLongValue() - 1).get(), &counter);
    return next;
}

} // namespace

Ref<Number> VIZMapPresentation::nextNodeID() { return nextEditingID(*stateObject(), "publicNodeIDCounter"_key); }

Ref<Number> VIZMapPresentation::nextWayID() { return nextEditingID(*stateObject(), "publicWayIDCounter"_key); }

// Works in three stages: the whole text is parsed, the first point is snapped to an existing node,
// and only then are rows made and saved, in a loop that repeats after a clash. Everything that can
// be refused without touching the database is refused before the loop.
Ref<Highway> VIZMapPresentation::createNewWayWithStringRepresentation(const String& text, const String* kind)
{
    SRLog("createNewWayWithStringRepresentation %@", &text);
    if (!editingContext_)
        return nullptr;
    auto parts = text.componentsSeparatedByString(*"#"_s);
    std::vector<Point> points;
    for (const auto& element : parts->elements()) {
        // One bad part rejects the whole road, so a road never comes out with points missing. An
        // empty part counts as bad too, since it has no comma.
        auto point = drawnWayPoint(*static_cast<String*>(element.get()));
        if (!point) {
            SRLog("%@ is no point of a way", element.get());
            return nullptr;
        }
        points.push_back(*point);
    }
    // Guards the calls of front() below.
    if (points.empty())
        return nullptr;
    // Snapping uses level 2 whatever the level of the presentation, so the tile asked for here may
    // be of another level than those addNewWayToCachedTile updates.
    auto key = VIZMapTile::mapTileKeyForPoint(points.front(), 2);
    auto tile = mapTileForKey(*key, true);
    if (!tile)
        return nullptr;
    // In database mode a tile made just now is empty, and without this fetch there would be no
    // node to snap to.
    if (!tile->isLoaded())
        fetchDataForMapTile(*tile);
    SRLog("point %@ key %@", parts->objectAtIndex(0), key.get());
    auto startID = tile->publicIDOfNodeCloseToPoint(points.front());
    SRLog("mapTile %@ nodeID %@", tile.get(), startID.get());
    if (!startID)
        return nullptr;
    // Another editor may have taken the public IDs drawn from the counters meanwhile (the save
    // then fails on the changed "State" row or on a taken public ID): the rows are made again
    // from the counters as stored.
    for (int redo = 0;; ++redo) {
        // Read anew in each round, because after a clash the next attempt draws its IDs from the
        // counters as they are stored by then.
        const std::string drawnFrom = stateCounters(*editingContext_);
        try {
            auto highway = savedNewWay(*startID, points, kind);
            if (highway)
                addNewWayToCachedTile(*highway);
            return highway;
        } catch (const Exception& exception) {
            // The rollback drops the rows of the failed attempt. Discarding the fetched objects
            // must come before stateCounters is asked again, so that the comparison sees the
            // stored row and not the copy this context has already counted down.
            editingContext_->rollback();
            editingContext_->discardFetchedObjects();
            // A clash is either a duplicate key or counters that differ from those noted before
            // the attempt. Any other failure would only repeat itself, so it goes on to the
            // caller, with the context already rolled back.
            if (!isUniqueKeyClash(exception.reason()) && stateCounters(*editingContext_) == drawnFrom)
                throw;
            SRLog("reason %@", &exception.reason());
            // The count starts at 0 and is tested after the failure, so a limit of 3 means four
            // attempts in all: the first and three repeats.
            if (redo >= keyClashRedoLimit) {
                SRLog("The new way clashed with other editors' rows %d times: nothing is stored", redo + 1);
                return nullptr;
            }
            SRLog("We make the new way again (%d of %d) ...", redo + 1, keyClashRedoLimit);
        }
    }
}

Ref<Highway> VIZMapPresentation::savedNewWay(const Number& startID, const std::vector<Point>& points, const String* kind)
{
    // The snapped ID comes from a tile, while the new road needs the node's row in this context to
    // link to. Nil when the database has no such node.
    auto start = editingContext_->objectForEntityName(*"Node"_s, "publicID"_key, const_cast<Number*>(&startID));
    if (!start)
        return nullptr;
    // Both lists start with the snapped node and grow in step, so an index means the same node in
    // the relationship rows and in the node text of the road.
    std::vector<Ref<OVObject>> nodes {start};
    std::vector<Ref<String>> entries {String::format("%@;%@;%@", &startID, nilForNull(start->valueForKey("x"_key).get()),
        nilForNull(start->valueForKey("y"_key).get()))};
    // The first point gets a node of its own as well, although it was snapped: the road runs from
    // the existing node to the drawn first point and on. Two points therefore give three nodes,
    // and a single point is enough for a road.
    for (Point point : points) {
        auto id = nextNodeID();
        auto node = insertedEditingRow(*editingContext_, "Node");
        node->takeValueForKey(id.get(), &"publicID"_key);
        node->takeValueForKey(Number::numberWithDouble(point.x).get(), &"x"_key);
        node->takeValueForKey(Number::numberWithDouble(point.y).get(), &"y"_key);
        nodes.push_back(node);
        // The text keeps six decimals while the node row keeps the full double. A node -1 at 13.5,
        // 52.5 becomes "-1;13.500000;52.500000"; the entries are later joined by commas.
        entries.push_back(String::format("%@;%f;%f", id.get(), point.x, point.y));
    }
    auto highway = as<Highway>(insertedEditingRow(*editingContext_, "Highway"));
    highway->takeValueForKey(nextWayID().get(), &"publicID"_key);
    highway->takeValueForKey(kind ? const_cast<String*>(kind) : "residential"_s.get(), &"highway"_key);
    auto list = MutableArray::array();
    for (const auto& entry : entries)
        list->addObject(entry.get());
    highway->takeValueForKey(list->componentsJoinedByString(*","_s).get(), &"commaSeparatedNodes"_key);
    SRLog("Creating intermediates for %d nodes ...", static_cast<int>(nodes.size()));
    // Each intermediate ties one node to the road, and its sortIndex keeps the order, 0 being the
    // snapped node. It is linked to both road and node, as the editing methods walk from the road
    // through its intermediates to the nodes.
    for (size_t index = 0; index < nodes.size(); ++index) {
        auto intermediate = insertedEditingRow(*editingContext_, "HighwayNode");
        intermediate->takeValueForKey(Number::numberWithInt(static_cast<int>(index)).get(), &"sortIndex"_key);
        highway->addObjectToBothSidesOfRelationshipWithKey(intermediate.get(), "intermediates"_key, false, false);
        nodes[index]->addObjectToBothSidesOfRelationshipWithKey(intermediate.get(), "intermediates"_key, false, false);
        // Applies to the snapped node too: it belongs to an existing road whose edges must now
        // take the new junction into account.
        nodes[index]->takeValueForKey(nullptr, &"isEdged"_key);
    }
    // A single save covers nodes, road, intermediates and the lowered counters, so IDs and
    // counters cannot drift apart. What it raises is handled by the redo loop of the caller.
    editingContext_->saveChanges();
    SRLog("We should now have a new way with publicID %@ in the database!!", highway->valueForKey("publicID"_key).get());
    return highway;
}

namespace {

// The tile-file copy of a database road: the values a map tile file keeps of it.
Ref<Highway> tileCopyOfHighway(Highway& databaseHighway)
{
    auto highway = make<Highway>();
    highway->initWithEntity(databaseHighway.entity());
    // Only these four values are carried over; name and limits are not.
    for (const char* key : {"highwayId", "publicID", "commaSeparatedNodes", "highway"}) {
        auto keyText = String::withUTF8(key);
        highway->takeValue(nilForNull(databaseHighway.valueForKey(*keyText).get()), *keyText, nullptr);
    }
    return highway;
}

} // namespace

void VIZMapPresentation::addNewWayToCachedTile(Highway& highway)
{
    auto keys = tileKeysOfWay(highway, detailLevel_);
    for (size_t index = 0; index < keys->count(); ++index) {
        // Asks for cached tiles only, so drawing a road does not fill the cache with empty tiles.
        auto tile = mapTileForKey(*static_cast<String*>(keys->objectAtIndex(index)), false);
        // A tile not loaded yet reads the road with the rest of its rows.
        if (!tile || !tile->isLoaded())
            continue;
        // The tile of the last key gets a copy: the nodes of a way are those of its tile.
        Ref<Highway> member = index == 0 ? Ref<Highway>(&highway) : tileCopyOfHighway(highway);
        tile->highways().addObject(member.get());
        member->createNodesArrayWithMapTile(*tile, true);
    }
}

Ref<Dictionary> VIZMapPresentation::infoDicForWayWithPublicID(Object* publicID)
{
    SRLog("%@ infoDicForWayWithPublicID %@", this, publicID);
    auto number = wayPublicIDNumber(publicID);
    if (!editingContext_ || !number)
        return nullptr;
    auto highway = editingContext_->objectForEntityName(*"Highway"_s, "publicID"_key, number.get());
    if (!highway)
        return nullptr;
    auto info = MutableDictionary::dictionary();
    for (const auto& [key, column] : wayInfoColumns) {
        const Ref<Object> value = highway->storedValueForKey(*String::withUTF8(column));
        // A column without a value leaves its key out, so readers must take a missing key as "not
        // set".
        if (nilForNull(value.get()))
            info->setObjectForKey(value.get(), key);
    }
    return info;
}

// All five columns are written on every call, and nil clears. A caller that wants to change just
// the name must pass the present height, speed, weight and category along, or they are lost.
Ref<Array> VIZMapPresentation::setNameForWayWithPublicID(Object* name, Object* maxHeight, Object* maxSpeed, Object* maxWeight,
    Object* streetCategory, Object* publicID)
{
    auto number = wayPublicIDNumber(publicID);
    if (!editingContext_ || !number) {
        SRLog("ATTENTION: Tried to setName:... but _editingContext is %@", editingContext_.get());
        return nullptr;
    }
    auto highway = as<Highway>(editingContext_->objectForEntityName(*"Highway"_s, "publicID"_key, number.get()));
    SRLog("Got %@ for publicID %@ to be modified ...", highway.get(), number.get());
    if (!highway)
        return nullptr;
    Object* values[] = {name, maxHeight, maxSpeed, maxWeight, streetCategory};
    for (size_t index = 0; index < wayInfoColumns.size(); ++index) {
        const char* column = wayInfoColumns[index].second;
        highway->takeChangedValue(wayColumnValue(highway->entity(), column, values[index]).get(), *String::withUTF8(column));
    }
    // The nodes are reached through the intermediates. Clearing "isEdged" belongs to the same save
    // as the new values, so routing does not keep edges made from the old limits.
    const Ref<Array> intermediates = highway->sortedIntermediates();
    for (const auto& element : intermediates->elements()) {
        const Ref<Object> node = static_cast<OVObject*>(element.get())->valueForKey("backTo_Node_intermediates"_key);
        if (auto* nodeObject = as<VIZEntityObject>(nilForNull(node.get())))
            nodeObject->takeChangedValue(nullptr, "isEdged"_key);
    }
    editingContext_->saveChanges();
    auto keys = tileKeysOfWay(*highway, detailLevel_);
    return keys;
}

Ref<Array> VIZMapPresentation::deleteWayWithPublicID(Object* publicID)
{
    SRLog("deleteWayWithPublicID %@", publicID);
    auto number = wayPublicIDNumber(publicID);
    if (!editingContext_ || !number)
        return nullptr;
    auto highway = as<Highway>(editingContext_->objectForEntityName(*"Highway"_s, "publicID"_key, number.get()));
    SRLog("Got %@ for publicID %@ to be deleted ...", highway.get(), number.get());
    if (!highway)
        return nullptr;
    // The keys and the nodes must be collected before the road is deleted, since both are read
    // from the road and its intermediates.
    auto keys = tileKeysOfWay(*highway, detailLevel_);
    std::vector<Ref<OVObject>> editedNodes;
    const Ref<Array> intermediates = highway->sortedIntermediates();
    for (const auto& element : intermediates->elements()) {
        const Ref<Object> node = static_cast<OVObject*>(element.get())->valueForKey("backTo_Node_intermediates"_key);
        const Ref<Object> nodeID = node && nilForNull(node.get()) ? static_cast<OVObject*>(node.get())->valueForKey("publicID"_key) : nullptr;
        auto* id = as<Number>(nilForNull(nodeID.get()));
        // Only nodes made by drawing have negative IDs; nodes with other IDs stay even when no
        // road uses them any more.
        if (id && id->longLongValue() < 0)
            editedNodes.emplace_back(static_cast<OVObject*>(node.get()));
    }
    editingContext_->deleteObject(*highway);
    for (const auto& node : editedNodes) {
        // Asked only after the road was deleted, so that the intermediates still listed stand for
        // other roads. A drawn node that serves as the start of another road is kept this way.
        const Ref<Object> intermediates = node->valueForKey("intermediates"_key);
        auto* list = as<Array>(nilForNull(intermediates.get()));
        if (list && list->count() > 0)
            continue;
        SRLog("Deleting %@ with publicID %@", node.get(), node->valueForKey("publicID"_key).get());
        editingContext_->deleteObject(*node);
    }
    editingContext_->saveChanges();
    // The cached tiles follow only after the save, so a save that raises leaves them showing the
    // road that is still stored. Tiles not in the cache need no change.
    for (const auto& key : keys->elements())
        if (auto tile = mapTileForKey(*static_cast<String*>(key.get()), false))
            tile->removeHighwayWithPublicID(*number);
    return keys;
}

bool VIZMapPresentation::setNameForWayWithPublicIDInTile(Object* name, Object* maxHeight, Object* maxSpeed, Object* maxWeight,
    Object* streetCategory, Object* publicID, const String& mapTileKey)
{
    auto number = wayPublicIDNumber(publicID);
    // The ID is checked first, so an unusable one neither makes a tile nor moves the key in the
    // use order.
    auto tile = number ? mapTileForKey(mapTileKey, true) : nullptr;
    if (!tile || !tile->waitUntilLoaded(tileLoadTimeLimit()))
        return false;
    auto highway = tile->highwayWithPublicID(*number);
    if (!highway)
        return false;
    Object* values[] = {name, maxHeight, maxSpeed, maxWeight, streetCategory};
    for (size_t index = 0; index < wayInfoColumns.size(); ++index) {
        const char* column = wayInfoColumns[index].second;
        // As in the database form, nil clears the column, so all five values must be given. Only
        // the tile of the given key changes; a road that lies in two tiles needs one call for each
        // key.
        highway->takeValue(wayColumnValue(highway->entity(), column, values[index]).get(), *String::withUTF8(column), tile.get());
    }
    SRLog("Writing after streetCategory %@ highway %@", streetCategory, highway.get());
    return tile->writeToDirectory(*path_);
}

bool VIZMapPresentation::deleteWayWithPublicIDInTile(Object* publicID, const String& mapTileKey)
{
    SRLog("deleteWayWithPublicID %@ mapTileKey %@", publicID, &mapTileKey);
    auto number = wayPublicIDNumber(publicID);
    auto tile = number ? mapTileForKey(mapTileKey, true) : nullptr;
    SRLog("mapTile %@", tile.get());
    if (!tile || !tile->waitUntilLoaded(tileLoadTimeLimit()))
        return false;
    tile->removeHighwayWithPublicID(*number);
    // The tile is written as a whole from memory, which is why it had to be loaded completely
    // first. The answer tells whether the write succeeded.
    return tile->writeToDirectory(*path_);
}

Ref<Number> VIZMapPresentation::createNewWayWithHighway(Highway* databaseHighway)
{
    // The road comes from a database presentation, while this one must work on files, since the
    // result is written to path_.
    if (!databaseHighway || isDatabaseMode())
        return nullptr;
    const Ref<Object> publicID = databaseHighway->valueForKey("publicID"_key);
    auto keys = tileKeysOfWay(*databaseHighway, detailLevel_);
    SRLog("first mapTileKey %@", keys->count() > 0 ? keys->objectAtIndex(0) : nullptr);
    for (const auto& element : keys->elements()) {
        auto* key = static_cast<String*>(element.get());
        auto tile = mapTileForKey(*key, true);
        // A tile that cannot be had or loaded in time is skipped, so the tile at the other end
        // still gets the road. The answered ID therefore does not tell that each file was written;
        // failures show up in the log.
        if (!tile || !tile->waitUntilLoaded(tileLoadTimeLimit())) {
            SRLog("Strange! We should have something for %@", key);
            SRLog("Available keys %@", &tileKeys());
            continue;
        }
        // A copy per tile: the nodes of a way are those of its tile.
        auto highway = tileCopyOfHighway(*databaseHighway);
        tile->highways().addObject(highway.get());
        highway->createNodesArrayWithMapTile(*tile, true);
        SRLog("Writing new way %@ into directory ...", publicID.get());
        if (!tile->writeToDirectory(*path_))
            SRLog("The tile %@ could not be written", key);
    }
    return Ref<Number>(as<Number>(nilForNull(publicID.get())));
}

Ref<Array> VIZMapPresentation::referencedWaysForGPSRect(Rect rect)
{
    SRLog("Presentation referencedWaysForGPSRect %@", String::format("{{%f, %f}, {%f, %f}}", rect.origin.x, rect.origin.y, rect.size.width, rect.size.height));
    // The origin alone picks the tile. Nodes inside the rectangle but across the tile's border are
    // not found, so the rectangle should be small, as around a tapped point.
    auto key = VIZMapTile::mapTileKeyForPoint(rect.origin, detailLevel_);
    auto tile = mapTileForKey(*key, true);
    // Only database mode needs this fetch: in file mode the tile is already being loaded by a
    // loader thread, and the wait below covers it.
    if (tile && isDatabaseMode() && !tile->isLoaded())
        fetchDataForMapTile(*tile);
    SRLog("mapTile %@ mapTileKey %@", tile.get(), key.get());
    if (!tile || !tile->waitUntilLoaded(tileLoadTimeLimit()))
        return nullptr;
    return tile->referencedWaysForGPSRect(rect);
}
