/*
 * Runs map presentations over a synthetic map, once from its SQLite database and once from tile
 * folders written out of that database, and compares what they answer. A section request picks the
 * tiles that a rectangle touches, loads them and gathers their roads, ways and places into the
 * lists passed in. The tests follow tiles through caching, eviction, invalidation and reloading,
 * and check the fetch limit and the loading time limit. Cache size and user defaults are shared by
 * the process, so tests that change them put the old values back.
 */
#include "Mapestra/tests/MapPresentationTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Mapestra/Entities/Highway.h"
#include "Mapestra/Entities/KindNode.h"
#include "Mapestra/Entities/Way.h"
#include "Mapestra/Tiles/VIZTileLoaderPool.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/Values/Data.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

// Three towns of 5 × 5 streets with the motorway ring around them: from (8.49, 50.09) to (8.65,
// 50.15), six fine tiles.
constexpr Rect syntheticExtent = makeRect(8.49, 50.09, 0.16, 0.06);

// A set drops how often a kind occurs; tests that need the counts use shapesOf instead.
std::set<int> kindsOf(const Array& ways)
{
    std::set<int> kinds;
    for (const auto& way : ways.elements())
        kinds.insert(static_cast<Waybase*>(way.get())->kindCode());
    return kinds;
}

std::set<std::string> namesOf(const Array& objects)
{
    std::set<std::string> names;
    for (const auto& object : objects.elements()) {
        // A name may be absent or a null object; both become "(nil)", so that nameless places
        // still take part in a comparison.
        auto name = as<String>(nilForNull(object->valueForKey("name"_key)));
        names.insert(name ? name->utf8() : "(nil)");
    }
    return names;
}

// Keeps the order of the array, because the tests read the order of use from it.
const std::vector<std::string> keysOf(const Array& keys)
{
    std::vector<std::string> texts;
    for (const auto& key : keys.elements())
        texts.push_back(static_cast<String*>(key.get())->utf8());
    return texts;
}

} // namespace

class SyntheticMapPresentationTest : public MapPresentationTest {
protected:
    void SetUp() override
    {
        // The base goes first, as it sets up the folder, the root prefix and the context used
        // here. The map must be stored before the folders are written, since writeTileFolders
        // reads its tiles back from the database.
        MapPresentationTest::SetUp();
        map = generateSyntheticMap(21, 3, 5);
        storeSyntheticMap(*context, map);
        data = writeTileFolders(syntheticExtent);
    }

    // A new presentation on each call, so a test starts with no tiles cached by an earlier one.
    Ref<VIZMapPresentation> filePresentation(const char* kind) const
    {
        return VIZMapPresentation::presentationWithPath(data->stringByAppendingPathComponent(*String::withUTF8(kind)).get());
    }

    SyntheticMap map;
    Ref<String> data;
    LogCapture log;
};

TEST_F(SyntheticMapPresentationTest, TileFoldersNameLevelAndEdge)
{
    struct Case {
        const char* folder;
        int32_t level;
        double edge;
        const char* kind;
    };
    // The level runs against the edge: level 2 has the finest tiles of 0.1 degrees, level 0 the
    // coarsest of 2 degrees. The folder name alone tells the two apart, and only the finest level
    // draws inlays.
    for (const Case& c : {Case {"S_0.1", 2, 0.1, "S_0.1"}, Case {"S_0.2", 1, 0.2, "S_0.2"}, Case {"S_2.0", 0, 2.0, "S_2.0"}}) {
        SCOPED_TRACE(c.folder);
        auto presentation = filePresentation(c.folder);
        ASSERT_TRUE(presentation);
        EXPECT_EQ(presentation->detailLevel(), c.level);
        EXPECT_NEAR(presentation->size(), c.edge, 1e-6);
        EXPECT_EQ(presentation->kind()->utf8(), c.kind);
        EXPECT_EQ(presentation->shouldDrawInlays(), c.level == 2);
        // The key "kind" does not give the folder name that kind() gives: it tells file
        // presentations ("tile") from those on a database ("database").
        EXPECT_EQ(textOfValue(presentation->valueForKey("kind"_key).get()), "tile");
        EXPECT_NEAR(as<Number>(presentation->valueForKey("size"_key))->doubleValue(), c.edge, 1e-6);
        EXPECT_FALSE(presentation->valueForKey("path"_key)) << "keys other than size and kind answer nil";
    }
    // A folder name without level and edge makes no presentation, and neither does a nil path.
    EXPECT_FALSE(VIZMapPresentation::presentationWithPath((folder / "tiles").get()));
    EXPECT_FALSE(VIZMapPresentation::presentationWithPath(nullptr));
    auto database = databasePresentation(1);
    ASSERT_TRUE(database);
    EXPECT_EQ(textOfValue(database->valueForKey("kind"_key).get()), "database");
    // Only VIZ.sqlite exists below the root prefix; another name must answer nil instead of a
    // presentation without data.
    EXPECT_FALSE(VIZMapPresentation::presentationWithDatabase(&*"Nowhere.sqlite"_s, &*"localhost"_s, &*"root"_s, &*""_s, 1));
}

