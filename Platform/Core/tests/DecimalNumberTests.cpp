/*
 * Pins down the arithmetic, text form, comparison and conversions of DecimalNumber, mostly through
 * tables of literal cases. An input usually starts as text, becomes a number, passes through the
 * operation under test and is compared as text again, because the text shows the scale as well as
 * the value: 1.50 and 1.5 are equal numbers with different strings. Where a loop sets
 * SCOPED_TRACE, a failure names its row. The tests share no state and can run in any order.
 */
#include "Platform/Core/Values/DecimalNumber.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

// Text that cannot be read still gives an object, one that answers isNotANumber, so callers may
// use the result without a null check.
Ref<DecimalNumber> decimal(const char* text)
{
    return DecimalNumber::decimalNumberWithString(*String::withUTF8(text));
}

std::string text(const Ref<DecimalNumber>& number) { return number->stringValue()->utf8(); }

} // namespace

TEST(DecimalNumber, ReadsPlainAndExponentTextKeepingTheScale)
{
    struct Case {
        const char* input;
        const char* expected; // nullptr: not a number
    };
    // Trailing zeros of the fraction are kept as scale, while leading zeros, a plus sign and the
    // sign of a zero are dropped. Only 38 significant digits survive: the 40-digit input ends in
    // 7890, its last two digits are rounded off and the text ends in 7900. Too small a number
    // becomes zero, but too large a one, such as 1e200, is not a number rather than an exception.
    const Case cases[] = {
        {"1.50", "1.50"},
        {"-0.001", "-0.001"},
        {"000.50", "0.50"},
        {"0.00", "0.00"},
        {"-0", "0"},
        {"+7", "7"},
        {" 42 ", "42"},
        {".5", "0.5"},
        {"5.", "5"},
        {"1e3", "1000"},
        {"1.25E-2", "0.0125"},
        {"-12.5e+1", "-125"},
        {"1234567890123456789012345678901234567890", "1234567890123456789012345678901234567900"},
        {"0.123456789012345678901234567890123456785", "0.12345678901234567890123456789012345679"},
        {"1e-200", "0.00000000000000000000000000000000000000000000000000000000000000000000000000000000"
                   "000000000000000000000000000000000000000000000000"},
        {"1e200", nullptr},
        {"", nullptr},
        {"abc", nullptr},
        {"1.2.3", nullptr},
        {"1,5", nullptr},
        {"12abc", nullptr},
        {"1e", nullptr},
        {"-", nullptr},
        {".", nullptr},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.input);
        Ref<DecimalNumber> number = decimal(test.input);
        if (!test.expected) {
            EXPECT_TRUE(number->isNotANumber());
            EXPECT_EQ(text(number), "NaN");
            // There is no expected text to compare with here, and passing the null pointer on to
            // the comparison below would be wrong.
            continue;
        }
        EXPECT_FALSE(number->isNotANumber());
        EXPECT_EQ(text(number), test.expected);
    }
}

