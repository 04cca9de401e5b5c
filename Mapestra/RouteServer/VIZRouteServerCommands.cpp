// The commands of the route server controller: "serve" and the one-shot jobs on the map database
// and the route tile files.

#include "Mapestra/RouteServer/VIZRouteServerController.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Numbers/SRNumberExtension.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Mapestra/Entities/Highway.h"
#include "Mapestra/Entities/Node.h"
#include "Mapestra/RouteTiles/VIZRouteTile.h"
#include "Mapestra/Routing/VIZNode.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Mapestra/Tiles/VIZPoint.h"
#include "Mapestra/Tiles/VIZRect.h"
#include "Mapestra/Tiles/VIZServiceConfiguration.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

// Younger files are left alone by writeTiles unless rewriteMode_ is set. The value is 336 hours,
// and a file of exactly that age is already built again.
constexpr auto routeTileRenewalAge = std::chrono::hours(24 * 14);
// Counts tiles really built. Tiles skipped because their file is young don't bring the renewal
// nearer.
constexpr int builtTilesPerConnection = 5;
constexpr int generatedNodesPerSave = 50;
// Width of the half-open nodeId range fetched at once, so neighbouring blocks neither overlap nor
// leave a gap: 1354000 to 1453999, then from 1454000.
constexpr int64_t nodeIdsPerEdgeBlock = 100000;
constexpr int edgeBlocksPerConnection = 200;
constexpr int64_t defaultFirstNodeIdOfEdgeGeneration = 1354000;

// The answer may be nil, so callers test it before counting or reading elements.
Ref<Array> rowsOf(OVEditingContext& context, const char* entityName, Ref<OVQualifier> qualifier)
{
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(String::withUTF8(entityName).get(), std::move(qualifier), nullptr);
    return context.objectsWithFetchSpecification(*specification);
}

// One comparison of a key with a value. The selector is the comparison's name with its colon, such
// as "isEqualTo:".
Ref<OVQualifier> keyQualifier(const char* key, const char* selector, Ref<Object> value)
{
    return OVKeyValueQualifier::qualifierWithKey(*String::withUTF8(key), Selector(selector), std::move(value));
}

Ref<OVQualifier> bothQualifiers(Ref<OVQualifier> first, Ref<OVQualifier> second)
{
    return OVAndQualifier::qualifierWithQualifierArray(*Array::withObjects({std::move(first), std::move(second)}));
}

// A row whose flag is null or missing counts as not edged, so buildRouteTile generates its edges.
bool isEdgedRow(Object& row)
{
    auto edged = as<Number>(nilForNull(row.valueForKey("isEdged"_key)));
    return edged && edged->boolValue();
}

// The text after the command word's ":", nil without one.
Ref<String> commandArgument(const String& option)
{
    // For "writeTiles:/data@1,2,3,4" the answer is "/data@1,2,3,4". "serve" without a colon gives
    // nil, which callers tell apart from an empty text after a colon.
    const Range colon = option.rangeOfString(*":"_s);
    return colon.found() ? option.substringFromIndex(colon.location + 1) : nullptr;
}

// How long ago the file at the path was changed; nothing when it is missing.
std::optional<std::filesystem::file_time_type::duration> ageOfFile(const String& path)
{
    std::error_code error;
    // The overload with an error code reports a missing file without throwing. Any other failure
    // to read the time also ends as "no age", so the caller builds the tile.
    const auto changed = std::filesystem::last_write_time(path.utf8(), error);
    if (error)
        return std::nullopt;
    // A file dated in the future gives a negative age, which writeTilesToPath treats as young.
    return std::filesystem::file_time_type::clock::now() - changed;
}

} // namespace

// A plain file at the path answers false, just like a path where nothing exists.
bool VIZRouteServerController::isFolderAtPath(const String& path)
{
    bool isDirectory = false;
    return FileManager::defaultManager().fileExistsAtPath(path, &isDirectory) && isDirectory;
}

