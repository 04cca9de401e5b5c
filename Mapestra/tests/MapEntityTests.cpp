/*
 * Checks how the map entities derive values from what is stored in them: thinned node lists, tile
 * keys, bounds, kind codes, outlines, rectangles and binary records. Most tests insert an entity
 * into the fixture's context, set its attributes by key and read the derived value back through a
 * key or a method. The node list text, entries of id;longitude;latitude joined by commas, is the
 * input for most of the geometry. Tests that look at stored data save or store first and fetch
 * afterwards. The last test leaves the fixture's database and opens a context of its own on a copy
 * of the file.
 */
#include "Mapestra/tests/MapDatabaseTestSupport.h"

#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Mapestra/Framework/Mapestra.h"
#include "Mapestra/Tiles/VIZRect.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Values/Data.h"

#include <string>
#include <vector>

namespace {

std::string textValue(OVObject& object, const char* key)
{
    // A missing value and a database null both come out as "(nil)", and numbers become their text,
    // so a rough extent of 79 compares with "79".
    auto value = nilForNull(object.valueForKey(*text(key)));
    return value ? descriptionOf(value.get())->utf8() : "(nil)";
}

// A node list of n entries with ids 1 … n and coordinates that make each entry distinct.
std::string listOfEntries(int count)
{
    // The index is appended to the decimals: entry 2 is "2;8.52;50.12", entry 12 is
    // "12;8.512;50.112".
    std::string list;
    for (int index = 1; index <= count; ++index)
        list += (index > 1 ? "," : "") + std::to_string(index) + ";8.5" + std::to_string(index) + ";50.1" + std::to_string(index);
    return list;
}

std::vector<std::string> idsOf(const std::string& list)
{
    // Only the ids survive, so a comparison covers which entries were kept and in what order, not
    // their coordinates.
    std::vector<std::string> ids;
    for (auto entry : VIZNodeList::entries(list))
        ids.emplace_back(VIZNodeList::idText(entry));
    return ids;
}

} // namespace

class MapEntityTest : public MapDatabaseTest {
protected:
    // Works for "Way" and "Highway" alike, as both are a Waybase. The list is set by key after the
    // insertion, and nothing is saved: a test that needs the way in the database has to save the
    // context itself.
    Ref<Waybase> wayWithList(const char* entityName, const std::string& list)
    {
        auto way = as<Waybase>(inserted(entityName));
        way->takeValueForKey(text(list.c_str()).get(), &"commaSeparatedNodes"_key);
        return way;
    }
};

TEST_F(MapEntityTest, ThinningKeepsEveryThirdEntryAndTheLast)
{
    // Counted from the first entry, a step of three gives 1, 4, 7. Eight entries keep 7 and also
    // 8, because the last one is kept even right after a step. Five entries keep just their ends,
    // although 4 would be on the step.
    struct Case {
        int entries;
        std::vector<std::string> kept;
    } cases[] = {
        {2, {"1", "2"}},
        {3, {"1", "3"}},
        {5, {"1", "5"}},
        {7, {"1", "4", "7"}},
        {8, {"1", "4", "7", "8"}},
    };
    for (const auto& [entries, kept] : cases) {
        auto way = wayWithList("Way", listOfEntries(entries));
        auto thinned = as<String>(way->valueForKey(Waybase::thinnedNodesKey()));
        ASSERT_TRUE(thinned);
        EXPECT_EQ(idsOf(thinned->utf8()), kept) << entries << " entries";
    }
    // A closed way of three entries keeps its first and last, the same node twice.
    auto closed = wayWithList("Way", "1;8.51;50.11,2;8.52;50.12,1;8.51;50.11");
    EXPECT_TRUE(closed->isClosedWay());
    EXPECT_EQ(idsOf(as<String>(closed->valueForKey(Waybase::thinnedNodesKey()))->utf8()), (std::vector<std::string> {"1", "1"}));
    // One entry is its own first and last, yet makes no closed way.
    EXPECT_FALSE(wayWithList("Way", "1;8.51;50.11")->isClosedWay());
    // Ids have to match as a whole: 1 is merely the beginning of 12, so this way is open.
    EXPECT_FALSE(wayWithList("Way", "1;8.51;50.11,12;8.52;50.12")->isClosedWay());
}

