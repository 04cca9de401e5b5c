/*
 * Builds small synthetic maps, has a tile write them to an .ntf file, reads the bytes back and
 * checks what the reading tile then holds. The usual path runs from a SyntheticMap through
 * syntheticMapTile() and writeNewTileToDirectory() to fileBytes(), then through tileFromBytes()
 * into a second tile that is compared with the map. Several tests change the objects or the bytes
 * in between, to pin down what happens with unknown tags, cut-off data, ignored ways and overlong
 * fields. Many expected numbers rest on smallMap(), which gives seven records in the order two
 * places, three highways, two areas, so a change there moves counts and byte offsets in many
 * tests.
 */
#include "Mapestra/tests/SyntheticMapSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Mapestra/Routing/VIZNode.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Values/Data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// A missing value comes back as the text "(nil)", so absent names and refs can be compared like
// present ones and no test has to handle null itself.
std::string textValue(Object& object, const char* key)
{
    auto value = nilForNull(object.valueForKey(*String::withUTF8(key)));
    return value ? descriptionOf(value.get())->utf8() : "(nil)";
}

// The file name comes from the key of the tile that wrote it, so pass the written tile here, not
// the one read back.
Ref<Data> fileBytes(const VIZMapTile& tile, const Ref<String>& folder)
{
    return FileManager::defaultManager().contentsAtPath(*folder->stringByAppendingPathComponent(*String::format("%@.ntf", tile.mapTileKey())));
}

// Reads into a new tile, so nothing of the written tile can leak into the result. The tile is
// returned even when reading fails, because some tests check what it holds after a failure; pass
// answer to learn which case it was.
Ref<VIZMapTile> tileFromBytes(const Data& data, bool ignoreWays = false, bool* answer = nullptr)
{
    auto tile = VIZMapTile::mapTileWithKey(String::withUTF8("8.5_50.1").get(), 2);
    const bool read = tile->setFileData(data, ignoreWays);
    if (answer)
        *answer = read;
    return tile;
}

// Null becomes -1, which cannot be mistaken for a node of these maps, as their IDs are all
// positive.
long long answerOfNearest(const Ref<Number>& number) { return number ? number->longLongValue() : -1; }

// A small map: two places, three highways of which two share node 11 (one of them with an
// entry of only two parts), a named lake and an unnamed field.
SyntheticMap smallMap()
{
    SyntheticMap map;
    map.addNode(10, 8.5012345, 50.1054321);
    map.addNode(11, 8.52, 50.11);
    map.addNode(12, 8.53, 50.125);
    // This ID is above 4294967295, the largest 32-bit value, so it survives the file only if IDs
    // are stored and read in a wider field.
    map.addNode(5000000000LL, 8.54, 50.13);
    map.addNode(20, 8.55, 50.15);
    map.addNode(21, 8.56, 50.16);
    map.addNode(22, 8.57, 50.15);
    map.places = {{1, "place_town", "Bergheim", 8.51, 50.12}, {2, "natural_peak", "Hoher Kopf", 8.53, 50.14}};
    // Nodes 20 to 22 lie on the two areas only, so they do not count among the nodes found through
    // highways. The lake repeats node 20 to close its ring, while the field stays open with three
    // entries.
    map.ways = {syntheticHighway("residential", {10, 11}, "Lindenweg"), syntheticHighway("primary", {11, 12, 5000000000LL}, "Hauptstraße", "B 3"),
        syntheticHighway("motorway", {12, 5000000000LL}, {}, "A 5"), syntheticArea("natural_water", {20, 21, 22, 20}, "name=See!#!natural=water"),
        syntheticArea("landuse_farmland", {20, 21, 22}, "landuse=farmland")};
    // IDs follow the position in the list: 100 to 102 for the highways, 103 and 104 for the areas.
    for (size_t index = 0; index < map.ways.size(); ++index)
        map.ways[index].id = 100 + static_cast<int64_t>(index);
    return map;
}

} // namespace