// Turns the rect into the tile keys covering it at detail level 2, one inner list per y step from
// bottom to top, each running from left to right. writeTilesToPath works row by row and renews its
// connection after each.
std::vector<std::vector<Ref<String>>> VIZRouteServerController::tileKeyRowsOfRect(const VIZRect& rect)
{
    const int32_t left = VIZPoint::roughIntegerForDecimalNumber(*rect.x(), 2);
    const int32_t right = VIZPoint::roughIntegerForDecimalNumber(*rect.maxx(), 2);
    const int32_t bottom = VIZPoint::roughIntegerForDecimalNumber(*rect.y(), 2);
    const int32_t top = VIZPoint::roughIntegerForDecimalNumber(*rect.maxy(), 2);
    const int32_t step = VIZMapTile::intSizeForDetailLevel(2);
    std::vector<std::vector<Ref<String>>> rows;
    // Both ends are included, here and in x, so a tile that starts exactly on the upper edge
    // belongs to the result. With bottom 10, top 30 and step 10 the rows are 10, 20 and 30.
    for (int32_t roughY = bottom; roughY <= top; roughY += step) {
        auto& row = rows.emplace_back();
        for (int32_t roughX = left; roughX <= right; roughX += step)
            row.push_back(VIZMapTile::keyForRoughX(roughX, roughY));
    }
    return rows;
}

// Runs the command named by the start of the option; the first matching prefix wins. Only serve
// and updateRect can answer true. The one-shot jobs run to their end inside this call and then
// answer false, whether or not they succeeded, so their outcome is seen only in the log and the
// files.
bool VIZRouteServerController::interpretOption(const String& option)
{
    auto argument = commandArgument(option);
    // Accepts only an argument that begins with "/". Otherwise it logs and answers nil, and the
    // caller skips the job.
    auto tileCommandArgument = [&](const char* command) -> Ref<String> {
        if (!argument || !argument->hasPrefix(*"/"_s)) {
            SRLog("%s needs a path beginning with \"/\", not %@", command, argument.get());
            return nullptr;
        }
        return argument;
    };
    // Splits "/data@1,2,3,4" into "/data" and "1,2,3,4". Without an "@" the whole text is the path
    // and the second part is nil, which lets routeFolderAndRect find the rect elsewhere. The
    // const_cast is there only because Ref holds a non-const pointer.
    auto pathAndRect = [](const String& text) {
        const Range at = text.rangeOfString(*"@"_s);
        return std::pair {at.found() ? text.substringToIndex(at.location) : Ref<String>(const_cast<String*>(&text)),
            at.found() ? text.substringFromIndex(at.location + 1) : nullptr};
    };
    if (option.hasPrefix(*"updateRect"_s)) {
        return startAreaUpdate(argument.get());
    } else if (option.hasPrefix(*"clean"_s)) {
        deleteDirtyEdges();
    } else if (option.hasPrefix(*"checkNode"_s)) {
        checkNode(argument ? *argument : *String::string());
    } else if (option.hasPrefix(*"checkHighway"_s)) {
        checkHighway(argument ? *argument : *String::string());
    } else if (option.hasPrefix(*"rewriteTiles"_s) || option.hasPrefix(*"writeTiles"_s)) {
        // Repairs, way deletions and refreshes change young tiles too.
        rewriteMode_ = option.hasPrefix(*"rewriteTiles"_s);
        if (auto text = tileCommandArgument("writeTiles")) {
            auto [path, rectString] = pathAndRect(*text);
            writeTilesToPath(*path, rectString.get());
        }
    } else if (option.hasPrefix(*"writeHyperTiles"_s)) {
        if (auto text = tileCommandArgument("writeHyperTiles")) {
            auto [path, rectString] = pathAndRect(*text);
            writeHyperTilesToPath(*path, rectString.get());
        }
    } else if (option.hasPrefix(*"generateEdges"_s)) {
        // With no argument, an empty one or one that gives no number, generation starts at the
        // default id.
        auto first = argument && argument->length() ? numberWithLongLongString(*argument) : nullptr;
        // This call loops without end, so control doesn't come back to the return below.
        generateEdgesForever(first ? first->longLongValue() : defaultFirstNodeIdOfEdgeGeneration);
    } else if (option.hasPrefix(*"serve"_s) || option.hasPrefix(*"Serve"_s)) {
        // "Serve" makes the controller again as "serve"; the state it would make is this one.
        return interpretServeOption(option);
    }
    return false;
}

