// The map server's data upkeep on a map database in an SQLite file: map tiles written from the
// database, and areas refreshed from an OSM API server of the test's own.

#include "Mapestra/tests/OSMMapDocumentSupport.h"
#include "Mapestra/tests/RouteServerCommandTestSupport.h"

#include "Baserik/Logging/SRLogSink.h"
#include "Baserik/tests/LogCapture.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Baserik/tests/SocketTestSupport.h"
#include "Mapestra/MapServer/VIZMapServerController.h"
#include "Mapestra/MapServer/VIZMapServerMaster.h"
#include "Mapestra/Entities/Highway.h"
#include "Mapestra/Presentation/VIZMapPresentation.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/tests/FakeHTTPServer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The tests act through a controller and look at the outcome through the inherited context, the
// files under the data folder and the log. Controller and context do not share their objects, so a
// test refetches the context before it reads what a controller has changed.
class MapDataUpkeep : public RouteServerCommandTest {
protected:
    void SetUp() override
    {
        // The data path and the map used below are inherited, so the base class is set up first.
        RouteServerCommandTest::SetUp();
        for (const char* kind : {"S_0.1", "S_0.2", "S_2.0"})
            FileManager::defaultManager().createDirectoryAtPath(*dataPath->stringByAppendingPathComponent(*String::withUTF8(kind)), true);
        // Taking the first key needs a map that covers at least one tile.
        tileKey = SyntheticRouteGraph(map).tileKeys().front();
    }

    // Options such as writeTiles and fixWays do their work within this call, and a null result
    // tells that they failed. With "serve" the result is a server whose methods the test then
    // calls itself.
    Ref<VIZMapServerController> controller(const std::string& option)
    {
        return VIZMapServerController::initWithOption(*String::withUTF8(option), configPath.get(), *make<VIZMapServerMaster>());
    }
    Ref<String> mapTileFile(const std::string& relativePath) const { return dataPath->stringByAppendingPathComponent(*String::withUTF8(relativePath)); }
    bool exists(const std::string& relativePath) const { return FileManager::defaultManager().fileExistsAtPath(*mapTileFile(relativePath)); }
    void makeStale(const std::string& relativePath, std::chrono::hours age) const
    {
        // The write has to come before the time is set, since writing gives the file a new
        // modification time. The kind's folder must exist already.
        Data::withString("stale")->writeToFile(*mapTileFile(relativePath), true);
        std::filesystem::last_write_time(mapTileFile(relativePath)->utf8(), std::filesystem::file_time_type::clock::now() - age);
    }
    // The five bytes of "stale" are recognised by length alone; neither content nor age is looked
    // at. The file must exist, as the data read is used without a check.
    bool isStale(const std::string& relativePath) const { return Data::withContentsOfFile(*mapTileFile(relativePath))->length() == 5; }

    std::string tileKey;
};

TEST_F(MapDataUpkeep, TheWriteTilesOptionWritesTheMapTilesOfTheArea)
{
    // The option reads kind, target folder and, after the "@", the area. The small rectangle lies
    // in one tile, so one known file is expected.
    const std::string option = "writeTiles:S_0.1:" + dataPath->utf8() + "@" + smallRectInTile(tileKey);
    const std::string file = "S_0.1/" + tileKey + ".ntf";
    EXPECT_TRUE(controller(option));
    ASSERT_TRUE(exists(file));
    // An existing file proves little, so it is read back as a tile and must hold at least one
    // highway.
    auto tile = VIZMapTile::mapTileWithKey(String::withUTF8(tileKey).get(), 2);
    ASSERT_TRUE(tile->setFileData(*Data::withContentsOfFile(*mapTileFile(file))));
    EXPECT_GT(tile->highways().count(), 0U);

    // Files younger than two days are kept unless rewriting is forced.
    const struct {
        int hoursOld;
        bool forced;
        // An hour-old file stays, the same file is rewritten when forced, and one of 72 hours is
        // past the 48 and is rewritten without force.
        bool kept;
    } cases[] = {{1, false, true}, {1, true, false}, {72, false, false}};
    auto presentation = VIZMapPresentation::presentationWithDatabase(text("VIZ.sqlite").get(), text("localhost").get(), text("root").get(),
        text("").get(), 2);
    ASSERT_TRUE(presentation);
    for (const auto& each : cases) {
        // The file is made stale anew in each pass, because an earlier pass may have put a real
        // tile in its place.
        makeStale(file, std::chrono::hours(each.hoursOld));
        // The presentation is shared by the passes, so the flag is set in both directions. Left on
        // after the second case, it would make the third succeed without its age being tested.
        presentation->setForceRewriteOfTiles(each.forced);
        // The call answers true for a kept file as well, so the result alone does not tell whether
        // a tile was written.
        EXPECT_TRUE(presentation->writeTilesToPath(*dataPath, String::withUTF8(smallRectInTile(tileKey)).get()));
        EXPECT_EQ(isStale(file), each.kept) << each.hoursOld << " hours, forced " << each.forced;
    }

    LogCapture log;
    EXPECT_FALSE(controller("writeTiles:S_0.3:" + dataPath->utf8() + "@" + smallRectInTile(tileKey)));
    EXPECT_TRUE(log.contains("kind S_0.3 is not suppported!"));
    // The path exists but is a plain file, which tests the check for a directory and not one for
    // mere existence.
    Data::withString("file")->writeToFile(*(folder / "notAFolder"), true);
    EXPECT_FALSE(controller("writeTiles:S_0.1:" + (folder / "notAFolder")->utf8() + "@" + smallRectInTile(tileKey)));
    EXPECT_TRUE(log.containsText("notAFolder is not a directory!"));
}