TEST(DecimalNumber, AddsSubtractsAndMultipliesExactly)
{
    struct Case {
        const char* left;
        char operation;
        const char* right;
        const char* expected;
    };
    // Sums and differences take the larger scale of the two operands, so 1 - 1.00 is 0.00;
    // products add the scales, so 1.50 * 2.0 has 2 + 1 fraction digits and reads 3.000. Exactness
    // ends at 38 digits: 1e20 + 1e-20 would need 41, so the 21 integer digits leave room for 17
    // zeros of the fraction and the tiny addend is lost.
    const Case cases[] = {
        {"0.1", '+', "0.2", "0.3"},
        {"1.50", '+', "1", "2.50"},
        {"1234567890123456789012345678901234", '+', "8765432109876543210987654321098766",
            "10000000000000000000000000000000000"},
        {"0.1234567890123456789012345678901234", '+', "0.0000000000000000000000000000000001",
            "0.1234567890123456789012345678901235"},
        {"99999999999999999999999999999999999999", '+', "1", "100000000000000000000000000000000000000"},
        {"1e20", '+', "1e-20", "100000000000000000000.00000000000000000"},
        {"0.3", '-', "0.1", "0.2"},
        {"1", '-', "1.00", "0.00"},
        {"2", '-', "5.5", "-3.5"},
        {"-2", '-', "-5.5", "3.5"},
        {"1.50", '*', "2.0", "3.000"},
        {"-0.5", '*', "0.5", "-0.25"},
        {"0", '*', "-3", "0"},
        {"12345678901234567890", '*', "98765432109876543210", "1219326311370217952237463801111263526900"},
        {"0.1", '*', "0.1", "0.01"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.left) + " " + test.operation + " " + test.right);
        Ref<DecimalNumber> left = decimal(test.left);
        Ref<DecimalNumber> right = decimal(test.right);
        // Whatever is neither '+' nor '-' is multiplied, so a row with a new operator needs its
        // own branch here or it would silently test multiplication.
        Ref<DecimalNumber> result = test.operation == '+' ? left->decimalNumberByAdding(*right)
            : test.operation == '-'                        ? left->decimalNumberBySubtracting(*right)
                                                           : left->decimalNumberByMultiplyingBy(*right);
        EXPECT_EQ(text(result), test.expected);
    }
    // Compares the numbers themselves, not their texts; the same sum in binary doubles would not
    // equal 0.3.
    EXPECT_TRUE(decimal("0.1")->decimalNumberByAdding(*decimal("0.2"))->isEqual(decimal("0.3").get()));
}

// Quotients that do not come out even have 38 significant digits, the last rounded half away from
// zero; even ones keep the dividend's scale less the divisor's.
TEST(DecimalNumber, DividesToThirtyEightDigits)
{
    struct Case {
        const char* dividend;
        const char* divisor;
        const char* expected;
    };
    // 200 / 3 shows that the limit counts significant digits, not fraction digits: two stand
    // before the point and 36 after it. 6.00 / 2 keeps scale 2 - 0 and gives 3.00, while 10 / 4
    // has to extend the scale to come out even as 2.5. The last row leaves a remainder of 1, and
    // 1/7 rounds down.
    const Case cases[] = {
        {"1", "3", "0.33333333333333333333333333333333333333"},
        {"2", "3", "0.66666666666666666666666666666666666667"},
        {"-2", "3", "-0.66666666666666666666666666666666666667"},
        {"2", "-3", "-0.66666666666666666666666666666666666667"},
        {"200", "3", "66.666666666666666666666666666666666667"},
        {"1", "99999999999999999999999999999999999999", "1.0000000000000000000000000000000000000E-38"},
        {"1", "4", "0.25"},
        {"1", "8", "0.125"},
        {"6.00", "2", "3.00"},
        {"10", "4", "2.5"},
        {"100", "0.5", "200"},
        {"0", "7", "0"},
        {"99999999999999999999999999999999999999", "7", "14285714285714285714285714285714285714"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.dividend) + " / " + test.divisor);
        Ref<DecimalNumber> quotient = decimal(test.dividend)->decimalNumberByDividingBy(*decimal(test.divisor));
        EXPECT_TRUE(quotient->isEqual(decimal(test.expected).get())) << text(quotient);
        // An expected value written with an exponent is checked by value alone, since stringValue
        // writes small numbers out in plain digits and the texts would differ.
        if (std::string(test.expected).find('E') == std::string::npos) {
            EXPECT_EQ(text(quotient), test.expected);
        }
    }
}

TEST(DecimalNumber, DivisionByZeroRaisesANamedException)
{
    // Caught by hand rather than with EXPECT_THROW, because the name and the reason of the
    // exception are checked too. FAIL keeps the test from passing when nothing is thrown.
    try {
        decimal("1.5")->decimalNumberByDividingBy(*DecimalNumber::zero());
        FAIL() << "no exception";
    } catch (const DecimalNumberDivideByZeroException& exception) {
        EXPECT_EQ(exception.name(), "DecimalNumberDivideByZeroException");
        EXPECT_EQ(exception.reason().utf8(), "division of 1.5 by zero");
    }
    // Zero divided by zero raises as well instead of giving not-a-number, and a zero with a scale
    // counts as zero.
    EXPECT_THROW(decimal("0")->decimalNumberByDividingBy(*decimal("0.00")), DecimalNumberDivideByZeroException);
}