// GoogleTest makes a new fixture object for each test, so files of the same name written by
// different tests do not meet in one folder.
class MapTileFileTest : public ::testing::Test {
protected:
    ScratchFolder folder;
};

TEST_F(MapTileFileTest, WrittenTilesReadBackFieldByField)
{
    SyntheticMap map = smallMap();
    auto written = syntheticMapTile(map);
    ASSERT_TRUE(written->writeNewTileToDirectory(*folder.path));
    auto data = fileBytes(*written, folder.path);
    ASSERT_TRUE(data);
    bool answer = false;
    auto read = tileFromBytes(*data, false, &answer);
    EXPECT_TRUE(answer);

    // ASSERT stops the test on a wrong count, before the loop below would index past the end of
    // the shorter list.
    ASSERT_EQ(read->namedNodes().count(), map.places.size());
    for (size_t index = 0; index < map.places.size(); ++index) {
        auto* place = as<KindNode>(read->namedNodes().objectAtIndex(index));
        EXPECT_EQ(textValue(*place, "name"), map.places[index].name);
        EXPECT_EQ(place->kindCode(), VIZMapLabel::nodekindForString(*String::withUTF8(map.places[index].kind)));
        // Both sides are compared as float: the map holds doubles, and a value such as 8.5012345
        // is not expected to return with more than float precision.
        EXPECT_EQ(as<Number>(place->valueForKey("x"_key))->floatValue(), static_cast<float>(map.places[index].x));
        EXPECT_EQ(as<Number>(place->valueForKey("y"_key))->floatValue(), static_cast<float>(map.places[index].y));
    }
    // The first three of the five ways are the highways, so one index serves both map.ways and the
    // list read back.
    ASSERT_EQ(read->highways().count(), 3U);
    for (size_t index = 0; index < 3; ++index) {
        auto* highway = as<Highway>(read->highways().objectAtIndex(index));
        const SyntheticWay& way = map.ways[index];
        EXPECT_EQ(highway->kindCode(), VIZMapPath::waykindForString(*String::withUTF8(way.kind)));
        EXPECT_EQ(textValue(*highway, "name"), way.name.empty() ? "(nil)" : way.name);
        EXPECT_EQ(textValue(*highway, "ref"), way.ref.empty() ? "(nil)" : way.ref);
        ASSERT_EQ(highway->nodesArray().size(), way.nodes.size());
        for (size_t position = 0; position < way.nodes.size(); ++position) {
            const VIZNode* node = highway->nodesArray()[position];
            EXPECT_EQ(node->publicID(), way.nodes[position]);
            EXPECT_EQ(static_cast<float>(node->point().x), static_cast<float>(map.node(way.nodes[position]).x));
            EXPECT_EQ(static_cast<float>(node->point().y), static_cast<float>(map.node(way.nodes[position]).y));
        }
        // The rectangle of the record is the one of the written nodes.
        EXPECT_EQ(highway->nodesRect(), as<Highway>(written->highways().objectAtIndex(index))->nodesRect());
    }
    // Highways through one public ID share one node, which lists them both.
    VIZNode* shared = read->nodeForNodeID(11);
    // The checks below compare node pointers, not IDs: Lindenweg (10, 11) must end at the very
    // node where Hauptstraße (11, 12, 5000000000) begins.
    ASSERT_TRUE(shared);
    EXPECT_EQ(as<Highway>(read->highways().objectAtIndex(0))->lastNode(), shared);
    EXPECT_EQ(as<Highway>(read->highways().objectAtIndex(1))->firstNode(), shared);
    EXPECT_EQ(shared->ways().size(), 2U);
    EXPECT_EQ(read->highwaysForNodeID(11)->count(), 2U);
    EXPECT_EQ(read->highwaysForNodeID(5000000000LL)->count(), 2U);
    // Four nodes for seven highway entries (2 + 3 + 2): 10, 11, 12 and 5000000000, each held once.
    // The area nodes are not among them.
    EXPECT_EQ(read->nodes().size(), 4U);

    ASSERT_EQ(read->ways().count(), 2U);
    auto* lake = as<Way>(read->ways().objectAtIndex(0));
    EXPECT_EQ(textValue(*lake, "name"), "See");
    // The closing entry is kept, so the ring 20, 21, 22, 20 gives four nodes. Unlike highway nodes
    // they come back without a public ID, as the next check shows.
    EXPECT_EQ(lake->nodesArray().size(), 4U);
    EXPECT_FALSE(lake->firstNode()->hasPublicID());
    EXPECT_EQ(textValue(*as<Way>(read->ways().objectAtIndex(1)), "name"), "(nil)");
}

