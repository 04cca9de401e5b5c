/*
 * Imports OSM text through VIZChannel into SQLite map databases and checks the stored rows. The
 * expected values are written by hand, come from a second import of the same text cut differently,
 * or are computed by Python scripts. Most tests pass a small fragment to imported and then look at
 * the result with object, count and textOf on the fixture's context. Larger comparisons reduce a
 * whole database to sorted text with dumpOfMap or highwayLinks. An import can be called repeatedly
 * on one buffer: what it could not finish stays there, and the last argument says that no more
 * text will follow.
 */
#include "Mapestra/tests/MapDatabaseTestSupport.h"
#include "Mapestra/tests/OSMMapDocumentSupport.h"

#include "Baserik/Logging/SRLogSink.h"
#include "Baserik/tests/LogCapture.h"
#include "Mapestra/Import/VIZChannel.h"
#include "Mapestra/Import/VIZOSMElementReader.h"
#include "Platform/Core/Files/FileManager.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string textOf(OVObject* object, const char* key)
{
    // A missing row gets a text of its own, so that a comparison reports it instead of failing on
    // a null pointer, and so that it differs from "(nil)" for an empty column.
    if (!object)
        return "(no object)";
    return textOfValue(nilForNull(object->valueForKey(*String::withUTF8(key)).get()));
}

Ref<OVDatabaseEditingContext> openedMapDatabase(const String& file)
{
    // Gives a second database next to the fixture's, built on its own model. The result is null
    // when opening fails, so callers assert on it first, and they shut the context down
    // themselves.
    auto model = VIZMapTile::createModel();
    model->setValuesFromConnectionDic(*connectionDictionary(
        {{"databaseName", text("VIZ").get()}, {"pathToDatabase", &file}, {"userName", text("root").get()}, {"password", text("").get()}}));
    auto context = make<OVDatabaseEditingContext>();
    ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
    if (!context->initWithModel(model.get(), true, true))
        return nullptr;
    context->setAccessMode(0);
    return context;
}

// Every stored value that comes from the OSM text (no primary keys), row by row in the order of
// the public IDs: equal dumps mean equal imports.
std::string dumpOfMap(OVEditingContext& context)
{
    // Keys with a dot lead through the location relationship, which is why the values are read
    // with valueForKeyPath below.
    const std::map<std::string, std::vector<const char*>> keys {
        {"Node", {"publicID", "x", "y", "kind", "name", "ref", "info", "location.addr:city", "location.addr:postcode", "location.addr:street"}},
        {"KindNode", {"publicID", "x", "y", "kind", "name", "info"}},
        {"Highway", {"publicID", "highway", "name", "ref", "oneway", "maxspeed", "maxweight", "info", "commaSeparatedNodes"}},
        {"Way", {"publicID", "kind", "name", "ref", "info", "commaSeparatedNodes", "location.addr:street", "location.addr:housenumber"}},
        {"Relation", {"publicID", "kind", "innerWayIds", "outerWayIds", "left", "bottom", "right", "top"}},
    };
    std::vector<std::string> lines;
    for (const auto& [entity, entityKeys] : keys) {
        auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(String::withUTF8(entity).get(), nullptr, nullptr);
        auto rows = context.objectsWithFetchSpecification(*specification);
        // A fetch without a result adds no lines, so a missing table shows up as a difference
        // between two dumps, not as a crash.
        for (const auto& row : rows ? rows->elements() : Array::Elements {}) {
            std::string line = entity;
            for (const char* key : entityKeys)
                line += " " + textOfValue(nilForNull(static_cast<OVObject*>(row.get())->valueForKeyPath(*String::withUTF8(key)).get()));
            lines.push_back(line);
        }
    }
    // Intermediates enter the dump only as a number; highwayLinks is what lists them one by one.
    auto intermediates = context.objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(&*"HighwayNode"_s, nullptr, nullptr));
    lines.push_back("intermediates " + std::to_string(intermediates ? intermediates->count() : 0));
    // Makes the dump independent of the order in which rows are fetched. The order is that of
    // text, so ID 10 comes before ID 2, which does no harm as long as both sides are sorted alike.
    std::sort(lines.begin(), lines.end());
    std::string dump;
    for (const std::string& line : lines)
        dump += line + "\n";
    return dump;
}