TEST_F(MapDataUpkeep, FixWaysFillsInTheMissingTileValuesOfHighways)
{
    // The change goes straight to the database file, past the context, which is why the context is
    // refetched before the rows are counted.
    runSQL(*file, "UPDATE HIGHWAY SET ROUGHLEFT = NULL, ROUGHRIGHT = NULL;");
    context->refetch();
    auto missing = [&] { return fetch("Highway", OVKeyIsNullQualifier::qualifierWithKey(*"roughLeft"_s))->count(); };
    // Without this check the test would also pass if no row had been emptied, since the count
    // after the repair is expected to be zero.
    ASSERT_GT(missing(), 0U);
    LogCapture log;
    EXPECT_TRUE(controller("fixWays"));
    context->refetch();
    EXPECT_EQ(missing(), 0U);
    // The walk begins at the smallest key of such a row (keys begin at 1000000 here) and goes on
    // for 101 blocks after the last that had rows.
    EXPECT_TRUE(log.containsText("pointer 1000000 reallyStarted 0 numberOfWays 70"));
    // The pointer moves by 1000 a block. With rows in the first block alone, 101 further blocks
    // end at 1000000 + 101 × 1000 = 1101000.
    EXPECT_TRUE(log.containsText("pointer 1101000 reallyStarted 1"));
    // The blank after the number ends it, so a longer number beginning with the same digits would
    // not match.
    EXPECT_FALSE(log.containsText("pointer 1102000 "));
}

// The programs the controller starts, in order.
struct RecordedPrograms {
    // The returned function holds a pointer to this record, so the record must neither move nor go
    // away while a server may still call it.
    VIZServerPrograms::Runner runner()
    {
        return [this](const String& program, const Array& arguments) {
            // The program comes first and its arguments follow, so index 2 of a line is the second
            // argument.
            std::vector<std::string> line {program.utf8()};
            for (const auto& argument : arguments.elements())
                line.push_back(static_cast<String*>(argument.get())->utf8());
            lines.push_back(line);
            // Nothing is started; the server is told 0 for whatever it asked to run.
            return 0;
        };
    }
    std::vector<std::vector<std::string>> lines;
};

Ref<Dictionary> areaDic(const char* x, const char* y)
{
    // The values are texts, the size included, and the area is fixed at 0.01 by 0.01.
    return Dictionary::withEntries({{"x"_s, String::withUTF8(x)}, {"y"_s, String::withUTF8(y)}, {"width"_s, "0.01"_s}, {"height"_s, "0.01"_s}});
}