// A read tile keeps its records until asked for objects: queries answer from the records, the
// objects made for one node are the ones listed later, each listed once, in the order read.
TEST_F(MapTileFileTest, ObjectsOfAReadTileAreMadeWhenAskedFor)
{
    auto written = syntheticMapTile(smallMap());
    ASSERT_TRUE(written->writeNewTileToDirectory(*folder.path));
    auto data = fileBytes(*written, folder.path);
    ASSERT_TRUE(data);

    auto read = tileFromBytes(*data);
    // The order of calls matters here: nodes, nearest node and the highways of node 11 are asked
    // for before highways() is first called, so the later comparisons can tell whether the full
    // list takes over the objects already made.
    EXPECT_EQ(read->nodes().size(), 4U);
    EXPECT_EQ(answerOfNearest(read->publicIDOfNodeCloseToPoint({8.5012, 50.1054})), 10);
    auto throughShared = read->highwaysForNodeID(11);
    ASSERT_EQ(throughShared->count(), 2U);
    EXPECT_EQ(textValue(*throughShared->objectAtIndex(0), "name"), "Lindenweg");
    EXPECT_EQ(textValue(*throughShared->objectAtIndex(1), "name"), "Hauptstraße");
    ASSERT_EQ(read->highways().count(), 3U);
    EXPECT_EQ(read->highways().objectAtIndex(0), throughShared->objectAtIndex(0));
    EXPECT_EQ(read->highways().objectAtIndex(1), throughShared->objectAtIndex(1));
    // Still two after the full list was filled: a highway made earlier for node 11 is not entered
    // at its node a second time. Node 10 lies on Lindenweg alone and so has one.
    EXPECT_EQ(read->nodeForNodeID(11)->ways().size(), 2U);
    EXPECT_EQ(read->nodeForNodeID(10)->ways().size(), 1U);
    EXPECT_EQ(read->highwaysForNodeID(11)->objectAtIndex(1), throughShared->objectAtIndex(1));

    // Records read after the lists were filled come after what the lists hold.
    auto added = as<Highway>(written->highways().objectAtIndex(2));
    // The added highway belongs to another tile, which makes it easy to tell from those made out
    // of the records.
    read->highways().addObject(added);
    ASSERT_TRUE(read->setFileData(*data));
    // Three from the first reading, the added one at index 3, then three from the second reading
    // starting at index 4. Reading the same bytes twice does not merge equal records, so places
    // and ways double from 2 to 4 as well.
    ASSERT_EQ(read->highways().count(), 7U);
    EXPECT_EQ(read->highways().objectAtIndex(3), added);
    EXPECT_EQ(textValue(*read->highways().objectAtIndex(4), "name"), "Lindenweg");
    EXPECT_EQ(read->namedNodes().count(), 4U);
    EXPECT_EQ(read->ways().count(), 4U);

    // A highway made for one node and kept beyond its tile keeps no node of the tile.
    Ref<Object> kept;
    {
        // The tile lives only to the end of this block while kept goes on holding the highway. The
        // nodes go with their tile, so the highway has to drop its list; otherwise it would point
        // at freed nodes.
        auto briefly = tileFromBytes(*data);
        kept = briefly->highwaysForNodeID(12)->objectAtIndex(0);
        EXPECT_EQ(as<Highway>(kept.get())->nodesArray().size(), 3U);
    }
    EXPECT_TRUE(as<Highway>(kept.get())->nodesArray().empty());
}