// Only settles the folders and starts nothing itself. "serve:/data" sets dataPath_ to "/data" and
// path_ to "/data/RouteNet". Without an argument the configured path is used, and failing that the
// default data path. A relative path is refused before either field is changed.
bool VIZRouteServerController::interpretServeOption(const String& option)
{
    if (auto folder = commandArgument(option)) {
        if (!folder->hasPrefix(*"/"_s)) {
            SRLog("serve needs a path beginning with \"/\", not %@", folder);
            return false;
        }
        dataPath_ = folder;
    } else {
        dataPath_ = config_.path() ? config_.path() : VIZMapTile::VIZDataPath();
    }
    path_ = dataPath_->stringByAppendingPathComponent(*"RouteNet"_s);
    SRLog("Using basepath %@", path_);
    return true;
}

// Fills folder and rect for the tile writers and answers false when either can't be had. The rect
// must come in as nil: it isn't cleared here, and the test at the end relies on that to notice
// that no branch set it.
bool VIZRouteServerController::routeFolderAndRect(const String& path, const String* rectString, Ref<String>& folder, Ref<VIZRect>& rect)
{
    // Both the data folder and the RouteNet folder itself are accepted: "/data" becomes
    // "/data/RouteNet", while "/data/RouteNet" stays as it is.
    folder = path.hasSuffix(*"RouteNet"_s) ? Ref<String>(const_cast<String*>(&path)) : path.stringByAppendingPathComponent(*"RouteNet"_s);
    SRLog("writeTilesToPath %@ rectString %@", folder, rectString);
    // Neither folder is created here; both must exist beforehand.
    if (!isFolderAtPath(path) || !isFolderAtPath(*folder)) {
        SRLog("%@ is not a directory!", folder);
        return false;
    }
    // Four comma-separated parts are read as the rect itself and need no database. Any other text,
    // or the configured "rect" when none was given, is resolved with the help of the editing
    // context. If no connection can be made then, the rect stays nil and the call fails.
    if (rectString && rectString->componentsSeparatedByString(*","_s)->count() == 4) {
        rect = VIZRect::rectWithString(*rectString);
    } else if (createDatabaseConnectionWithConfig()) {
        Ref<String> text = rectString ? Ref<String>(const_cast<String*>(rectString)) : as<String>(vizServiceConfigurationValue("rect"));
        SRLog("Automatically determining rect ...  rectString %@", text);
        rect = VIZMapTile::rectForRectString(text.get(), *editingContext_, 2, nullptr);
    }
    if (!rect) {
        SRLog("Bad rectString!");
        return false;
    }
    return true;
}

bool VIZRouteServerController::writeTilesToPath(const String& path, const String* rectString)
{
    Ref<String> folder;
    Ref<VIZRect> rect;
    // Connects first even if the rect is given as four numbers, because building the tiles reads
    // nodes from the database anyway.
    if (!createDatabaseConnectionWithConfig()) {
        SRLog("No map database for writeTiles: the configuration needs \"database\", \"host\" and \"user\"");
        return false;
    }
    return routeFolderAndRect(path, rectString, folder, rect) && writeTilesToPath(*folder, *rect);
}

