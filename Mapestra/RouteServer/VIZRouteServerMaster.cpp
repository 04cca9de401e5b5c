/*
 * Keeps the tiles that all controllers of the process share and starts the programs that rebuild
 * tile files. The dictionaries and key lists sit in one Content behind one mutex, and lookups hand
 * out references, so a tile in use survives its removal from the cache. Storing a tile schedules a
 * collection on the main thread, which drops the least recently stored keys. Tiles read from files
 * carry the file's time, so a rewritten file leads to a fresh read. Rebuilds and repairs are
 * remembered, so each is started at most once in the life of the master.
 */
#include "Mapestra/RouteServer/VIZRouteServerMaster.h"

#include "Baserik/Defaults/ServiceSettings.h"
#include "Baserik/Logging/SRLog.h"
#include "Mapestra/RouteTiles/VIZRouteTile.h"
#include "Mapestra/Support/VIZServerPrograms.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/RunLoop/DelayedPerforming.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Adapter for the call by selector: the argument arrives as a reference that may be nil, while the
// method needs a real string.
void unloadTileForKeyNamed(VIZRouteServerMaster& self, Ref<String> key)
{
    if (key)
        self.unloadTileForKey(*key);
}

} // namespace

// Both names are used with performSelector below, so they must match the selectors there letter
// for letter.
DEFINE_CLASS(VIZRouteServerMaster, Object,
    c.method("collectGarbage", &VIZRouteServerMaster::collectGarbage);
    c.method("unloadTileForKey:", &unloadTileForKeyNamed););

namespace {

// Counts keys, not tiles: one key can stand for a route tile, a hyper route tile and a map tile.
constexpr size_t routeTilesKept = 2350;
constexpr double unloadDelaySeconds = 120;

// "-?digits.digit_-?digits.digit": a detail-level-2 tile key, nothing a command line could mistake.
bool isRebuildableTileKey(std::string_view key)
{
    // Consumes one coordinate from the front of key, which it holds by reference, so the next call
    // goes on behind it. For "9.1_48.7" it takes "9.1", the underscore is removed, then it takes
    // "48.7" and nothing is left. "9.12_48.7" fails, because "2" stands where the underscore must
    // be.
    auto coordinate = [&key]() {
        if (!key.empty() && key.front() == '-')
            key.remove_prefix(1);
        size_t digits = 0;
        while (digits < key.size() && key[digits] >= '0' && key[digits] <= '9')
            ++digits;
        // The length test comes first and guards the two reads after it: "9." has one digit and
        // two characters, 3 > 2, and is refused before the missing decimal is touched.
        if (digits == 0 || digits + 2 > key.size() || key[digits] != '.' || key[digits + 1] < '0' || key[digits + 1] > '9')
            return false;
        key.remove_prefix(digits + 2);
        return true;
    };
    if (!coordinate() || key.empty() || key.front() != '_')
        return false;
    key.remove_prefix(1);
    return coordinate() && key.empty();
}

} // namespace

// Every member except the atomic flag is read and written under lock.
struct VIZRouteServerMaster::Content {
    mutable std::mutex lock;
    std::unordered_map<std::string, Ref<VIZRouteTile>> tileDic;
    std::unordered_map<std::string, Ref<VIZRouteTile>> hyperTileDic;
    std::unordered_map<std::string, Ref<VIZMapTile>> mapTileDic;
    // Keys of stored route tiles, least recently stored first.
    std::vector<std::string> tileKeys;
    // May hold a key more than once; storing the route tile removes all its entries.
    std::vector<std::string> beingLoadedKeys;
    std::set<std::string> rebuiltKeys;
    std::set<std::pair<uint32_t, int64_t>> repairedNodes;
    ProgramRunner runner = VIZServerPrograms::runInBackground;
    // Atomic because setRouteTile tests it after letting the lock go.
    std::atomic<bool> collectionScheduled {false};
    // The files of tiles read from files, by layer (route tiles, hyper route tiles) and key, and
    // when they were written; when each tile folder was last seen changed.
    struct TileFile {
        std::string path;
        std::filesystem::file_time_type written;
    };
    std::unordered_map<std::string, TileFile> tileFiles[2];
    std::unordered_map<std::string, std::filesystem::file_time_type> folderTimes;
};

VIZRouteServerMaster::VIZRouteServerMaster() : content_(std::make_unique<Content>()) {}

VIZRouteServerMaster::~VIZRouteServerMaster() = default;

VIZRouteServerMaster& VIZRouteServerMaster::sharedRouteServerMaster()
{
    // Made once and never released: searches on other threads use it for the life of the process.
    static VIZRouteServerMaster* shared = make<VIZRouteServerMaster>().leak();
    return *shared;
}