TEST_F(SyntheticMapPresentationTest, TheCacheKeepsItsUseOrder)
{
    auto presentation = filePresentation("S_0.1");
    ASSERT_TRUE(presentation->mapTileForKey(*"8.5_50.1"_s));
    EXPECT_FALSE(presentation->mapTileForKey(*"9.9_9.9"_s)) << "no file, no tile";
    // A key is noted even when no tile was found for it, so the miss stands here as the most
    // recently used.
    EXPECT_EQ(keysOf(presentation->tileKeys()), (std::vector<std::string> {"8.5_50.1", "9.9_9.9"}));
    ASSERT_TRUE(presentation->mapTileForKey(*"8.5_50.1"_s));
    // Asking again moves the key to the end instead of adding it twice.
    EXPECT_EQ(keysOf(presentation->tileKeys()), (std::vector<std::string> {"9.9_9.9", "8.5_50.1"}));

    const uint32_t saved = VIZMapPresentation::maxNumberOfCachedTiles();
    // The limit holds for the whole class. The guard puts it back on any way out of the test, also
    // after a failed assertion.
    ScopeGuard restore([saved] { VIZMapPresentation::setMaxNumberOfCachedTiles(saved); });
    VIZMapPresentation::setMaxNumberOfCachedTiles(2);
    auto database = databasePresentation(2);
    Ref<VIZMapTile> a = database->mapTileForKey(*"8.4_50.0"_s);
    Ref<VIZMapTile> b = database->mapTileForKey(*"8.5_50.0"_s);
    Ref<VIZMapTile> c = database->mapTileForKey(*"8.6_50.0"_s);
    // Three keys against a limit of two: collecting drops the one at the front, 8.4_50.0, and
    // keeps the order of the others.
    database->collectGarbage();
    EXPECT_EQ(keysOf(database->tileKeys()), (std::vector<std::string> {"8.5_50.0", "8.6_50.0"}));
    EXPECT_EQ(database->mapTileForKey(*"8.5_50.0"_s, false), b);
    EXPECT_EQ(database->mapTileForKey(*"8.6_50.0"_s, false), c);
    // With false as second argument a tile that is not cached is not loaded; otherwise asking
    // would bring the dropped tile straight back.
    EXPECT_FALSE(database->mapTileForKey(*"8.4_50.0"_s, false)) << "the oldest key's tile went";
    EXPECT_TRUE(log.contains("collectGarbage removeObjectForKey 8.4_50.0"));
}

TEST_F(SyntheticMapPresentationTest, SectionsTakeRoadsByTheirHeight)
{
    // The kinds in allowed are an upper bound, mustHave a lower one: without it an empty answer
    // would pass.
    struct Case {
        double height;
        std::set<int> allowed;
        int mustHave;
    };
    const std::set<int> anyKind {0, 1, 4, 6, 8, 10, 11, 70};
    // The higher the section, the fewer roads: at 0.1 degrees kind 11 must still be there, at 0.5
    // nothing above kind 8, at 3.0 only kinds 0 and 1.
    const Case cases[] = {{0.1, anyKind, 11}, {0.5, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 6}, {3.0, {0, 1}, 0}};
    for (const char* source : {"S_0.1", "database"}) {
        auto presentation = std::string(source) == "database" ? databasePresentation(2) : filePresentation(source);
        ASSERT_TRUE(presentation);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(source) + ", " + std::to_string(c.height) + " degrees high");
            auto highways = MutableArray::array();
            // The last three arguments collect roads, ways and places in this order; nil leaves a
            // list out. The answered tiles are not needed here.
            presentation->mapTilesForVisibleMapSection(makeRect(8.49, 50.09, c.height, c.height), highways.get(), nullptr, nullptr);
            const std::set<int> kinds = kindsOf(*highways);
            EXPECT_TRUE(kinds.count(c.mustHave)) << "kind " << c.mustHave << " missing";
            for (int kind : kinds)
                EXPECT_TRUE(c.allowed.count(kind)) << "kind " << kind << " taken";
        }
    }
}

