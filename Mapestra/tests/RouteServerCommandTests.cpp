/*
 * Runs the route server's one-shot commands in process and judges them by what they leave behind:
 * tile files, rows and log lines. run() hands a command and the configuration to a controller and
 * gets none back, for refused commands as well, so its false result alone proves little. Expected
 * tiles come from a graph built straight from the synthetic map, without the database. The repair
 * test uses a serving controller instead, and the warm-up test reads a folder of tiles without the
 * fixture.
 */
#include "Mapestra/tests/RouteServerCommandTestSupport.h"
#include "Mapestra/tests/RouteRequestTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Baserik/tests/SocketTestSupport.h"
#include "Mapestra/RouteServer/VIZRouteServerMaster.h"
#include "Mapestra/Tiles/VIZRect.h"
#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/RunLoop/RunLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// Directory iteration has no fixed order, so the names are sorted; compared as a whole list, one
// file too many fails as surely as a missing one.
std::vector<std::string> filesIn(const String& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.utf8()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST_F(RouteServerCommandTest, WriteTilesBuildsTheOneTileOfTheRectangleFromTheRows)
{
    const SyntheticRouteGraph plain(map);
    const std::vector<std::string> keys = plain.tileKeys();
    ASSERT_GE(keys.size(), 2U);
    const std::string& key = keys[1];
    EXPECT_FALSE(run(writeTilesCommand(key)));
    // A key such as "8.5_49.1" becomes the rectangle 8.5,49.1,0.01,0.01, which lies inside one
    // tile, so 8.5_49.1.ntf alone may appear.
    EXPECT_EQ(filesIn(*(folder / "data/RouteNet")), std::vector<std::string> {key + ".ntf"});
    auto written = readTile(key);
    EXPECT_EQ(publicIDsOf(*written), publicIDsOf(*plain.routeTile(key)));
    size_t edges = 0;
    for (const VIZRouteNode node : written->nodes())
        edges += node.startEdges().size();
    EXPECT_GT(edges, 0U) << "the rows got their edges on the way";

    // "rewriteTiles:" takes the same arguments; the files of both are built by the same rules.
    std::filesystem::remove(tileFile(key)->utf8());
    // With the first file removed, readTile can only find what this second command wrote.
    EXPECT_FALSE(run("re" + writeTilesCommand(key)));
    EXPECT_EQ(publicIDsOf(*readTile(key)), publicIDsOf(*plain.routeTile(key)));
}

// Puts a fake tile file of a chosen age in place, runs the command and looks whether the fake
// survived. The plain command keeps a file of 13 days and replaces one of 15, so its limit lies
// between; the forced one replaces even a file of one day.
TEST_F(RouteServerCommandTest, YoungTileFilesAreKeptOlderOnesAndForcedOnesRebuilt)
{
    const std::string key = SyntheticRouteGraph(map).tileKeys().front();
    // "rewriteTiles:" is the forced rebuild of repairs and refreshes: young files too.
    const struct {
        const char* command;
        int daysOld;
        bool kept;
    } cases[] = {{"", 13, true}, {"", 15, false}, {"re", 1, false}};
    for (const auto& [command, daysOld, kept] : cases) {
        // Written anew in each round, because the round before may have replaced it. The age must
        // be set after the write, which itself gives the file the current time.
        Data::withString("stale")->writeToFile(*tileFile(key), true);
        std::filesystem::last_write_time(tileFile(key)->utf8(), std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * daysOld));
        run(command + writeTilesCommand(key));
        // "stale" has five bytes, so another length means that the command rebuilt the file.
        const bool stillStale = Data::withContentsOfFile(*tileFile(key))->length() == 5;
        EXPECT_EQ(stillStale, kept) << command << "writeTiles, " << daysOld << " days";
    }
}

