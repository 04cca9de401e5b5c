/*
 * Checks the text form of map tiles, in which a block is a header, a line of property names and
 * lines of data. Text that is exported from a synthetic tile or written by hand is read into an
 * empty tile, and the objects found there are compared with the expected ones. The helpers at the
 * top supply property lists, fresh tiles, the separators and a comparison that counts the type of
 * a value as well as its content.
 */
#include "Mapestra/tests/SyntheticMapSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Mapestra/Chains/VIZChain.h"
#include "Mapestra/TextTiles/VIZImportExportExtension.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The order of the list matters: the same list is given to the header and to the data export, and
// fields are matched to properties by position.
Ref<Array> names(std::initializer_list<const char*> list)
{
    auto array = MutableArray::array();
    for (const char* name : list)
        array->addObject(String::withUTF8(name).get());
    return array;
}

Ref<VIZMapTile> emptyTile() { return VIZMapTile::mapTileWithKey(String::withUTF8("8.5_50.1").get(), 2); }

// Puts the type before the value, so that equal numbers of different types do not pass as equal:
// an int 7 gives "i 7", a float 7 "f 7", the text 7 "text 7" and a null pointer "nil".
std::string typeAndValue(Object* value)
{
    auto* number = as<Number>(value);
    // The cast yields null for a text as well as for a null value, so the two are told apart here.
    if (!number)
        return value ? "text " + descriptionOf(value)->utf8() : "nil";
    return std::string(1, static_cast<char>(number->objCType())) + " " + number->stringValue()->utf8();
}

const std::string field = "#{t}#";
// The line separator includes the line feed after the mark.
const std::string line = "#{n}#\n";

} // namespace

TEST(TextTiles, HighwaysAndPlacesRoundTrip)
{
    SyntheticMap map = generateSyntheticMap(5, 2, 4);
    auto tile = syntheticMapTile(map);
    // Public IDs beyond 2^53 keep every digit.
    for (size_t index = 0; index < tile->highways().count(); ++index)
        as<Highway>(tile->highways().objectAtIndex(index))->takeValue(Number::numberWithLongLong(9007199254740993LL + static_cast<long long>(index)).get(), "publicID"_key, tile.get());
    auto highwayNames = names({"publicID", "highway", "name", "ref", "commaSeparatedNodes_thinned"});
    auto placeNames = names({"kind", "name", "x", "y"});
    auto text = MutableString::string();
    exportHeaderIntoMutableString(*text, *String::withUTF8("KindNode"), *placeNames, String::withUTF8("namedNodes").get(),
        static_cast<int32_t>(tile->namedNodes().count()));
    for (const auto& place : tile->namedNodes().elements())
        exportIntoMutableStringPropertyNames(*place, *text, *placeNames);
    exportHeaderIntoMutableString(*text, *String::withUTF8("Highway"), *highwayNames, String::withUTF8("highways").get(),
        static_cast<int32_t>(tile->highways().count()));
    // The export gets a copy of the highway list. The checks below compare with this copy and not
    // with the tile's list, since it is what was chained and written.
    auto chunk = MutableArray::withArray(tile->highways());
    VIZMapTile::chainChunksAndExportIntoString(*Array::withElements({chunk}), *text, *highwayNames);
    EXPECT_TRUE(text->utf8().starts_with("<KindNode,namedNodes>" + std::to_string(map.places.size()) + line + "kind" + field + "name" + field + "x" + field + "y" + line));
    // The header names the property without the "_thinned" suffix, so the thinned node list is
    // read back as the ordinary commaSeparatedNodes.
    EXPECT_NE(text->utf8().find(line + "publicID" + field + "highway" + field + "name" + field + "ref" + field + "commaSeparatedNodes" + line), std::string::npos);

    auto read = emptyTile();
    EXPECT_TRUE(read->setFileContents(*text));
    // Stops the test on a differing count, as the loop below uses one index for both lists.
    ASSERT_EQ(read->namedNodes().count(), tile->namedNodes().count());
    for (size_t index = 0; index < tile->namedNodes().count(); ++index) {
        auto* original = tile->namedNodes().objectAtIndex(index);
        auto* copy = read->namedNodes().objectAtIndex(index);
        EXPECT_TRUE(as<KindNode>(copy));
        for (const char* key : {"kind", "name", "x", "y"})
            EXPECT_EQ(typeAndValue(copy->valueForKey(*String::withUTF8(key)).get()), typeAndValue(original->valueForKey(*String::withUTF8(key)).get())) << key;
        // The kind code is not among the exported properties, so the reader has to obtain it from
        // the kind text.
        EXPECT_EQ(as<KindNode>(copy)->kindCode(), as<KindNode>(original)->kindCode());
    }
    ASSERT_EQ(read->highways().count(), chunk->count());
    for (size_t index = 0; index < chunk->count(); ++index) {
        auto* original = chunk->objectAtIndex(index);
        auto* copy = as<Highway>(read->highways().objectAtIndex(index));
        ASSERT_TRUE(copy);
        for (const char* key : {"publicID", "highway", "name", "ref"})
            EXPECT_EQ(typeAndValue(copy->valueForKey(*String::withUTF8(key)).get()), typeAndValue(original->valueForKey(*String::withUTF8(key)).get())) << key;
        EXPECT_EQ(typeAndValue(copy->valueForKey("commaSeparatedNodes"_key).get()), typeAndValue(original->valueForKey("commaSeparatedNodes_thinned"_key).get()));
    }
    // 9007199254740993 is 2^53 + 1, which a double rounds to 9007199254740992. An ID of that value
    // that passed through a double would fall below this bound.
    EXPECT_GE(as<Number>(read->highways().objectAtIndex(0)->valueForKey("publicID"_key))->longLongValue(), 9007199254740993LL);
}