class OSMImport : public MapDatabaseTest {
protected:
    // Runs a complete text through the import. The final true says that nothing more will follow,
    // and therefore nothing may be left in the buffer afterwards.
    void imported(const std::string& xml)
    {
        auto text = MutableString::withUTF8(xml);
        VIZChannel::importOSM(*text, *context, true);
        EXPECT_EQ(text->length(), 0u);
    }

    // Returns null unless exactly one row has the public ID, so a duplicate fails a test just as a
    // missing row does.
    Ref<OVObject> object(const char* entityName, int64_t publicID)
    {
        auto rows = fetch(entityName, keyEquals("publicID", Number::numberWithLongLong(publicID)));
        return rows && rows->count() == 1 ? Ref<OVObject>(static_cast<OVObject*>(rows->objectAtIndex(0))) : nullptr;
    }

    size_t count(const char* entityName)
    {
        auto rows = fetch(entityName);
        return rows ? rows->count() : 0;
    }

    // The highways, intermediates and nodes, a line each in the form of pythonOSMHighwayLinks.
    std::string highwayLinks()
    {
        std::vector<std::string> lines;
        const Ref<Array> highways = fetch("Highway");
        for (const auto& row : highways->elements()) {
            std::string ids;
            // An entry has the form id;x;y and only the id is kept: "1;8.5;50.1,2;8.501;50.101"
            // becomes "1,2".
            std::istringstream entries(textOf(static_cast<OVObject*>(row.get()), "commaSeparatedNodes"));
            for (std::string entry; std::getline(entries, entry, ',');)
                ids += (ids.empty() ? "" : ",") + entry.substr(0, entry.find(';'));
            lines.push_back("H " + textOf(static_cast<OVObject*>(row.get()), "publicID") + " " + ids);
        }
        const Ref<Array> intermediates = fetch("HighwayNode");
        for (const auto& row : intermediates->elements()) {
            auto* intermediate = static_cast<OVObject*>(row.get());
            // Names the highway, the position within it and the node by public values, because
            // primary keys mean nothing to the Python side.
            lines.push_back("I " + textOf(intermediate, "backTo_Highway_intermediates.publicID") + " " + textOf(intermediate, "sortIndex")
                + " " + textOf(intermediate, "backTo_Node_intermediates.publicID"));
        }
        const Ref<Array> nodes = fetch("Node");
        for (const auto& row : nodes->elements()) {
            auto* node = static_cast<OVObject*>(row.get());
            // A fixed seven decimals give both sides the same text for a coordinate, however the
            // number was stored or computed.
            lines.push_back(fmt::format("N {} {:.7f} {:.7f} {}", textOf(node, "publicID"), as<Number>(node->valueForKey("x"_key))->doubleValue(),
                as<Number>(node->valueForKey("y"_key))->doubleValue(), textOf(node, "numberOfHighwayNodes")));
        }
        std::sort(lines.begin(), lines.end());
        std::string text;
        // No line break follows the last line, so the text has one break fewer than it has lines.
        for (const std::string& line : lines)
            text += (text.empty() ? "" : "\n") + line;
        return text;
    }
};

// A bare fragment without an osm element around it. The nodes lie 0.001 degrees apart in both
// directions, and expected texts such as "2;8.501;50.101", longitude first, and the forest's
// bounds follow from these positions. Changing a node here means changing those too.
const char* const streetNodes = R"(
 <node id="1" lat="50.1000" lon="8.5000"/>
 <node id="2" lat="50.1010" lon="8.5010"/>
 <node id="3" lat="50.1020" lon="8.5020"/>
 <node id="4" lat="50.1030" lon="8.5030"/>
)";