Ref<VIZRouteTile> VIZRouteServerMaster::routeTileForKey(const String& key, bool hyperTile) const
{
    std::lock_guard guard(content_->lock);
    const auto& tiles = hyperTile ? content_->hyperTileDic : content_->tileDic;
    auto found = tiles.find(key.utf8());
    return found == tiles.end() ? nullptr : found->second;
}

// The first tile stored for a key wins: emplace leaves an existing entry alone, and the caller
// gets that one back. Two threads that read the same file therefore end up working on the same
// tile.
Ref<VIZRouteTile> VIZRouteServerMaster::setRouteTile(Ref<VIZRouteTile> tile, const String& key, bool hyperTile, const String* file,
    std::optional<std::filesystem::file_time_type> written)
{
    Ref<VIZRouteTile> stored;
    {
        std::lock_guard guard(content_->lock);
        const std::string name = key.utf8();
        auto& tiles = hyperTile ? content_->hyperTileDic : content_->tileDic;
        auto [at, isNew] = tiles.emplace(name, std::move(tile));
        stored = at->second;
        // The file time is recorded only with a new entry, since it has to describe the tile that
        // was kept, not the one turned away.
        if (isNew && file && written)
            content_->tileFiles[hyperTile ? 1 : 0][name] = {file->utf8(), *written};
        if (!hyperTile) {
            // Removing and appending moves the key to the young end, even when its tile was
            // already there. Hyper tiles do not enter this list; they are collected along with the
            // route tile key of the same name.
            std::erase(content_->tileKeys, name);
            content_->tileKeys.push_back(name);
            std::erase(content_->beingLoadedKeys, name);
        }
    }
    // exchange answers the old value, so of many stores in a row only the first schedules a
    // collection, until collectGarbage clears the flag.
    if (!content_->collectionScheduled.exchange(true))
        RunLoop::performOnMainThread([master = Ref<VIZRouteServerMaster>(this)] { master->startCollectGarbage(); }, false);
    return stored;
}

Ref<VIZMapTile> VIZRouteServerMaster::mapTileForKey(const String& key) const
{
    std::lock_guard guard(content_->lock);
    auto found = content_->mapTileDic.find(key.utf8());
    return found == content_->mapTileDic.end() ? nullptr : found->second;
}

// As with route tiles, the tile stored first stays and is returned.
Ref<VIZMapTile> VIZRouteServerMaster::setMapTile(Ref<VIZMapTile> tile, const String& key)
{
    std::lock_guard guard(content_->lock);
    return content_->mapTileDic.emplace(key.utf8(), std::move(tile)).first->second;
}

void VIZRouteServerMaster::registerTileIsBeingLoaded(const String& key)
{
    std::lock_guard guard(content_->lock);
    content_->beingLoadedKeys.push_back(key.utf8());
}

bool VIZRouteServerMaster::isTileBeingLoaded(const String& key) const
{
    std::lock_guard guard(content_->lock);
    return std::find(content_->beingLoadedKeys.begin(), content_->beingLoadedKeys.end(), key.utf8()) != content_->beingLoadedKeys.end();
}

void VIZRouteServerMaster::startCollectGarbage() { performSelector(*this, Selector("collectGarbage"), nullptr, 0); }

void VIZRouteServerMaster::collectGarbage()
{
    // Cleared before the work starts, so a tile stored during the collection schedules another
    // one. Cleared afterwards, that request would be lost.
    content_->collectionScheduled = false;
    collectGarbageKeepTiles(routeTilesKept);
}

void VIZRouteServerMaster::collectGarbageKeepTiles(size_t count)
{
    // The tiles go after the lock is let go: the last reference may take a large tile down.
    std::vector<Ref<Object>> dropped;
    {
        std::lock_guard guard(content_->lock);
        // Also keeps the subtraction below from wrapping around, as both sizes are unsigned.
        if (content_->tileKeys.size() <= count)
            return;
        // The front of the list is the oldest part. With 2353 keys and a count of 2350, oldest
        // points at index 3 and the keys 0 to 2 go.
        const auto oldest = content_->tileKeys.begin() + static_cast<std::ptrdiff_t>(content_->tileKeys.size() - count);
        for (auto key = content_->tileKeys.begin(); key != oldest; ++key) {
            SRLog("garbage collecting tile with key %s", key->c_str());
            for (auto* tiles : {&content_->tileDic, &content_->hyperTileDic}) {
                if (auto found = tiles->find(*key); found != tiles->end()) {
                    dropped.push_back(found->second);
                    tiles->erase(found);
                }
            }
            if (auto found = content_->mapTileDic.find(*key); found != content_->mapTileDic.end()) {
                dropped.push_back(found->second);
                content_->mapTileDic.erase(found);
            }
        }
        // The keys are erased last, because the loop walks this very list.
        content_->tileKeys.erase(content_->tileKeys.begin(), oldest);
    }
}