// Writes one "<key>.ntf" file for each tile key of the rect. A tile that fails doesn't stop the
// others; it only turns the final answer to false.
bool VIZRouteServerController::writeTilesToPath(const String& folder, const VIZRect& rect)
{
    if (!createDatabaseConnectionWithConfig())
        return false;
    SRLog("writeTilesToPath %@ rect %@", &folder, rect.description());
    bool allWritten = true;
    int builtSinceRenewal = 0;
    for (const auto& row : tileKeyRowsOfRect(rect)) {
        for (const Ref<String>& key : row) {
            auto file = folder.stringByAppendingPathComponent(*String::format("%@.ntf", key.get()));
            const auto age = ageOfFile(*file);
            if (age && *age < routeTileRenewalAge && !rewriteMode_) {
                // Whole days, rounded down: an age of 100 hours is logged as 4 days.
                SRLog("%@ was modified %d days ago. We do not renew it ...", file,
                    static_cast<int>(std::chrono::duration_cast<std::chrono::hours>(*age).count() / 24));
                continue;
            }
            SRLog(age ? "File too old. We create it ..." : "File does not exist yet. We create it ...");
            // The build stands left of the && on purpose. The other way round, one failed tile
            // would keep all later ones from being built.
            allWritten = buildRouteTile(*key, *file) && allWritten;
            // The count runs on across rows, as the renewal at a row's end doesn't reset it. With
            // rows of 7 built tiles, the connection is renewed after tiles 5 and 7, then after
            // tile 10.
            if (++builtSinceRenewal == builtTilesPerConnection) {
                builtSinceRenewal = 0;
                renewDatabaseConnection();
            }
        }
        renewDatabaseConnection();
    }
    return allWritten;
}

// Works in two passes over the same rows: first the missing edges are generated and saved, then
// every node goes into a new tile, which is written to the file.
bool VIZRouteServerController::buildRouteTile(const String& key, const String& file)
{
    if (!createDatabaseConnectionWithConfig())
        return false;
    // Taken afresh for each tile, since renewDatabaseConnection replaces the context between
    // tiles.
    OVEditingContext& context = *editingContext_;
    SRLog("Fetching nodes in %@", &key);
    // Only nodes of this tile whose numberOfHighwayNodes is at least 2 are wanted.
    auto rows = rowsOf(context, "Node",
        bothQualifiers(keyQualifier("fineTile", "isEqualTo:", Ref<Object>(const_cast<String*>(&key))),
            keyQualifier("numberOfHighwayNodes", "isGreaterThan:", Number::numberWithInt(1))));
    // A nil result becomes an empty list here, so the loops and the empty test below need no nil
    // check.
    const auto nodeRows = rows ? rows->elements() : Array::Elements {};
    SRLog("Got %d nodes!", static_cast<int>(nodeRows.size()));
    // Fetching alone can change rows, as they may bring their tile keys up to date. Those changes
    // are saved before edge generation adds its own.
    if (context.hasChanges())
        context.saveChanges();
    int sinceSave = 0;
    int processed = 0;
    SRLog("Generating edges for %d nodes ...", static_cast<int>(nodeRows.size()));
    for (const auto& element : nodeRows) {
        ++processed;
        auto* row = as<Node>(element.get());
        // Nodes edged by an earlier run are passed over, so a run that was cut short carries on
        // where its last save ended.
        if (!row || isEdgedRow(*row))
            continue;
        row->generateEdges();
        // Saves in batches to limit what an interruption loses. The count is raised before the
        // test, so the first save comes at the 51st generated node; the rest is saved after the
        // loop.
        if (++sinceSave > generatedNodesPerSave && context.hasChanges()) {
            SRLog("Saving %@  %d/%d", &key, processed, static_cast<int>(nodeRows.size()));
            context.saveChanges();
            sinceSave = 0;
        }
    }
    if (context.hasChanges())
        context.saveChanges();
    // A tile without nodes counts as success but writes nothing. An existing file stays untouched,
    // and a missing one is tried again on the next run.
    if (nodeRows.empty())
        return true;
    auto tile = VIZRouteTile::routeTileWithKey(key);
    // Goes over all rows, including those skipped above because they already had edges.
    for (const auto& element : nodeRows) {
        if (auto* row = as<Node>(element.get()))
            tile->insertNode(row)->setIsHyperNode(row->isHyperNode());
    }
    if (context.hasChanges())
        context.saveChanges();
    SRLog("Saving route tile with %d nodes", static_cast<int>(tile->nodes().size()));
    return tile->writeToPath(file);
}

// Drops the context and connects again. References to the old context or its contents must not be
// carried across this call. A failed reconnect isn't reported here; buildRouteTile checks the
// connection for itself.
void VIZRouteServerController::renewDatabaseConnection()
{
    if (editingContext_)
        editingContext_->shutdown();
    editingContext_ = nullptr;
    createDatabaseConnectionWithConfig();
}