TEST_F(MapDataUpkeep, AnUpdatedAreaIsImportedAndOnlyItsTilesRebuilt)
{
    OSMMapDocumentOptions options;
    options.blocks = 2;
    const std::string osm = generatedOSMMapDocument(options);
    // The first area's download fails, the second's succeeds.
    FakeHTTPServer api({FakeHTTPServer::answer("509 Bandwidth Limit Exceeded", "too much"), FakeHTTPServer::okReply(osm)});
    // The download address is redirected to the local server while this object lives, so it is
    // declared before the controller and kept for the whole test.
    ScopedUserDefault base("VIZOSMAPIBaseURL", String::withUTF8("http://127.0.0.1:" + std::to_string(api.port())));
    auto server = controller("serve");
    ASSERT_TRUE(server);
    RecordedPrograms programs;
    server->setProgramRunner(programs.runner());

    // The refresh object doubles as the sign that an area was accepted: it stays null through the
    // call with editing closed and the one lacking width and height, and exists once a complete
    // area is taken.
    server->updateDatabaseWithRectDic(areaDic("8.7", "50.3"));
    EXPECT_FALSE(server->osmRefresh()) << "nothing is downloaded unless editing is allowed";
    server->editingGate().setEditingAllowed(true);
    server->updateDatabaseWithRectDic(Dictionary::withEntries({{"x"_s, "8.7"_s}, {"y"_s, "50.3"_s}}));
    EXPECT_FALSE(server->osmRefresh()) << "an area lacking a value is not downloaded";
    // Replies are handed out in the order of the requests, so the area at 8.7 meets the 509 and
    // the one at 8.5 gets the document.
    server->updateDatabaseWithRectDic(areaDic("8.7", "50.3"));
    server->updateDatabaseWithRectDic(areaDic("8.5", "50.1"));
    ASSERT_TRUE(server->osmRefresh());
    // The downloads go on in the main loop, so the test has to run it. A failed area must leave
    // the pending count too, or this would wait until the limit.
    EXPECT_TRUE(runMainLoopUntil([&] { return server->osmRefresh()->pendingAreas() == 0; }, 120));

    // Two requests for four calls: the two refused calls asked the server for nothing.
    ASSERT_EQ(api.requests().size(), 2U);
    auto kept = Data::withContentsOfFile(*dataPath->stringByAppendingPathComponent(*"LatestDownloaded.osm"_s));
    ASSERT_TRUE(kept);
    EXPECT_EQ(std::string(kept->view()), osm);
    EXPECT_EQ(fetch("Highway", keyEquals("publicID", Number::numberWithLongLong(1000010)))->count(), 1U);
    EXPECT_TRUE(exists("S_0.1/8.5_50.1.ntf"));
    // A corner at 8.5, 50.1 falls into the 0.2 tile that begins at 42 × 0.2 = 8.4 and 250 × 0.2 =
    // 50.0, hence the different key for the same area.
    EXPECT_TRUE(exists("S_0.2/8.4_50.0.ntf"));
    EXPECT_FALSE(exists("S_0.1/8.7_50.3.ntf")) << "the failed area is not rebuilt";
    // One program for two areas: the failed one starts no rebuild.
    ASSERT_EQ(programs.lines.size(), 1U);
    const std::vector<std::string>& rebuild = programs.lines[0];
    ASSERT_EQ(rebuild.size(), 4U);
    EXPECT_EQ(rebuild[1], "0");
    // Searching backwards from position 0 tests for a prefix. The rest of the rectangle, after the
    // second comma, is left unchecked.
    EXPECT_EQ(rebuild[2].rfind("rewriteTiles:" + dataPath->utf8() + "@8.5,50.1,", 0), 0U) << rebuild[2];
    EXPECT_EQ(rebuild[3], configPath->utf8());
}

} // namespace

