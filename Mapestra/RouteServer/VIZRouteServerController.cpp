// The route server controller: its commands and configuration, its copies, the loading of route
// tiles and the repair of knotes without edges.

#include "Mapestra/RouteServer/VIZRouteServerController.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Mapestra/Entities/Node.h"
#include "Mapestra/RouteServer/VIZRouteSearch.h"
#include "Mapestra/RouteServer/VIZRouteServerMaster.h"
#include "Mapestra/RouteTiles/VIZRouteTile.h"
#include "Mapestra/Routing/VIZNode.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <filesystem>

DEFINE_CLASS(VIZRouteServerController, Object,
    c.method("serializedRouteResponseForSerializedRouteRequest:", &VIZRouteServerController::serializedRouteResponseForSerializedRouteRequest);
    c.method("isAlive", &VIZRouteServerController::isAlive););

// The static reference is set on the first call, so later calls hand out the same protocol object.
const SRProtocol& vizRouteServerProtocol()
{
    static const SRProtocol& protocol = SRProtocol::define("VIZRouteServerProtocol", {
        SRProtocol::method<Ref<Data>(Ref<Data>)>("serializedRouteResponseForSerializedRouteRequest:"),
        SRProtocol::method<Ref<Object>(Ref<Dictionary>)>("showEdgesOfKnoteAtPointDic:"),
    });
    return protocol;
}

namespace {

// False for a missing path and for a folder alike, so a folder that happens to carry a tile's name
// is never opened as one.
bool isFile(const String& path)
{
    bool isDirectory = false;
    return FileManager::defaultManager().fileExistsAtPath(path, &isDirectory) && !isDirectory;
}

} // namespace

VIZRouteServerController::VIZRouteServerController() = default;

// The context is moved into the block, which keeps it alive after this object is gone.
VIZRouteServerController::~VIZRouteServerController()
{
    SRLog("Deallocating  VIZRouteServerController");
    // Copies end on the threads of their connections; the context belongs to the main thread.
    if (editingContext_)
        RunLoop::performOnMainThread([context = std::move(editingContext_)] { context->shutdown(); }, false);
}

// A missing path and an unreadable file end the same way: the optional stays empty and the default
// configuration takes its place, so the dereference below is always valid.
Ref<VIZRouteServerController> VIZRouteServerController::initWithOption(const String& option, const String* configPath, VIZRouteServerMaster& master)
{
    std::optional<VIZMapServerConfiguration> config = configPath ? VIZMapServerConfiguration::readFromFile(*configPath) : std::nullopt;
    if (!config)
        config = VIZMapServerConfiguration::withPath(VIZMapTile::VIZDataPath());
    return initWithOption(option, *config, configPath, master);
}

Ref<VIZRouteServerController> VIZRouteServerController::initWithOption(const String& option, const VIZMapServerConfiguration& config,
    const String* configPath, VIZRouteServerMaster& master)
{
    // Command, configuration and master are all set before interpretOption runs, because that
    // member works on these fields. Its false answer becomes nil here, which callers have to
    // check.
    auto controller = make<VIZRouteServerController>();
    controller->option_ = as<String>(option.copy());
    controller->config_ = config;
    controller->configPath_ = configPath ? as<String>(configPath->copy()) : nullptr;
    controller->routeServerMaster_ = &master;
    SRLog("initWithOption %@ ...", &option);
    return controller->interpretOption(option) ? controller : nullptr;
}

// The copy runs the same command through interpretOption again instead of taking over fields, so
// it has its own lock and opens its own editing context when it needs one. Only the segment search
// is carried across by hand. The result is nil when the command leaves no controller.
Ref<Object> VIZRouteServerController::threadSecureCopy()
{
    auto copy = initWithOption(*option_, config_, configPath_.get(), *routeServerMaster_);
    if (copy)
        copy->segmentSearch_ = segmentSearch_;
    SRLog("Created instance of %@", copy ? copy->objectClass().name().c_str() : "nothing");
    return copy;
}

VIZRouteSearchResult VIZRouteServerController::searchSegment(const VIZKnote& first, const VIZKnote& second, uint32_t optimization,
    const SRVehicleProfile& profile)
{
    if (segmentSearch_)
        return segmentSearch_(*this, first, second, optimization, profile);
    return calculatePair(first, second, optimization, profile);
}