TEST_F(MapEntityTest, TileValuesFromTheCornersOfTheNodeList)
{
    // A single entry spans no extent, so neither tile keys nor rough extents are set.
    auto single = wayWithList("Highway", "1;8.53;50.17");
    EXPECT_EQ(textValue(*single, "firstFineTile"), "(nil)");
    EXPECT_EQ(textValue(*single, "roughLeft"), "(nil)");

    // The first tiles hold the lower-left corner, the last the upper-right one, whatever the order.
    auto pair = wayWithList("Highway", "1;8.53;50.37,2;7.91;50.17");
    // The corners are 7.91;50.17 and 8.53;50.37, each taken from both entries. A key names the
    // lower-left corner of its tile: 7.91 falls to 7.9 in fine tiles of 0.1 degree, to 7.8 in
    // rough ones of 0.2 and to 6.0 in overview ones of 2.
    EXPECT_EQ(textValue(*pair, "firstFineTile"), "7.9_50.1");
    EXPECT_EQ(textValue(*pair, "firstRoughTile"), "7.8_50.0");
    EXPECT_EQ(textValue(*pair, "firstOverviewTile"), "6.0_50.0");
    EXPECT_EQ(textValue(*pair, "lastFineTile"), "8.5_50.3");
    EXPECT_EQ(textValue(*pair, "lastRoughTile"), "8.4_50.2");
    EXPECT_EQ(textValue(*pair, "lastOverviewTile"), "8.0_50.0");
    // Rough extents are whole tenths of a degree, rounded down: 7.91 gives 79 and 50.37 gives 503.
    EXPECT_EQ(textValue(*pair, "roughLeft"), "79");
    EXPECT_EQ(textValue(*pair, "roughRight"), "85");
    EXPECT_EQ(textValue(*pair, "roughBottom"), "501");
    EXPECT_EQ(textValue(*pair, "roughTop"), "503");
    // Level 1 stands for the rough tiles; level 3 has no key and gives null.
    EXPECT_EQ(Waybase::firstMapTileKeyForWay(*pair, 1)->utf8(), "7.8_50.0");
    EXPECT_FALSE(Waybase::lastMapTileKeyForWay(*pair, 3));

    // West of 0° and south of the equator the rough extents are real ones.
    auto southWest = wayWithList("Highway", "1;-3.25;-20.5,2;-1.05;-20.15");
    // Rounding goes down, not towards zero: -3.25 is -32.5 tenths and becomes -33, where cutting
    // off the decimals would give -32 and leave the western end outside.
    EXPECT_EQ(textValue(*southWest, "roughLeft"), "-33");
    EXPECT_EQ(textValue(*southWest, "roughRight"), "-11");
    EXPECT_EQ(textValue(*southWest, "roughBottom"), "-205");
    EXPECT_EQ(textValue(*southWest, "roughTop"), "-202");

    // Ways declare no rough extents; their tile values follow a changed list.
    auto way = wayWithList("Way", "1;8.53;50.17,2;8.55;50.18");
    EXPECT_EQ(textValue(*way, "lastFineTile"), "8.5_50.1");
    way->takeValueForKey(text("1;8.53;50.17,2;8.75;50.38").get(), &"commaSeparatedNodes"_key);
    EXPECT_EQ(textValue(*way, "lastFineTile"), "8.7_50.3");
}

