/*
 * Feeds fixed tables of values to the rounding helpers and compares the results exactly, with no
 * tolerance. Two tie rules are kept apart: roundedDouble, roundedFloat and the decimal makers send
 * a tie towards positive infinity, while the digit-number makers, roundedValue and
 * roundedMoneyValue send it away from zero. Negative ties tell the rules apart, so a helper moved
 * from one rule to the other fails on those rows. The last test covers reading an integer from
 * text.
 */
#include "Baserik/Collections/SRNull.h"
#include "Baserik/Numbers/SRNumberExtension.h"

#include "Platform/Core/Values/DecimalNumber.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

TEST(Rounding, RoundedDoubleGoesHalfUpInDoublePrecision)
{
    struct Case {
        double value;
        // A negative count rounds left of the decimal point: 1234.5 with -1 becomes 123.45 tens,
        // then 123, then 1230.
        int digits;
        double expected;
    };
    const Case cases[] = {
        {2.5, 0, 3},
        {-2.5, 0, -2},
        {0.125, 2, 0.13},
        {-0.125, 2, -0.12},
        {-0.126, 2, -0.13},
        {1234.5, -1, 1230},
        // 1.005 lies below the tie in binary, so it goes down.
        {1.005, 2, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SRNull::roundedDouble(c.value, c.digits), c.expected) << c.value << " to " << c.digits;
}

TEST(Rounding, RoundedFloatComputesInSinglePrecision)
{
    EXPECT_EQ(SRNull::roundedFloat(2.5f, 0), 3.0f);
    EXPECT_EQ(SRNull::roundedFloat(-2.5f, 0), -2.0f);
    // 1.005f × 100 rounds to the float 100.5, a tie that goes up; the same steps in double
    // precision stay below it.
    EXPECT_EQ(SRNull::roundedFloat(1.005f, 2), 1.01f);
    // The float widens to about 1.004999995, so times 100 it stays just below 100.5 and goes down.
    EXPECT_EQ(SRNull::roundedDouble(1.005f, 2), 1.0);
}

TEST(Rounding, DecimalWithDoubleMakesTwoDigitDecimalsHalfUp)
{
    struct Case {
        double value;
        const char* expected;
    };
    // A negative value that rounds to zero loses its sign, and 1e20 is written without any
    // fraction digits.
    const Case cases[] = {
        {0.125, "0.13"},
        {-0.125, "-0.12"},
        {2.5, "2.50"},
        {0, "0.00"},
        {-0.004, "0.00"},
        {1234567.891, "1234567.89"},
        {1e20, "100000000000000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decimalWithDouble(c.value)->stringValue()->utf8(), c.expected) << c.value;
    EXPECT_EQ(decimalWithFloat(-0.125f)->stringValue()->utf8(), "-0.12");
    EXPECT_TRUE(decimalWithDouble(NAN)->isNotANumber());
}

TEST(Rounding, DigitNumberMakersRoundHalfAwayFromZero)
{
    struct Case {
        // The table holds only makers that take a double; the float makers have another signature
        // and are checked after the loop.
        Ref<Number> (*maker)(double);
        double value;
        double expected;
    };
    // 0.125, 0.0625 and 0.25 are exact in binary, so these rows are true ties and not values
    // slightly beside one.
    const Case cases[] = {
        {duoWithDouble, 0.125, 0.13},
        {duoWithDouble, -0.125, -0.13},
        {tripleWithDouble, 0.0625, 0.063},
        {tripleWithDouble, -0.0625, -0.063},
        {singleWithDouble, 0.25, 0.3},
        {singleWithDouble, -0.25, -0.3},
        {singleWithDouble, 7.44, 7.4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.maker(c.value)->doubleValue(), c.expected) << c.value;
    EXPECT_EQ(duoWithFloat(-0.125f)->doubleValue(), -0.13);
    EXPECT_EQ(tripleWithFloat(0.0625f)->doubleValue(), 0.063);
    EXPECT_EQ(singleWithFloat(-0.25f)->doubleValue(), -0.3);
}

TEST(Rounding, RoundedValueRoundsHalfAwayFromZeroToInt)
{
    struct Case {
        double value;
        int expected;
    };
    // Values beyond the int range stop at its ends instead of wrapping, and NaN becomes 0.
    const Case cases[] = {{2.5, 3}, {-2.5, -3}, {2.49, 2}, {1e12, INT_MAX}, {-1e12, INT_MIN}, {NAN, 0}};
    for (const Case& c : cases) {
        Ref<Number> rounded = roundedValue(*Number::numberWithDouble(c.value));
        EXPECT_EQ(rounded->objCType(), TypeCode::Int);
        EXPECT_EQ(rounded->intValue(), c.expected) << c.value;
    }
}

TEST(Rounding, RoundedMoneyValueUsesCoarserStepsForLargerAmounts)
{
    struct Case {
        double value;
        const char* expected;
    };
    // The rows fit steps of 1000 below 100000, 10000 from there on and 100000 in the millions:
    // 105000 is 10.5 steps and gives 110000, while -1500 is -1.5 steps and gives -2000.
    const Case cases[] = {
        {1234567.89, "1200000.00"},
        {149999, "150000.00"},
        {4499, "4000.00"},
        {4500, "5000.00"},
        {99500, "100000.00"},
        {100000, "100000.00"},
        {105000, "110000.00"},
        {-1500, "-2000.00"},
        {-250400, "-250000.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(roundedMoneyValue(*Number::numberWithDouble(c.value))->stringValue()->utf8(), c.expected) << c.value;
}

TEST(Rounding, NumberWithLongLongStringReadsLeadingDigits)
{
    struct Case {
        const char* text;
        long long expected;
    };
    // Leading blanks are skipped and reading stops at the first other character; text without
    // leading digits gives 0. LLONG_MAX must come back exactly, which a detour through double
    // would not allow.
    const Case cases[] = {
        {"123abc", 123},
        {"  -42", -42},
        {"x1", 0},
        {"", 0},
        {"9223372036854775807", LLONG_MAX},
    };
    for (const Case& c : cases) {
        Ref<Number> number = numberWithLongLongString(*String::withUTF8(c.text));
        EXPECT_EQ(number->objCType(), TypeCode::LongLong);
        EXPECT_EQ(number->longLongValue(), c.expected) << c.text;
    }
}