Ref<Number> VIZRouteServerController::isAlive()
{
    SRLog("%@ isAlive ...", this);
    return Number::numberWithInt(1);
}

const Ref<String>& VIZRouteServerController::path() const noexcept { return path_; }

const Ref<String>& VIZRouteServerController::dataPath() const noexcept { return dataPath_; }

VIZRouteServerMaster& VIZRouteServerController::routeServerMaster() const noexcept { return *routeServerMaster_; }

// Looks in memory first, then on disk, and falls from the hyper layer to the normal one. From that
// point the tile is also cached as a normal tile, so the hyper dictionary never holds a
// substitute.
Ref<VIZRouteTile> VIZRouteServerController::routeTileForKey(const String* key, bool hyperTile)
{
    if (!key)
        return nullptr;
    if (Ref<VIZRouteTile> cached = routeServerMaster_->routeTileForKey(*key, hyperTile))
        return cached;
    auto fileOf = [&](const char* format) { return path_->stringByAppendingPathComponent(*String::format(format, key)); };
    Ref<String> file;
    if (hyperTile) {
        // The order is a preference: the check on file ends the search at the first hit, so
        // "<key>.hntf" wins over "<key>.htile" when both exist.
        for (const char* format : {"%@.hntf", "%@.htile"}) {
            if (!file && isFile(*fileOf(format)))
                file = fileOf(format);
        }
        if (!file) {
            // Clearing the flag redirects everything below: the file names tried, the class of the
            // tile and the layer it is stored in. The normal layer has not been asked yet, hence
            // the second cache lookup.
            hyperTile = false;
            if (Ref<VIZRouteTile> cached = routeServerMaster_->routeTileForKey(*key, false))
                return cached;
        }
    }
    if (!hyperTile) {
        for (const char* format : {"%@.ntf", "%@.tile"}) {
            if (!file && isFile(*fileOf(format)))
                file = fileOf(format);
        }
    }
    if (!file)
        return nullptr;
    Ref<VIZRouteTile> tile = hyperTile ? Ref<VIZRouteTile>(VIZHyperRouteTile::hyperRouteTileWithKey(*key)) : VIZRouteTile::routeTileWithKey(*key);
    std::error_code error;
    // The time is taken before the content is read. If the file is replaced in between, the
    // recorded time is older than the one on disk, and dropTilesRewrittenInFolder notices the
    // difference; the other order could hide it.
    const auto written = std::filesystem::last_write_time(file->utf8(), error);
    Ref<Data> data = Data::withContentsOfFile(*file);
    if (!data)
        return nullptr;
    // The suffix has no dot, so it matches both "<key>.ntf" and "<key>.hntf"; the two other
    // formats are read as UTF-8 text.
    if (file->hasSuffix(*"ntf"_s)) {
        tile->setFileData(*data);
    } else {
        SRLog("%@ Setting FileContents ...%@ ", key, file);
        tile->setFileContents(*String::withUTF8(data->view()));
    }
    // Returns what the cache holds, which is another thread's tile if that one was stored first.
    // When the file time could not be read, the tile is cached without a file record and is not
    // compared with its file later.
    return routeServerMaster_->setRouteTile(std::move(tile), *key, hyperTile, file.get(), error ? std::nullopt : std::optional(written));
}

// Both lists change under one lock. A node without a public ID enters the first list alone, so the
// lists can differ in length and must not be matched by index.
void VIZRouteServerController::blackListStartNode(VIZRouteNode node)
{
    std::lock_guard guard(pairCalculationLock_);
    blackListedStartNodes_.push_back(node);
    if (node.hasPublicID())
        blackListedStartNodeIDs_.push_back(node.publicID());
}

// Hands out a copy made under the lock, so a caller can walk it while another thread adds nodes.
std::vector<VIZRouteNode> VIZRouteServerController::blackListedStartNodes() const
{
    std::lock_guard guard(pairCalculationLock_);
    return blackListedStartNodes_;
}

std::vector<int64_t> VIZRouteServerController::blackListedStartNodeIDs() const
{
    std::lock_guard guard(pairCalculationLock_);
    return blackListedStartNodeIDs_;
}

