/*
 * A grid point keeps its coordinates as whole tenths of a unit, and these tests follow that number
 * through text, rounding, shifting, comparing, copying and archiving. Values given in units are
 * rounded once on the way in; after that the integers decide equality and are what the archive
 * stores. The last tests cover the rotation matrix and the free vector functions, which work on
 * plain Point values without such rounding.
 */
#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Tools/SR2DMatrix.h"
#include "Baserik/Tools/SRGrid2DPoint.h"
#include "Baserik/tests/HandMadeArchives.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Data.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

TEST(SRGrid2DPoint, StringForIntValueWritesTenthsWithOneFractionDigit)
{
    struct Case {
        int32_t tenths;
        const char* text;
    };
    // The sign needs care for -5, since the whole part -5 / 10 is 0 and shows no minus. INT32_MIN
    // is here because its positive counterpart does not fit into int32_t.
    const std::vector<Case> cases = {
        {0, "0.0"},
        {5, "0.5"},
        {10, "1.0"},
        {123, "12.3"},
        {-5, "-0.5"},
        {-10, "-1.0"},
        {-15, "-1.5"},
        {INT32_MAX, "214748364.7"},
        {INT32_MIN, "-214748364.8"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(SRGrid2DPoint::stringForIntValue(test.tenths)->utf8(), test.text) << test.tenths;
}

TEST(SRGrid2DPoint, PointsInUnitsAreRoundedToTenthsHalfAwayFromZero)
{
    struct Case {
        Point point;
        int32_t x;
        int32_t y;
    };
    // 1.25 units are 12.5 tenths and become 13, and -1.25 becomes -13. 1234.56 units are 12345.6
    // tenths and become 12346.
    const std::vector<Case> cases = {
        {{1.25, -1.25}, 13, -13},
        {{0.24, -0.24}, 2, -2},
        {{0.1, 0.2}, 1, 2},
        {{-3.0, 1234.56}, -30, 12346},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.point.x << ", " << test.point.y);
        auto made = SRGrid2DPoint::gridPointWithPoint(test.point);
        EXPECT_EQ(made->intX(), test.x);
        EXPECT_EQ(made->intY(), test.y);
        // Starts from values found in no row, so a coordinate that setPoint() left alone would be
        // noticed.
        auto set = SRGrid2DPoint::gridPointWithX(99, 99);
        set->setPoint(test.point);
        EXPECT_TRUE(set->isEqual(made.get()));
    }
    auto point = SRGrid2DPoint::gridPointWithPoint({1.25, -1.25});
    // Reading back gives the rounded tenths, not the 1.25 that was passed in.
    EXPECT_DOUBLE_EQ(point->x(), 1.3);
    EXPECT_EQ(point->pointValue(), (Point {1.3, -1.3}));
}

TEST(SRGrid2DPoint, ShiftsAddRoundedUnitsOrTenths)
{
    auto point = SRGrid2DPoint::gridPointWithX(10, -10);
    // 0.25 units are 2.5 tenths, rounded to 3, so 10 becomes 13 and -10 becomes -13. The integer
    // shift below adds tenths as they are: 13 - 3 = 10 and -13 + 23 = 10.
    point->shiftX(0.25f, -0.25f);
    EXPECT_EQ(point->intX(), 13);
    EXPECT_EQ(point->intY(), -13);
    point->shiftIntX(-3, 23);
    EXPECT_EQ(point->intX(), 10);
    EXPECT_EQ(point->intY(), 10);
}

TEST(SRGrid2DPoint, EqualityComparesTenthsAndCopiesAreIndependent)
{
    auto fromPoint = SRGrid2DPoint::gridPointWithPoint({0.1, 0.2});
    auto fromTenths = SRGrid2DPoint::gridPointWithX(1, 2);
    EXPECT_TRUE(fromPoint->isEqual(fromTenths.get()));
    EXPECT_TRUE(fromPoint->isEqualToValue(fromTenths.get()));
    // Equal points need equal hashes, or hashed collections would not find them.
    EXPECT_EQ(fromPoint->hash(), fromTenths->hash());
    EXPECT_FALSE(fromPoint->isEqual(SRGrid2DPoint::gridPointWithX(2, 1).get()));
    EXPECT_FALSE(fromPoint->isEqual("(0.1, 0.2)"_s.get()));

    std::vector<Ref<SRGrid2DPoint>> copies = {
        SRGrid2DPoint::gridPointWithGridPoint(*fromTenths),
        fromTenths->autoreleasedCopy(),
        as<SRGrid2DPoint>(fromTenths->copy()),
    };
    for (const auto& copy : copies) {
        ASSERT_TRUE(copy);
        EXPECT_NE(copy.get(), fromTenths.get());
        EXPECT_TRUE(copy->isEqual(fromTenths.get()));
        // Changes each copy so that the check after the loop can show the original still holds 1.
        copy->setIntX(7);
    }
    EXPECT_EQ(fromTenths->intX(), 1);
}

TEST(SRGrid2DPoint, DescriptionShowsBothCoordinatesInUnits)
{
    std::string text = SRGrid2DPoint::gridPointWithX(15, -5)->description()->utf8();
    // The address differs from run to run, so only the text around it is compared.
    EXPECT_TRUE(text.starts_with("<SRGrid2DPoint: 0x")) << text;
    EXPECT_TRUE(text.ends_with("> (1.5, -0.5)")) << text;
}

// Wire and node lists are stored in this form, so it is built here by hand: the class name and the
// two integers x and y as texts, in that order.
TEST(SRGrid2DPoint, ArchivesAsTwoIntegersXThenY)
{
    // The last argument holds both number texts without a separator. The two entries with l=2 cut
    // "15-5" into "15" and "-5", and their c=0 refers to NSString in the class table.
    const std::string stored(versionedArchive("(0,1,2)", "{NSString=0;SRGrid2DPoint=1;}",
        "({c=0;i=1;l=2;},{c=0;i=2;l=2;},{c=1;i=0;})", "15-5")->view());

    Ref<Data> archive = SRSerializer::serializedObject(SRGrid2DPoint::gridPointWithX(15, -5).get());
    // Compared byte for byte, then the handmade text is read back, so writing and reading are each
    // checked against the stored form and not just against each other.
    EXPECT_EQ(archive->view(), stored);
    auto read = as<SRGrid2DPoint>(SRDeserializer::deserializedObjectFromData(*Data::withString(stored)));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->intX(), 15);
    EXPECT_EQ(read->intY(), -5);
}

