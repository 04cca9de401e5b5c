// Nodes, locations, hint paths and presentable objects: the value objects of everything drawn on
// a map, their key-value answers and their archive forms.

#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Formatters/FBFormatter.h"
#include "Baserik/Maps/SRHintPath.h"
#include "Baserik/Maps/SRMapLocation.h"
#include "Baserik/Maps/SRMapPresentableDictionary.h"
#include "Baserik/Maps/SRMapPresentableObject.h"
#include "Baserik/Maps/SRRectFunctions.h"
#include "LogCapture.h"
#include "MapTestSupport.h"
#include "ObjectAssertions.h"

#include "Platform/Core/Coding/KeyedArchiver.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Colors/Color.h"

#include <gtest/gtest.h>

TEST(MapNode, ValidityBoxesAreStrict)
{
    // In these rows a point valid in Europe is also valid in the world, but not the other way
    // round.
    struct Case {
        Point point;
        bool world;
        bool europe;
    };
    // The limits themselves are refused: 180 and -180 degrees of longitude and 80 of latitude are
    // outside, while 79.9999 is still inside. The Europe box is narrower, so 0.1 and 20 degrees
    // east and 5 degrees north fail there although they are valid in the world.
    const Case cases[] = {
        {makePoint(180, 0), false, false},
        {makePoint(-180, 0), false, false},
        {makePoint(10, 80), false, false},
        {makePoint(10, 79.9999), true, false},
        {makePoint(8.5, 50), true, true},
        {makePoint(0.1, 50), true, false},
        {makePoint(20, 50), true, false},
        {makePoint(8.5, 5), true, false},
        {makePoint(-70, 40), true, false},
    };
    for (const Case& testCase : cases) {
        // The coordinates are added to the message because the rows have no names.
        EXPECT_EQ(SRMapNode::isValidLocation(testCase.point), testCase.world) << testCase.point.x << " " << testCase.point.y;
        EXPECT_EQ(SRMapNode::isValidLocationInEurope(testCase.point), testCase.europe) << testCase.point.x << " " << testCase.point.y;
    }
}

TEST(MapNode, AnInvalidPointGivesNoNodeUnlessUnchecked)
{
    LogCapture log;
    // An invalid point is not an exception: the factory logs it and returns null, so callers have
    // to test the result.
    EXPECT_EQ(SRMapNode::nodeWithPoint(makePoint(400, 95)), nullptr);
    EXPECT_TRUE(log.contains("SRMapNode initWithPoint ..."));
    EXPECT_TRUE(log.contains("Invalid location {400, 95}"));
    // A location goes through the same check as a plain node; latitude 80 is just on the refused
    // limit.
    EXPECT_EQ(SRMapLocation::locationWithPoint(makePoint(10, 80)), nullptr);

    // The second argument switches the check off, which is the way to hold such a point at all.
    Ref<SRMapNode> unchecked = SRMapNode::initWithPoint(makePoint(400, 95), false);
    ASSERT_NE(unchecked, nullptr);
    Ref<SRMapNode> read = throughArchive(*unchecked);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->point(), makePoint(400, 95)) << "reading an archive does not check the point";
}

TEST(MapNode, TextsForTemplates)
{
    Ref<SRMapNode> node = SRMapNode::nodeWithPoint(makePoint(8.5, 50.123456));
    // Each coordinate is multiplied by 100000 and cut, not rounded: 50.123456 gives 5012345.6 and
    // is written as 5012345.
    EXPECT_EQ(node->nodeString()->utf8(), "850000 5012345");
    EXPECT_EQ(node->stringValue()->utf8(), "8.500000 50.123456");
    // Minutes are degrees times 60, printed with six decimals: 8.5 * 60 is 510, and 50.123456 * 60
    // is 3007.40736.
    EXPECT_EQ(node->xInMinutesString()->utf8(), "510.000000");
    EXPECT_EQ(node->yInMinutesString()->utf8(), "3007.407360");
    Ref<SRMapNode> other = SRMapNode::nodeWithPoint(makePoint(8.5, 50.123456));
    // Identifiers belong to the object and not to the position, so two nodes at the same point
    // must differ.
    EXPECT_NE(node->uniqueIdent()->utf8(), other->uniqueIdent()->utf8());
    EXPECT_EQ(node->uniqueIdent()->utf8().rfind("Node_", 0), 0u);
}

