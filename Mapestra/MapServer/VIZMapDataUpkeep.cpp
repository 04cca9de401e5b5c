// The map server's data upkeep: areas refreshed from the OSM API with their tiles rewritten, way
// editing, and the one-shot tile writing and highway repair.

#include "Mapestra/MapServer/VIZMapServerController.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Mapestra/Entities/Highway.h"
#include "Mapestra/Presentation/VIZMapPresentation.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Mapestra/Tiles/VIZRect.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <cstdlib>

namespace {

// The detail level of a tile folder's name; -1 for none.
int32_t detailLevelOfTileKind(const String& kind)
{
    // The levels run against the numbers in the names: "S_0.1" is level 2, "S_0.2" level 1 and
    // "S_2.0" level 0. Zero is a valid level, so callers must test for a negative result.
    if (kind.isEqualToASCII("S_0.1"))
        return 2;
    if (kind.isEqualToASCII("S_0.2"))
        return 1;
    return kind.isEqualToASCII("S_2.0") ? 0 : -1;
}

// A value of the area, as a number or a text.
Ref<String> areaValueText(const Dictionary& area, const char* key)
{
    // Values of other types, such as a Null placeholder, answer nil and so count as missing.
    Object* value = area.objectForKey(*String::withUTF8(key));
    if (auto* text = as<String>(value))
        return Ref<String>(text);
    // Numbers become text so that both forms take the same path into VIZRect; the map request
    // sends numbers.
    if (auto* number = as<Number>(value))
        return String::format("%@", number);
    return nullptr;
}

// The rectangle of "x", "y", "width" and "height" (numbers or texts); nil, logged, when one lacks
// or is no number.
Ref<VIZRect> areaOfDictionary(const Dictionary* area)
{
    Ref<String> values[4] = {area ? areaValueText(*area, "x") : nullptr, area ? areaValueText(*area, "y") : nullptr,
        area ? areaValueText(*area, "width") : nullptr, area ? areaValueText(*area, "height") : nullptr};
    // All four texts must be present before they are dereferenced; a nil area yields four nils and
    // ends here as well.
    auto rect = std::all_of(std::begin(values), std::end(values), [](const Ref<String>& value) { return value != nullptr; })
        ? VIZRect::rectWithxString(*values[0], *values[1], *values[2], *values[3])
        : nullptr;
    if (!rect)
        SRLog("The area %@ lacks a value or is no rectangle", area);
    return rect;
}

Rect rectOfArea(const VIZRect& area)
{
    // The origin is the left bottom corner, with y growing upwards: edges left 11, right 11.5,
    // bottom 49 and top 49.25 give origin (11, 49) and size 0.5 by 0.25.
    const SRRect edges = area.rect();
    return makeRect(edges.left, edges.bottom, edges.right - edges.left, edges.top - edges.bottom);
}

} // namespace

VIZMapPresentation* VIZMapServerController::tileWritingPresentation(int32_t detailLevel)
{
    // There is at most one presentation per level, made on first need and then shared by tile
    // writing and way editing, so a setting changed on it stays for the next user.
    for (const auto& element : tileWritingPresentations_->elements()) {
        auto* presentation = static_cast<VIZMapPresentation*>(element.get());
        if (presentation->detailLevel() == detailLevel)
            return presentation;
    }
    // The password may be missing, the other three may not. A refusal is not remembered, so the
    // next call tests the configuration again.
    if (!config_.database() || !config_.host() || !config_.user()) {
        SRLog("No map database in the configuration: no tiles of level %d are written", detailLevel);
        return nullptr;
    }
    auto presentation = VIZMapPresentation::presentationWithDatabase(config_.database().get(), config_.host().get(), config_.user().get(),
        config_.password().get(), detailLevel);
    if (presentation)
        tileWritingPresentations_->addObject(presentation.get());
    // The pointer is borrowed from the array, which keeps the presentation alive; it is nil when
    // none could be made.
    return presentation.get();
}