// Threads that ask one loaded tile for objects at the same time get the same objects.
TEST_F(MapTileFileTest, ThreadsAskingForObjectsShareThem)
{
    auto written = syntheticMapTile(generateSyntheticMap(7, 2, 6));
    ASSERT_TRUE(written->writeNewTileToDirectory(*folder.path));
    auto read = tileFromBytes(*fileBytes(*written, folder.path));
    // Asked for before the threads start, so all of them use one ID and this call takes no part in
    // the race.
    const int64_t sharedID = read->nodes().front()->publicID();
    // Sized before the threads start: each thread writes through a reference to its own slot, and
    // growing the vector later would leave those references dangling.
    std::vector<Ref<Array>> answers(4);
    std::vector<std::thread> threads;
    for (auto& answer : answers)
        threads.emplace_back([&read, &answer, sharedID] {
            answer = read->highwaysForNodeID(sharedID);
            read->highways();
        });
    // Joining must come before the answers are read, as it guarantees that each thread has
    // finished writing its slot.
    for (auto& thread : threads)
        thread.join();
    ASSERT_TRUE(answers[0]);
    for (const auto& answer : answers) {
        ASSERT_EQ(answer->count(), answers[0]->count());
        for (size_t index = 0; index < answer->count(); ++index)
            EXPECT_EQ(answer->objectAtIndex(index), answers[0]->objectAtIndex(index));
    }
    // Equal to the written count, so threads filling the list at once did not enter a highway
    // twice or lose one.
    EXPECT_EQ(read->highways().count(), written->highways().count());
    EXPECT_TRUE(read->highways().containsObject(answers[0]->objectAtIndex(0)));
}

// A round trip would not notice a layout change made alike in writer and reader; fixed bytes do.
// Any change to the layout, or to smallMap() that reaches the file, needs the golden file made
// anew.
TEST_F(MapTileFileTest, TheFileIsTheGoldenOneByteForByte)
{
    // The golden file is made apart from the writer, from the record layout:
    // python3 Mapestra/tests/fixtures/make_golden_tile.py > Mapestra/tests/fixtures/8.5_50.1.ntf
    auto tile = syntheticMapTile(smallMap());
    ASSERT_TRUE(tile->writeNewTileToDirectory(*folder.path));
    auto written = fileBytes(*tile, folder.path);
    auto golden = Data::withContentsOfFile(*String::withUTF8(std::string(TEST_FIXTURES_DIR) + "/8.5_50.1.ntf"));
    ASSERT_TRUE(written && golden);
    EXPECT_TRUE(written->isEqual(golden.get())) << "written " << written->length() << " bytes, golden " << golden->length();
}

TEST_F(MapTileFileTest, WhatTheWriterLeavesOut)
{
    SyntheticMap map = smallMap();
    auto tile = syntheticMapTile(map);
    // An entry of only two parts is not written and not counted.
    auto* primary = as<Highway>(tile->highways().objectAtIndex(1));
    // Entries are separated by commas and their parts by semicolons. The middle entry "12;8.53"
    // has two parts instead of three, so of 11, 12 and 5000000000 the file keeps the first and the
    // last.
    primary->takeValue(String::withUTF8("11;8.52;50.11,12;8.53,5000000000;8.54;50.13").get(), "commaSeparatedNodes"_key, tile.get());
    // A place without x is not written.
    auto* peak = as<KindNode>(tile->namedNodes().objectAtIndex(1));
    peak->takeValue(nullptr, "x"_key, tile.get());
    ASSERT_TRUE(tile->writeNewTileToDirectory(*folder.path));
    auto read = tileFromBytes(*fileBytes(*tile, folder.path));
    ASSERT_EQ(read->namedNodes().count(), 1U);
    auto* readPrimary = as<Highway>(read->highways().objectAtIndex(1));
    // The count in the record must match the entries really written. Were the dropped entry still
    // counted, the reader would take the bytes that follow for a third node.
    ASSERT_EQ(readPrimary->nodesArray().size(), 2U);
    EXPECT_EQ(readPrimary->nodesArray()[1]->publicID(), 5000000000LL);
}