TEST(TextTiles, WordsAndTheirTypes)
{
    struct Case {
        const char* word;
        // The mark before the value sets the number type, but the resulting type need not carry
        // the same letter: "!L#" gives q and "!s#" gives i. A mark without digits stays text, and
        // "<nil>" at the start is enough for a null value, whatever follows.
        std::string value;
    } cases[] = {
        {"!i#7", "i 7"},
        {"!i#", "text !i#"},
        {"!f#8.53", "f 8.53"},
        {"!d#8.53", "d 8.53"},
        {"!q#9007199254740993", "q 9007199254740993"},
        {"!L#-12", "q -12"},
        {"!s#300", "i 300"},
        {"<nil>", "nil"},
        {"<nil> and more", "nil"},
        {"Hauptstraße", "text Hauptstraße"},
    };
    // Each word is the only field of a block with one object, so a wrong value can come only from
    // reading that word.
    for (const auto& [word, value] : cases) {
        auto tile = emptyTile();
        std::string contents = "<KindNode,namedNodes>1" + line + "name" + line + word + line;
        tile->setFileContents(*String::withUTF8(contents));
        ASSERT_EQ(tile->namedNodes().count(), 1U) << word;
        EXPECT_EQ(typeAndValue(tile->namedNodes().objectAtIndex(0)->valueForKey("name"_key).get()), value) << word;
    }
    LogCapture log;
    // An unknown type letter gives no number and a log entry, even though the digits themselves
    // are readable.
    EXPECT_FALSE(numberForStringValue("7", 'x'));
    EXPECT_TRUE(log.contains("ATTENTION: Type x is not yet supported!"));
}