void VIZRouteServerController::deleteDirtyEdges()
{
    if (!createDatabaseConnectionWithConfig())
        return;
    // An edge without end node is what an interrupted edge generation leaves behind.
    auto rows = rowsOf(*editingContext_, "Edge", OVKeyIsNullQualifier::qualifierWithKey(*"stopNodeId"_s));
    const auto edges = rows ? rows->elements() : Array::Elements {};
    SRLog("Found %d dirty edges! Deleting ...", static_cast<int>(edges.size()));
    for (const auto& element : edges) {
        auto* edge = as<OVObject>(element.get());
        if (!edge)
            continue;
        if (auto start = as<Node>(nilForNull(edge->valueForKey("startNode"_key))))
            start->logNodeWithLabel(*"Deleting startEdge ..."_s);
        editingContext_->deleteObjectForce(*edge, true);
    }
    // One save for all deletions, so an interruption during the loop leaves the edges to be found
    // by the next "clean".
    editingContext_->saveChanges();
}

void VIZRouteServerController::checkNode(const String& publicID)
{
    auto number = numberWithLongLongString(publicID);
    SRLog("Checking node with publicID %@ ...", number);
    if (!number || !createDatabaseConnectionWithConfig())
        return;
    auto rows = rowsOf(*editingContext_, "Node", keyQualifier("publicID", "isEqualTo:", number));
    if (auto row = rows && rows->count() ? as<Node>(rows->objectAtIndex(0)) : nullptr)
        row->logNodeWithLabel(*"checkNode"_s);
    else
        SRLog("Node not found!");
    // A check may have changed rows too, since fetching lets them update themselves, so this
    // saves.
    editingContext_->saveChanges();
}

void VIZRouteServerController::checkHighway(const String& publicID)
{
    auto number = numberWithLongLongString(publicID);
    SRLog("Checking highway with publicID %@ ...", number);
    if (!number || !createDatabaseConnectionWithConfig())
        return;
    auto rows = rowsOf(*editingContext_, "Highway", keyQualifier("publicID", "isEqualTo:", number));
    if (auto row = rows && rows->count() ? as<Highway>(rows->objectAtIndex(0)) : nullptr) {
        row->logHighwayWithLabel(*"checkHighway"_s);
    } else {
        // The id may belong to a way instead of a highway, so that entity is tried next. If it
        // isn't there either, nil is logged.
        SRLog("Highway not found! We try to find a way with this publicID ...");
        auto ways = rowsOf(*editingContext_, "Way", keyQualifier("publicID", "isEqualTo:", number));
        SRLog("%@", ways && ways->count() ? ways->objectAtIndex(0) : nullptr);
    }
    editingContext_->saveChanges();
}

// Walks the node ids upwards block by block, with no upper end. The work on a block is the fetch,
// in which rows correct themselves, and the save of what changed.
void VIZRouteServerController::generateEdgesForever(int64_t firstNodeId)
{
    int64_t currentId = firstNodeId;
    int blocks = 0;
    for (;;) {
        if (!createDatabaseConnectionWithConfig()) {
            // The database may come back; the same block is tried again.
            std::this_thread::sleep_for(std::chrono::seconds(1));
            continue;
        }
        // Fetching lets each row bring its tile keys up to date.
        auto rows = rowsOf(*editingContext_, "Node",
            OVAndQualifier::qualifierWithQualifierArray(*Array::withObjects({keyQualifier("nodeId", "isGreaterThanOrEqualTo:", Number::numberWithLongLong(currentId)),
                keyQualifier("nodeId", "isLessThan:", Number::numberWithLongLong(currentId + nodeIdsPerEdgeBlock)),
                OVKeyIsNotNullQualifier::qualifierWithKey(*"numberOfHighwayNodes"_s)})));
        const int count = rows ? static_cast<int>(rows->count()) : 0;
        SRLog("curentId %d count %d", static_cast<int>(currentId), count);
        if (editingContext_->hasChanges()) {
            SRLog("Bumsa, we found somthing to fix!");
            editingContext_->saveChanges();
        }
        // Empty blocks don't count, because && stops before the increment. After 200 blocks with
        // rows the context is dropped, and the top of the loop connects again.
        if (count && ++blocks == edgeBlocksPerConnection) {
            blocks = 0;
            editingContext_->shutdown();
            editingContext_ = nullptr;
        }
        currentId += nodeIdsPerEdgeBlock;
    }
}