TEST_F(MapTileFileTest, AnEmptyTileKeepsTheEarlierFile)
{
    auto tile = VIZMapTile::mapTileWithKey(String::withUTF8("8.5_50.1").get(), 2);
    auto path = folder / "8.5_50.1.ntf";
    // The earlier file sits at the exact path the tile would write to and holds text that is no
    // tile data, so any overwriting would show.
    ASSERT_TRUE(Data::withString("earlier")->writeToFile(*path, true));
    LogCapture log;
    // Having nothing to write counts as success: the call returns true, and only the log tells
    // that no file was written.
    EXPECT_TRUE(tile->writeNewTileToDirectory(*folder.path));
    EXPECT_TRUE(log.contains("ATTENTION: data is empty"));
    EXPECT_TRUE(FileManager::defaultManager().contentsAtPath(*path)->isEqual(Data::withString("earlier").get()));
    EXPECT_FALSE(FileManager::defaultManager().fileExistsAtPath(*(folder / "8.6_50.1.ntf")));
}

TEST_F(MapTileFileTest, AnUnknownTagEndsReadingAfterTheRecordsBeforeIt)
{
    auto tile = syntheticMapTile(smallMap());
    ASSERT_TRUE(tile->writeNewTileToDirectory(*folder.path));
    auto bytes = fileBytes(*tile, folder.path);
    // The two place records, then a tag 7, then the rest.
    const size_t placesLength = 11 + std::strlen("Bergheim") + 11 + std::strlen("Hoher Kopf");
    std::vector<uint8_t> damaged(bytes->bytes(), bytes->bytes() + placesLength);
    damaged.push_back(7);
    damaged.insert(damaged.end(), bytes->bytes() + placesLength, bytes->bytes() + bytes->length());
    LogCapture log;
    bool answer = true;
    auto read = tileFromBytes(*Data::withBytes(damaged), false, &answer);
    EXPECT_FALSE(answer);
    EXPECT_TRUE(log.contains("invalid object type 7 in map tile!"));
    // Records read before the unknown tag stay in the tile although setFileData() returned false.
    // The intact highways after it are not reached, since without a known tag the reader cannot
    // tell where the next record starts. Loading in the background treats a failed read
    // differently, see LoadingOnALoaderThread.
    EXPECT_EQ(read->namedNodes().count(), 2U);
    EXPECT_EQ(read->highways().count(), 0U);
}

TEST_F(MapTileFileTest, IgnoredWaysAreSkippedWhole)
{
    SyntheticMap map = smallMap();
    auto tile = syntheticMapTile(map);
    ASSERT_TRUE(tile->writeNewTileToDirectory(*folder.path));
    auto bytes = fileBytes(*tile, folder.path);
    // A highway record after the ways shows that reading goes on past them.
    auto extra = syntheticMapTile(smallMap());
    // With places and areas removed, the extra file consists of three highway records, which can
    // be appended directly after the two areas that end the first file.
    extra->namedNodes().removeAllObjects();
    extra->ways().removeAllObjects();
    ASSERT_TRUE(FileManager::defaultManager().createDirectoryAtPath(*(folder / "extra"), true));
    ASSERT_TRUE(extra->writeNewTileToDirectory(*(folder / "extra")));
    auto tail = fileBytes(*extra, folder / "extra");
    std::vector<uint8_t> all(bytes->bytes(), bytes->bytes() + bytes->length());
    all.insert(all.end(), tail->bytes(), tail->bytes() + tail->length());

    bool answer = false;
    auto read = tileFromBytes(*Data::withBytes(all), true, &answer);
    EXPECT_TRUE(answer);
    EXPECT_EQ(read->namedNodes().count(), 2U);
    // Three highways before the areas and three after. The last three are found only if the reader
    // steps over each area record by its exact length; one byte off and it would take a wrong byte
    // for a tag.
    EXPECT_EQ(read->highways().count(), 6U);
    EXPECT_EQ(read->ways().count(), 0U);
}