TEST_F(SyntheticMapPresentationTest, ARoadInTwoTilesIsInBothButOnceInTheLists)
{
    // The motorway links: one from the ring's corner (tile 8.4_50.0) into the first town
    // (8.5_50.1), one from there back to the ring (8.5_50.0).
    for (bool fromDatabase : {true, false}) {
        SCOPED_TRACE(fromDatabase ? "database" : "files");
        auto presentation = fromDatabase ? databasePresentation(2) : filePresentation("S_0.1");
        auto highways = MutableArray::array();
        // From 8.45 to 8.54 and from 50.05 to 50.14: the section crosses one tile border each way,
        // at 8.5 and 50.1, which gives 2 × 2 tiles.
        Ref<Array> tiles = presentation->mapTilesForVisibleMapSection(makeRect(8.45, 50.05, 0.09, 0.09), highways.get(), nullptr, nullptr);
        ASSERT_EQ(tiles->count(), 4U);
        // Kind 1 is that of the motorway links.
        auto links = [](const Array& list) {
            size_t count = 0;
            for (const auto& way : list.elements())
                count += static_cast<Waybase*>(way.get())->kindCode() == 1 ? 1 : 0;
            return count;
        };
        // Both tiles come from the cache that the section request has just filled.
        Ref<VIZMapTile> corner = presentation->mapTileForKey(*"8.4_50.0"_s, false);
        Ref<VIZMapTile> town = presentation->mapTileForKey(*"8.5_50.1"_s, false);
        ASSERT_TRUE(corner && town);
        EXPECT_EQ(links(corner->highways()), 1U);
        EXPECT_EQ(links(town->highways()), 2U);
        // Corner and town hold three entries between them, 1 + 2, for two links. Merging the tiles
        // into the list must drop the repeated one.
        EXPECT_EQ(links(*highways), 2U) << "each link once";
        for (const auto& way : highways->elements())
            EXPECT_GE(static_cast<Waybase*>(way.get())->nodesArray().size(), 2U);
        if (!fromDatabase)
            continue;
        // A database road lies in both tiles as one object. Reloading the corner builds its nodes
        // against the new tile; the old tile going must leave them.
        Ref<Waybase> link;
        // Keeps its own reference to the link, which must outlive the corner tile it was found in.
        for (const auto& way : corner->highways().elements())
            link = static_cast<Waybase*>(way.get())->kindCode() == 1 ? Ref<Waybase>(static_cast<Waybase*>(way.get())) : link;
        ASSERT_TRUE(link);
        // The rectangle from 8.45 to 8.46 and 50.05 to 50.06 lies wholly in tile 8.4_50.0, so the
        // town's tile is left as it is.
        presentation->invalidateTilesForRect(makeRect(8.45, 50.05, 0.01, 0.01));
        Ref<VIZMapTile> reloaded = presentation->mapTileForKey(*"8.4_50.0"_s, false);
        EXPECT_NE(reloaded, corner);
        // A weak reference does not keep the tile alive. The array and the local variable do, so
        // both are cleared before the check; a tile still alive after that is held by something
        // else.
        const WeakRef<VIZMapTile> old(corner);
        tiles = nullptr;
        corner = nullptr;
        EXPECT_FALSE(old.get()) << "the old corner tile is gone";
        EXPECT_GE(link->nodesArray().size(), 2U);
        // Identity, not just equal IDs: the link's first node must be the very object that the
        // reloaded tile hands out for that ID.
        EXPECT_EQ(reloaded->nodeForNodeID(link->firstNode()->publicID()), link->firstNode());
    }
}