TEST(SRGrid2DPoint, ArchiveRoundTripKeepsTenthsAndSharing)
{
    auto shared = SRGrid2DPoint::gridPointWithX(15, -5);
    // The same object stands at index 0 and 2. After reading, both places must again hold one
    // object and not two equal ones.
    auto points = Array::withObjects({shared, SRGrid2DPoint::gridPointWithX(INT32_MIN, INT32_MAX), shared});
    Ref<Data> archive = SRSerializer::serializedObject(points.get());
    auto read = as<Array>(SRDeserializer::deserializedObjectFromData(*archive));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->count(), 3u);
    EXPECT_TRUE(read->isEqual(points.get()));
    EXPECT_EQ(read->objectAtIndex(0), read->objectAtIndex(2));
    EXPECT_TRUE(as<SRGrid2DPoint>(read->objectAtIndex(1)));
}

TEST(PlaneVectors, RotationTurnsCounterClockwise)
{
    struct Case {
        float angle;
        Point vector;
        Point turned;
    };
    // (1, 1) has length √2 and points at 45 degrees; another 45 degrees put it on the y axis at
    // (0, √2).
    const std::vector<Case> cases = {
        {float(std::numbers::pi / 2), {1, 0}, {0, 1}},
        {float(std::numbers::pi), {2, 3}, {-2, -3}},
        {float(std::numbers::pi / 4), {1, 1}, {0, std::numbers::sqrt2}},
        {0, {4, -5}, {4, -5}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.angle);
        Point turned = make<SR2DMatrix>(test.angle)->vectorAfterMultiplyingMatrixAndVector(test.vector);
        // The angle is a float, so the turned coordinates are only close to the exact ones.
        EXPECT_NEAR(turned.x, test.turned.x, 1e-6);
        EXPECT_NEAR(turned.y, test.turned.y, 1e-6);
    }
}

TEST(PlaneVectors, LengthScalingAndSum)
{
    EXPECT_FLOAT_EQ(lengthOfVector({3, -4}), 5.0f);
    EXPECT_EQ(extendVectorByFactor({1, -2}, 2.5f), (Point {2.5, -5}));
    EXPECT_EQ(vectorByAddingVectors({1, -2}, {0.5, 4}), (Point {1.5, 2}));
}

} // namespace