TEST_F(MapTileFileTest, EveryTruncationEndsCleanly)
{
    auto tile = syntheticMapTile(smallMap());
    ASSERT_TRUE(tile->writeNewTileToDirectory(*folder.path));
    auto bytes = fileBytes(*tile, folder.path);
    // The record boundaries, found by reading each prefix: a prefix that ends on one reads whole.
    LogCapture log;
    // Counts the prefixes that setFileData() reports as read whole.
    size_t completeReads = 0;
    size_t lastCount = 0;
    for (size_t length = 0; length < bytes->length(); ++length) {
        // Each prefix in a buffer of its own, so that a read past its end touches no byte of it.
        auto prefix = Data::withBytes(std::vector<uint8_t>(bytes->bytes(), bytes->bytes() + length));
        bool answer = false;
        auto read = tileFromBytes(*prefix, false, &answer);
        const size_t count = read->namedNodes().count() + read->highways().count() + read->ways().count();
        // Holds because a cut record is left out while the complete ones before it stay, so each
        // further byte can only complete a record, not take one away.
        EXPECT_GE(count, lastCount) << "a longer prefix never gives fewer records";
        lastCount = count;
        completeReads += answer ? 1 : 0;
    }
    // Empty data and the four boundaries between the seven records read whole.
    EXPECT_EQ(completeReads, 7U);
    EXPECT_TRUE(log.containsText("map tile data ends inside the record of tag 1 at byte"));
}

TEST_F(MapTileFileTest, LongTextsAndLongNodeListsFitTheirFields)
{
    SyntheticMap map;
    std::string longName;
    for (int index = 0; index < 100; ++index)
        longName += "\xE2\x82\xAC";  // €, three bytes: 300 bytes in all
    // More entries than the 65535 that one record holds, so the writer has to split this highway.
    const int entries = 70000;
    std::vector<int64_t> ids;
    for (int index = 0; index < entries; ++index) {
        map.addNode(1000 + index, 8.5 + index * 1e-6, 50.1);
        ids.push_back(1000 + index);
    }
    map.ways = {syntheticHighway("residential", ids, longName, longName)};
    map.places = {{1, "place_town", longName, 8.51, 50.12}};
    auto tile = syntheticMapTile(map);
    LogCapture log;
    ASSERT_TRUE(tile->writeNewTileToDirectory(*folder.path));
    EXPECT_TRUE(log.containsText("written as consecutive records that share their joints"));
    auto read = tileFromBytes(*fileBytes(*tile, folder.path));

    // The ASSERT inside leaves just this lambda when the name is missing, and the test goes on
    // with the next check.
    auto checkName = [](Object& object, const char* key, size_t expectedCharacters) {
        auto name = as<String>(object.valueForKey(*String::withUTF8(key)));
        ASSERT_TRUE(name);
        const std::string bytes = name->utf8();
        EXPECT_LE(bytes.size(), 255U);
        EXPECT_EQ(name->length(), expectedCharacters);
        EXPECT_EQ(String::withUTF8(bytes)->utf8(), bytes) << "valid UTF-8";
    };
    // Of the 300 bytes at most 255 fit, and 255 / 3 bytes per character gives 85 whole characters.
    checkName(*read->namedNodes().objectAtIndex(0), "name", 85);
    ASSERT_EQ(read->highways().count(), 2U);
    checkName(*read->highways().objectAtIndex(0), "name", 85);
    checkName(*read->highways().objectAtIndex(0), "ref", 85);
    auto* first = as<Highway>(read->highways().objectAtIndex(0));
    auto* second = as<Highway>(read->highways().objectAtIndex(1));
    EXPECT_EQ(first->nodesArray().size(), 65535U);
    // The joint is written in both records, hence the + 1: 70000 - 65535 + 1 = 4466 entries in the
    // second.
    EXPECT_EQ(second->nodesArray().size(), static_cast<size_t>(entries - 65535 + 1));
    // Both parts share one node object at the joint, so the highway stays connected there although
    // it is now two.
    EXPECT_EQ(first->lastNode(), second->firstNode());
    EXPECT_EQ(second->lastNode()->publicID(), 1000 + entries - 1);
}