TEST(MapNode, KeyValueAnswers)
{
    Ref<SRMapNode> node = SRMapNode::nodeWithPoint(makePoint(8.5, 50));
    EXPECT_TRUE(equalObjects(node->valueForKey(*"x"_s), Number::numberWithDouble(8.5)));
    // The same scaling by 100000 as in the node text, asked for by key.
    EXPECT_EQ(mapTextOf(node->valueForKey(*"geoDecimalY"_s)), "5000000");
    // Null, not 0, as long as the node is no vehicle marker; once the marker is set below, the key
    // answers 1.
    EXPECT_EQ(node->valueForKey(*"isVehicleMarkerAsNumber"_s), nullptr);
    EXPECT_EQ(node->valueForKey(*"noSuchKey"_s), nullptr) << "an unknown key answers nil";
    // The key gives the bare identifier while the method of the same name puts "Node_" before it,
    // so the two are not interchangeable.
    std::string identity = mapTextOf(node->valueForKey(*"uniqueIdent"_s));
    EXPECT_EQ("Node_" + identity, node->uniqueIdent()->utf8());

    node->setVehicleMarker(true);
    EXPECT_TRUE(equalObjects(node->valueForKey(*"isVehicleMarkerAsNumber"_s), Number::numberWithInt(1)));
    // A vehicle marker answers a fixed identifier in place of its own, so this key no longer tells
    // two such nodes apart.
    EXPECT_EQ(mapTextOf(node->valueForKey(*"uniqueIdent"_s)), "Vehicle");
}

TEST(MapNode, FormatSuffixesAndKeyPaths)
{
    UserDefaults::standardUserDefaults().setObjectForKey(","_s.get(), *"NSDecimalSeparator"_s);
    // The separator has to be stored before this call for the formatters to use it. They are
    // created again after the default is removed, so that the comma does not stay in force for
    // later tests.
    FBFormatter::createFormatters();
    Ref<SRMapNode> node = SRMapNode::nodeWithPoint(makePoint(8.5, 50));
    // The part after the @ names a format applied to the value of the key before it, here five
    // decimals with the comma set above.
    EXPECT_EQ(mapTextOf(node->valueForKey(*"x@gpsString"_s)), "8,50000");
    UserDefaults::standardUserDefaults().removeObjectForKey(*"NSDecimalSeparator"_s);
    FBFormatter::createFormatters();

    Ref<SRMapLocation> location = SRMapLocation::locationWithPresentableObject(presentableAt(8.5, 50, "Depot").get());
    ASSERT_NE(location, nullptr);
    // A dot leads from one object to the next: first the location's object, then that object's
    // mark.
    EXPECT_EQ(mapTextOf(location->valueForKey(*"presentableObject.mark"_s)), "Depot");
}

// A key is true for a non-empty text or a number other than 0, and false for the number 0 or no
// value. A misspelled key therefore looks like a false one.
TEST(MapNode, TruthOfKeys)
{
    Ref<SRMapNode> node = SRMapNode::nodeWithPoint(makePoint(8.5, 50));
    EXPECT_TRUE(node->boolForKey(*"nodeString"_s)) << "a non-empty text";
    EXPECT_FALSE(node->boolForKey(*"isVehicleMarker"_s)) << "the number 0";
    EXPECT_FALSE(node->boolForKey(*"noSuchKey"_s)) << "nil";
    node->setVehicleMarker(true);
    EXPECT_TRUE(node->boolForKey(*"isVehicleMarker"_s));
}

TEST(MapLocation, TakesPositionLabelAndImageFromItsObject)
{
    LogCapture log;
    Ref<SRMapPresentableObject> depot = presentableAt(8.5, 50.25, "Depot");
    Ref<SRMapLocation> location = SRMapLocation::locationWithPresentableObject(depot.get());
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location->point(), makePoint(8.5, 50.25));
    EXPECT_EQ(location->mark()->utf8(), "Depot");
    // The image is looked up in three steps: the location's own, then that of its object, then the
    // fixed "dealer". The lines below fill the first two in reverse order.
    EXPECT_EQ(location->bitmap()->utf8(), "dealer") << "neither the location nor its object has an image";
    EXPECT_TRUE(log.contains("Got _mark Depot x 8.5 y 50.25"));

    depot->setBitmap("truck"_s.get());
    // The location was made before the object got its image, so the object is asked at the time of
    // the call.
    EXPECT_EQ(location->bitmap()->utf8(), "truck");
    location->setBitmap("flag"_s.get());
    EXPECT_EQ(location->bitmap()->utf8(), "flag");

    depot->setX(Number::numberWithFloat(9.5f).get());
    // Takes the position over from the object again after its x has changed; y stays at 50.25.
    EXPECT_TRUE(location->populatePropertiesFromObject(depot.get()));
    EXPECT_EQ(location->point(), makePoint(9.5, 50.25));
    depot->setMark("A & B"_s.get());
    // The label was changed after the last populate call and still shows, so it is read from the
    // object on demand. The ampersand is escaped for use in XML.
    EXPECT_EQ(location->quotedMark()->utf8(), "A &amp; B");
}