TEST(TextTiles, BlocksHeadersAndShortLines)
{
    // The first block names two properties, so the line "too short" with its single field makes no
    // object, and reading goes on with Tal. That leaves two places from three data lines.
    const std::string contents = "<KindNode,namedNodes>2" + line + "name" + field + "kind" + line
        + "Bergheim" + field + "place_town" + line
        + "too short" + line
        + "Tal" + field + "place_village" + line
        // A header without "," is no header: these lines are short data lines of the block before.
        + "<Highway>1" + line + "name" + line
        + "<Highway,highways>1" + line + "name" + field + "highway" + line + "Ring" + field + "motorway" + line
        + "<Way,ways>1" + line + "kind" + line + "natural_water" + line
        + "<Way,relations>1" + line + "kind" + line + "landuse_forest" + line;
    LogCapture log;
    auto all = emptyTile();
    // Reading reports success although the text holds short lines and a block for a list the tile
    // does not support.
    EXPECT_TRUE(all->setFileContents(*String::withUTF8(contents)));
    EXPECT_EQ(all->namedNodes().count(), 2U);
    ASSERT_EQ(all->highways().count(), 1U);
    EXPECT_EQ(as<Highway>(all->highways().firstObject())->kindCode(), VIZMapPath::waykindForString(*String::withUTF8("motorway")));
    // Only natural_water arrives here: the object of the relations block is also a Way, but the
    // name after the comma decides the list, and relations has none.
    EXPECT_EQ(all->ways().count(), 1U);
    EXPECT_TRUE(log.contains("Warning: relations is not suported!"));

    // A block that the white list lacks is skipped; the blocks after it are read.
    auto some = emptyTile();
    // The white list is matched against the list names after the comma in the header, not the
    // entity names before it.
    some->setFileContents(*String::withUTF8(contents), names({"namedNodes", "ways"}).get());
    EXPECT_EQ(some->namedNodes().count(), 2U);
    EXPECT_EQ(some->highways().count(), 0U);
    EXPECT_EQ(some->ways().count(), 1U);
}

TEST(TextTiles, SeparatorsInTextsShiftNoField)
{
    auto tile = emptyTile();
    auto place = make<KindNode>();
    place->initWithEntity(VIZMapTile::model()->entityNamed(*String::withUTF8("KindNode")).get());
    // Written unchanged, the first field mark would end the name at "Bar" and push the rest into
    // the kind.
    place->takeValue(String::withUTF8("Bar#{t}#Baz#{n}#Ende#{t}").get(), "name"_key, tile.get());
    place->takeValue(String::withUTF8("place_town").get(), "kind"_key, tile.get());
    auto keys = names({"name", "kind"});
    auto text = MutableString::string();
    exportHeaderIntoMutableString(*text, *String::withUTF8("KindNode"), *keys, String::withUTF8("namedNodes").get(), 1);
    LogCapture log;
    exportIntoMutableStringPropertyNames(*place, *text, *keys);
    EXPECT_TRUE(log.containsText("holds a separator"));
    auto read = emptyTile();
    read->setFileContents(*text);
    ASSERT_EQ(read->namedNodes().count(), 1U);
    // The export turns the braces of the marks into round brackets, and reading does not turn them
    // back, so such a name comes back altered while the kind stays in its place.
    EXPECT_EQ(as<String>(read->namedNodes().objectAtIndex(0)->valueForKey("name"_key))->utf8(), "Bar#(t)#Baz#(n)#Ende#(t)");
    EXPECT_EQ(as<String>(read->namedNodes().objectAtIndex(0)->valueForKey("kind"_key))->utf8(), "place_town");
}

TEST(TextTiles, LoadingOnALoaderThreadBuildsTheNodeLists)
{
    // The node list separates nodes by commas and the ID, x and y of a node by semicolons, so this
    // highway has two nodes with the IDs 1 and 2.
    const std::string contents = "<Highway,highways>1" + line + "publicID" + field + "highway" + field + "commaSeparatedNodes" + line + "!q#5" + field
        + "residential" + field + "1;8.51;50.11,2;8.52;50.12" + line;
    auto tile = emptyTile();
    tile->setFileContentsInBackground(String::withUTF8(contents));
    // Loading runs on another thread, so the highways may be looked at only after this wait has
    // succeeded.
    ASSERT_TRUE(tile->waitUntilLoaded(30));
    ASSERT_EQ(tile->highways().count(), 1U);
    auto* highway = as<Highway>(tile->highways().firstObject());
    ASSERT_EQ(highway->nodesArray().size(), 2U);
    // The highway's last node must be the one the tile finds under ID 2, so the node list and the
    // tile's lookup have to agree.
    EXPECT_EQ(highway->lastNode(), tile->nodeForNodeID(2));
}