TEST_F(OSMImport, TagsSetOnlyTheColumnsThatMirrorThemAndClassifyingTagsGiveTheKind)
{
    // Way 20 carries tags named like database columns, such as publicID, kind and
    // commaSeparatedNodes. They must not overwrite those columns and have to end up in info as
    // ordinary text.
    imported(std::string(streetNodes) + R"(
 <node id="10" lat="50.11" lon="8.51"><tag k="place" v="city"/><tag k="name" v="Frankfurt"/></node>
 <node id="11" lat="50.11" lon="8.52"><tag k="place" v="YES"/></node>
 <node id="12" lat="50.11" lon="8.53"><tag k="name" v="Kiosk"/><tag k="ref" v="K1"/></node>
 <node id="13" lat="50.11" lon="8.54"><tag k="tram" v="yes"/></node>
 <node id="14" lat="50.11" lon="8.55"><tag k="highway" v="bus_stop"/><tag k="name" v="Müller &amp; Söhne"/></node>
 <way id="20"><nd ref="1"/><nd ref="2"/>
  <tag k="highway" v="primary"/><tag k="name" v="Hauptstraße"/><tag k="oneway" v="yes"/><tag k="maxspeed" v="50 mph"/>
  <tag k="maxweight" v="7.5"/><tag k="nodeId" v="9"/><tag k="publicID" v="9"/><tag k="fineTile" v="0_0"/><tag k="isEdged" v="1"/>
  <tag k="x" v="1"/><tag k="kind" v="motorway"/><tag k="commaSeparatedNodes" v="9;0;0"/><tag k="streetCategory" v="-1"/>
 </way>
 <way id="21"><nd ref="2"/><nd ref="3"/><nd ref="4"/><nd ref="2"/><tag k="landuse" v="forest"/><tag k="name" v="Stadtwald"/></way>
)");
    struct Case {
        const char* entity;
        int64_t publicID;
        const char* key;
        const char* expected;
    };
    // A kind joins the key and value of the classifying tag, as in place_city, while a yes in
    // either case leaves just the key. "50 mph" is not a number, so the maxspeed column stays
    // empty and the text moves to info, where entries are joined by "!#!".
    const Case cases[] = {
        {"Node", 10, "kind", "place_city"},
        {"Node", 10, "name", "Frankfurt"},
        {"KindNode", 10, "kind", "place_city"},
        {"Node", 11, "kind", "place"},
        {"Node", 12, "kind", "(nil)"},
        {"Node", 12, "ref", "K1"},
        {"Node", 13, "kind", "tram"},
        {"Node", 13, "info", "tram=yes"},
        {"Node", 14, "kind", "highway_bus_stop"},
        {"Node", 14, "name", "Müller & Söhne"},
        {"KindNode", 14, "name", "Müller & Söhne"},
        {"Highway", 20, "highway", "primary"},
        {"Highway", 20, "oneway", "1"},
        {"Highway", 20, "maxweight", "7.5"},
        {"Highway", 20, "maxspeed", "(nil)"},
        {"Highway", 20, "streetCategory", "(nil)"},
        {"Highway", 20, "commaSeparatedNodes", "1;8.5;50.1,2;8.501;50.101"},
        {"Highway", 20, "info",
            "maxspeed=50 mph!#!nodeId=9!#!publicID=9!#!fineTile=0_0!#!isEdged=1!#!x=1!#!kind=motorway!#!commaSeparatedNodes=9;0;0!#!streetCategory=-1"},
        {"Way", 21, "kind", "landuse_forest"},
        {"Way", 21, "name", "Stadtwald"},
        {"Way", 21, "info", "landuse=forest"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.entity) + " " + std::to_string(each.publicID) + " " + each.key);
        EXPECT_EQ(textOf(object(each.entity, each.publicID).get(), each.key), each.expected);
    }
    // A named node keeps its node's key; nodes without kind get none.
    EXPECT_EQ(textOfValue(object("KindNode", 10)->primaryKey().get()), textOfValue(object("Node", 10)->primaryKey().get()));
    // Nodes 10, 11, 13 and 14 have a kind. Node 12 has only a name and a ref, and the four street
    // nodes have no tags.
    EXPECT_EQ(count("KindNode"), 4u);
}