TEST(MapLocation, ObjectsWithoutValidPositionGiveNone)
{
    LogCapture log;
    auto withoutY = make<SRMapPresentableObject>();
    // Only x is set. One coordinate is not enough, and the missing y must not be taken as 0, which
    // would give a valid point.
    withoutY->setX(Number::numberWithInt(8).get());
    EXPECT_EQ(SRMapLocation::locationWithPresentableObject(withoutY.get()), nullptr);
    EXPECT_EQ(SRMapLocation::locationWithPresentableObject(nullptr), nullptr);
    // This object has both coordinates, but longitude 200 is outside the world box. That case is
    // logged like a plain invalid node.
    EXPECT_EQ(SRMapLocation::locationWithPresentableObject(presentableAt(200, 50, "far").get()), nullptr);
    EXPECT_TRUE(log.contains("Invalid location {200, 50}"));

    // An object outside the protocol is asked for "x" and "y" by key.
    auto dictionary = Dictionary::withEntries({{"x"_s, Number::numberWithDouble(7.25)}, {"y"_s, Number::numberWithDouble(51.5)}});
    // The dictionary has neither mark nor image, so the two coordinates are enough to make a
    // location.
    Ref<SRMapLocation> fromDictionary = SRMapLocation::locationWithPresentableObject(dictionary.get());
    ASSERT_NE(fromDictionary, nullptr);
    EXPECT_EQ(fromDictionary->point(), makePoint(7.25, 51.5));
}

TEST(MapLocation, ArchiveKeepsPointMarkAndImageOnly)
{
    Ref<SRMapLocation> location = SRMapLocation::locationWithPresentableObject(presentableAt(8.5, 50, "Depot").get());
    location->setBitmap("flag"_s.get());
    location->setVehicleMarker(true);
    Ref<SRMapLocation> read = throughArchive(*location);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->point(), makePoint(8.5, 50));
    // The label came from the object, which is not archived. It survives because it is written as
    // a text of the location.
    EXPECT_EQ(read->mark()->utf8(), "Depot");
    // Asks for the stored image because the plain getter falls back to "dealer" and would hide a
    // lost value.
    EXPECT_EQ(read->storedBitmap()->utf8(), "flag");
    EXPECT_EQ(read->presentableObject(), nullptr);
    // Set before writing, so the false here shows that the marker is dropped.
    EXPECT_FALSE(read->isVehicleMarker());
}

TEST(HintPath, ColourComponentsAndDominantColour)
{
    // A new path has component texts for a default blue but no colour object, so code that draws
    // it has to use the texts when the colour text is null.
    auto path = make<SRHintPath>();
    EXPECT_EQ(path->redColor()->utf8(), "0");
    EXPECT_EQ(path->greenColor()->utf8(), "0");
    EXPECT_EQ(path->blueColor()->utf8(), "160");
    EXPECT_EQ(path->colorString(), nullptr);

    struct Case {
        Ref<Color> color;
        const char* colorString;
        const char* dominant;
    };
    // Components are multiplied by 255 and cut: 0.9 gives 229.5 and so 229, 0.5 gives 127. The
    // largest of red, green and blue names the dominant colour, alpha plays no part, and the grey
    // with three equal parts has none.
    const Case cases[] = {
        {Color::colorWithDeviceRed(1.0, 0.2, 0.2, 1.0), "255_51_51_255", "red"},
        {Color::colorWithDeviceRed(0.1, 0.9, 0.1, 0.5), "25_229_25_127", "green"},
        {Color::colorWithDeviceRed(0, 0.2, 0.7, 1), "0_51_178_255", "blue"},
        {Color::colorWithDeviceRed(0.5, 0.5, 0.5, 1), "127_127_127_255", nullptr},
    };
    for (const Case& testCase : cases) {
        path->setColor(testCase.color.get());
        EXPECT_EQ(path->colorString()->utf8(), testCase.colorString);
        EXPECT_EQ(mapTextOf(path->dominantColorName()), testCase.dominant ? testCase.dominant : "nil") << testCase.colorString;
    }
    path->setColor(nullptr);
    // The 127 comes from the grey in the last row above. Removing the colour clears the colour
    // text but not the component texts, so the two can disagree afterwards.
    EXPECT_EQ(path->redColor()->utf8(), "127") << "a nil colour leaves the texts";
    EXPECT_EQ(path->colorString(), nullptr);
}