TEST(DecimalNumber, ResultsBeyondTheLargestDecimalRaise)
{
    // 38 nines at exponent 127 leave no room upwards. Doubling them needs a 39th digit, and
    // dropping that digit would take exponent 128.
    Ref<DecimalNumber> largest = decimal("99999999999999999999999999999999999999e127");
    EXPECT_THROW(largest->decimalNumberByAdding(*largest), DecimalNumberOverflowException);
    EXPECT_THROW(largest->decimalNumberByMultiplyingBy(*decimal("10")), DecimalNumberOverflowException);
    // Multiplying by 0.1 lowers the exponent to 126, so the text is the 38 digits followed by 126
    // zeros, 164 characters in all.
    EXPECT_EQ(text(largest->decimalNumberByMultiplyingBy(*decimal("0.1"))).size(), 38u + 126u);
}

TEST(DecimalNumber, RoundsToAScaleInEveryMode)
{
    using enum RoundingMode;
    struct Case {
        const char* value;
        int scale;
        RoundingMode mode;
        const char* expected;
    };
    // HalfUp sends ties towards positive infinity, so -0.125 at scale 2 becomes -0.12, yet
    // -1.23451 is past the tie and still goes to -1.235. A negative scale rounds left of the
    // point: 1250 at -2 is 12.5 hundreds and gives 1300. Down and Up work towards and away from
    // zero, Floor and Ceiling towards negative and positive infinity. A result of zero loses its
    // minus sign but keeps the scale, as -0.004 shows.
    const Case cases[] = {
        // Half up and half away from zero differ on negative ties only.
        {"2.5", 0, HalfUp, "3"},
        {"-2.5", 0, HalfUp, "-2"},
        {"2.5", 0, HalfAwayFromZero, "3"},
        {"-2.5", 0, HalfAwayFromZero, "-3"},
        {"0.125", 2, HalfUp, "0.13"},
        {"-0.125", 2, HalfUp, "-0.12"},
        {"-0.125", 2, HalfAwayFromZero, "-0.13"},
        {"1.2345", 3, HalfUp, "1.235"},
        {"-1.2345", 3, HalfUp, "-1.234"},
        {"-1.2345", 3, HalfAwayFromZero, "-1.235"},
        {"-1.23451", 3, HalfUp, "-1.235"},
        {"-1.2344", 3, HalfAwayFromZero, "-1.234"},
        {"1250", -2, HalfUp, "1300"},
        {"-1250", -2, HalfUp, "-1200"},
        {"-1250", -2, HalfAwayFromZero, "-1300"},
        {"9.995", 2, HalfUp, "10.00"},
        {"-0.004", 2, HalfUp, "0.00"},
        {"0.5", 0, HalfUp, "1"},
        {"-0.5", 0, HalfUp, "0"},
        {"2.5", 0, HalfEven, "2"},
        {"3.5", 0, HalfEven, "4"},
        {"-2.5", 0, HalfEven, "-2"},
        {"2.51", 0, HalfEven, "3"},
        {"-1.239", 2, Down, "-1.23"},
        {"1.231", 2, Up, "1.24"},
        {"-1.231", 2, Up, "-1.24"},
        {"-1.231", 2, Floor, "-1.24"},
        {"1.239", 2, Floor, "1.23"},
        {"1.231", 2, Ceiling, "1.24"},
        {"-1.239", 2, Ceiling, "-1.23"},
        {"1.20", 2, Up, "1.20"},
        // Fewer fraction digits than the scale: unchanged.
        {"1.5", 2, HalfUp, "1.5"},
        {"7", 2, Down, "7"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.value) + " to scale " + std::to_string(test.scale) + " mode "
            + std::to_string(static_cast<int>(test.mode)));
        EXPECT_EQ(text(decimal(test.value)->decimalNumberByRoundingToScale(test.scale, test.mode)), test.expected);
    }
}