TEST_F(MapEntityTest, BoundsCountEveryCoordinateOnEarth)
{
    // Bounds read left, bottom, right, top. With fewer than two usable entries they stay inverted
    // at 9999 and -9999, which marks them as empty. In the last case the first entry has no
    // latitude and the second a longitude of 300, so neither counts.
    struct Case {
        const char* list;
        VIZBounds bounds;
    } cases[] = {
        {"1;8.5;50.1,2;8.7;50.0", {8.5, 50.0, 8.7, 50.1}},
        {"1;-3.5;50.1,2;-1.5;50.3", {-3.5, 50.1, -1.5, 50.3}},
        {"1;-58.4;-34.6,2;-58.3;-34.5", {-58.4, -34.6, -58.3, -34.5}},
        {"1;8.5;50.1", {9999, 9999, -9999, -9999}},
        {"1;8.5,2;300;50", {9999, 9999, -9999, -9999}},
    };
    for (const auto& [list, bounds] : cases)
        EXPECT_EQ(wayWithList("Way", list)->rect(), bounds) << list;
}

TEST_F(MapEntityTest, HighwayValuesByStreetCategory)
{
    auto highway = as<Highway>(inserted("Highway"));
    highway->takeValueForKey(text("Main Street").get(), &"name"_key);
    highway->takeValueForKey(text("track").get(), &"highway"_key);
    EXPECT_EQ(textValue(*highway, "name"), "Main Street");
    EXPECT_EQ(textValue(*highway, "highway"), "track");
    EXPECT_TRUE(highway->isRoutableUnderCircumstances());

    // A street category overrides what is read: the name becomes the category's number, and 3
    // turns a track into a goodtrack.
    highway->takeValueForKey(Number::numberWithInt(3).get(), &"streetCategory"_key);
    EXPECT_EQ(textValue(*highway, "name"), "3");
    EXPECT_EQ(textValue(*highway, "highway"), "goodtrack");

    highway->takeValueForKey(text("goodtrack").get(), &"highway"_key);
    // The other direction: with category 5 a highway set to goodtrack reads as track.
    highway->takeValueForKey(Number::numberWithInt(5).get(), &"streetCategory"_key);
    EXPECT_EQ(textValue(*highway, "highway"), "track");
    highway->takeValueForKey(Number::numberWithInt(-1).get(), &"streetCategory"_key);
    EXPECT_FALSE(highway->isRoutableUnderCircumstances());
    // Clearing the category does not bring goodtrack back; the value still reads as track.
    highway->takeValueForKey(nullptr, &"streetCategory"_key);
    EXPECT_EQ(textValue(*highway, "highway"), "track");
}

TEST_F(MapEntityTest, FetchedObjectsSetTheirKindCodes)
{
    // The expected codes come from the same text lookup that the entities' kinds go through, so
    // the numbers may change freely. What is tested is that a fetched object carries the code for
    // its stored text.
    SyntheticMap map = generateSyntheticMap(7, 1, 3);
    storeSyntheticMap(*context, map);
    context->refetch();
    auto highways = fetch("Highway", keyEquals("highway", text("motorway")));
    ASSERT_EQ(highways->count(), 1U);
    auto* motorway = as<Highway>(highways->firstObject());
    EXPECT_EQ(motorway->kindCode(), VIZMapPath::waykindForString(*text("motorway")));
    EXPECT_EQ(motorway->sortName()->utf8(), "A 7");
    auto places = fetch("KindNode", keyEquals("kind", text("natural_peak")));
    ASSERT_EQ(places->count(), 1U);
    EXPECT_EQ(as<KindNode>(places->firstObject())->kindCode(), VIZMapLabel::nodekindForString(*text("natural_peak")));
    // Open forest outlines are notes: their kind is dropped.
    auto forests = fetch("Way", keyEquals("info", text("note=forest")));
    ASSERT_EQ(forests->count(), 2U);
    for (const auto& element : forests->elements())
        EXPECT_EQ(as<Way>(element.get())->kindCode(), Waybase::noKindCode);
}