bool VIZMapServerController::writeTilesForOption(const String& option)
{
    SRLog("write A");
    // The prefix is cut off by length without being checked, so the option must already be known
    // to begin with "writeTiles:".
    auto parts = option.substringFromIndex(std::string_view("writeTiles:").size())->componentsSeparatedByString(*":"_s);
    if (parts->count() < 2) {
        SRLog("writeTiles needs a kind and a path: %@", &option);
        return false;
    }
    auto* kind = static_cast<String*>(parts->objectAtIndex(0));
    // The path may contain colons itself, so the parts after the kind are joined again:
    // "writeTiles:S_0.1:/a:b@11,49,1,1" gives the kind "S_0.1", the path "/a:b" and the rectangle
    // "11,49,1,1".
    auto rest = parts->subarrayWithRange(Range {1, parts->count() - 1})->componentsJoinedByString(*":"_s);
    // The "@" ends the path, so the path cannot contain one. Without it there is no rectangle, and
    // nil is passed on.
    const Range at = rest->rangeOfString(*"@"_s);
    auto path = at.found() ? rest->substringToIndex(at.location) : rest;
    auto rectString = at.found() ? rest->substringFromIndex(at.location + 1) : nullptr;
    SRLog("kind %@", kind);
    SRLog("path %@", path.get());
    SRLog("rectString %@", rectString.get());
    const int32_t level = detailLevelOfTileKind(*kind);
    if (level < 0) {
        SRLog("kind %@ is not suppported!", kind);
        return false;
    }
    VIZMapPresentation* presentation = tileWritingPresentation(level);
    return presentation && presentation->writeTilesToPath(*path, rectString.get());
}

// Highways stored without their tile values get them when they are fetched; the walk goes
// through the keys in blocks from the smallest key of such a row (keys need not begin near 0) and
// ends after 101 blocks without such rows, since keys have gaps.
bool VIZMapServerController::fixWays()
{
    constexpr int64_t block = 1000;
    constexpr int emptyBlocksToEnd = 101;
    auto context = VIZMapTile::createEditingContextWithHost(config_.host().get(), config_.database().get(), nullptr, config_.user().get(),
        config_.password().get(), nullptr);
    if (!context)
        return false;
    // Only rows without "roughLeft" count for the smallest key, so the walk skips all lower keys
    // whose rows are already complete.
    const Ref<Object> smallestKey = context->minForKey("highwayId"_key, *context->model()->entityNamed(*"Highway"_s),
        OVKeyIsNullQualifier::qualifierWithKey("roughLeft"_key).get());
    auto* first = as<Number>(nilForNull(smallestKey.get()));
    bool started = false;
    // With no such row the counter starts at its limit, so the loop never runs and the method
    // answers true: nothing to repair is a success.
    int emptyBlocks = first ? 0 : emptyBlocksToEnd;
    int numberOfWays = 0;
    for (int64_t start = first ? first->longLongValue() : 0; emptyBlocks < emptyBlocksToEnd; start += block) {
        // Both bounds are inclusive, so blocks from 5000 cover 5000 to 6000 and then 6000 to 7000.
        // Key 6000 is asked for twice, but once its "roughLeft" is stored the third condition
        // leaves it out.
        auto qualifier = OVAndQualifier::qualifierWithQualifierArray(*Array::withObjects({
            OVKeyValueQualifier::qualifierWithKey("highwayId"_key, Selector("isGreaterThanOrEqualTo:"), Number::numberWithLongLong(start)),
            OVKeyValueQualifier::qualifierWithKey("highwayId"_key, Selector("isLessThanOrEqualTo:"), Number::numberWithLongLong(start + block)),
            Ref<OVQualifier>(OVKeyIsNullQualifier::qualifierWithKey("roughLeft"_key))}));
        auto highways = context->objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(&*"Highway"_s, qualifier, nullptr));
        const int found = highways ? static_cast<int>(highways->count()) : 0;
        numberOfWays += found;
        SRLog("pointer %d reallyStarted %d numberOfWays %d numberOfHighways %d", static_cast<int>(start), started ? 1 : 0, numberOfWays, found);
        if (found > 0) {
            started = true;
            // Only empty blocks in a row count: each hit starts the count again, so the walk ends
            // after a stretch of about 101,000 keys without a row to repair.
            emptyBlocks = 0;
        } else {
            ++emptyBlocks;
        }
        // The fetch alone can change the rows, so changes are looked for even though nothing is
        // set here. Saving must come before the discard, which would drop them; the discard keeps
        // the context from growing with each block.
        if (context->hasChanges())
            context->saveChanges();
        context->discardFetchedObjects();
    }
    context->shutdown();
    return true;
}

void VIZMapServerController::updateDatabaseWithRectDic(Ref<Dictionary> rect)
{
    SRLog("updateDatabaseWithRectDic %@", rect.get());
    // The gate is asked by selector before anything else; a refused call returns without an answer
    // to the client.
    if (!editingGate_.admits("updateDatabaseWithRectDic:"))
        return;
    auto area = areaOfDictionary(rect.get());
    if (!area)
        return;
    // Made only once an admitted call brings a usable area, and then reused for later areas.
    if (!osmRefresh_)
        osmRefresh_ = make<VIZOSMRefresh>(*this, config_);
    osmRefresh_->refreshArea(*area);
}