// Expects "/data@x,y,width,height". A malformed argument or rect answers true with
// areaUpdateStatus_ set to 1, while a missing database answers false and leaves the status alone.
bool VIZRouteServerController::startAreaUpdate(const String* argument)
{
    // A nil argument is given a "not found" range, so the test below covers it without reading the
    // text.
    const Range at = argument ? argument->rangeOfString(*"@"_s) : Range {NotFound, 0};
    if (!argument || !argument->hasPrefix(*"/"_s) || !at.found()) {
        SRLog("updateRect needs \"/<data folder>@x,y,width,height\", not %@", argument);
        areaUpdateStatus_ = 1;
        return true;
    }
    if (!createDatabaseConnectionWithConfig()) {
        SRLog("updateRect: no map database to import into");
        return false;
    }
    // Must be set before the refresh starts, as osmRefreshDidImportArea puts this folder into the
    // rebuild commands.
    dataPath_ = argument->substringToIndex(at.location);
    auto area = VIZRect::roughIntegerRectWithString(*argument->substringFromIndex(at.location + 1));
    if (!area) {
        SRLog("Bad rectString!");
        areaUpdateStatus_ = 1;
        return true;
    }
    SRLog("update database for rect %@", area->description().get());
    // Held in a member so that the refresh object outlives this call.
    osmRefresh_ = make<VIZOSMRefresh>(*this, config_);
    osmRefresh_->refreshArea(*area);
    SRLog("Returning ... ");
    return true;
}

// Rebuilds the tiles of the imported area by running the route server program once and the map
// server program three times, in the order listed. The combined result is left in rebuildStatus_
// for osmRefreshDidEndArea.
void VIZRouteServerController::osmRefreshDidImportArea(const VIZRect& area)
{
    auto rectString = area.rectString();
    auto configPath = configurationPathForRebuilds();
    // Gives, for example, "rewriteTiles:/data@" followed by the rect. Without a rect of its own, a
    // command falls back to that of the area, which also covers a rough or overview rect that came
    // out nil.
    auto tileCommand = [&](const char* command, const VIZRect* rect) {
        return String::format("%s:%@@%@", command, dataPath_.get(), rect ? rect->rectString().get() : rectString.get());
    };
    auto rough = VIZRect::roughIntegerRectWithString(*rectString, 1);
    auto overview = VIZRect::roughIntegerRectWithString(*rectString, 0);
    const std::pair<Ref<String>, Ref<String>> rebuilds[] = {
        {VIZServerPrograms::routeServerProgram(), tileCommand("rewriteTiles", nullptr)},
        {VIZServerPrograms::mapServerProgram(), tileCommand("writeTiles:S_0.1", nullptr)},
        {VIZServerPrograms::mapServerProgram(), tileCommand("writeTiles:S_0.2", rough.get())},
        {VIZServerPrograms::mapServerProgram(), tileCommand("writeTiles:S_2.0", overview.get())},
    };
    rebuildStatus_ = 0;
    for (const auto& [program, command] : rebuilds) {
        // A failed program doesn't stop the following ones, and a later success doesn't clear the
        // 1.
        if (programRunner_(*program, *Array::withObjects({"0"_s, command, configPath})) != 0)
            rebuildStatus_ = 1;
    }
}

// Settles the final status of the update: 1 when nothing was imported, else what the rebuilds
// gave. It therefore has to come after osmRefreshDidImportArea has finished.
void VIZRouteServerController::osmRefreshDidEndArea(const VIZRect& area, bool imported)
{
    SRLog("Terminating after having done the job for %@ (%s)", area.description().get(), imported ? "imported" : "nothing imported");
    areaUpdateStatus_ = imported ? rebuildStatus_ : 1;
}