TEST(HintPath, ColourFromText)
{
    // Four parts are required; without the alpha part there is no colour, and alpha is not assumed
    // to be 255.
    EXPECT_EQ(SRHintPath::colorFromColorString("255_0_0"_s.get()), nullptr);
    EXPECT_EQ(SRHintPath::colorFromColorString(nullptr), nullptr);
    Ref<Color> red = SRHintPath::colorFromColorString("255_0_0_255"_s.get());
    ASSERT_NE(red, nullptr);
    // The parts are scaled back by 255, so 255 becomes 1 and 0 stays 0.
    EXPECT_TRUE(red->isEqual(Color::colorWithDeviceRed(1, 0, 0, 1).get()));
}

TEST(HintPath, NodeTextsAndTemplateKeys)
{
    auto nodes = Array::withObjects({SRMapNode::nodeWithPoint(makePoint(8.5, 50)), SRMapNode::nodeWithPoint(makePoint(8.51, 50.01))});
    Ref<SRHintPath> path = SRHintPath::pathWithArray(nodes, nullptr);
    // Because the array is shared, a caller passing a mutable one and changing it later changes
    // the path too.
    EXPECT_EQ(path->nodes(), nodes) << "the array is kept, not copied";
    EXPECT_EQ(path->numberOfNodes(), 2u);
    // An index past the end answers null instead of throwing.
    EXPECT_EQ(path->nodeAtIndex(2), nullptr);
    EXPECT_EQ(path->storedWidthFactor(), 2.0f);
    // The nodes' own texts joined by spaces, x before y. The minutes below are joined by a bar
    // instead, with 8.51 * 60 giving 510.6.
    EXPECT_EQ(mapTextOf(path->valueForKey(*"nodesString"_s)), "850000 5000000 851000 5001000");
    EXPECT_EQ(mapTextOf(path->valueForKey(*"xInMinutesNodesString"_s)), "510.000000|510.600000");
    // The key answers 1 while the stored factor is 2.0, so a template does not see the stored
    // value unchanged.
    EXPECT_EQ(mapTextOf(path->valueForKey(*"widthFactor"_s)), "1");
    EXPECT_EQ(mapTextOf(path->valueForKey(*"uniqueIdent"_s)).rfind("Path_", 0), 0u);
}

TEST(HintPath, ArchiveKeepsNodesAndComponentTexts)
{
    auto nodes = Array::withObjects({SRMapNode::nodeWithPoint(makePoint(8.5, 50))});
    Ref<SRHintPath> path = SRHintPath::pathWithArray(nodes, Color::colorWithDeviceRed(1.0, 0.2, 0.2, 1.0).get());
    // Set only to show below that the name is not archived.
    path->setName("Tour"_s.get());
    Ref<SRHintPath> read = throughArchive(*path);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->numberOfNodes(), 1u);
    EXPECT_EQ(read->nodeAtIndex(0)->point(), makePoint(8.5, 50));
    EXPECT_EQ(read->redColor()->utf8(), "255");
    EXPECT_EQ(read->greenColor()->utf8(), "51");
    EXPECT_EQ(read->blueColor()->utf8(), "51");
    EXPECT_EQ(read->colorString(), nullptr) << "no colour object crosses the archive";
    EXPECT_EQ(read->name(), nullptr);
}