namespace {

TEST_F(MapDataUpkeep, WaysAreChangedAndDeletedInTheDatabase)
{
    ASSERT_TRUE(controller("writeTiles:S_0.1:" + dataPath->utf8() + "@" + smallRectInTile(tileKey)));
    auto server = controller("serve");
    ASSERT_TRUE(server);
    RecordedPrograms programs;
    server->setProgramRunner(programs.runner());
    // The road's first node must lie in the tile of tileKey, because the rebuild expected further
    // down names a rectangle in that tile. The result is used unchecked, so the map must have such
    // a road.
    const SyntheticWay& road = *std::find_if(map.ways.begin(), map.ways.end(), [&](const SyntheticWay& way) {
        return way.highway && VIZMapTile::mapTileKeyForPoint(makePoint(map.node(way.nodes.front()).x, map.node(way.nodes.front()).y), 2)->utf8() == tileKey;
    });
    auto id = Number::numberWithLongLong(road.id);
    // The refetch makes each call see what the server has stored last. Null stands for no row and
    // also for more than one.
    auto highway = [&] {
        context->refetch();
        auto rows = fetch("Highway", keyEquals("publicID", id));
        return rows->count() == 1 ? Ref<OVObject>(static_cast<OVObject*>(rows->objectAtIndex(0))) : nullptr;
    };
    // Without editing allowed nothing changes.
    server->setNameForWayWithPublicID("Neue Straße"_s, "3.0"_s, Number::numberWithInt(30), nullptr, nullptr, id);
    EXPECT_NE(textOfValue(nilForNull(highway()->valueForKey("name"_key).get())), "Neue Straße");
    server->editingGate().setEditingAllowed(true);
    server->setNameForWayWithPublicID("Neue Straße"_s, "3.0"_s, Number::numberWithInt(30), nullptr, nullptr, id);
    EXPECT_EQ(textOfValue(nilForNull(highway()->valueForKey("name"_key).get())), "Neue Straße");
    // The height goes in as "3.0" and is read back as "3", both from the row and from the info
    // dictionary, whose key is spelled maxHeight.
    EXPECT_EQ(textOfValue(nilForNull(highway()->valueForKey("maxheight"_key).get())), "3");
    auto info = server->infoDicForWayWithPublicID(id);
    ASSERT_TRUE(info);
    EXPECT_EQ(textOfValue(info->objectForKey("maxHeight")), "3");
    EXPECT_EQ(textOfValue(info->objectForKey("maxSpeed")), "30");
    // Each entry is followed to its node, whose isEdged must have no value after the edit.
    const Ref<Array> intermediates = as<Highway>(highway())->sortedIntermediates();
    for (const auto& element : intermediates->elements())
        EXPECT_EQ(textOfValue(nilForNull(static_cast<OVObject*>(element.get())->valueForKeyPath("backTo_Node_intermediates.isEdged"_key).get())), "(nil)");

    // Imported ways are deleted only when forced; a way made by editing with its own nodes.
    server->deleteWayWithPublicID(id, nullptr);
    EXPECT_TRUE(highway());
    // The way is built by hand as one made by editing: a negative ID of its own, the road's first
    // node as its start, and two nodes with negative IDs.
    auto edited = inserted("Highway");
    edited->takeValueForKey(Number::numberWithInt(-5).get(), &"publicID"_key);
    edited->takeValueForKey("residential"_s.get(), &"highway"_key);
    const Ref<Array> ownNodes = fetch("Node", keyEquals("publicID", Number::numberWithLongLong(road.nodes.front())));
    std::vector<Ref<OVObject>> nodes {Ref<OVObject>(static_cast<OVObject*>(ownNodes->objectAtIndex(0)))};
    for (int64_t negative : {-1, -2}) {
        auto node = inserted("Node");
        node->takeValueForKey(Number::numberWithLongLong(negative).get(), &"publicID"_key);
        // Both new nodes sit on the very point of the road's first node, so the whole way stays
        // within the tile expected to be rebuilt.
        node->takeValueForKey(Number::numberWithDouble(map.node(road.nodes.front()).x).get(), &"x"_key);
        node->takeValueForKey(Number::numberWithDouble(map.node(road.nodes.front()).y).get(), &"y"_key);
        nodes.push_back(node);
    }
    std::string list;
    for (size_t index = 0; index < nodes.size(); ++index) {
        auto intermediate = inserted("HighwayNode");
        intermediate->takeValueForKey(Number::numberWithInt(static_cast<int>(index)).get(), &"sortIndex"_key);
        // A HighwayNode joins one way to one node, so it is added on the way's side here and on
        // the node's side next; sortIndex keeps the place along the way.
        edited->addObjectToBothSidesOfRelationshipWithKey(intermediate.get(), "intermediates"_key, false, false);
        nodes[index]->addObjectToBothSidesOfRelationshipWithKey(intermediate.get(), "intermediates"_key, false, false);
        // The text repeats the same nodes in the same order as "id;x;y" entries parted by commas,
        // so it must be kept in step with the intermediates.
        list += (index ? "," : "") + textOfValue(nodes[index]->valueForKey("publicID"_key).get()) + ";" + textOfValue(nodes[index]->valueForKey("x"_key).get())
            + ";" + textOfValue(nodes[index]->valueForKey("y"_key).get());
    }
    edited->takeValueForKey(String::withUTF8(list).get(), &"commaSeparatedNodes"_key);
    context->saveChanges();
    // Each call of a client is an event of its own: the server's reads of the last one are over.
    endOfEvent();
    // No "force" is passed: the negative ID is enough for this way to be deleted, unlike the
    // imported one above.
    server->deleteWayWithPublicID(Number::numberWithInt(-5), nullptr);
    context->refetch();
    EXPECT_EQ(fetch("Highway", keyEquals("publicID", Number::numberWithInt(-5)))->count(), 0U);
    EXPECT_EQ(fetch("Node", keyEquals("publicID", Number::numberWithInt(-1)))->count(), 0U);
    EXPECT_EQ(fetch("Node", keyEquals("publicID", Number::numberWithInt(-2)))->count(), 0U);
    EXPECT_EQ(fetch("Node", keyEquals("publicID", Number::numberWithLongLong(road.nodes.front())))->count(), 1U) << "never a node of OSM";
    // The record runs from the start of the test, so this also shows that neither the name change
    // nor the refused deletion started a program.
    ASSERT_EQ(programs.lines.size(), 1U);
    EXPECT_EQ(programs.lines[0][2], "rewriteTiles:" + dataPath->utf8() + "@" + smallRectInTile(tileKey));

    server->deleteWayWithPublicID(id, "force"_s);
    EXPECT_FALSE(highway());
}

} // namespace