TEST_F(OSMImport, AFerryIsAHighwayOnlyForCarsOverFortyTonnes)
{
    // The two ferries differ in their maximum weight alone: 44 makes a highway, while exactly 40
    // does not.
    imported(std::string(streetNodes) + R"(
 <way id="30"><nd ref="1"/><nd ref="2"/><tag k="route" v="ferry"/><tag k="motorcar" v="yes"/><tag k="maxweight" v="44"/></way>
 <way id="31"><nd ref="3"/><nd ref="4"/><tag k="route" v="ferry"/><tag k="motorcar" v="yes"/><tag k="maxweight" v="40"/></way>
)");
    EXPECT_EQ(textOf(object("Highway", 30).get(), "highway"), "ferry");
    EXPECT_EQ(textOf(object("Highway", 30).get(), "maxweight"), "44");
    // A way is stored as one entity or the other, not as both.
    EXPECT_FALSE(object("Way", 30));
    EXPECT_FALSE(object("Highway", 31));
    // As a plain Way the ferry keeps its maximum weight only as text in info, whereas the highway
    // has a column for it.
    EXPECT_EQ(textOf(object("Way", 31).get(), "info"), "route=ferry!#!motorcar=yes!#!maxweight=40");
}

TEST_F(OSMImport, AReimportedHighwayKeepsTheIntermediatesOfUnchangedPositions)
{
    imported(std::string(streetNodes) + R"( <way id="40"><nd ref="1"/><nd ref="2"/><nd ref="3"/><tag k="highway" v="residential"/></way>)");
    // Maps position and node, such as "0@1", to the primary key of the intermediate, so that a row
    // that was kept can be told from one that was deleted and created anew.
    auto keysByNode = [&] {
        std::map<std::string, std::string> keys;
        const Ref<Array> intermediates = membersOf(*object("Highway", 40), "intermediates");
        for (const auto& element : intermediates->elements()) {
            auto* intermediate = static_cast<OVObject*>(element.get());
            keys[textOf(intermediate, "sortIndex") + "@" + textOf(intermediate, "backTo_Node_intermediates.publicID")] =
                textOfValue(intermediate->primaryKey().get());
        }
        return keys;
    };
    auto before = keysByNode();
    ASSERT_EQ(before.size(), 3u);
    // The second text holds only the way. Its nodes have to be found in the database, where the
    // first import saved them, and the last position changes from node 3 to node 4.
    imported(R"( <way id="40"><nd ref="1"/><nd ref="2"/><nd ref="4"/><tag k="highway" v="residential"/></way>)");
    auto after = keysByNode();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after["0@1"], before["0@1"]);
    EXPECT_EQ(after["1@2"], before["1@2"]);
    EXPECT_FALSE(before.contains("2@4"));
    EXPECT_TRUE(after.contains("2@4"));
    // Still three rows: the intermediate that led to node 3 is gone and not merely detached.
    EXPECT_EQ(count("HighwayNode"), 3u);
    // The counter is stored on the node, so the import has to lower it for a node that a highway
    // no longer uses.
    EXPECT_EQ(textOf(object("Node", 3).get(), "numberOfHighwayNodes"), "0");
    EXPECT_EQ(textOf(object("Highway", 40).get(), "commaSeparatedNodes"), "1;8.5;50.1,2;8.501;50.101,4;8.503;50.103");
}

TEST_F(OSMImport, WaysAndRelationsReferringToMissingDataAreSkippedAndForestsStoredWithBounds)
{
    // Node 99 and way 77 are not in the text, so way 50 and relation 60 have to be left out
    // entirely. Relation 61 shows that a node among the members does no harm, and relation 62 that
    // farmland is not stored as a relation.
    imported(std::string(streetNodes) + R"(
 <way id="50"><nd ref="1"/><nd ref="99"/><tag k="highway" v="residential"/></way>
 <way id="51"><nd ref="1"/><nd ref="2"/><nd ref="3"/><nd ref="1"/><tag k="landuse" v="forest"/></way>
 <relation id="60"><member type="way" ref="51" role="outer"/><member type="way" ref="77" role="inner"/>
  <tag k="type" v="multipolygon"/><tag k="landuse" v="forest"/></relation>
 <relation id="61"><member type="way" ref="51" role="outer"/><member type="node" ref="4" role=""/>
  <tag k="type" v="multipolygon"/><tag k="landuse" v="forest"/></relation>
 <relation id="62"><member type="way" ref="51" role="outer"/><tag k="type" v="multipolygon"/><tag k="landuse" v="farmland"/></relation>
)");
    EXPECT_FALSE(object("Highway", 50));
    EXPECT_FALSE(object("Relation", 60));
    EXPECT_FALSE(object("Relation", 62));
    auto forest = object("Relation", 61);
    ASSERT_TRUE(forest);
    EXPECT_EQ(textOf(forest.get(), "kind"), "landuse_forest");
    EXPECT_EQ(textOf(forest.get(), "outerWayIds"), "51");
    // The bounds come from the nodes of the outer way: nodes 1 to 3 reach from 8.500 to 8.502 and
    // from 50.100 to 50.102.
    EXPECT_NEAR(as<Number>(forest->valueForKey("left"_key))->doubleValue(), 8.5, 1e-5);
    EXPECT_NEAR(as<Number>(forest->valueForKey("top"_key))->doubleValue(), 50.102, 1e-5);
}