TEST_F(SyntheticMapPresentationTest, DatabaseAndFilesAgreeAndTheOverviewHasNoWays)
{
    const Rect section = makeRect(8.49, 50.09, 0.08, 0.06);
    auto fromDatabase = databasePresentation(2);
    auto fromFiles = filePresentation("S_0.1");
    auto databaseRoads = MutableArray::array(), databaseWays = MutableArray::array(), databasePlaces = MutableArray::array();
    auto fileRoads = MutableArray::array(), fileWays = MutableArray::array(), filePlaces = MutableArray::array();
    fromDatabase->mapTilesForVisibleMapSection(section, databaseRoads.get(), databaseWays.get(), databasePlaces.get());
    fromFiles->mapTilesForVisibleMapSection(section, fileRoads.get(), fileWays.get(), filePlaces.get());
    EXPECT_GT(databaseRoads->count(), 10U);
    EXPECT_GT(databaseWays->count(), 1U);
    // Node IDs are compared for roads only, as tile files keep the IDs of highway nodes; ways are
    // compared by kind and point count, places by name.
    EXPECT_EQ(nodePublicIDsOf(*databaseRoads), nodePublicIDsOf(*fileRoads));
    // nodePublicIDsOf enters -1 for a node without a public ID, so this shows that no road node
    // lost its ID in the file.
    EXPECT_EQ(nodePublicIDsOf(*fileRoads).count(-1), 0U);
    EXPECT_EQ(shapesOf(*databaseRoads), shapesOf(*fileRoads));
    EXPECT_EQ(shapesOf(*databaseWays), shapesOf(*fileWays));
    EXPECT_EQ(namesOf(*databasePlaces), namesOf(*filePlaces));
    EXPECT_TRUE(namesOf(*filePlaces).count("Town 0"));
    // Sorted for drawing: roads by descending kind, so that motorways come last.
    for (size_t index = 1; index < fileRoads->count(); ++index) {
        EXPECT_GE(static_cast<Waybase*>(fileRoads->objectAtIndex(index - 1))->kindCode(),
            static_cast<Waybase*>(fileRoads->objectAtIndex(index))->kindCode());
    }

    for (bool database : {true, false}) {
        auto overview = database ? databasePresentation(0) : filePresentation("S_2.0");
        auto ways = MutableArray::array();
        auto roads = MutableArray::array();
        Ref<Array> tiles = overview->mapTilesForVisibleMapSection(syntheticExtent, roads.get(), ways.get(), nullptr);
        // The extent, 8.49 to 8.65 by 50.09 to 50.15, fits into one tile of 2 degrees.
        ASSERT_EQ(tiles->count(), 1U);
        // The tile itself is checked as well as the list, to show that the ways are not just left
        // out while gathering.
        EXPECT_EQ(static_cast<VIZMapTile*>(tiles->objectAtIndex(0))->ways().count(), 0U);
        EXPECT_EQ(ways->count(), 0U);
        EXPECT_EQ(kindsOf(*roads), (std::set<int> {0, 1, 4})) << "the overview list's motorways, their links and primary roads";
    }
}

TEST_F(MapPresentationTest, AWayFetchStopsAtItsOwnLimit)
{
    // 6,501 ways in the tile 8.5_50.1 and 3,499 in 8.6_50.1.
    for (int index = 0; index < 10000; ++index) {
        auto way = inserted("Way");
        // A grid of 100 columns and 65 rows keeps each way inside its tile: x grows by at most
        // 0.0495, y by at most 0.064. Index 6501, the first of the second tile, lands at 8.6105,
        // 50.11.
        const double x = (index < 6501 ? 8.51 : 8.61) + (index % 100) * 0.0005;
        const double y = 50.11 + (index / 100 % 65) * 0.001;
        way->takeValueForKey(Number::numberWithLongLong(1000 + index).get(), &"publicID"_key);
        way->takeValueForKey(text("landuse_grass").get(), &"kind"_key);
        // Each node is written as ID;x;y, nodes are separated by commas. Index 3 gives
        // "6;8.5115;50.1100,7;8.5118;50.1103"; the IDs 2n and 2n + 1 keep the nodes of different
        // ways apart.
        way->takeValueForKey(String::format("%d;%.4f;%.4f,%d;%.4f;%.4f", 2 * index, x, y, 2 * index + 1, x + 0.0003, y + 0.0003).get(),
            &"commaSeparatedNodes"_key);
    }
    context->saveChanges();

    ScopedUserDefault limitsOn("FetchLimitEnabled", Number::numberWithBool(true));
    // Read before the section is fetched, to compare with it afterwards.
    const int32_t defaultLimit = OVFetchSpecification::defaultFetchLimit();
    LogCapture log;
    auto presentation = databasePresentation(2);
    // Rough coordinates are tenths of a degree and both ends are included: 85 and 501 stand for
    // tile 8.5_50.1, and equal ends ask for one tile.
    Ref<Array> tiles = presentation->mapTilesForLeftRoughX(85, 501, 85, 501, 1);
    ASSERT_EQ(tiles->count(), 1U);
    // One way fewer than stored: 6501 lie in the tile and the limit is 6500. The log names the one
    // left out.
    EXPECT_EQ(static_cast<VIZMapTile*>(tiles->objectAtIndex(0))->ways().count(), 6500U);
    EXPECT_TRUE(log.containsText("The fetch of Way by firstFineTile reached its limit of 6500: 1 left out, of the tiles 8.5_50.1"));

    EXPECT_EQ(OVFetchSpecification::defaultFetchLimit(), defaultLimit) << "the class-wide default stays as it was";
    // 10000 lies above the way limit of 6500, so a limit that stuck to later fetches would show
    // here.
    EXPECT_EQ(fetch("Way")->count(), 10000U) << "the next fetch gets all";
}