TEST(DecimalNumber, EqualsAndHashesLikeOtherNumbersOfTheSameValue)
{
    struct Case {
        Ref<DecimalNumber> decimal;
        Ref<Number> other;
        ComparisonResult expected;
    };
    // Doubles take part by their shortest text, not their exact binary value, so decimal 0.1 is
    // the same as the double 0.1. The float 0.1f widens to about 0.1000000015 and is therefore
    // larger. Integers must be compared exactly: 18446744073709551614 and ULLONG_MAX would both
    // become 2^64 as doubles and wrongly look equal. Doubles outside the decimal range, such as
    // -1e300 and infinity, still have to sort on the correct side.
    const Case cases[] = {
        {decimal("2"), Number::numberWithInt(2), ComparisonResult::Same},
        {decimal("2.00"), Number::numberWithDouble(2.0), ComparisonResult::Same},
        {decimal("1.50"), decimal("1.5"), ComparisonResult::Same},
        {decimal("0.1"), Number::numberWithDouble(0.1), ComparisonResult::Same},
        {decimal("0.1"), Number::numberWithFloat(0.1f), ComparisonResult::Ascending},
        {decimal("0.30000000000000004"), Number::numberWithDouble(0.1 + 0.2), ComparisonResult::Same},
        {decimal("0.3"), Number::numberWithDouble(0.1 + 0.2), ComparisonResult::Ascending},
        {decimal("2.5"), Number::numberWithInt(2), ComparisonResult::Descending},
        {decimal("-2.5"), Number::numberWithUnsignedInt(0), ComparisonResult::Ascending},
        {decimal("18446744073709551615"), Number::numberWithUnsignedLongLong(ULLONG_MAX), ComparisonResult::Same},
        {decimal("18446744073709551614"), Number::numberWithUnsignedLongLong(ULLONG_MAX), ComparisonResult::Ascending},
        {decimal("-9223372036854775808"), Number::numberWithLongLong(LLONG_MIN), ComparisonResult::Same},
        {decimal("1152921504606846976"), Number::numberWithDouble(1152921504606846976.0), ComparisonResult::Same},
        {decimal("1e20"), Number::numberWithDouble(1e20), ComparisonResult::Same},
        {decimal("1"), Number::numberWithBool(true), ComparisonResult::Same},
        {decimal("1e127"), Number::numberWithDouble(INFINITY), ComparisonResult::Ascending},
        {decimal("-1e127"), Number::numberWithDouble(-1e300), ComparisonResult::Descending},
        {decimal("1e-128"), Number::numberWithDouble(0.0), ComparisonResult::Descending},
        {decimal("10.0000000000000000000000000000000000"), decimal("1e1"), ComparisonResult::Same},
        {decimal("-10.1"), decimal("-10.01"), ComparisonResult::Ascending},
        {decimal("99.9"), decimal("100"), ComparisonResult::Ascending},
        {decimal("0.00"), decimal("-0"), ComparisonResult::Same},
        // Not-a-number sorts first and equals itself.
        {DecimalNumber::notANumber(), decimal("x"), ComparisonResult::Same},
        {DecimalNumber::notANumber(), Number::numberWithDouble(NAN), ComparisonResult::Same},
        {DecimalNumber::notANumber(), Number::numberWithInt(INT_MIN), ComparisonResult::Ascending},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(text(test.decimal) + " vs " + test.other->stringValue()->utf8());
        EXPECT_EQ(test.decimal->compare(*test.other), test.expected);
        // Asking the other number must give the mirrored answer. Negating the integer works only
        // while Ascending and Descending are opposite values and Same is zero.
        EXPECT_EQ(static_cast<int>(test.other->compare(*test.decimal)), -static_cast<int>(test.expected));
        bool same = test.expected == ComparisonResult::Same;
        EXPECT_EQ(test.decimal->isEqual(test.other.get()), same);
        EXPECT_EQ(test.other->isEqual(test.decimal.get()), same);
        // Equal numbers must hash alike, whatever their class, or they would not find each other
        // as dictionary keys. Unequal ones may share a hash, so nothing is checked for them.
        if (same) {
            EXPECT_EQ(test.decimal->hash(), test.other->hash());
        }
    }
}