TEST_F(OSMImport, AddressesGoToTheLocationAndPlacesWithoutCityAreNamedAfterTheNode)
{
    imported(std::string(streetNodes) + R"(
 <node id="70" lat="50.12" lon="8.52"><tag k="name" v="Rathaus"/><tag k="addr:street" v="Markt"/><tag k="addr:housenumber" v="1"/><tag k="addr:suburb" v="Alt"/></node>
 <way id="71"><nd ref="1"/><nd ref="2"/><nd ref="3"/><nd ref="1"/><tag k="building" v="yes"/><tag k="addr:street" v="Ring"/><tag k="addr:city" v="Musterstadt"/></way>
)");
    auto node = object("Node", 70);
    // The node has no addr:city of its own and gets its name instead. The way below has one and
    // keeps it.
    EXPECT_EQ(textOf(node.get(), "location.addr:city"), "Rathaus");
    EXPECT_EQ(textOf(node.get(), "location.addr:street"), "Markt");
    // There is no column for the suburb, so it stays in info, while street and house number do not
    // appear there a second time.
    EXPECT_EQ(textOf(node.get(), "info"), "addr:suburb=Alt");
    EXPECT_EQ(textOf(object("Way", 71).get(), "location.addr:city"), "Musterstadt");
    EXPECT_EQ(textOf(object("Way", 71).get(), "kind"), "building");
}

TEST_F(OSMImport, HeaderLinesArePassedOverAndAPartialScanKeepsTheLastCharacters)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\" generator=\"test\">\n"
                      " <bounds minlat=\"50.1\" minlon=\"8.5\" maxlat=\"50.2\" maxlon=\"8.6\"/>\n";
    for (int id = 1; id <= 200; ++id)
        xml += " <node id=\"" + std::to_string(id) + "\" lat=\"50.1\" lon=\"8.5\"/>\n";
    auto text = MutableString::withUTF8(xml + "</osm>\n");
    // With false as the last argument the import expects more text and leaves up to 3000
    // characters unread. Its result is true here and false for the final call, which takes the
    // rest.
    EXPECT_TRUE(VIZChannel::importOSM(*text, *context, false));
    EXPECT_LE(text->length(), 3000u);
    // The rest begins at an element, and a node line has at most 39 characters, so the remainder
    // lies only a little below 3000.
    EXPECT_GT(text->length(), 2900u);
    const size_t partly = count("Node");
    // 3000 characters hold about 76 of the node lines, so some 124 of the 200 nodes are stored at
    // this point.
    EXPECT_GT(partly, 100u);
    EXPECT_LT(partly, 200u);
    EXPECT_TRUE(object("Node", 1));
    EXPECT_FALSE(VIZChannel::importOSM(*text, *context, true));
    EXPECT_EQ(count("Node"), 200u);
    EXPECT_EQ(text->length(), 0u);
}