Ref<String> VIZRouteServerController::configurationPathForRebuilds() const
{
    return configPath_ ? configPath_ : VIZMapServerConfiguration::filePath();
}

// Needs dataPath_ to be set, as it is dereferenced unchecked.
void VIZRouteServerController::requestRebuildOfTileKey(const String& key)
{
    routeServerMaster_->startVIZServiceForTileKey(key, *dataPath_, *configurationPathForRebuilds());
}

// An open context is reused, so repeated calls are cheap. Database, host and user are required;
// the password may be missing and is then passed on as a null pointer.
bool VIZRouteServerController::createDatabaseConnectionWithConfig()
{
    if (editingContext_)
        return true;
    if (!config_.database() || !config_.host() || !config_.user())
        return false;
    editingContext_ = VIZMapTile::createEditingContextWithHost(config_.host().get(), config_.database().get(), nullptr, config_.user().get(),
        config_.password().get(), nullptr);
    if (editingContext_)
        SRLog("Created _editingContext %@", editingContext_);
    return editingContext_ != nullptr;
}

void VIZRouteServerController::scheduleFixStartEdgesOfNode(VIZRouteNode node)
{
    // Only the node's keys cross to the main thread: the node's tile may be gone by then.
    const uint32_t nodeId = node.primaryKey();
    const int64_t publicID = node.publicID();
    const bool hasNodeId = node.hasPrimaryKey();
    SRLog("something is wrong with %@; we try to fix this for the next run", node.description());
    // The block holds a reference to the controller, so the repair can still run after the
    // connection that found the node has ended.
    RunLoop::performOnMainThread([controller = Ref<VIZRouteServerController>(this), nodeId, publicID, hasNodeId] {
        controller->fixStartEdgesOfNode(nodeId, publicID, hasNodeId);
    }, false);
}

void VIZRouteServerController::fixStartEdgesOfNode(uint32_t nodeId, int64_t publicID, bool hasNodeId)
{
    // Once per process: every connection has a controller of its own, all share the cache.
    if (!routeServerMaster_->registerRepairOfNode(nodeId, publicID))
        return;
    if (!createDatabaseConnectionWithConfig())
        return;
    // The primary key is preferred; the public ID serves for nodes that have none.
    auto qualifier = hasNodeId ? OVKeyValueQualifier::qualifierWithKey(*"nodeId"_s, Selector("isEqualTo:"), Number::numberWithUnsignedInt(nodeId))
                               : OVKeyValueQualifier::qualifierWithKey(*"publicID"_s, Selector("isEqualTo:"), Number::numberWithLongLong(publicID));
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(&*"Node"_s, qualifier, nullptr);
    auto rows = editingContext_->objectsWithFetchSpecification(*specification);
    auto row = rows && rows->count() ? as<Node>(rows->objectAtIndex(0)) : nullptr;
    if (!row)
        return;
    // A missing or null count reads as 0, so a row that never had one differs from any other
    // recalculated value.
    auto countOf = [&row] {
        auto number = as<Number>(nilForNull(row->valueForKey("numberOfHighwayNodes"_key)));
        return number ? number->intValue() : 0;
    };
    const int before = countOf();
    row->calculateNumberOfHighwayNodes();
    const int after = countOf();
    auto edged = as<Number>(nilForNull(row->valueForKey("isEdged"_key)));
    const bool isEdged = edged && edged->boolValue();
    SRLog("vorher %d nachher %d isEdged %d", before, after, isEdged ? 1 : 0);
    // Nothing to do when the count held, is not 99 and the row is edged. Counts of 2 and 2 on an
    // edged row return here; 2 and 3, or 99 and 99, go on to new edges.
    if (before == after && after != 99 && isEdged)
        return;
    row->generateEdges();
    // The edges are saved before the rebuild is requested, since the rebuild is a separate program
    // that reads them from the database. A row without a fine tile keeps its new edges but starts
    // no rebuild.
    editingContext_->saveChanges();
    if (auto fineTile = as<String>(nilForNull(row->valueForKey("fineTile"_key))))
        requestRebuildOfTileKey(*fineTile);
}
