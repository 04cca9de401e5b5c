/*
 * Checks how the route server's master keeps tiles in memory and starts rebuilds of them. Route
 * tiles, hyper tiles and map tiles lie in separate layers under the same key, and the order in
 * which route tiles were stored decides which go first when the cache is trimmed. Each test makes
 * its own masters, fills them with tiles that have a key but no file data, and reads the layers
 * back by lookup. Rebuilds go to a recorder, so no process is started.
 */
#include "Baserik/tests/SocketTestSupport.h"

#include "Mapestra/RouteServer/VIZRouteServerMaster.h"
#include "Mapestra/RouteTiles/VIZRouteTile.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Collections/Array.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

Ref<VIZRouteTile> tileOfKey(const std::string& key) { return VIZRouteTile::routeTileWithKey(*String::withUTF8(key)); }

// Number 7 gives "7.0_49.1". The numbers run up to 2350, far beyond real longitudes, which is fine
// because the cache only needs distinct keys.
std::string keyNumber(int number) { return std::to_string(number) + ".0_49.1"; }

bool holdsRouteTile(const VIZRouteServerMaster& master, const std::string& key)
{
    return master.routeTileForKey(*String::withUTF8(key), false) != nullptr;
}

// The program and arguments of every rebuild the cache starts.
struct RecordedRuns {
    std::vector<std::vector<std::string>> runs;

    // The returned function writes into this object through its pointer, so the recorder must stay
    // in place for as long as the master may start a rebuild.
    VIZRouteServerMaster::ProgramRunner runner()
    {
        return [this](const String& program, const Array& arguments) {
            std::vector<std::string> run {program.utf8()};
            for (const auto& argument : arguments.elements())
                run.push_back(as<String>(argument.get())->utf8());
            runs.push_back(std::move(run));
        };
    }
};

} // namespace

TEST(RouteTileCache, TheEarlierTileWinsAndStoresRefreshTheKeyOrder)
{
    auto master = make<VIZRouteServerMaster>();
    auto first = tileOfKey("8.5_49.1");
    EXPECT_EQ(master->setRouteTile(first, *"8.5_49.1"_s, false), first);
    // The return value is the tile the cache holds, not the one passed in, so a caller that loaded
    // the same tile a second time has to go on with the returned one.
    EXPECT_EQ(master->setRouteTile(tileOfKey("8.5_49.1"), *"8.5_49.1"_s, false), first) << "the earlier tile wins";
    EXPECT_EQ(master->routeTileForKey(*"8.5_49.1"_s, false), first);
    EXPECT_EQ(master->routeTileForKey(*"8.5_49.1"_s, true), nullptr) << "the layers are apart";

    // Stored: a, b, c; a stored again moves to the end; a hyper store of b moves nothing.
    auto other = make<VIZRouteServerMaster>();
    for (const char* key : {"1.0_1.0", "2.0_1.0", "3.0_1.0", "1.0_1.0"})
        other->setRouteTile(tileOfKey(key), *String::withUTF8(key), false);
    other->setRouteTile(VIZHyperRouteTile::hyperRouteTileWithKey(*"2.0_1.0"_s), *"2.0_1.0"_s, true);
    // The order is now 2.0, 3.0, 1.0, so keeping two drops 2.0. Had the hyper store counted, 3.0
    // would go instead; had the second store of 1.0 not counted, 1.0 would.
    other->collectGarbageKeepTiles(2);
    EXPECT_FALSE(holdsRouteTile(*other, "2.0_1.0"));
    EXPECT_EQ(other->routeTileForKey(*"2.0_1.0"_s, true), nullptr) << "the hyper tile goes with its route tile";
    EXPECT_TRUE(holdsRouteTile(*other, "1.0_1.0"));
    EXPECT_TRUE(holdsRouteTile(*other, "3.0_1.0"));
}