namespace {

TEST_F(MapDataUpkeep, ANewWaySnapsToARoadAndTakesNegativeIDs)
{
    auto server = controller("serve");
    ASSERT_TRUE(server);
    server->editingGate().setEditingAllowed(true);
    RecordedPrograms programs;
    server->setProgramRunner(programs.runner());
    const SyntheticWay& road = *std::find_if(map.ways.begin(), map.ways.end(), [](const SyntheticWay& way) { return way.highway; });
    const SyntheticNode& near = map.node(road.nodes.front());
    const size_t highways = fetch("Highway")->count();

    // A new way is given as points "x,y" parted by "#". This one fails at its start, far from the
    // map's roads; the next starts on a node but has a second point that cannot be read.
    EXPECT_FALSE(server->createNewWayWithStringRepresentation("120.5,-40.5"_s, nullptr)) << "no road to snap to";
    EXPECT_FALSE(server->createNewWayWithStringRepresentation(String::format("%f,%f#abc", near.x, near.y), nullptr));
    context->refetch();
    EXPECT_EQ(fetch("Highway")->count(), highways);
    // A failed call must not even leave the row that holds the ID counters.
    EXPECT_EQ(fetch("State")->count(), 0U);

    // The start lies 0.0002 and 0.0001 degrees off the node, near enough to snap to it.
    auto text = String::format("%f,%f#%f,%f", near.x + 0.0002, near.y + 0.0001, near.x + 0.002, near.y + 0.0005);
    auto created = server->createNewWayWithStringRepresentation(text, nullptr);
    EXPECT_EQ(textOfValue(created.get()), "-1");
    context->refetch();
    auto rows = fetch("Highway", keyEquals("publicID", Number::numberWithInt(-1)));
    ASSERT_EQ(rows->count(), 1U);
    auto* highway = static_cast<OVObject*>(rows->objectAtIndex(0));
    auto entries = textOfValue(highway->valueForKey("commaSeparatedNodes"_key).get());
    // Two commas mean three entries: the node snapped to is put before the two points drawn, which
    // become nodes -1 and -2.
    EXPECT_EQ(std::count(entries.begin(), entries.end(), ','), 2) << entries;
    EXPECT_EQ(entries.rfind(std::to_string(road.nodes.front()) + ";", 0), 0U) << "the snapped node comes first: " << entries;
    EXPECT_NE(entries.find(",-1;"), std::string::npos);
    EXPECT_NE(entries.find(",-2;"), std::string::npos);
    EXPECT_EQ(textOfValue(highway->valueForKey("highway"_key).get()), "residential");
    EXPECT_EQ(membersOf(*highway, "intermediates")->count(), 3U);
    auto state = fetch("State");
    ASSERT_EQ(state->count(), 1U);
    // The counters hold the next ID to hand out: nodes -1 and -2 are taken, so -3 is next, and
    // after way -1 it is -2.
    EXPECT_EQ(textOfValue(static_cast<OVObject*>(state->objectAtIndex(0))->valueForKey("publicNodeIDCounter"_key).get()), "-3");
    EXPECT_EQ(textOfValue(static_cast<OVObject*>(state->objectAtIndex(0))->valueForKey("publicWayIDCounter"_key).get()), "-2");
    ASSERT_EQ(programs.lines.size(), 1U);
    EXPECT_EQ(programs.lines[0][2], "checkHighway:-1");

    // A road drawn on from the end of the new one starts at its end node.
    auto onward = server->createNewWayWithStringRepresentation(
        String::format("%f,%f#%f,%f", near.x + 0.00201, near.y + 0.0005, near.x + 0.003, near.y + 0.0008), nullptr);
    EXPECT_EQ(textOfValue(onward.get()), "-2");
    context->refetch();
    auto next = fetch("Highway", keyEquals("publicID", Number::numberWithInt(-2)));
    ASSERT_EQ(next->count(), 1U);
    const std::string nextEntries = textOfValue(static_cast<OVObject*>(next->objectAtIndex(0))->valueForKey("commaSeparatedNodes"_key).get());
    EXPECT_EQ(nextEntries.rfind("-2;", 0), 0U) << nextEntries;

    // The road ends just beyond the eastern edge of its first node's tile, in a tile read before it
    // (by a road drawn from there, or a start that finds no road to snap to).
    const double edge = (std::floor(near.x * 10) + 1) / 10;
    // The result is ignored. The call is there to have the tile beyond the edge read before the
    // next road puts its end node into it.
    server->createNewWayWithStringRepresentation(String::format("%f,%f#%f,%f", edge + 0.05, near.y, edge + 0.051, near.y), nullptr);
    const auto entriesOf = [&](const Object* publicID) {
        context->refetch();
        auto rows = fetch("Highway", keyEquals("publicID", const_cast<Object*>(publicID)));
        return rows->count() == 1 ? textOfValue(static_cast<OVObject*>(rows->objectAtIndex(0))->valueForKey("commaSeparatedNodes"_key).get()) : "";
    };

    auto crossing = server->createNewWayWithStringRepresentation(
        String::format("%f,%f#%f,%f", near.x + 0.0002, near.y + 0.0001, edge + 0.0005, near.y + 0.0005), nullptr);
    const std::string crossingEntries = entriesOf(crossing.get());
    // In "12;8.5;50.1,-7;8.6;50.1" the last entry begins at 12 and the node is "-7". For an empty
    // text the sum wraps to 0 and the node is empty, which the next check stops.
    const size_t lastEntry = crossingEntries.rfind(',') + 1;
    const std::string endNode = crossingEntries.substr(lastEntry, crossingEntries.find(';', lastEntry) - lastEntry);
    ASSERT_EQ(endNode.rfind('-', 0), 0U) << "a new end node: " << crossingEntries;
    auto beyond = server->createNewWayWithStringRepresentation(
        String::format("%f,%f#%f,%f", edge + 0.00051, near.y + 0.0005, edge + 0.002, near.y + 0.0008), nullptr);
    const std::string beyondEntries = entriesOf(beyond.get());
    // The semicolon closes the ID, so that "-7" does not match an entry beginning with "-70".
    EXPECT_EQ(beyondEntries.rfind(endNode + ";", 0), 0U) << "it starts at the end node " << endNode << " of the road before: " << beyondEntries;
}

} // namespace