void VIZMapServerController::osmRefreshDidImportArea(const VIZRect& area)
{
    auto rectString = area.rectString();
    // A path in the configuration goes before the default data path; the same choice is made when
    // a way is deleted.
    Ref<String> dataPath = config_.path() ? config_.path() : VIZMapTile::VIZDataPath();
    SRLog("Invalidating (%d) database presentations and writing tiles for rectString %@", 2, rectString.get());
    // Only levels 2 and 1 are rewritten here; level 0 stays as it is.
    for (int32_t level : {2, 1}) {
        VIZMapPresentation* presentation = tileWritingPresentation(level);
        if (level == 2) {
            // The route server gets the area aligned to level 2, or the plain rectangle if
            // aligning fails. It is started before the presentation is tested, so route tiles are
            // renewed even without a map database.
            auto aligned = VIZRect::roughIntegerRectWithString(*rectString, 2);
            auto arguments = Array::withObjects({"0"_s, String::format("rewriteTiles:%@@%@", dataPath.get(), aligned ? aligned->rectString().get() : rectString.get()),
                configPath_});
            SRLog("Heya, let's update route tiles ... %@", aligned ? aligned->description().get() : nullptr);
            programRunner_(*VIZServerPrograms::routeServerProgram(), *arguments);
        }
        if (!presentation)
            continue;
        SRLog("mapPresentation %@", presentation);
        // The presentation is shared, so its flag is put back after writing; otherwise later tile
        // writing on the same level would be forced as well.
        const bool forced = presentation->forceRewriteOfTiles();
        presentation->setForceRewriteOfTiles(true);
        // Invalidation comes before writing, so that the tiles are not written from data held
        // since before the import.
        presentation->invalidateTilesForRect(rectOfArea(area));
        presentation->writeTilesToPath(*dataPath, rectString.get());
        presentation->setForceRewriteOfTiles(forced);
    }
    SRLog("Invalidating (%d) tile presentations ...", static_cast<int>(mappingPresentations_->count()));
    // The mapping presentations come last, when the new tile files are on disk; invalidated
    // earlier, they could load the old ones again.
    for (const auto& element : mappingPresentations_->elements())
        static_cast<VIZMapPresentation*>(element.get())->invalidateTilesForRect(rectOfArea(area));
}

void VIZMapServerController::osmRefreshDidEndArea(const VIZRect& area, bool imported)
{
    SRLog("The refresh of %@ ended %s", area.description().get(), imported ? "imported" : "without import");
}

VIZMapPresentation* VIZMapServerController::mappingPresentation(int32_t detailLevel) const
{
    // This only searches and never makes a presentation, unlike tileWritingPresentation, so
    // callers have to cope with nil.
    for (const auto& element : mappingPresentations_->elements())
        if (auto* presentation = static_cast<VIZMapPresentation*>(element.get()); presentation->detailLevel() == detailLevel)
            return presentation;
    return nullptr;
}

Ref<Dictionary> VIZMapServerController::infoDicForWayWithPublicID(Ref<Object> publicID)
{
    SRLog("infoDicForWayWithPublicID %@", publicID.get());
    // Reading is not put to the editing gate. The information comes from the level 2 database
    // presentation, not from the tiles.
    VIZMapPresentation* database = tileWritingPresentation(2);
    auto info = database ? database->infoDicForWayWithPublicID(publicID.get()) : nullptr;
    SRLog("Returning %@", info.get());
    return info;
}

void VIZMapServerController::setNameForWayWithPublicID(Ref<Object> name, Ref<Object> maxHeight, Ref<Object> maxSpeed, Ref<Object> maxWeight,
    Ref<Object> streetCategory, Ref<Object> publicID)
{
    SRLog("setName:forWayWithPublicID: %@", publicID.get());
    // A refused call leaves database nil, which makes keys nil and the loop below empty, so no
    // separate return is needed.
    VIZMapPresentation* database = editingGate_.admits("setName:maxHeight:maxSpeed:maxWeight:streetCategory:forWayWithPublicID:")
        ? tileWritingPresentation(2)
        : nullptr;
    auto keys = database ? database->setNameForWayWithPublicID(name.get(), maxHeight.get(), maxSpeed.get(), maxWeight.get(), streetCategory.get(),
                               publicID.get())
                         : nullptr;
    VIZMapPresentation* tiles = mappingPresentation(2);
    // The database is changed first and answers the keys of the tiles to change; the loaded tiles
    // then follow one by one. Without keys or tiles the loop runs over an empty list.
    for (const auto& key : keys && tiles ? keys->elements() : Array::Elements {})
        tiles->setNameForWayWithPublicIDInTile(name.get(), maxHeight.get(), maxSpeed.get(), maxWeight.get(), streetCategory.get(), publicID.get(),
            *static_cast<String*>(key.get()));
}