TEST_F(MapEntityTest, RelationOutlineJoinsItsOuterWays)
{
    SyntheticMap map = generateSyntheticMap(7, 1, 3);
    storeSyntheticMap(*context, map);
    auto relations = fetch("Relation");
    ASSERT_EQ(relations->count(), 1U);
    auto outline = as<Relation>(relations->firstObject())->nodeValues();
    ASSERT_TRUE(outline);
    // Two ways of three entries meeting at both ends: 3 + 2 points, the joint once.
    const SyntheticRelation& relation = map.relations.front();
    std::vector<int64_t> expected;
    // Builds the expected outline in the order of the relation's way ids. The first way gives all
    // its nodes, a later one skips its first, which is the node where the way before it ended.
    // This holds only while the synthetic ways are listed end to start.
    for (int64_t wayID : relation.outerWays) {
        for (const auto& way : map.ways)
            if (way.id == wayID)
                expected.insert(expected.end(), way.nodes.begin() + (expected.empty() ? 0 : 1), way.nodes.end());
    }
    // The sizes have to agree before the loop, which indexes the outline by the expected
    // positions.
    ASSERT_EQ(outline->size(), expected.size());
    for (size_t index = 0; index < expected.size(); ++index) {
        EXPECT_NEAR(outline->at(index).x, map.node(expected[index]).x, 1e-7);
        EXPECT_NEAR(outline->at(index).y, map.node(expected[index]).y, 1e-7);
    }

    auto broken = as<Relation>(inserted("Relation"));
    // An empty id between two others spoils the whole outline: the result is null and a log entry,
    // not a partial outline.
    broken->takeValueForKey(text("12,,13").get(), &"outerWayIds"_key);
    LogCapture log;
    EXPECT_FALSE(broken->nodeValues());
    EXPECT_TRUE(log.containsText("We have a problem with relation"));
}

TEST_F(MapEntityTest, AutomaticRectangleFromTheStoredHighways)
{
    auto highway = wayWithList("Highway", "1;7.53;46.17,2;8.91;47.42");
    wayWithList("Highway", "3;8.05;46.55,4;9.07;46.81");
    // Saved first, because the automatic rectangle is taken from the stored highways.
    context->saveChanges();

    // A complete rectangle text is returned as given, without being brought to two decimals.
    auto given = VIZMapTile::rectForRectString(text("7.5,50,0.35,0.15").get(), *context, 2, nullptr);
    EXPECT_EQ(given->rectString()->utf8(), "7.5,50,0.35,0.15");
    // Left, bottom, width and height come from the rough tenths of both highways: 7.53 to 9.07
    // gives 7.5 to 9.0, so the width is 1.50; 46.17 to 47.42 gives 46.1 to 47.4, so the height is
    // 1.30. With the limit of 47.0 below, the top stays at 47.4 and the height shrinks to 0.40.
    EXPECT_EQ(VIZMapTile::rectForRectString(nullptr, *context, 2, nullptr)->rectString()->utf8(), "7.50,46.10,1.50,1.30");
    // A single number is a southern limit: above the stored bottom it raises it, below it not.
    EXPECT_EQ(VIZMapTile::rectForRectString(text("47.0").get(), *context, 2, nullptr)->rectString()->utf8(), "7.50,47.0,1.50,0.40");
    EXPECT_EQ(VIZMapTile::rectForRectString(text("45").get(), *context, 2, nullptr)->rectString()->utf8(), "7.50,46.10,1.50,1.30");
    // Three numbers are no rectangle text: the stored extent answers.
    EXPECT_EQ(VIZMapTile::rectForRectString(text("1,2,3").get(), *context, 2, nullptr)->rectString()->utf8(), "7.50,46.10,1.50,1.30");
}

