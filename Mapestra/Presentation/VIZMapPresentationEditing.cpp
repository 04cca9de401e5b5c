// Way editing: a road changed or deleted in the map database, and the same change in the tile
// files.

#include "Mapestra/Presentation/VIZMapPresentation.h"

#include "Baserik/Defaults/ServiceSettings.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Numbers/SRNumberExtension.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Mapestra/Entities/Highway.h"
#include "Mapestra/Import/VIZOSMTagRule.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// The info keys of the map viewer and the columns they stand for.
constexpr std::array<std::pair<const char*, const char*>, 5> wayInfoColumns {
    {{"name", "name"}, {"maxHeight", "maxheight"}, {"maxSpeed", "maxspeed"}, {"maxWeight", "maxweight"}, {"streetCategory", "streetCategory"}}};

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
    if (!text || !attribute)
        return Ref<Object>(nilForNull(value));
    return VIZOSMTagRule::storedValue(*attribute, text->characters());
}

} // namespace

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
        if (nilForNull(value.get()))
            info->setObjectForKey(value.get(), key);
    }
    return info;
}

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
    const Ref<Array> intermediates = highway->sortedIntermediates();
    for (const auto& element : intermediates->elements()) {
        const Ref<Object> node = static_cast<OVObject*>(element.get())->valueForKey("backTo_Node_intermediates"_key);
        if (auto* nodeObject = as<VIZEntityObject>(nilForNull(node.get())))
            nodeObject->takeChangedValue(nullptr, "isEdged"_key);
    }
    editingContext_->saveChanges();
    auto keys = MutableArray::array();
    for (auto key : {Waybase::firstMapTileKeyForWay(*highway, detailLevel_), Waybase::lastMapTileKeyForWay(*highway, detailLevel_)})
        if (key && !keys->containsObject(key.get()))
            keys->addObject(key.get());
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
    auto keys = MutableArray::array();
    for (auto key : {Waybase::firstMapTileKeyForWay(*highway, detailLevel_), Waybase::lastMapTileKeyForWay(*highway, detailLevel_)})
        if (key && !keys->containsObject(key.get()))
            keys->addObject(key.get());
    std::vector<Ref<OVObject>> editedNodes;
    const Ref<Array> intermediates = highway->sortedIntermediates();
    for (const auto& element : intermediates->elements()) {
        const Ref<Object> node = static_cast<OVObject*>(element.get())->valueForKey("backTo_Node_intermediates"_key);
        const Ref<Object> nodeID = node && nilForNull(node.get()) ? static_cast<OVObject*>(node.get())->valueForKey("publicID"_key) : nullptr;
        auto* id = as<Number>(nilForNull(nodeID.get()));
        if (id && id->longLongValue() < 0)
            editedNodes.emplace_back(static_cast<OVObject*>(node.get()));
    }
    editingContext_->deleteObject(*highway);
    for (const auto& node : editedNodes) {
        const Ref<Object> intermediates = node->valueForKey("intermediates"_key);
        auto* list = as<Array>(nilForNull(intermediates.get()));
        if (list && list->count() > 0)
            continue;
        SRLog("Deleting %@ with publicID %@", node.get(), node->valueForKey("publicID"_key).get());
        editingContext_->deleteObject(*node);
    }
    editingContext_->saveChanges();
    for (const auto& key : keys->elements())
        if (auto tile = mapTileForKey(*static_cast<String*>(key.get()), false))
            tile->removeHighwayWithPublicID(*number);
    return keys;
}

bool VIZMapPresentation::setNameForWayWithPublicIDInTile(Object* name, Object* maxHeight, Object* maxSpeed, Object* maxWeight,
    Object* streetCategory, Object* publicID, const String& mapTileKey)
{
    auto number = wayPublicIDNumber(publicID);
    auto tile = number ? mapTileForKey(mapTileKey, true) : nullptr;
    if (!tile || !tile->waitUntilLoaded(std::max(settingInteger("VIZTileLoadTimeLimit", 60), 1)))
        return false;
    auto highway = tile->highwayWithPublicID(*number);
    if (!highway)
        return false;
    Object* values[] = {name, maxHeight, maxSpeed, maxWeight, streetCategory};
    for (size_t index = 0; index < wayInfoColumns.size(); ++index) {
        const char* column = wayInfoColumns[index].second;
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
    if (!tile || !tile->waitUntilLoaded(std::max(settingInteger("VIZTileLoadTimeLimit", 60), 1)))
        return false;
    tile->removeHighwayWithPublicID(*number);
    return tile->writeToDirectory(*path_);
}
