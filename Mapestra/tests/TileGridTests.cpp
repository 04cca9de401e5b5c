/*
 * Exercises the tile grid of the map: coordinates become integers of tenths or hundredths of a
 * degree, the integers become tile keys such as 8.5_50.1, and keys are read back into coarser keys
 * and rectangles. Several tests set the double path beside the decimal one, so a change of
 * rounding in either shows as a difference between them. Later tests cover points and rectangles
 * read from text, the qualifiers that select objects inside a rectangle, and the server
 * configuration. The configuration tests share state of the process: the last one must be the
 * first in its process to ask for the shared configuration.
 */
#include "Mapestra/Tiles/VIZMapServerConfiguration.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Mapestra/Tiles/VIZPoint.h"
#include "Mapestra/Tiles/VIZRect.h"

#include "Baserik/Formatters/FBNumberFormatter.h"
#include "Baserik/Numbers/SRNumberExtension.h"
#include "Baserik/tests/LogCapture.h"
#include "Baserik/tests/ResourceTestTree.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Expected values are built from text, so 8.53 enters a comparison as a decimal and does not pass
// through a double first.
Ref<DecimalNumber> decimal(const char* text) { return DecimalNumber::decimalNumberWithString(*String::withUTF8(text)); }

// A null string becomes "(nil)", so a table can name it as the expected result and a failed
// comparison prints it instead of reading through null.
std::string textOf(const Ref<String>& text) { return text ? text->utf8() : "(nil)"; }

// Null counts as unequal, so an expectation fails rather than crashes when a parser returned
// nothing.
bool sameValue(const Ref<DecimalNumber>& value, const char* expected) { return value && value->isEqual(decimal(expected).get()); }

} // namespace