TEST(MapPresentableObject, PointsAndCopies)
{
    Ref<SRMapPresentableObject> presentable = SRMapPresentableObject::initWithPoint(makePoint(8.123456789, 50.1));
    // The coordinates are kept as single-precision numbers, so 8.123456789 does not come back
    // exactly. The expected values are therefore float literals; doubles would not compare equal.
    EXPECT_EQ(presentable->point(), makePoint(8.123456789f, 50.1f)) << "single precision";
    EXPECT_EQ(SRMapPresentableObject::pointFromMapPresentableObject(*presentable), makePoint(8.123456789f, 50.1f));
    // An object without coordinates gives the zero point and no error, so the result alone does
    // not tell a missing position from a real (0, 0).
    EXPECT_EQ(SRMapPresentableObject::pointFromMapPresentableObject(*make<SRMapPresentableObject>()), Point {});

    presentable->setMark("Depot"_s.get());
    presentable->setObjectStringIdentifier("17"_s.get());
    presentable->setInfoText("open all day"_s.get());
    // Makes a new object from the values of another. It takes over the mark and the identifier but
    // not the info text, so it is not a full copy.
    Ref<SRMapPresentableObject> copied = SRMapPresentableObject::initWithPresentableObject(presentable.get());
    EXPECT_EQ(copied->mark()->utf8(), "Depot");
    EXPECT_EQ(copied->objectStringIdentifier()->utf8(), "17");
    EXPECT_EQ(copied->infoText(), nullptr);
}

TEST(MapPresentableObject, ArchiveKeepsPositionImageLabelAndIdentifier)
{
    Ref<SRMapPresentableObject> presentable = presentableAt(8.5, 50, "Depot");
    presentable->setBitmap("truck"_s.get());
    presentable->setObjectStringIdentifier("17"_s.get());
    // Given a value so that the null after reading proves the field was left out.
    presentable->setInfoText("open all day"_s.get());
    Ref<SRMapPresentableObject> read = throughArchive(*presentable);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->point(), makePoint(8.5, 50));
    EXPECT_EQ(read->bitmap()->utf8(), "truck");
    EXPECT_EQ(read->mark()->utf8(), "Depot");
    EXPECT_EQ(read->objectStringIdentifier()->utf8(), "17");
    EXPECT_EQ(read->infoText(), nullptr);
}

TEST(MapPlatformCoder, NodesCarryTheirPointUnderItsKeyAndDecodeChecked)
{
    Ref<Dictionary> coded = KeyedArchiver::archivedRootObject(*SRMapNode::nodeWithPoint(makePoint(8.5, 50.25)));
    // The class name is stored beside the fields, and decoding uses it to choose what to make.
    EXPECT_EQ(mapTextOf(Ref<Object>(coded->objectForKey("$class"))), "SRMapNode");
    // The point is coded as one text under a single key, not as two numbers.
    EXPECT_EQ(mapTextOf(Ref<Object>(coded->objectForKey("point"))), "{8.5, 50.25}");
    auto node = as<SRMapNode>(KeyedUnarchiver::unarchiveObjectWithRootDictionary(*coded));
    ASSERT_TRUE(node);
    EXPECT_EQ(node->point(), makePoint(8.5, 50.25));

    // The system archive keeps any point; the platform coder's reading refuses an invalid one.
    Ref<SRMapNode> outside = SRMapNode::initWithPoint(makePoint(400, 95), false);
    // Decoding goes through the validity check and gives null, so a node made unchecked can be
    // coded here but not read back.
    EXPECT_EQ(KeyedUnarchiver::unarchiveObjectWithRootDictionary(*KeyedArchiver::archivedRootObject(*outside)), nullptr);
    EXPECT_EQ(throughArchive(*outside)->point(), makePoint(400, 95));

    Ref<SRMapLocation> location = SRMapLocation::locationWithPoint(makePoint(8, 50), "Depot"_s.get());
    // Cast to the location class, as a plain node with the right point would otherwise pass
    // unnoticed.
    auto decodedLocation = as<SRMapLocation>(KeyedUnarchiver::unarchiveObjectWithRootDictionary(*KeyedArchiver::archivedRootObject(*location)));
    ASSERT_TRUE(decodedLocation) << "a location decodes as a location";
    EXPECT_EQ(decodedLocation->point(), makePoint(8, 50));
}