TEST_F(OSMImport, SlicesAndCutsInsideElementsGiveTheDatabaseOfOnePiece)
{
    OSMMapDocumentOptions options;
    options.seed = 5;
    options.blocks = 40;
    const std::string xml = generatedOSMMapDocument(options);
    auto whole = String::withUTF8(xml);
    // Pins the size of the generated text, so that a change to the generator cannot quietly make
    // it too short to be sliced.
    ASSERT_GT(whole->length(), 100000u);
    ASSERT_LT(whole->length(), 150000u);
    {
        LogCapture log;
        VIZChannel::importOSMText(*whole, *context);
        // The length divided by the slice length, rounded up: a last slice that is not full still
        // counts and logs its own result.
        EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(), [](const std::string& line) { return line.starts_with("chunk result"); }),
            static_cast<long>((whole->length() + VIZChannel::importSliceLength - 1) / VIZChannel::importSliceLength));
    }
    // A database of its own, because importing into the fixture's again would update existing rows
    // instead of starting empty.
    auto onePiece = openedMapDatabase(*(folder / "OnePiece.sqlite"));
    ASSERT_TRUE(onePiece);
    auto text = MutableString::withUTF8(xml);
    VIZChannel::importOSM(*text, *onePiece, true);
    // Taken before the shutdown, since the dump fetches its rows through the context.
    const std::string expected = dumpOfMap(*onePiece);
    onePiece->shutdown();
    EXPECT_EQ(dumpOfMap(*context), expected);

    // A small document cut inside each of its elements.
    options.blocks = 1;
    const std::u16string small = String::withUTF8(generatedOSMMapDocument(options))->characters();
    auto reference = openedMapDatabase(*(folder / "Small.sqlite"));
    ASSERT_TRUE(reference);
    auto smallText = MutableString::withString(*String::withCharacters(small));
    VIZChannel::importOSM(*smallText, *reference, true);
    const std::string smallExpected = dumpOfMap(*reference);
    reference->shutdown();
    int cuts = 0;
    // Finds lines indented by one space, which are the elements directly below osm. Their children
    // are indented further and do not match.
    for (size_t open = small.find(u"\n <", 1); open != std::u16string::npos; open = small.find(u"\n <", open + 1)) {
        // Twelve characters from the line break lead into the opening tag: for a line that begins
        // with <node id=" the cut falls right behind the quotation mark.
        const size_t cut = open + 12;
        SCOPED_TRACE("cut at " + std::to_string(cut));
        auto cutDatabase = openedMapDatabase(*(folder / ("Cut" + std::to_string(cut) + ".sqlite").c_str()));
        ASSERT_TRUE(cutDatabase);
        auto buffer = MutableString::withString(*String::withCharacters(small.substr(0, cut)));
        VIZChannel::importOSM(*buffer, *cutDatabase, false);
        // Appended to the same buffer, which still holds the beginning of the element that the
        // first call could not finish.
        buffer->mutableCharacters() += small.substr(cut);
        VIZChannel::importOSM(*buffer, *cutDatabase, true);
        EXPECT_EQ(dumpOfMap(*cutDatabase), smallExpected);
        cutDatabase->shutdown();
        ++cuts;
    }
    // Fails if the search above stops matching the generated layout, in which case the loop would
    // check next to nothing.
    EXPECT_GT(cuts, 20);
}

TEST_F(OSMImport, TheGeneratedMapStoresWhatPythonsXMLReaderReads)
{
    OSMMapDocumentOptions options;
    options.seed = 20261215;
    options.blocks = 120;
    options.wayWithMissingNode = true;
    const std::string xml = generatedOSMMapDocument(options);
    // Equal options have to give equal text, or a failure could not be repeated from its seed.
    EXPECT_EQ(generatedOSMMapDocument(options), xml);
    auto path = folder / "map.osm";
    // The stream is a temporary that ends with this statement, so the file is written out and
    // closed before Python opens it.
    std::ofstream(path->utf8()) << xml;
    auto expected = python3ReadingOSMMap(pythonOSMMapCounts, path->utf8());
    auto expectedLinks = python3ReadingOSMMap(pythonOSMHighwayLinks, path->utf8());
    if (!expected || !expectedLinks)
        GTEST_SKIP() << "python3 did not run: the import has no independent reader";
    VIZChannel::importOSMText(*String::withUTF8(xml), *context);
    // Counts only rows whose name is set, to show that names arrived and not just the rows.
    auto named = [&](const char* entity) {
        auto rows = fetch(entity, OVKeyIsNotNullQualifier::qualifierWithKey("name"_key));
        return rows ? rows->count() : 0;
    };
    // Compared as one text with what the script prints, so the order of the entries and the
    // spacing are part of the agreement between the two.
    std::string counts = fmt::format("highways={} kindNodes={} locations={} namedHighways={} namedNodes={} namedWays={} nodes={} relations={} ways={}",
        count("Highway"), count("KindNode"), count("Location"), named("Highway"), named("Node"), named("Way"), count("Node"), count("Relation"),
        count("Way"));
    EXPECT_EQ(counts, *expected);
    const std::string links = highwayLinks();
    // More than 4000 lines have to be there, so that two nearly empty results cannot pass as
    // equal.
    EXPECT_GT(std::count(links.begin(), links.end(), '\n'), 4000);
    EXPECT_EQ(links, *expectedLinks);
}

