/*
 * Checks Number through tables of values and single conversions. The comparison table drives
 * compare, isEqual and hash together, so that the three cannot drift apart: a row that compares as
 * Same must also be equal and hash alike, whichever operand comes first. Other tables and calls
 * check the text form, the conversions to C types and the values reached by key. Numbers are made
 * by the static factories and used through Ref, and the tests share no state beyond the constants
 * and two helpers at the top.
 */
#include "Platform/Core/Values/Number.h"

#include "Platform/Core/Values/DecimalNumber.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// A double has 53 significant bits, so from here on it skips integers: 2^53 + 1 has no double of
// its own and rounds to 2^53. Likewise LLONG_MAX (2^63 - 1) rounds up to 2^63 and ULLONG_MAX to
// 2^64, which is why the comparison rows sit one step away from these constants.
constexpr double TwoToThe53 = 9007199254740992.0;
constexpr double TwoToThe63 = 9223372036854775808.0;
constexpr double TwoToThe64 = 18446744073709551616.0;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Turns a result into a word so that a failed EXPECT_STREQ prints names instead of enum numbers.
// Whatever is neither Ascending nor Same reads as "descending".
const char* nameOf(ComparisonResult result)
{
    return result == ComparisonResult::Ascending ? "ascending" : result == ComparisonResult::Same ? "same" : "descending";
}

// Negation swaps the two orders only while Ascending and Descending are opposite numbers and Same
// is zero; renumbering the enum would break this helper.
ComparisonResult reversed(ComparisonResult result) { return static_cast<ComparisonResult>(-static_cast<int>(result)); }

} // namespace

// Numbers of every C type compare by their exact values; equal ones must hash equal so that they
// find each other as dictionary keys.
TEST(Number, ComparesAndHashesByExactValueAcrossTypes)
{
    // The expected order is that of left against right; the loop derives the opposite direction
    // itself, so no pair needs a second row.
    struct Case {
        Ref<Number> left;
        Ref<Number> right;
        ComparisonResult expected;
    };
    // Plain C comparison would get some of these rows wrong. Signed -1 against UINT_MAX, for
    // instance, is converted to unsigned first and comes out equal, while Number must find it
    // smaller.
    const Case cases[] = {
        {Number::numberWithInt(2), Number::numberWithDouble(2.0), ComparisonResult::Same},
        {Number::numberWithInt(2), Number::numberWithDouble(2.7), ComparisonResult::Ascending},
        {Number::numberWithLongLong(-3), Number::numberWithDouble(-2.5), ComparisonResult::Ascending},
        {Number::numberWithBool(true), Number::numberWithInt(1), ComparisonResult::Same},
        {Number::numberWithChar(-1), Number::numberWithUnsignedInt(UINT_MAX), ComparisonResult::Ascending},
        {Number::numberWithShort(7), Number::numberWithUnsignedLongLong(7), ComparisonResult::Same},
        {Number::numberWithFloat(0.5f), Number::numberWithDouble(0.5), ComparisonResult::Same},
        // A float keeps its exact binary value, which is not the double nearest 0.1.
        {Number::numberWithFloat(0.1f), Number::numberWithDouble(0.1), ComparisonResult::Descending},
        // Through doubles these would all be equal.
        {Number::numberWithUnsignedLongLong((1ULL << 63) + 1), Number::numberWithDouble(TwoToThe63), ComparisonResult::Descending},
        {Number::numberWithUnsignedLongLong((1ULL << 63) + 1), Number::numberWithLongLong(LLONG_MAX), ComparisonResult::Descending},
        {Number::numberWithLongLong((1LL << 53) + 1), Number::numberWithDouble(TwoToThe53), ComparisonResult::Descending},
        {Number::numberWithLongLong(LLONG_MAX), Number::numberWithDouble(TwoToThe63), ComparisonResult::Ascending},
        {Number::numberWithUnsignedLongLong(ULLONG_MAX), Number::numberWithDouble(TwoToThe64), ComparisonResult::Ascending},
        {Number::numberWithUnsignedLongLong(1ULL << 63), Number::numberWithDouble(TwoToThe63), ComparisonResult::Same},
        {Number::numberWithLongLong(LLONG_MIN), Number::numberWithDouble(-TwoToThe63), ComparisonResult::Same},
        {Number::numberWithLongLong(-1), Number::numberWithUnsignedLongLong(ULLONG_MAX), ComparisonResult::Ascending},
        {Number::numberWithInt(0), Number::numberWithDouble(-0.0), ComparisonResult::Same},
        // Not-a-number sorts first and equals itself.
        {Number::numberWithDouble(NaN), Number::numberWithDouble(NaN), ComparisonResult::Same},
        {Number::numberWithDouble(NaN), Number::numberWithDouble(-1e300), ComparisonResult::Ascending},
        {Number::numberWithDouble(NaN), Number::numberWithLongLong(LLONG_MIN), ComparisonResult::Ascending},
    };
    for (const auto& test : cases) {
        // Puts both operands into the message of a failing check, since the rows have no names.
        SCOPED_TRACE(test.left->stringValue()->utf8() + " vs " + test.right->stringValue()->utf8());
        EXPECT_STREQ(nameOf(test.left->compare(*test.right)), nameOf(test.expected));
        // Swapping the operands must give the mirrored answer; a Same row stays Same because its
        // negation is still zero.
        EXPECT_STREQ(nameOf(test.right->compare(*test.left)), nameOf(reversed(test.expected)));
        bool same = test.expected == ComparisonResult::Same;
        // Equality must agree with compare even for not-a-number, which equals itself here
        // although the C operator == says otherwise.
        EXPECT_EQ(test.left->isEqual(test.right.get()), same);
        EXPECT_EQ(test.right->isEqual(test.left.get()), same);
        // Unequal numbers may share a hash, so hashes are checked only for the equal rows, such as
        // int 0 and double -0.0.
        if (same) {
            EXPECT_EQ(test.left->hash(), test.right->hash());
        }
    }
}