TEST(DecimalNumber, TakesOverDoublesByTheirShortestText)
{
    struct Case {
        double value;
        const char* expected;
    };
    // The shortest text that reads back as the same double decides the digits, which is why 0.1 +
    // 0.2 shows its 17 digits. 1e20 lies above 2^64 and takes this way too.
    const Case cases[] = {
        {0.1, "0.1"},
        {-0.125, "-0.125"},
        {0.1 + 0.2, "0.30000000000000004"},
        {2.0, "2"},
        {-0.0, "0"},
        {1.5e-7, "0.00000015"},
        {1e20, "100000000000000000000"},
        // Whole doubles below 2^64 keep their exact value rather than "1152921504606847000".
        {1152921504606846976.0, "1152921504606846976"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(text(DecimalNumber::decimalWithDouble(test.value)), test.expected);
    EXPECT_TRUE(DecimalNumber::decimalWithDouble(NAN)->isNotANumber());
    EXPECT_TRUE(DecimalNumber::decimalWithDouble(INFINITY)->isNotANumber());
    // Finite, but beyond the decimal range: the conversion answers not-a-number here, whereas
    // arithmetic that overflows raises.
    EXPECT_TRUE(DecimalNumber::decimalWithDouble(1e300)->isNotANumber());
}

TEST(DecimalNumber, ConvertsToOtherTypes)
{
    EXPECT_EQ(decimal("0.1")->doubleValue(), 0.1);
    EXPECT_EQ(decimal("2.675")->doubleValue(), 2.675);
    // The 1 in the 38th digit is far below what a double can tell apart, so the nearest double is
    // that of 0.3.
    EXPECT_EQ(decimal("0.30000000000000000000000000000000000001")->doubleValue(), 0.3);
    // This is 2^53 + 1, exactly halfway between two doubles; the tie goes to the one with the even
    // mantissa, 9007199254740992.
    EXPECT_EQ(decimal("9007199254740993")->doubleValue(), 9007199254740992.0);
    EXPECT_EQ(decimal("1e-128")->doubleValue(), 1e-128);
    EXPECT_EQ(decimal("0.1")->floatValue(), 0.1f);
    // Far below the smallest float, so the value becomes zero; the next line lies beyond the
    // largest float and becomes infinity with its sign kept.
    EXPECT_EQ(decimal("1e-128")->floatValue(), 0.0f);
    EXPECT_EQ(decimal("-1e127")->floatValue(), -INFINITY);
    // Integer conversions cut the fraction off towards zero, and values out of range stop at the
    // nearest limit of the type instead of wrapping: 1e30 gives LLONG_MAX and -5 as unsigned gives
    // 0.
    EXPECT_EQ(decimal("-2.7")->intValue(), -2);
    EXPECT_EQ(decimal("123.999")->longLongValue(), 123);
    EXPECT_EQ(decimal("1.0e3")->intValue(), 1000);
    EXPECT_EQ(decimal("1e30")->longLongValue(), LLONG_MAX);
    EXPECT_EQ(decimal("-1e30")->intValue(), INT_MIN);
    EXPECT_EQ(decimal("-5")->unsignedIntValue(), 0u);
    EXPECT_EQ(decimal("18446744073709551615")->unsignedLongLongValue(), ULLONG_MAX);
    // Any value other than zero is true, even one whose integer part is 0.
    EXPECT_TRUE(decimal("0.001")->boolValue());
    EXPECT_FALSE(decimal("0.000")->boolValue());
    Ref<DecimalNumber> notANumber = DecimalNumber::notANumber();
    EXPECT_TRUE(std::isnan(notANumber->doubleValue()));
    EXPECT_EQ(notANumber->intValue(), 0);
    EXPECT_FALSE(notANumber->boolValue());
}

// Small decimals take their double without a text; it must be the one reading the text gives,
// on both sides of 2^53 digits and 10^22.
TEST(DecimalNumber, DoubleValuesAreTheCorrectlyRoundedReadingsOfTheText)
{
    // A fixed seed makes every run test the same numbers, so a failure can be repeated. The
    // multiplication is meant to wrap modulo 2^64, which unsigned arithmetic defines; the shift
    // drops the low bits, whose cycles are short in such a generator.
    unsigned long long state = 2024;
    auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state >> 11;
    };
    const unsigned long long digitLimits[] = {10, 100000, 1ULL << 53, (1ULL << 53) + 2, 1ULL << 60};
    for (int round = 0; round < 20000; ++round) {
        const unsigned long long digits = next() % digitLimits[round % std::size(digitLimits)];
        // Ranges from -25 to 25 and so passes 22 on both sides; 10^22 is the largest power of ten
        // a double holds exactly.
        const int exponent = static_cast<int>(next() % 51) - 25;
        // The sign repeats every 3 rounds and the digit limit every 5, so each limit meets both
        // signs.
        const bool negative = round % 3 == 0;
        const std::string written = (negative ? "-" : "") + std::to_string(digits) + "e" + std::to_string(exponent);
        // strtod reads the same number from text as an independent reference. For zero digits with
        // a minus it gives -0.0, which still passes because EXPECT_EQ compares with == and the two
        // zeros are equal.
        EXPECT_EQ(DecimalNumber::decimalNumberWithMantissa(digits, exponent, negative)->doubleValue(), std::strtod(written.c_str(), nullptr))
            << written;
    }
}

TEST(DecimalNumber, IsMadeFromAMantissaAndExponent)
{
    EXPECT_EQ(text(DecimalNumber::decimalNumberWithMantissa(150, -2, false)), "1.50");
    EXPECT_EQ(text(DecimalNumber::decimalNumberWithMantissa(5, 3, true)), "-5000");
    EXPECT_EQ(text(DecimalNumber::decimalNumberWithMantissa(0, -1, true)), "0.0");
    EXPECT_EQ(text(DecimalNumber::decimalNumberWithMantissa(ULLONG_MAX, 0, false)), "18446744073709551615");
    // An exponent above 127 is accepted as long as the excess fits into the digits: 1e140 is a
    // 14-digit number at exponent 127. 1e170 would need 44 digits, more than the 38 there are, and
    // raises.
    EXPECT_EQ(text(DecimalNumber::decimalNumberWithMantissa(1, 140, false)), "1" + std::string(140, '0'));
    EXPECT_THROW(DecimalNumber::decimalNumberWithMantissa(1, 170, false), DecimalNumberOverflowException);
    EXPECT_EQ(text(DecimalNumber::zero()), "0");
    EXPECT_EQ(text(DecimalNumber::one()), "1");
}

TEST(DecimalNumber, NotANumberPropagatesThroughArithmetic)
{
    Ref<DecimalNumber> notANumber = decimal("n/a");
    EXPECT_TRUE(notANumber->decimalNumberByAdding(*DecimalNumber::one())->isNotANumber());
    EXPECT_TRUE(DecimalNumber::one()->decimalNumberByMultiplyingBy(*notANumber)->isNotANumber());
    // Not-a-number wins over the zero divisor, so the division has to look for it before it raises
    // for zero.
    EXPECT_TRUE(notANumber->decimalNumberByDividingBy(*DecimalNumber::zero())->isNotANumber());
    EXPECT_TRUE(notANumber->decimalNumberByRoundingToScale(2, RoundingMode::HalfUp)->isNotANumber());
}