TEST_F(MapTileFileTest, SameSeedSameBytes)
{
    auto first = syntheticMapTile(generateSyntheticMap(42, 4, 6));
    auto second = syntheticMapTile(generateSyntheticMap(42, 4, 6));
    auto other = syntheticMapTile(generateSyntheticMap(43, 4, 6));
    // A folder for each tile, so that none overwrites the file of another, whatever their keys
    // are.
    ScratchFolder a, b, c;
    ASSERT_TRUE(first->writeNewTileToDirectory(*a.path) && second->writeNewTileToDirectory(*b.path) && other->writeNewTileToDirectory(*c.path));
    EXPECT_TRUE(fileBytes(*first, a.path)->isEqual(fileBytes(*second, b.path).get()));
    // Shows that the seed reaches the file; without this, a generator that ignored its seed would
    // pass the check above.
    EXPECT_FALSE(fileBytes(*first, a.path)->isEqual(fileBytes(*other, c.path).get()));
}

TEST_F(MapTileFileTest, LoadingOnALoaderThread)
{
    auto tile = syntheticMapTile(smallMap());
    ASSERT_TRUE(tile->writeNewTileToDirectory(*folder.path));
    auto loaded = VIZMapTile::mapTileWithKey(String::withUTF8("8.5_50.1").get(), 2);
    EXPECT_FALSE(loaded->isLoaded());
    // Nothing has been handed to this tile yet, so the wait runs out and returns false instead of
    // blocking.
    EXPECT_FALSE(loaded->waitUntilLoaded(0.01));
    loaded->setFileDataInBackground(fileBytes(*tile, folder.path));
    // The wait has to come before any look at the lists, as the loader thread may still be filling
    // the tile until then.
    ASSERT_TRUE(loaded->waitUntilLoaded(30));
    EXPECT_EQ(loaded->highways().count(), 3U);

    // Data cut off inside a record still ends loaded, and empty: a tile is whole or nothing.
    LogCapture log;
    Ref<Data> whole = fileBytes(*tile, folder.path);
    auto damaged = VIZMapTile::mapTileWithKey(String::withUTF8("8.5_50.1").get(), 2);
    // Three bytes short, the cut falls inside the last area record and leaves the six records
    // before it intact. setFileData() would keep those six; the background path discards them too.
    damaged->setFileDataInBackground(Data::withBytes(whole->bytes(), whole->length() - 3));
    // True means that loading is over, not that it succeeded. Ending the wait after a failure as
    // well keeps callers from hanging on a damaged file, and the log line tells the two outcomes
    // apart.
    ASSERT_TRUE(damaged->waitUntilLoaded(30));
    EXPECT_EQ(damaged->namedNodes().count() + damaged->highways().count() + damaged->ways().count(), 0U);
    EXPECT_TRUE(damaged->nodes().empty());
    EXPECT_TRUE(log.containsText("could not be read: marked loaded and empty"));
}