TEST_F(OSMImport, AnUnclosedHugeElementFailsAfterWhatCameBeforeIsSaved)
{
    std::string xml = std::string(streetNodes) + " <way id=\"80\">\n";
    // Grows the open way to 20 MB, which is beyond the length the reader accepts for an unfinished
    // element.
    while (xml.size() < (size_t(20) << 20))
        xml += "  <nd ref=\"1\"/>\n";
    auto text = MutableString::withUTF8(xml);
    EXPECT_THROW(VIZChannel::importOSM(*text, *context, true), VIZOSMElementTooLong);
    // The four nodes stand before the open way and stay stored although the import ends with an
    // exception.
    EXPECT_EQ(count("Node"), 4u);
    EXPECT_FALSE(object("Way", 80));
}

TEST_F(OSMImport, AChunkClashingWithAnotherWritersKeysIsRedoneAtMostThreeTimes)
{
    // Another importer's node of the same public ID, made unique by the installation.
    runSQL(*file, "CREATE UNIQUE INDEX NODE_UNIQUE_PUBLICID ON NODE(PUBLICID);"
                  "CREATE TABLE OTHERWRITER (ACTIVE INTEGER); INSERT INTO OTHERWRITER VALUES (1);"
                  "CREATE TRIGGER OTHERNODE BEFORE INSERT ON NODE WHEN NEW.PUBLICID % 2 = 0 AND (SELECT COUNT(*) FROM OTHERWRITER) > 0 "
                  "BEGIN SELECT RAISE(ABORT, 'UNIQUE constraint failed: NODE.PUBLICID'); END;");
    // The statements above went past the context, so it has to fetch anew. While OTHERWRITER has a
    // row, the trigger makes each insert of a node with an even public ID fail with the message of
    // a broken unique index.
    context->refetch();
    {
        // The other writer is done once the first attempt failed.
        std::vector<std::string> lines;
        const std::string path = file->utf8();
        setLogSink([&](const String& message) {
            lines.push_back(message.utf8());
            // The line that begins with "reason " comes after the failed attempt and before the
            // next one. Emptying the table at this moment, through a connection of its own, lets
            // the second attempt succeed.
            if (lines.back().starts_with("reason ")) {
                sqlite3* db = nullptr;
                sqlite3_open(path.c_str(), &db);
                sqlite3_exec(db, "DELETE FROM OTHERWRITER;", nullptr, nullptr, nullptr);
                sqlite3_close(db);
            }
        });
        EXPECT_NO_THROW(imported(streetNodes));
        // The sink refers to lines and path, so it has to be removed before they go out of scope.
        // EXPECT_NO_THROW catches an exception from the import, so this line is reached even then.
        setLogSink(nullptr);
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("We redo the chunk"); }), 1);
    }
    EXPECT_EQ(count("Node"), 4u);

    // Blocks even IDs again, and this time nothing clears the table, so each attempt fails.
    runSQL(*file, "INSERT INTO OTHERWRITER VALUES (1);");
    LogCapture log;
    EXPECT_THROW(imported(R"( <node id="5" lat="50.2" lon="8.6"/><node id="6" lat="50.2" lon="8.6"/>)"), Exception);
    // Three repetitions follow the first attempt, four in all, and then the exception reaches the
    // caller.
    EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(), [](const std::string& line) { return line.starts_with("We redo the chunk"); }), 3);
    // Only node 6 sets off the trigger, but node 5 belongs to the same chunk and must not be
    // stored without it.
    EXPECT_FALSE(object("Node", 5));
}

} // namespace