TEST_F(MapPresentationTest, FileTilesThatCannotBeReadOrLoadInTimeAreEmptyOrLeftOut)
{
    // One tile, written once and then copied under nine names. The copies have the same contents,
    // so only the shortened one can differ in what it answers.
    auto tile = syntheticMapTile(generateSyntheticMap(5, 1, 4));
    ScratchFolder source;
    ASSERT_TRUE(tile->writeNewTileToDirectory(*source.path));
    Ref<Data> bytes = Data::withContentsOfFile(*(source / "8.5_50.1.ntf"));
    ASSERT_TRUE(bytes);
    const Ref<String> fine = folder / "S_0.1";
    FileManager::defaultManager().createDirectoryAtPath(*fine, true);
    for (int x = 85; x <= 87; ++x) {
        for (int y = 501; y <= 503; ++y) {
            // The middle tile of the 3 × 3 block loses its last five bytes.
            const bool cut = x == 86 && y == 502;
            Data::withBytes(bytes->bytes(), bytes->length() - (cut ? 5 : 0))
                ->writeToFile(*fine->stringByAppendingPathComponent(*String::format("%@.ntf", VIZMapTile::keyForRoughX(x, y))), true);
        }
    }
    LogCapture log;
    auto presentation = VIZMapPresentation::presentationWithPath(fine.get());
    Ref<Array> tiles = presentation->mapTilesForLeftRoughX(85, 501, 87, 503, 1);
    // The unreadable tile counts too: it is answered as loaded and empty rather than left out, so
    // the eight others are still shown.
    ASSERT_EQ(tiles->count(), 9U);
    for (const auto& element : tiles->elements()) {
        auto* answered = static_cast<VIZMapTile*>(element.get());
        EXPECT_TRUE(answered->isLoaded());
        const bool cut = answered->mapTileKey()->isEqualToASCII("8.6_50.2");
        // Empty exactly when cut, which also fails if a good tile comes back without roads.
        EXPECT_EQ(answered->highways().count() == 0, cut) << answered->mapTileKey()->utf8();
    }
    EXPECT_TRUE(log.containsText("8.6_50.2 could not be read: marked loaded and empty"));
    EXPECT_TRUE(log.contains("All 9 mapTiles ready for primetime"));

    // Loader threads all busy: after the time limit the tiles still loading are left out.
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
    };
    // Shared with the waiting tasks, which hold their own references: they may still be leaving
    // the wait after this test has returned.
    auto gate = std::make_shared<Gate>();
    for (int thread = 0; thread < 4; ++thread) {
        VIZTileLoaderPool::submit([gate] {
            std::unique_lock lock(gate->mutex);
            // The condition is checked before sleeping and after each wake-up, so a task that
            // starts after the gate has opened does not wait at all.
            gate->opened.wait(lock, [&] { return gate->open; });
        });
    }
    // Opens the gate also when an assertion ends the test early. Otherwise the tasks would keep
    // the loader threads of the process blocked for the tests that follow.
    ScopeGuard openGate([gate] {
        {
            // The flag changes under the mutex, so a task cannot check it, find it closed and then
            // miss the notification before it sleeps.
            std::lock_guard lock(gate->mutex);
            gate->open = true;
        }
        gate->opened.notify_all();
    });
    ScopedUserDefault limit("VIZTileLoadTimeLimit", Number::numberWithInt(1));
    // The nine tiles are cached by now and would be answered without any loading; dropping them
    // forces new loads, which queue behind the blocked tasks.
    presentation->releaseAllCachedTiles();
    // Asks for two tiles, 8.5_50.1 and 8.5_50.2. Neither gets a thread within the second, so the
    // answer is empty rather than late.
    Ref<Array> late = presentation->mapTilesForLeftRoughX(85, 501, 85, 502, 1);
    EXPECT_EQ(late->count(), 0U);
    EXPECT_TRUE(log.containsText("mapTile 8.5_50.1 is still loading after 1 seconds: left out of this answer"));
    EXPECT_TRUE(log.contains("All 0 mapTiles ready for primetime"));
}