// Rough integers count tenths of a degree, floored to a multiple of the level's tile size: 20
// tenths at level 0, 2 at level 1, 1 at level 2. 8.53 therefore gives 80, 84 and 85. The floor
// goes toward minus infinity, so -0.05 belongs to the tiles that start at -20, -2 and -1, not to
// those at 0.
TEST(TileGrid, RoughAndFineIntegers)
{
    struct Case {
        double value;
        int level0, level1, level2;
        int fine;
    };
    // The row for 0.6 shows that a level cannot be derived from a finer one here: level 2 gives 6,
    // which is already even, yet level 1 gives 4.
    const Case cases[] = {
        {8.53, 80, 84, 85, 853},
        {50.17, 500, 500, 501, 5017},
        {-0.05, -20, -2, -1, -5},
        {0.6, 0, 4, 6, 60}, // 0.6 / 0.2 lies just below 3
        {-2.0, -20, -20, -20, -200},
        {0.0, 0, 0, 0, 0},
        {0.99999999, 0, 8, 9, 100}, // the fine integer is taken of the six-decimal text 1.000000
        {179.99, 1780, 1798, 1799, 17999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(VIZMapTile::roughIntegerForDouble(c.value, 0), c.level0);
        EXPECT_EQ(VIZMapTile::roughIntegerForDouble(c.value, 1), c.level1);
        EXPECT_EQ(VIZMapTile::roughIntegerForDouble(c.value, 2), c.level2);
        EXPECT_EQ(VIZMapTile::fineIntegerForDouble(c.value), c.fine);
    }
    // A level outside 0 to 2 yields 0, which is also the integer of 0.0, so the result alone does
    // not tell that the level was invalid.
    for (int level : {-1, 3})
        EXPECT_EQ(VIZMapTile::roughIntegerForDouble(8.53, level), 0) << level;
}

// The fine integer read from the digits of the six-decimal text equals the decimal reading of that
// text, for points on earth and for values at and beside the hundredths' edges.
TEST(TileGrid, FineIntegersEqualTheDecimalReadingOfTheirText)
{
    // The fixed seed repeats the same values on each run with the same standard library, so a
    // failing coordinate can be found again.
    std::mt19937 random(96);
    std::uniform_real_distribution<double> coordinate(-180.0, 180.0);
    std::vector<double> values;
    for (int count = 0; count < 20000; ++count)
        values.push_back(coordinate(random));
    // The offsets lie around half a millionth, where the sixth decimal rounds one way or the
    // other. 1.00 - 4e-7 is written 1.000000 and gives 100; 1.00 - 6e-7 is written 0.999999 and
    // gives 99.
    for (int hundredths = -300; hundredths <= 300; ++hundredths)
        for (double offset : {0.0, 1e-7, -1e-7, 4e-7, -4e-7, 6e-7, -6e-7, 5e-7, -5e-7, 5e-7 + 1e-12, 5e-7 - 1e-12, 1.5e-6, -1.5e-6})
            values.push_back(hundredths / 100.0 + offset);
    // Beyond the earth up to the text path's limit, and on the halves of millionths, where only
    // the six-decimal text's rounding tells.
    std::uniform_real_distribution<double> large(-9.999e6, 9.999e6);
    // Divided by 1e6, these bounds are the same 9.999e6 as above. A millionth count of this size
    // plus a half is still exact in a double, so rounding enters only with the division.
    std::uniform_int_distribution<int64_t> millionths(-9'999'000'000'000, 9'999'000'000'000);
    for (int count = 0; count < 20000; ++count) {
        values.push_back(large(random));
        values.push_back((static_cast<double>(millionths(random)) + 0.5) / 1e6);
    }
    for (double value : values) {
        char text[32];
        // Both sides must round alike: the decimal side gets exactly the digits printed here. The
        // longest text, such as -9998999.999999, has 15 characters and fits the buffer.
        std::snprintf(text, sizeof text, "%.6f", value);
        ASSERT_EQ(VIZMapTile::fineIntegerForDouble(value), VIZPoint::fineIntegerForDecimalNumber(*decimal(text))) << text;
    }
}

// Keys written from the integers equal the decimal writing of the integer over ten or a hundred,
// rounded half up to hundredths and written with one or two fraction digits, over the earth's
// range of both.
TEST(TileGrid, KeysEqualTheDecimalWritingOfTheirIntegers)
{
    // The range is that of the hundredths, -180 to 180 degrees. Read as tenths the same integers
    // reach ten times as far, which covers the earth's range as well.
    for (int32_t value = -18000; value <= 18000; ++value) {
        const std::string rough = FBNumberFormatter::stringForNumber(decimalWithFloat(static_cast<float>(value / 10.0)).get(), 1)->utf8();
        const std::string fine = FBNumberFormatter::stringForNumber(decimalWithFloat(static_cast<float>(value / 100.0)).get(), 2)->utf8();
        // The fixed second coordinate checks sign and padding along the way: -3 tenths must be
        // written -0.3, and 7 hundredths 0.07 with the zero before the 7.
        ASSERT_EQ(textOf(VIZMapTile::keyForRoughX(value, -3)), rough + "_-0.3") << value;
        ASSERT_EQ(textOf(VIZMapTile::keyForFineX(value, 7)), fine + "_0.07") << value;
    }
}

// The size in degrees and the size in tenths must describe the same tile, as 2.0 degrees and 20
// tenths do. Unknown levels have size 0, so a caller has to rule them out before dividing by it.
TEST(TileGrid, SizesOfTheLevels)
{
    struct Case {
        int level;
        double size;
        int intSize;
    };
    const Case cases[] = {{0, 2.0, 20}, {1, 0.2, 2}, {2, 0.1, 1}, {3, 0, 0}, {-1, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(VIZMapTile::sizeForDetailLevel(c.level), c.size) << c.level;
        EXPECT_EQ(VIZMapTile::intSizeForDetailLevel(c.level), c.intSize) << c.level;
    }
}

// Each pair of integers is written in both units: 85 is 8.5 in tenths and 0.85 in hundredths. The
// sign has to survive a whole part of zero: -1 must become -0.1, although -1 / 10 is 0 in integer
// arithmetic.
TEST(TileGrid, KeyTexts)
{
    struct Case {
        int x, y;
        const char* roughKey;
        const char* fineKey;
    };
    const Case cases[] = {
        {85, 501, "8.5_50.1", "0.85_5.01"},
        {-20, 460, "-2.0_46.0", "-0.20_4.60"},
        {0, 0, "0.0_0.0", "0.00_0.00"},
        {-1, 501, "-0.1_50.1", "-0.01_5.01"},
        {853, 5017, "85.3_501.7", "8.53_50.17"},
        {-5, -1799, "-0.5_-179.9", "-0.05_-17.99"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VIZMapTile::keyForRoughX(c.x, c.y)->utf8(), c.roughKey);
        EXPECT_EQ(VIZMapTile::keyForFineX(c.x, c.y)->utf8(), c.fineKey);
    }
}

// The key of a point names the corner of its tile with the smaller x and y. 8.53 floors to 80, 84
// and 85 tenths, which are written 8.0, 8.4 and 8.5.
TEST(TileGrid, KeysOfPoints)
{
    const Point point {8.53, 50.17};
    struct Case {
        int level;
        const char* key;
    };
    const Case cases[] = {{0, "8.0_50.0"}, {1, "8.4_50.0"}, {2, "8.5_50.1"}};
    for (const Case& c : cases) {
        EXPECT_EQ(VIZMapTile::mapTileKeyForPoint(point, c.level)->utf8(), c.key);
        EXPECT_EQ(textOf(VIZMapTile::hashKeyForPointDetailLevel(point, c.level)), c.key);
    }
    // No level check here; the hash keys check.
    EXPECT_EQ(VIZMapTile::mapTileKeyForPoint(point, 3)->utf8(), "0.0_0.0");
    EXPECT_FALSE(VIZMapTile::hashKeyForPointDetailLevel(point, 3));
    // Hash levels are numbered apart from detail levels: 0 is the rough key of the 0.1 degree
    // tile, 1 the fine key in hundredths, and 2 is already outside and gives null.
    EXPECT_EQ(textOf(VIZMapTile::hashKeyForPointHashLevel(point, 0)), "8.5_50.1");
    EXPECT_EQ(textOf(VIZMapTile::hashKeyForPointHashLevel(point, 1)), "8.53_50.17");
    EXPECT_FALSE(VIZMapTile::hashKeyForPointHashLevel(point, 2));
    // West of zero the tile starts below the coordinate: -0.05 lies in the tile from -0.1, and
    // -1.9 at level 0 in the one from -2.0.
    EXPECT_EQ(VIZMapTile::mapTileKeyForPoint(Point {-0.05, 50.17}, 2)->utf8(), "-0.1_50.1");
    EXPECT_EQ(VIZMapTile::mapTileKeyForPoint(Point {-1.9, 46.05}, 0)->utf8(), "-2.0_46.0");
}

// A key is made coarser from its own text, without the point it came from. 8.5 is 85 tenths,
// floored to 84 at level 1 and to 80 at level 0; -0.1 goes down to -0.2 and -2.0.
TEST(TileGrid, KeysOfCoarserTilesAndTileRectangles)
{
    struct Case {
        const char* key;
        unsigned level;
        const char* coarser;
    };
    // Level 2 is the finest, so it and the larger 7 leave the key as it is. A key without an x or
    // without the underscore gives null.
    const Case cases[] = {
        {"8.5_50.1", 2, "8.5_50.1"}, {"8.5_50.1", 7, "8.5_50.1"}, {"8.5_50.1", 1, "8.4_50.0"}, {"8.5_50.1", 0, "8.0_50.0"},
        {"-0.1_50.1", 1, "-0.2_50.0"}, {"-0.1_50.1", 0, "-2.0_50.0"}, {"_50.1", 1, "(nil)"}, {"8.5", 0, "(nil)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textOf(VIZMapTile::mapTileKeyFromRoughHashKey(*String::withUTF8(c.key), c.level)), c.coarser) << c.key << " " << c.level;

    // The key supplies only the origin; the side length is the caller's and has to match the level
    // the key was made for.
    EXPECT_EQ(VIZMapTile::rectForMapTileKey(*"8.5_50.1"_s, 0.1f), makeRect(8.5f, 50.1f, 0.1f, 0.1f));
    EXPECT_EQ(VIZMapTile::rectForMapTileKey(*"-2.0_46.0"_s, 2.0f), makeRect(-2, 46, 2, 2));
    // A key with one coordinate gives the empty rectangle.
    EXPECT_EQ(VIZMapTile::rectForMapTileKey(*"8.5"_s, 0.1f), Rect {});
}

TEST(TilePoints, TextsAndIntegersOfDecimals)
{
    Ref<VIZPoint> point = VIZPoint::pointWithString(*"8.53_50.17"_s);
    ASSERT_TRUE(point);
    EXPECT_TRUE(sameValue(point->x(), "8.53"));
    EXPECT_TRUE(sameValue(point->y(), "50.17"));
    // Only the coordinates and the blank before them are looked for, so the beginning of the
    // description may change without failing here.
    EXPECT_NE(point->description()->utf8().find(" 8.53,50.17"), std::string::npos) << point->description()->utf8();
    // Both halves must be there and be numbers; otherwise there is no point at all rather than one
    // with a missing part.
    EXPECT_FALSE(VIZPoint::pointWithString(*"8.53"_s));
    EXPECT_FALSE(VIZPoint::pointWithString(*"east_north"_s));
    ASSERT_TRUE(VIZPoint::pointWithxString(*"-0.05"_s, *"46"_s));

    EXPECT_EQ(VIZPoint::fineIntegerForDecimalNumber(*decimal("8.53")), 853);
    // The decimal form floors too: -0.051 is -5.1 hundredths and becomes -6.
    EXPECT_EQ(VIZPoint::fineIntegerForDecimalNumber(*decimal("-0.051")), -6);

    struct Case {
        const char* value;
        int level;
        int rough;
    };
    // In decimals 0.6 is exactly three tiles of 0.2, so level 1 gives 6. 7.85 is 78.5 tenths and
    // is floored to 78, not rounded to 79.
    const Case cases[] = {
        {"0.6", 1, 6}, {"8.53", 2, 85}, {"8.53", 1, 84}, {"8.53", 0, 80}, {"7.85", 2, 78}, {"-0.05", 2, -1}, {"-0.05", 0, -20}, {"50.0", 2, 500}, {"0.6", 3, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VIZPoint::roughIntegerForDecimalNumber(*decimal(c.value), c.level), c.rough) << c.value << " " << c.level;
    // A grid line in decimal: the tile above by decimals, the tile below by doubles.
    EXPECT_EQ(VIZMapTile::roughIntegerForDouble(0.6, 1), 4);
}

// The text holds x, y, width and height, while the bounding box holds two corners: 7.5 + 0.35 =
// 7.85 and 50.0 + 0.15 = 50.15.
TEST(TileRects, TextsAndForms)
{
    Ref<VIZRect> rect = VIZRect::rectWithString(*"7.5,50.0,0.35,0.15"_s);
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->rectString()->utf8(), "7.5,50.0,0.35,0.15");
    EXPECT_EQ(rect->boundingBoxString()->utf8(), "7.5,50.0,7.85,50.15");
    EXPECT_EQ(rect->description()->utf8(), "{7.5,50.0,0.35,0.15}");
    // The four numbers of the SRRect are those of the bounding box, so the last two are the far
    // corner and not the size.
    EXPECT_EQ(rect->rect(), (SRRect {7.5, 50.0, 7.85, 50.15}));
    Ref<Dictionary> dictionary = rect->rectDic();
    EXPECT_TRUE(sameValue(Ref<DecimalNumber>(as<DecimalNumber>(dictionary->objectForKey("height"))), "0.15"));
    EXPECT_EQ(dictionary->count(), 4u);

    // Exactly four numeric parts are required; three, five, none or a word in place of a number
    // give null.
    for (const char* text : {"7.5,50.0,0.35", "7.5,50.0,0.35,0.15,1", "", "7.5,50.0,wide,0.15"})
        EXPECT_FALSE(VIZRect::rectWithString(*String::withUTF8(text))) << text;

    // From a platform rectangle: each part as a float, half up to hundredths.
    Ref<VIZRect> fromRect = make<VIZRect>(makeRect(7.125, -0.125, 0.333, 2));
    // 7.125 and -0.125 are exact as floats and so are true ties. Half up means toward plus
    // infinity: 7.125 becomes 7.13, but -0.125 becomes -0.12.
    EXPECT_EQ(fromRect->rectString()->utf8(), "7.13,-0.12,0.33,2.00");
}

// The expected sizes are the floored far corner minus the floored origin plus one tenth. At level
// 2, 7.5 to 7.85 runs from 75 to 78 tenths, which makes 4 tenths or 0.4. At level 1 it runs from
// 74 to 78 and makes 0.5; at level 0 both ends fall on 60 and leave 0.1.
TEST(TileRects, GridRectanglesCoverTheText)
{
    struct Case {
        const char* text;
        int level;
        const char* grid; // x, y, width, height
    };
    const Case cases[] = {
        {"7.5,50.0,0.35,0.15", 2, "7.5,50,0.4,0.2"},
        // One tenth of a degree into the last column and row, at every level.
        {"7.5,50.0,0.35,0.15", 1, "7.4,50,0.5,0.1"},
        {"7.5,50.0,0.35,0.15", 0, "6,50,0.1,0.1"},
        {"-0.05,46.0,0.1,0.1", 2, "-0.1,46,0.2,0.2"},
    };
    for (const Case& c : cases) {
        Ref<VIZRect> grid = VIZRect::roughIntegerRectWithString(*String::withUTF8(c.text), c.level);
        ASSERT_TRUE(grid) << c.text;
        Ref<VIZRect> expected = VIZRect::rectWithString(*String::withUTF8(c.grid));
        // The parts are compared as decimals through pointers to the accessors, so the table may
        // write 50 or 6 without matching the digits of the rectangle's own text.
        for (auto part : {&VIZRect::x, &VIZRect::y, &VIZRect::width, &VIZRect::height})
            EXPECT_TRUE(((*grid).*part)()->isEqual(((*expected).*part)().get())) << c.text << " at " << c.level << ": " << grid->rectString()->utf8();
    }
    // Without a level the finest grid, level 2, applies.
    EXPECT_EQ(VIZRect::roughIntegerRectWithString(*"7.5,50.0,0.35,0.15"_s)->rectString()->utf8(),
        VIZRect::roughIntegerRectWithString(*"7.5,50.0,0.35,0.15"_s, 2)->rectString()->utf8());
    EXPECT_FALSE(VIZRect::roughIntegerRectWithString(*"7.5,50.0,0.35"_s));
}

// A rectangle turns into four conditions, the lower and upper bound of x and then those of y.
// Their order is fixed by this test, since the loop compares by index.
TEST(TileRects, QualifiersOfObjectsInside)
{
    const Rect rect = makeRect(8.5, 50.1, 0.1, 0.1);
    Ref<Array> qualifiers = VIZMapTile::nodeQualifiersForRect(rect);
    ASSERT_EQ(qualifiers->count(), 4u);
    const char* selectors[] = {"isGreaterThanOrEqualTo:", "isLessThanOrEqualTo:", "isGreaterThanOrEqualTo:", "isLessThanOrEqualTo:"};
    const char* keys[] = {"x", "x", "y", "y"};
    // The bounds are floats because the number is read with floatValue; a double 8.6 would not
    // equal the float nearest to it.
    const float bounds[] = {8.5f, 8.6f, 50.1f, 50.2f};
    for (size_t index = 0; index < 4; ++index) {
        auto* qualifier = as<OVKeyValueQualifier>(qualifiers->objectAtIndex(index));
        ASSERT_TRUE(qualifier);
        EXPECT_EQ(qualifier->key()->utf8(), keys[index]);
        EXPECT_EQ(qualifier->selector().name(), selectors[index]);
        EXPECT_EQ(as<Number>(qualifier->value().get())->floatValue(), bounds[index]);
    }
    // Joins the conditions with a logical and, and stops at the first that fails. An empty array
    // would accept any object, so the count is asserted before.
    auto inside = [&](Array& conditions, Object& object) {
        for (size_t index = 0; index < conditions.count(); ++index) {
            if (!as<OVQualifier>(conditions.objectAtIndex(index))->evaluateWithObject(&object))
                return false;
        }
        return true;
    };
    // A dictionary can play the node because the qualifiers fetch their values by key.
    auto node = [](float x, float y) { return Dictionary::withEntries({{"x"_s, Number::numberWithFloat(x)}, {"y"_s, Number::numberWithFloat(y)}}); };
    EXPECT_TRUE(inside(*qualifiers, *node(8.55f, 50.15f)));
    EXPECT_TRUE(inside(*qualifiers, *node(8.6f, 50.1f))); // the edges belong to the rectangle
    EXPECT_FALSE(inside(*qualifiers, *node(8.61f, 50.15f)));

    // The same bounds apply one step deeper: location.x is followed through the dictionary stored
    // under location.
    Ref<Array> polterQualifiers = VIZMapTile::polterQualifiersForRect(rect);
    ASSERT_EQ(polterQualifiers->count(), 4u);
    EXPECT_EQ(as<OVKeyValueQualifier>(polterQualifiers->objectAtIndex(0))->key()->utf8(), "location.x");
    EXPECT_EQ(as<OVKeyValueQualifier>(polterQualifiers->objectAtIndex(3))->key()->utf8(), "location.y");
    auto pile = Dictionary::withEntries({{"location"_s, node(8.55f, 50.15f)}});
    EXPECT_TRUE(inside(*polterQualifiers, *pile));
}

// Gives the configuration tests a fixture of their own; they lay out their files with its write
// and find them below its root.
class MapServerConfigurationTest : public ResourceTestTree { };

TEST_F(MapServerConfigurationTest, ReadsItsKeysAndNeverLogsThePassword)
{
    // Begins before the first read, so the checks at the end cover the messages of all the reads
    // in this test.
    LogCapture log;
    // The quoted password contains a semicolon, the character that ends an entry, so a parser that
    // split there would lose the 42.
    auto written = write("etc/VIZMapServer.conf", R"({ path = "/srv/VIZ"; database = Karten; host = kartenhost; user = MAPS; password = "Geheim;42"; })");
    auto configuration = VIZMapServerConfiguration::readFromFile(*written);
    ASSERT_TRUE(configuration);
    EXPECT_EQ(textOf(configuration->path()), "/srv/VIZ");
    EXPECT_EQ(textOf(configuration->database()), "Karten");
    EXPECT_EQ(textOf(configuration->host()), "kartenhost");
    EXPECT_EQ(textOf(configuration->user()), "MAPS");
    EXPECT_EQ(textOf(configuration->password()), "Geheim;42");
    // The default path lies below the tree's root, which is how the next test can supply the
    // shared configuration.
    EXPECT_EQ(VIZMapServerConfiguration::filePath()->utf8(), root->utf8() + "/etc/VIZMapServer.conf");

    // A file without path reads with none. A damaged file whose parser stops at the password (a
    // lone "§"), and one that holds no dictionary, are logged without their contents.
    auto noPath = write("etc/NoPath.conf", R"({ host = kartenhost; password = Geheim; })");
    ASSERT_TRUE(VIZMapServerConfiguration::readFromFile(*noPath));
    EXPECT_FALSE(VIZMapServerConfiguration::readFromFile(*noPath)->path());
    auto damaged = write("etc/Damaged.conf", R"({ path = "/srv/VIZ"; password = §; })");
    EXPECT_FALSE(VIZMapServerConfiguration::readFromFile(*damaged));
    auto listed = write("etc/Listed.conf", R"(( Geheim, Wort ))");
    EXPECT_FALSE(VIZMapServerConfiguration::readFromFile(*listed));
    EXPECT_FALSE(VIZMapServerConfiguration::readFromFile(*String::withUTF8(root->utf8() + "/etc/Missing.conf")));
    EXPECT_TRUE(log.containsText("Damaged.conf cannot be read as a property list"));
    EXPECT_TRUE(log.containsText("Listed.conf holds no dictionary"));
    // Geheim occurs in the quoted password, in the plain one and in the list, so one search covers
    // these files.
    EXPECT_FALSE(log.containsText("Geheim"));
    EXPECT_FALSE(log.containsText("§"));
}

// The process keeps the first configuration it could read; this is the only test that asks for
// it, so it sees the whole sequence.
TEST_F(MapServerConfigurationTest, DataPathIsReadOnceTheFileCanBeRead)
{
    // With no file yet, the path falls back to VIZ/Data below the root and the shared
    // configuration is null. This failure must not be remembered, or the file written next would
    // go unnoticed.
    EXPECT_EQ(VIZMapTile::VIZDataPath()->utf8(), root->utf8() + "/VIZ/Data");
    EXPECT_FALSE(VIZMapServerConfiguration::shared());
    write("etc/VIZMapServer.conf", R"({ path = "/srv/VIZ"; })");
    EXPECT_EQ(textOf(VIZMapTile::VIZDataPath()), "/srv/VIZ");
    // Rewriting the file has no effect, because the first successful read stays for the rest of
    // the process.
    write("etc/VIZMapServer.conf", R"({ path = "/srv/other"; })");
    EXPECT_EQ(textOf(VIZMapTile::VIZDataPath()), "/srv/VIZ");
    EXPECT_EQ(VIZMapServerConfiguration::shared(), VIZMapServerConfiguration::shared());
}