namespace {

TEST_F(MapDataUpkeep, TwoEditorsNeverTakeOneNegativeID)
{
    // As on the server database, a public ID is taken once; each editor has its own connection.
    runSQL(*file, "CREATE UNIQUE INDEX NODE_UNIQUE_PUBLICID ON NODE(PUBLICID); CREATE UNIQUE INDEX HIGHWAY_UNIQUE_PUBLICID ON HIGHWAY(PUBLICID);");
    auto first = controller("serve");
    auto second = controller("serve");
    ASSERT_TRUE(first && second);
    RecordedPrograms programs;
    for (auto* editor : {first.get(), second.get()}) {
        editor->editingGate().setEditingAllowed(true);
        editor->setProgramRunner(programs.runner());
    }
    const SyntheticWay& road = *std::find_if(map.ways.begin(), map.ways.end(), [](const SyntheticWay& way) { return way.highway; });
    const SyntheticNode& near = map.node(road.nodes.front());
    // Shifting both ends by the same amount gives a different road for each call, with a start
    // still close to the same node.
    auto drawn = [&](double east) { return String::format("%f,%f#%f,%f", near.x + east, near.y + 0.0001, near.x + east + 0.002, near.y + 0.0005); };

    EXPECT_EQ(textOfValue(first->createNewWayWithStringRepresentation(drawn(0.0002), nullptr).get()), "-1");
    // Another editor saves a node of the next ID and its counter once the first editor has drawn
    // its IDs: the first editor's save clashes and is made again from the counters as stored.
    std::vector<std::string> lines;
    const std::string path = file->utf8();
    // The log is used as a hook: the message arrives in the middle of the first editor's work,
    // after its IDs are drawn and before its save.
    setLogSink([&](const String& message) {
        lines.push_back(message.utf8());
        // The line just added is counted too, so 1 means its first appearance. When the way is
        // made again and logs the same text, the row is not inserted a second time.
        if (lines.back().starts_with("Creating intermediates") && std::count(lines.begin(), lines.end(), lines.back()) == 1) {
            sqlite3* db = nullptr;
            sqlite3_open(path.c_str(), &db);
            // Waits up to ten seconds for a lock held by another connection before giving up.
            sqlite3_busy_timeout(db, 10000);
            // Node -3 is the ID the first editor has just drawn, as its first way used -1 and -2.
            sqlite3_exec(db, "INSERT INTO NODE (NODEID, PUBLICID, X, Y) VALUES (9000000001, -3, 8.0, 49.0); UPDATE MAPSTATE SET PUBLICNODEIDCOUNTER = -4;",
                nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
    });
    Ref<Object> redone = first->createNewWayWithStringRepresentation(drawn(0.0004), nullptr);
    // The sink refers to local variables, so it is removed before they go out of scope.
    setLogSink(nullptr);
    // The way keeps -2: the clash was over a node, and the failed save left the stored way counter
    // where it was.
    EXPECT_EQ(textOfValue(redone.get()), "-2");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("We make the new way again"); }), 1);
    // This controller was made before the other's ways were saved, yet it must go on from the
    // stored counters.
    EXPECT_EQ(textOfValue(second->createNewWayWithStringRepresentation(drawn(0.0006), nullptr).get()), "-3");