TEST_F(RouteServerCommandTest, CheckingRowsAndCleaningEdges)
{
    const SyntheticWay& highway = *std::find_if(map.ways.begin(), map.ways.end(), [](const SyntheticWay& way) { return way.highway; });
    const int64_t nodeID = highway.nodes.front();
    auto nodes = fetch("Node");
    for (const auto& row : nodes->elements())
        static_cast<Node*>(row.get())->generateEdges();
    context->saveChanges();
    // Counted before the broken edge is added: after "clean" the total must be back at this
    // number.
    const size_t edges = fetch("Edge")->count();
    ASSERT_GT(edges, 0U);
    // An edge that lost its end node, left behind by an interrupted generation.
    Ref<Node> startRow = as<Node>(fetch("Node", OVKeyValueQualifier::qualifierWithKey(*"publicID"_s, Selector("isEqualTo:"), Number::numberWithLongLong(nodeID)))
                                      ->objectAtIndex(0));
    auto dirty = inserted("Edge");
    // Only the start is set, so stopNodeId stays null, which is what the query at the end looks
    // for.
    dirty->takeValueForKey(startRow.get(), &"startNode"_key);
    context->saveChanges();

    // One capture spans all the commands and keeps what earlier ones logged, so each entry of the
    // table waits for a text of its own.
    LogCapture log;
    const std::pair<std::string, std::string> commands[] = {
        {"checkNode:123", "Node not found!"},
        {"checkNode:" + std::to_string(nodeID), "checkNode Node"},
        {"checkHighway:123", "Highway not found! We try to find a way with this publicID ..."},
        {"checkHighway:" + std::to_string(highway.id), "checkHighway "},
        {"writeTiles:data@8.5,49.1,0.01,0.01", "writeTiles needs a path beginning with \"/\", not data@8.5,49.1,0.01,0.01"},
        {"clean", "Found 1 dirty edges! Deleting ..."},
    };
    for (const auto& [command, line] : commands) {
        EXPECT_FALSE(run(command)) << command;
        EXPECT_TRUE(log.containsText(line)) << command;
    }
    EXPECT_TRUE(log.containsText("Deleting startEdge ... Node")) << "the dirty edge's start node is named";
    // "clean" deleted the row outside this context, which therefore has to read anew before
    // counting.
    context->refetch();
    EXPECT_EQ(fetch("Edge", OVKeyIsNullQualifier::qualifierWithKey(*"stopNodeId"_s))->count(), 0U);
    EXPECT_EQ(fetch("Edge")->count(), edges) << "the highways' edges stay";
}

TEST_F(RouteServerCommandTest, AKnoteWithoutEdgesIsRepairedOnceAndItsTileRebuilt)
{
    // A junction whose row has no edges yet, as a route tile built too early knows it.
    const int64_t junction = syntheticTownNode(0, 1, 0);
    auto byPublicID = OVKeyValueQualifier::qualifierWithKey(*"publicID"_s, Selector("isEqualTo:"), Number::numberWithLongLong(junction));
    Ref<Node> row = as<Node>(fetch("Node", byPublicID)->objectAtIndex(0));
    // Edge rows refer to their start node by this nodeId, not by the public ID, so the count below
    // needs it.
    const auto nodeId = as<Number>(row->valueForKey("nodeId"_key))->unsignedIntValue();
    auto edgesOfRow = [&] {
        return fetch("Edge", OVKeyValueQualifier::qualifierWithKey(*"startNodeId"_s, Selector("isEqualTo:"), Number::numberWithUnsignedInt(nodeId)))->count();
    };
    ASSERT_EQ(edgesOfRow(), 0U);
    const Ref<String> fineTile = as<String>(row->valueForKey("fineTile"_key));
    ASSERT_TRUE(fineTile);
    auto tile = VIZRouteTile::routeTileWithKey(*fineTile);
    // The node in memory carries the row's public ID and primary key, which tie it to the row to
    // repair, but it has no edges, so the search fails at its start.
    VIZNode lonely(row->point());
    lonely.setPublicID(junction);
    lonely.setPrimaryKey(nodeId);
    const VIZKnote start {tile->insertVIZNode(lonely), tile};
    const VIZKnote target {tile->insertVIZNode(VIZNode(Point {row->point().x + 0.01, row->point().y})), tile};

    auto controller = VIZRouteServerController::initWithOption(*String::format("serve:%@", dataPath.get()), configPath.get(), *master);
    ASSERT_TRUE(controller);
    std::vector<std::vector<std::string>> runs;
    // Records the program and its arguments instead of starting a process. The runner holds runs
    // by reference, so the repairs have to be through before this test returns.
    master->setProgramRunner([&runs](const String& program, const Array& arguments) {
        std::vector<std::string>& run = runs.emplace_back(1, program.utf8());
        for (const auto& argument : arguments.elements())
            run.push_back(as<String>(argument.get())->utf8());
    });
    LogCapture log;
    // Twice on the controller, then on the copy another connection gets.
    auto copy = as<VIZRouteServerController>(controller->threadSecureCopy());
    for (VIZRouteServerController* asked : {controller.get(), controller.get(), copy.get()}) {
        const VIZRouteSearchResult found = asked->calculatePair(start, target, 31, SRVehicleProfile::PKWProfile());
        ASSERT_TRUE(found.errorMessage);
        EXPECT_EQ(found.errorMessage->utf8(), "firstNode " + start.node->description()->utf8() + " has no startEdges!");
    }
    // The repairs run on the main thread in the order they were asked for.
    bool bothRan = false;
    // This marker is queued behind the repairs, so once it has run, they have as well.
    RunLoop::performOnMainThread([&bothRan] { bothRan = true; }, false);
    ASSERT_TRUE(runMainLoopUntil([&] { return bothRan; }, 30));

    // Counting the repair's log line tells one repair from three, which the check for edges
    // further down could not.
    EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(), [](const std::string& line) { return line.find("vorher ") != std::string::npos; }), 1)
        << "a knote is repaired once per process, not once per connection";
    context->refetch();
    EXPECT_GT(edgesOfRow(), 0U) << "the row has its edges now";
    std::string rect = fineTile->utf8();
    rect[rect.find('_')] = ',';
    const std::vector<std::vector<std::string>> expected {
        {Bundle::mainBundle().bundlePath()->stringByAppendingPathComponent(*"RouteServer"_s)->utf8(), "0",
            "rewriteTiles:" + dataPath->utf8() + "@" + rect + ",0.01,0.01", configPath->utf8()}};
    EXPECT_EQ(runs, expected) << "the rebuild of the knote's tile starts with this server's data folder and configuration";
}