// The folder's time is a cheap gate: while it is unchanged, no tile file is looked at. A folder
// that cannot be read changes nothing in the cache.
void VIZRouteServerMaster::dropTilesRewrittenInFolder(const String& folder)
{
    std::error_code error;
    const auto changed = std::filesystem::last_write_time(folder.utf8(), error);
    if (error)
        return;
    // Declared before the guard, so it is destroyed after the lock is released and the tiles are
    // freed outside it.
    std::vector<Ref<VIZRouteTile>> dropped;
    std::lock_guard guard(content_->lock);
    auto [seen, isNew] = content_->folderTimes.emplace(folder.utf8(), changed);
    if (!isNew && seen->second == changed)
        return;
    seen->second = changed;
    for (int layer = 0; layer < 2; ++layer) {
        auto& tiles = layer == 0 ? content_->tileDic : content_->hyperTileDic;
        // Walks the records of both layers, whichever folder a file lies in. A record is kept only
        // if its file can still be read and has the same time; a deleted file drops its tile too.
        std::erase_if(content_->tileFiles[layer], [&](const auto& entry) {
            const auto written = std::filesystem::last_write_time(entry.second.path, error);
            if (!error && written == entry.second.written)
                return false;
            SRLog("Tile file %s was written again: the tile is read anew", entry.second.path.c_str());
            // The tile may have been collected or unloaded already; its record is removed all the
            // same.
            if (auto found = tiles.find(entry.first); found != tiles.end()) {
                dropped.push_back(found->second);
                tiles.erase(found);
            }
            return true;
        });
    }
}

void VIZRouteServerMaster::startUnloadTileForKey(const String& key)
{
    performSelector(*this, Selector("unloadTileForKey:"), const_cast<String*>(&key), unloadDelaySeconds);
}

void VIZRouteServerMaster::unloadTileForKey(const String& key)
{
    SRLog("unloadTileForKey %@", &key);
    // These two outlive the guard below, so the tiles are released after the lock. The key stays
    // in tileKeys, where collecting a key without tiles does no harm and a new store moves it to
    // the end.
    Ref<VIZRouteTile> tile, hyperTile;
    std::lock_guard guard(content_->lock);
    const std::string name = key.utf8();
    if (auto found = content_->tileDic.find(name); found != content_->tileDic.end()) {
        tile = found->second;
        content_->tileDic.erase(found);
    }
    if (auto found = content_->hyperTileDic.find(name); found != content_->hyperTileDic.end()) {
        hyperTile = found->second;
        content_->hyperTileDic.erase(found);
    }
}

// The key is registered before it is checked, so a malformed one is logged once and then ignored.
// The runner is copied under the lock and called outside it, so a runner that waits for its
// program does not block the cache.
void VIZRouteServerMaster::startVIZServiceForTileKey(const String& key, const String& dataPath, const String& configurationPath)
{
    const std::string name = key.utf8();
    ProgramRunner runner;
    {
        std::lock_guard guard(content_->lock);
        if (!content_->rebuiltKeys.insert(name).second)
            return;
        runner = content_->runner;
    }
    SRLog("startVIZServiceForTileKey %@", &key);
    if (!isRebuildableTileKey(name)) {
        SRLog("%@ is no tile key: no rebuild", &key);
        return;
    }
    const size_t separator = name.find('_');
    auto rectangle = String::format("rewriteTiles:%@@%s,%s,0.01,0.01", &dataPath, name.substr(0, separator).c_str(), name.substr(separator + 1).c_str());
    auto arguments = Array::withObjects({"0"_s, rectangle, Ref<String>(const_cast<String*>(&configurationPath))});
    auto program = VIZServerPrograms::routeServerProgram();
    SRLog("Executing command:\n%@ %@", program, arguments->componentsJoinedByString(*" "_s));
    runner(*program, *arguments);
}

// True the first time a pair of IDs is seen, false from then on; the test and the insertion are
// one step under the lock, so two threads cannot both get true.
bool VIZRouteServerMaster::registerRepairOfNode(uint32_t nodeId, int64_t publicID)
{
    std::lock_guard guard(content_->lock);
    return content_->repairedNodes.emplace(nodeId, publicID).second;
}

// An empty runner restores the background default, so the stored one can always be called.
void VIZRouteServerMaster::setProgramRunner(ProgramRunner runner)
{
    std::lock_guard guard(content_->lock);
    content_->runner = runner ? std::move(runner) : ProgramRunner(VIZServerPrograms::runInBackground);
}