    context->refetch();
    std::vector<std::string> nodeIDs;
    const Ref<Array> newNodes = fetch("Node", OVKeyValueQualifier::qualifierWithKey(*"publicID"_s, Selector("isLessThan:"), Number::numberWithInt(0)));
    for (const auto& row : newNodes->elements())
        nodeIDs.push_back(textOfValue(static_cast<OVObject*>(row.get())->valueForKey("publicID"_key).get()));
    // Sorting as text fits here because the numbers have one digit; "-10" would come between "-1"
    // and "-2".
    std::sort(nodeIDs.begin(), nodeIDs.end());
    // Nodes -1 and -2 belong to the first way, -3 to the row inserted from outside, -4 and -5 to
    // the way made again, -6 and -7 to the second editor's. The IDs drawn in vain leave no gap.
    EXPECT_EQ(nodeIDs, (std::vector<std::string> {"-1", "-2", "-3", "-4", "-5", "-6", "-7"}));
    EXPECT_EQ(fetch("Highway", OVKeyValueQualifier::qualifierWithKey(*"publicID"_s, Selector("isLessThan:"), Number::numberWithInt(0)))->count(), 3U);
    auto state = fetch("State");
    ASSERT_EQ(state->count(), 1U);
    EXPECT_EQ(textOfValue(static_cast<OVObject*>(state->objectAtIndex(0))->valueForKey("publicNodeIDCounter"_key).get()), "-8");
    EXPECT_EQ(textOfValue(static_cast<OVObject*>(state->objectAtIndex(0))->valueForKey("publicWayIDCounter"_key).get()), "-4");
}

} // namespace