TEST_F(MapEntityTest, SerializedRecordsCutTextsAtCharacterBoundaries)
{
    auto place = as<KindNode>(inserted("KindNode"));
    // There is no record until the place has its kind, its point and its name; the second attempt
    // below still lacks the name.
    EXPECT_FALSE(place->serializedData());
    place->takeValueForKey(text("place_city").get(), &"kind"_key);
    place->takeValueForKey(Number::numberWithDouble(8.5).get(), &"x"_key);
    place->takeValueForKey(Number::numberWithDouble(50.25).get(), &"y"_key);
    EXPECT_FALSE(place->serializedData());
    std::string longName;
    for (int index = 0; index < 150; ++index)
        longName += "\xC3\xBC";  // ü, two bytes
    place->takeValueForKey(text(longName.c_str()).get(), &"name"_key);
    LogCapture log;
    auto record = place->serializedData();
    ASSERT_TRUE(record);
    // Ten bytes precede the name, the tenth being its length in bytes. The name has 300 bytes; 254
    // of them are 127 whole letters, while a 255th would be half a letter and make the text
    // invalid UTF-8.
    ASSERT_EQ(record->length(), 10U + 254U);
    EXPECT_EQ(record->bytes()[9], 254);
    EXPECT_TRUE(log.containsText("cut to 254 bytes"));
    EXPECT_EQ(String::withBytes(record->bytes() + 10, 254, StringEncoding::UTF8)->length(), 127U);
    // The place keys follow its point.
    EXPECT_EQ(textValue(*place, "roughTile"), "8.4_50.2");
    EXPECT_EQ(textValue(*place, "overviewTile"), "8.0_50.0");
    // This key has two decimals, so 50.25 stays whole where the rough key cuts it to 50.2.
    EXPECT_EQ(textValue(*place, "hyperTile"), "8.50_50.25");
}

TEST_F(MapEntityTest, TheModelAndAContextOfItsOwn)
{
    OVModel* shared = VIZMapTile::model();
    ASSERT_TRUE(shared);
    // Repeated calls return the same model object, unlike the context made below, which brings its
    // own.
    EXPECT_EQ(VIZMapTile::model(), shared);
    auto highway = shared->entityNamed(*text("Highway"));
    EXPECT_TRUE(highway->isOptimisticLockingBlackListProperty(*text("highway")));
    EXPECT_TRUE(highway->isOptimisticLockingBlackListProperty(*text("name")));
    EXPECT_FALSE(highway->isOptimisticLockingBlackListProperty(*text("ref")));
    Mapestra::initialize_Mapestra();
    EXPECT_TRUE(resourcesBundleForKey(*text("Mapestra")));

    // A context on the database of that name in the database folder, under a root of its own. The
    // fixture's context closes first, so that the copied file holds what its write-ahead log held.
    context->shutdown();
    // Set to null so that the fixture's tear-down does not shut it down a second time.
    context = nullptr;
    ScratchFolder root;
    auto databases = root / "Library/SQLite/Databases";
    ASSERT_TRUE(FileManager::defaultManager().createDirectoryAtPath(*databases, true));
    ASSERT_TRUE(FileManager::defaultManager().copyItemAtPath(*file, *databases->stringByAppendingPathComponent(*text("Map.sqlite"))));
    // The root prefix applies to the whole process, so it is put back before the assertions on the
    // results: a failing ASSERT leaves the test at once and would carry the scratch root into
    // later tests.
    const auto previousRoot = ProcessInfo::rootPrefix();
    ProcessInfo::setRootPrefix(*root.path);
    auto other = VIZMapTile::createEditingContextWithHost(text("127.0.0.1").get(), text("Map.sqlite").get(), nullptr, text("root").get(), text("").get(), nullptr);
    // A database file that does not exist gives no context.
    auto missing = VIZMapTile::createEditingContextWithHost(nullptr, text("Missing.sqlite").get(), nullptr, text("root").get(), text("").get(), nullptr);
    ProcessInfo::setRootPrefix(*previousRoot);
    ASSERT_TRUE(other);
    EXPECT_FALSE(missing);
    EXPECT_EQ(other->model()->sessionName()->utf8(), ProcessInfo::processInfo().processName()->utf8());
    EXPECT_NE(other->model(), shared);
    // The tear-down knows only the fixture's context, so this one is closed here.
    other->shutdown();
}