void VIZMapServerController::deleteWayWithPublicID(Ref<Object> publicID, Ref<Object> force)
{
    SRLog("deleteWayWithPublicID %@ flag %@", publicID.get(), force.get());
    if (!editingGate_.admits("deleteWayWithPublicID:force:"))
        return;
    auto* number = as<Number>(publicID.get());
    auto* text = as<String>(publicID.get());
    // The ID may come as a number or as text; anything else, and text that does not begin with a
    // number, gives 0.
    const long long id = number ? number->longLongValue() : text ? std::atoll(text->utf8().c_str()) : 0;
    // Own ways have negative IDs. Without a force object, -5 may be deleted, while 5 and an
    // unreadable ID, read as 0, are turned away.
    if (!nilForNull(force.get()) && id >= 0) {
        SRLog("PublicID %@ does not reference one of our own ways!", publicID.get());
        return;
    }
    VIZMapPresentation* database = tileWritingPresentation(2);
    auto keys = database ? database->deleteWayWithPublicID(publicID.get()) : nullptr;
    // If the database deleted nothing, neither the loaded tiles nor the route server are touched.
    if (!keys || keys->count() == 0)
        return;
    SRLog("OK, deleting highway in database returned mapTileKey %@", keys->objectAtIndex(0));
    if (VIZMapPresentation* tiles = mappingPresentation(2))
        for (const auto& key : keys->elements())
            tiles->deleteWayWithPublicIDInTile(publicID.get(), *static_cast<String*>(key.get()));
    // A tile key holds two values joined by "_": "11.57_48.13" becomes the area
    // "11.57,48.13,0.01,0.01" for the route server. Only the first key is used for this, and a key
    // of another form skips the route tiles although the way is already deleted.
    auto key = static_cast<String*>(keys->objectAtIndex(0))->componentsSeparatedByString(*"_"_s);
    if (key->count() != 2)
        return;
    Ref<String> dataPath = config_.path() ? config_.path() : VIZMapTile::VIZDataPath();
    programRunner_(*VIZServerPrograms::routeServerProgram(),
        *Array::withObjects({"0"_s, String::format("rewriteTiles:%@@%@,%@,0.01,0.01", dataPath.get(), key->objectAtIndex(0), key->objectAtIndex(1)),
            configPath_}));
}

Ref<Object> VIZMapServerController::createNewWayWithStringRepresentation(Ref<String> text, Ref<Object> kind)
{
    SRLog("createNewWayWithStringRepresentation %@", text.get());
    if (!editingGate_.admits("createNewWayWithStringRepresentation:kind:") || !text)
        return nullptr;
    VIZMapPresentation* database = tileWritingPresentation(2);
    // A kind that is not text is passed on as nil. The database goes first because the new
    // highway, with its public ID, comes from there.
    auto highway = database ? database->createNewWayWithStringRepresentation(*text, as<String>(nilForNull(kind.get()))) : nullptr;
    if (!highway)
        return nullptr;
    Ref<Object> publicID = highway->valueForKey("publicID"_key);
    if (VIZMapPresentation* tiles = mappingPresentation(2)) {
        SRLog("_pathMapPresentation %@", tiles);
        // The loaded tiles get the new way directly, so it can show without tile files being
        // written.
        tiles->createNewWayWithHighway(highway.get());
    }
    // The route server is told the new way's ID, not an area, so it starts only once the way
    // exists in the database.
    programRunner_(*VIZServerPrograms::routeServerProgram(),
        *Array::withObjects({"0"_s, String::format("checkHighway:%@", publicID.get()), configPath_}));
    return publicID;
}

Ref<Array> VIZMapServerController::referencedWaysForGPSRectDic(Ref<Dictionary> rect)
{
    auto area = areaOfDictionary(rect.get());
    VIZMapPresentation* tiles = mappingPresentation(2);
    auto ways = area && tiles ? tiles->referencedWaysForGPSRect(rectOfArea(*area)) : nullptr;
    // Callers get an empty array, never nil, when the area is unusable, no level 2 tiles are
    // loaded or the search answers nil.
    return ways ? ways : Array::array();
}