TEST(MapPlatformCoder, PresentableObjectsCarryTheirFieldsInOrderWithoutKeys)
{
    Ref<SRMapPresentableObject> presentable = presentableAt(8.5, 49.75, "Shop");
    presentable->setObjectStringIdentifier("42"_s.get());
    presentable->setInfoText("stays behind"_s.get());
    Ref<Dictionary> coded = KeyedArchiver::archivedRootObject(*presentable);
    EXPECT_EQ(coded->count(), 5u) << "class, x, y, mark and identifier; no bitmap";
    // Fields without keys are numbered from 0 in the order in which they are coded. Reading
    // depends on the same order, so a field added in the middle would shift those after it.
    EXPECT_EQ(mapTextOf(Ref<Object>(coded->objectForKey("$3"))), "Shop") << "the fourth field is the mark";

    auto decoded = as<SRMapPresentableObject>(KeyedUnarchiver::unarchiveObjectWithRootDictionary(*coded));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->point(), makePoint(8.5, 49.75));
    // The field was not coded at all, and decoding has to accept that and leave it null.
    EXPECT_EQ(decoded->bitmap(), nullptr);
    EXPECT_EQ(mapTextOf(decoded->mark()), "Shop");
    EXPECT_EQ(mapTextOf(decoded->objectStringIdentifier()), "42");
    EXPECT_EQ(decoded->infoText(), nullptr);

    // Only what the coder can carry is coded, and only registered classes are made.
    auto withRepresented = SRMapPresentableObject::initWithRepresentedObject(make<Object>().get());
    // A plain Object stands for something the coder cannot carry. Coding must pass over it without
    // trying.
    EXPECT_NO_THROW(KeyedArchiver::archivedRootObject(*withRepresented)) << "the represented object is not coded";
    auto unknown = MutableDictionary::dictionary();
    unknown->setObjectForKey("SRHintPath"_s.get(), "$class");
    // The dictionary holds only the name of a class that is not registered. The answer is null,
    // not an exception.
    EXPECT_EQ(KeyedUnarchiver::unarchiveObjectWithRootDictionary(*unknown), nullptr);
}

TEST(MapPresentableDictionary, AnswersItsEntriesUnchanged)
{
    // Four objects for five keys: a surplus key is allowed and simply has no entry. Too few keys
    // for the objects throw, as the last line of the test shows.
    auto objects = Array::withObjects({Number::numberWithDouble(8.5), "50.25"_s, "Depot"_s, "12 trucks"_s});
    auto keys = Array::withObjects({"x"_s, "y"_s, "mark"_s, "a.b"_s, "spare"_s});
    Ref<SRMapPresentableDictionary> presentable = SRMapPresentableDictionary::initWithObjects(*objects, *keys);
    EXPECT_EQ(mapTextOf(presentable->valueForKey(*"a.b"_s)), "12 trucks") << "no key paths";
    // The number is taken from the start of the text, so "12 trucks" gives 12. A missing key gives
    // 0 and cannot be told from a stored 0.
    EXPECT_EQ(presentable->integerForKey(*"a.b"_s), 12);
    EXPECT_EQ(presentable->integerForKey(*"missing"_s), 0);
    EXPECT_EQ(presentable->mark()->utf8(), "Depot");
    EXPECT_EQ(presentable->bitmap(), nullptr);
    Ref<SRMapLocation> location = SRMapLocation::locationWithPresentableObject(presentable.get());
    ASSERT_NE(location, nullptr);
    // The y entry is the text "50.25", so a coordinate may be given as a text as well as a number.
    EXPECT_EQ(location->point(), makePoint(8.5, 50.25));

    EXPECT_THROW(SRMapPresentableDictionary::initWithObjects(*objects, *Array::withObjects({"x"_s})), InvalidArgumentException);
}

TEST(MapRectFunctions, UnionAndNormalisedRectangles)
{
    // A negative size moves the origin by that amount and then turns positive: 10 - 4 is 6 and 10
    // - 6 is 4. The same area is described from its other corner.
    EXPECT_EQ(NSNormalizedRect(makeRect(10, 10, -4, -6)), makeRect(6, 4, 4, 6));
    EXPECT_EQ(NSNormalizedRect(makeRect(1, 2, 3, 4)), makeRect(1, 2, 3, 4));
    // The empty rectangle at the zero point still pulls the union there, giving 3 by 4 instead of
    // the 1 by 1 of the other rectangle. Callers have to leave out empty rectangles themselves.
    EXPECT_EQ(NSFixedUnionRect(makeRect(0, 0, 0, 0), makeRect(2, 3, 1, 1)), makeRect(0, 0, 3, 4))
        << "an empty rectangle counts like any other";
    // The width is expected as a sum of floats because the union is computed in single precision,
    // where 0.1 + 1 is not the double 1.1.
    EXPECT_EQ(NSFixedUnionRect(makeRect(0.1, 0, 1, 1), makeRect(0, 0, 1, 1)), makeRect(0, 0, 0.1f + 1.0f, 1));
}