TEST(RouteTileCache, GarbageCollectionKeepsTheNewest2350RouteTiles)
{
    auto master = make<VIZRouteServerMaster>();
    const auto firstKeyText = String::withUTF8(keyNumber(0));
    const String& firstKey = *firstKeyText;
    auto firstTile = tileOfKey(keyNumber(0));
    master->setRouteTile(firstTile, firstKey, false);
    master->setRouteTile(VIZHyperRouteTile::hyperRouteTileWithKey(firstKey), firstKey, true);
    master->setMapTile(VIZMapTile::mapTileWithKey(&firstKey, 2), firstKey);
    // Together with key 0 this makes 2351 route tiles, one more than are kept, so exactly the
    // oldest has to go.
    for (int number = 1; number < 2351; ++number)
        master->setRouteTile(tileOfKey(keyNumber(number)), *String::withUTF8(keyNumber(number)), false);
    // Collection runs on the main thread, scheduled by the stores.
    EXPECT_TRUE(runMainLoopUntil([&] { return !holdsRouteTile(*master, keyNumber(0)); }));
    // Collection takes the hyper tile and the map tile of a dropped key along, unlike unloading,
    // which leaves the map tile.
    EXPECT_EQ(master->routeTileForKey(firstKey, true), nullptr);
    EXPECT_EQ(master->mapTileForKey(firstKey), nullptr);
    int kept = 0;
    for (int number = 1; number < 2351; ++number)
        kept += holdsRouteTile(*master, keyNumber(number)) ? 1 : 0;
    EXPECT_EQ(kept, 2350);
    // A search that still holds the dropped tile keeps it whole.
    EXPECT_EQ(firstTile->mapTileKey()->utf8(), keyNumber(0));
}

TEST(RouteTileCache, UnloadingKeepsTheMapTile)
{
    auto master = make<VIZRouteServerMaster>();
    const auto keyText = "8.5_49.1"_s;
    const String& key = *keyText;
    master->setRouteTile(tileOfKey("8.5_49.1"), key, false);
    master->setRouteTile(VIZHyperRouteTile::hyperRouteTileWithKey(key), key, true);
    master->setMapTile(VIZMapTile::mapTileWithKey(&key, 2), key);
    master->registerTileIsBeingLoaded(*"8.6_49.1"_s);
    EXPECT_TRUE(master->isTileBeingLoaded(*"8.6_49.1"_s));
    // Unloading clears both route layers of this one key, so the next request has to fetch the
    // route tile anew.
    master->unloadTileForKey(key);
    EXPECT_EQ(master->routeTileForKey(key, false), nullptr);
    EXPECT_EQ(master->routeTileForKey(key, true), nullptr);
    EXPECT_NE(master->mapTileForKey(key), nullptr);
    master->setRouteTile(tileOfKey("8.6_49.1"), *"8.6_49.1"_s, false);
    EXPECT_FALSE(master->isTileBeingLoaded(*"8.6_49.1"_s)) << "a stored tile is no longer being loaded";
}

TEST(RouteTileCache, RebuildsStartTheRouteServerProgramOncePerKeyWithoutAShell)
{
    auto master = make<VIZRouteServerMaster>();
    RecordedRuns recorded;
    master->setProgramRunner(recorded.runner());
    const auto program = Bundle::mainBundle().bundlePath()->stringByAppendingPathComponent(*"RouteServer"_s)->utf8();
    master->startVIZServiceForTileKey(*"8.5_49.1"_s, *"/VIZ/Data"_s, *"/etc/VIZMapServer.conf"_s);
    // The same key again adds no second run, which is why the call with another program below uses
    // a new key.
    master->startVIZServiceForTileKey(*"8.5_49.1"_s, *"/VIZ/Data"_s, *"/etc/VIZMapServer.conf"_s);
    {
        ScopedUserDefault setting("VIZRouteServerProgram", "/opt/map/RouteServer"_s);
        // The blank in "/data dir" needs no quoting, since the arguments are passed on as a list.
        // Only the underscore of the key becomes a comma, so the minus signs stay: "-0.1_-33.9"
        // gives -0.1,-33.9.
        master->startVIZServiceForTileKey(*"-0.1_-33.9"_s, *"/data dir"_s, *"/etc/other.conf"_s);
    }
    // A key has to be two numbers with one decimal each, joined by an underscore, and nothing
    // after them. "8.5" lacks the second number, "_49.1" the first, and "8.55_49.1" has a decimal
    // too many.
    for (const char* refused : {"8.5", "8.5_49.1;x", "8.5_49.1 && true", "_49.1", "8.55_49.1", ""})
        master->startVIZServiceForTileKey(*String::withUTF8(refused), *"/VIZ/Data"_s, *"/etc/VIZMapServer.conf"_s);
    const std::vector<std::vector<std::string>> expected {
        {program, "0", "rewriteTiles:/VIZ/Data@8.5,49.1,0.01,0.01", "/etc/VIZMapServer.conf"},
        {"/opt/map/RouteServer", "0", "rewriteTiles:/data dir@-0.1,-33.9,0.01,0.01", "/etc/other.conf"},
    };
    // Comparing the whole list also proves that the repeated key and the refused ones started
    // nothing.
    EXPECT_EQ(recorded.runs, expected);
}
