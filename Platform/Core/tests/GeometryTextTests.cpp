/*
 * Checks that geometry values written as braced text read back equal, and that reading takes
 * numbers in order, whatever the braces around them.
 */
#include "Platform/Core/Geometry/GeometryText.h"

#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

TEST(GeometryText, WritesBracedNumbersThatReadBackExactly)
{
    // 0.1 + 0.2 is not the double nearest 0.3, so it needs all 17 digits to read back equal.
    const Rect rect = makeRect(8.123456789012344, -49.98, 0.1 + 0.2, 1e-7);
    EXPECT_EQ(textFromRect(rect)->utf8(), "{{8.123456789012344, -49.98}, {0.30000000000000004, 1e-07}}");
    EXPECT_EQ(rectFromText(*textFromRect(rect)), rect);
    EXPECT_EQ(textFromPoint(makePoint(8.5, 50))->utf8(), "{8.5, 50}");
    EXPECT_EQ(pointFromText(*textFromPoint(makePoint(-0.25, 1e300))), makePoint(-0.25, 1e300));
    EXPECT_EQ(textFromSize(makeSize(800, 600))->utf8(), "{800, 600}");
    EXPECT_EQ(sizeFromText(*textFromSize(makeSize(800, 600))), makeSize(800, 600));
}

TEST(GeometryText, ReadsTheNumbersInOrderAndZeroForMissingOnes)
{
    struct Case {
        const char* text;
        Rect expected;
    };
    // A lone "-" is no number, so in "{-, 7}" the 7 comes first and becomes x; the other three
    // stay zero.
    const Case cases[] = {
        {"{{1,2},{3,4}}", makeRect(1, 2, 3, 4)},
        {"{{1.5, -2}, {3e2, .5}}", makeRect(1.5, -2, 300, 0.5)},
        {"{{1, 2}}", makeRect(1, 2, 0, 0)},
        {"nothing here", Rect {}},
        {"", Rect {}},
        {"{-, 7}", makeRect(7, 0, 0, 0)},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(rectFromText(*String::withUTF8(testCase.text)), testCase.expected) << testCase.text;
    EXPECT_EQ(pointFromText(*"{4, 5, 6}"_s), makePoint(4, 5));
}