TEST(RouteServerWarmUp, BigTextTilesAndTheRoutesBetweenPostalCodes)
{
    const SyntheticMap map = RouteRequestNetwork::map();
    RouteRequestFolder routes(map);
    ScratchFolder rootFolder;
    ScratchRoot root(*rootFolder.path);
    // The postal codes are read from below the scratch root, so the root must be set and this file
    // written before the warm-up starts.
    Data::withString("{ preRouteOriginZips = (\"10\", \"99\"); preRouteTargetZips = (\"20\"); }")->writeToFile(*(rootFolder / "etc/VIZService.conf"), true);

    // Two text tiles outside the network: one beyond the size that is read in advance, one below.
    const std::string big = bigTextRouteTile();
    Data::withString(big)->writeToFile(*(routes.folder / "RouteNet/1.5_2.5.tile"), true);
    // The first 1000 characters fall far below the size limit; the cut may split a row, which does
    // not matter for a file that is to be skipped.
    Data::withString(big.substr(0, 1000))->writeToFile(*(routes.folder / "RouteNet/1.6_2.5.tile"), true);

    const Point origin = pointNear(map, syntheticTownNode(0, 1, 0));
    const Point target = pointNear(map, syntheticTownNode(11, 1, 0));
    const auto originKey = VIZMapTile::mapTileKeyForPoint(origin, 2);
    const auto targetKey = VIZMapTile::mapTileKeyForPoint(target, 2);
    // Were both ends in one tile, the two lookups at the end could not show that each end was
    // loaded.
    ASSERT_FALSE(originKey->isEqualToString(targetKey.get()));
    std::vector<std::string> located;
    // Notes each code before answering, so codes without a place are recorded too; 99 is such a
    // code.
    auto locator = [&](const String& zip) -> std::optional<Point> {
        located.push_back(zip.utf8());
        if (zip.isEqualToASCII("10"))
            return origin;
        if (zip.isEqualToASCII("20"))
            return target;
        return std::nullopt;
    };
    auto master = make<VIZRouteServerMaster>();
    // The rectangle spans 1.5 to 1.65 and 2.5 to 2.55 and so covers both text tiles. The result of
    // 1 counts the big tile but not those loaded for the route.
    EXPECT_EQ(master->preloadBigTilesInVIZRect(*VIZRect::rectWithString(*"1.5,2.5,0.15,0.05"_s), *routes.folder.path, routes.configPath().get(), locator), 1);

    auto preloaded = master->routeTileForKey(*"1.5_2.5"_s, false);
    ASSERT_TRUE(preloaded);
    // A row takes about 55 characters, so passing 1250000 needs nearly 23000 rows; 15000 is a
    // loose lower bound.
    EXPECT_GT(preloaded->nodes().size(), 15000U);
    EXPECT_FALSE(master->routeTileForKey(*"1.6_2.5"_s, false));
    // Two origins and one target make two pairs, and each asks for its target first: 20 and 10,
    // then 20 again and 99.
    EXPECT_EQ(located, (std::vector<std::string> {"20", "10", "20", "99"})) << "every origin for every target";
    // The one route that could be placed loaded the tiles at both of its ends.
    EXPECT_TRUE(master->routeTileForKey(*originKey, false));
    EXPECT_TRUE(master->routeTileForKey(*targetKey, false));
}