TEST(Number, IsNotEqualToOtherObjects)
{
    // Equal text is not enough for equality: a string "1" is another kind of object. In the same
    // way zero is a value and differs from a null pointer.
    EXPECT_FALSE(Number::numberWithInt(1)->isEqual("1"_s.get()));
    EXPECT_FALSE(Number::numberWithInt(0)->isEqual(nullptr));
}

TEST(Number, StringValueWritesTheShortestTextThatReadsBack)
{
    struct Case {
        Ref<Number> number;
        const char* expected;
    };
    // The digits are as few as the number's own type allows. 0.1 + 0.2 needs 17 of them to differ
    // from 0.3, while the float 0.1f needs one, though widened to double it would show a longer
    // tail. 12345678901234567 lies between two doubles that are 2 apart and is stored as the even
    // neighbour ending in 68. Very large and very small values switch to an exponent of at least
    // two digits, as 0.000015 does with 1.5e-05.
    const Case cases[] = {
        {Number::numberWithInt(-42), "-42"},
        {Number::numberWithLongLong(LLONG_MIN), "-9223372036854775808"},
        {Number::numberWithUnsignedLongLong(ULLONG_MAX), "18446744073709551615"},
        {Number::numberWithUnsignedInt(UINT_MAX), "4294967295"},
        {Number::numberWithBool(true), "1"},
        {Number::numberWithBool(false), "0"},
        {Number::numberWithChar('A'), "65"},
        {Number::numberWithDouble(0.1), "0.1"},
        {Number::numberWithDouble(2.0), "2"},
        {Number::numberWithDouble(-0.0), "-0"},
        {Number::numberWithDouble(1.0 / 3), "0.3333333333333333"},
        {Number::numberWithDouble(0.1 + 0.2), "0.30000000000000004"},
        {Number::numberWithDouble(1234.5), "1234.5"},
        {Number::numberWithDouble(0.0001), "0.0001"},
        {Number::numberWithDouble(0.000015), "1.5e-05"},
        {Number::numberWithDouble(12345678901234567.0), "12345678901234568"},
        {Number::numberWithDouble(1e17), "1e+17"},
        {Number::numberWithDouble(-2.5e300), "-2.5e+300"},
        {Number::numberWithDouble(NaN), "nan"},
        {Number::numberWithDouble(-INFINITY), "-inf"},
        {Number::numberWithFloat(0.1f), "0.1"},
        {Number::numberWithFloat(16777216.0f), "16777216"},
        {Number::numberWithFloat(1e9f), "1e+09"},
        {Number::numberWithFloat(3.4028235e38f), "3.4028235e+38"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(test.number->stringValue()->utf8(), test.expected);
        // The description is the bare text as well, without a type name or quotes.
        EXPECT_EQ(test.number->description()->utf8(), test.expected);
    }
}

TEST(Number, ConvertsToOtherTypes)
{
    EXPECT_EQ(Number::numberWithDouble(0.1)->floatValue(), 0.1f);
    EXPECT_EQ(Number::numberWithInt(3)->doubleValue(), 3.0);
    // 2^64 - 1 has no exact double, so the nearest one, 2^64, is the answer.
    EXPECT_EQ(Number::numberWithUnsignedLongLong(ULLONG_MAX)->doubleValue(), TwoToThe64);
    // Floating point truncates toward zero and saturates at the integer limits.
    EXPECT_EQ(Number::numberWithDouble(2.7)->intValue(), 2);
    EXPECT_EQ(Number::numberWithDouble(-2.7)->intValue(), -2);
    // A plain C++ cast of an out-of-range double is undefined behaviour, so the limits have to be
    // applied before converting: 1e20 gives INT_MAX, and -1.0 read as unsigned gives 0.
    EXPECT_EQ(Number::numberWithDouble(1e20)->intValue(), INT_MAX);
    EXPECT_EQ(Number::numberWithDouble(-1e20)->longLongValue(), LLONG_MIN);
    EXPECT_EQ(Number::numberWithDouble(-1.0)->unsignedIntValue(), 0u);
    // Not-a-number lies on neither side of a limit, so it has a fixed answer of its own, zero.
    EXPECT_EQ(Number::numberWithDouble(NaN)->intValue(), 0);
    // 1e19 is above LLONG_MAX but below ULLONG_MAX; a conversion that went through the signed type
    // would lose it.
    EXPECT_EQ(Number::numberWithDouble(1e19)->unsignedLongLongValue(), 10000000000000000000ULL);
    // Integers convert like C.
    EXPECT_EQ(Number::numberWithInt(-1)->unsignedIntValue(), UINT_MAX);
    // Integers wrap instead of saturating: 0x100000001 keeps its low 32 bits, which are 1.
    EXPECT_EQ(Number::numberWithLongLong(0x100000001LL)->intValue(), 1);
    // Truth is tested on the value itself; truncating first would turn 0.5 into 0 and so into
    // false.
    EXPECT_TRUE(Number::numberWithDouble(0.5)->boolValue());
    EXPECT_FALSE(Number::numberWithDouble(0.0)->boolValue());
    // A number remembers the C type it was made with, even where it equals a number of another
    // type, as true equals 1.
    EXPECT_EQ(Number::numberWithBool(true)->objCType(), TypeCode::Bool);
    EXPECT_TRUE(Number::numberWithFloat(1)->isFloatingPoint());
}

TEST(Number, AnswersItsRegisteredKeys)
{
    Ref<Number> number = Number::numberWithDouble(2.75);
    // Key access wraps the converted C value in an object, so 2.75 answers intValue as a Number
    // holding 2.
    EXPECT_TRUE(isEqual(number->valueForKey(*"intValue"_s), Number::numberWithInt(2)));
    EXPECT_TRUE(isEqual(number->valueForKey(*"stringValue"_s), "2.75"_s));
    EXPECT_TRUE(isEqual(number->valueForKey(*"boolValue"_s), Number::numberWithBool(true)));
    // Keys reach the subclass's values.
    Ref<Number> decimal = DecimalNumber::decimalNumberWithString(*"1.50"_s);
    // The trailing zero shows whose description answered, since a double of the same value would
    // be written as 1.5.
    EXPECT_TRUE(isEqual(decimal->valueForKey(*"description"_s), "1.50"_s));
    // A key that is not registered raises an exception instead of answering null.
    EXPECT_THROW(number->valueForKey(*"charValue"_s), UndefinedKeyException);
    // Numbers are made from values only.
    EXPECT_FALSE(Number::staticClass().hasFactory());
}
