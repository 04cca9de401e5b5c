/*
 * Checks how numbers become text and how typed text becomes numbers again, through free functions
 * on Number and through FBNumberFormatter under various patterns and decimal separators. Tables of
 * cases drive the tests: a loop runs each row and streams it into the failure message.
 * formatterWithSeparator sets the separator in the user defaults just while a formatter is made
 * and given its pattern, so the formatter must have taken it over by then; formatting and reading
 * happen after the default is gone. The later tests hold the direct way for plain money texts
 * against the general way and the C library.
 */
#include "Baserik/Formatters/FBNumberFormatter.h"
#include "Baserik/Numbers/SRNumberExtension.h"
#include "Baserik/tests/LogCapture.h"

#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Values/DecimalNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

Ref<Number> doubleNumber(double value) { return Number::numberWithDouble(value); }
// Keeps the digits as written: 1.005 is exactly 1.005 here, while the double of the same text lies
// slightly below it.
Ref<Number> decimal(const char* text) { return DecimalNumber::decimalNumberWithString(*String::withUTF8(text)); }

// Sets the user's decimal separator while it lives.
class UserDecimalSeparator {
public:
    explicit UserDecimalSeparator(const char* separator)
    {
        // The standard defaults are shared by the whole process, and the destructor removes the
        // key instead of putting an earlier value back. Two of these objects must not overlap,
        // because the end of the inner one also ends the setting of the outer one.
        UserDefaults::standardUserDefaults().setObjectForKey(String::withUTF8(separator).get(), *"NSDecimalSeparator"_s);
    }
    ~UserDecimalSeparator() { UserDefaults::standardUserDefaults().removeObjectForKey(*"NSDecimalSeparator"_s); }
};

Ref<FBNumberFormatter> formatterWithSeparator(const char* separator, const char* pattern)
{
    // Needs a name: an unnamed temporary would end with this statement and take the setting away
    // before the formatter below is made.
    UserDecimalSeparator userSeparator(separator);
    auto formatter = make<FBNumberFormatter>();
    formatter->setFormat(*String::withUTF8(pattern));
    return formatter;
}

// Patterns use the comma for grouping and the point for decimals whatever the user's separator is;
// under "," this one writes 1234.5 as 1.234,50.
constexpr const char* Money = "#,###.00;0.00;-#,##0.00";
constexpr const char* Quantity = "#,###.000;0.000;-#,##0.000";
constexpr const char* WholeNumber = "#,###;0;-#,##0";

} // namespace

TEST(NumberTexts, TimeStringWritesHoursAndMinutes)
{
    struct Case {
        double hours;
        const char* expected;
    };
    // Minutes are cut, not rounded: 1.999 is 59.94 minutes past one and gives 01:59, not 02:00.
    // Yet 2.3 must give 18 minutes, although its binary fraction times 60 falls just short of 18.
    // Hours do not wrap at 24, and the sign stands before the padded hours.
    const Case cases[] = {
        {7.75, "07:45"},
        {0.5, "00:30"},
        {1.5, "01:30"},
        {2.3, "02:18"},
        {1.999, "01:59"},
        {25, "25:00"},
        {-1.5, "-01:30"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(timeString(*doubleNumber(c.hours))->utf8(), c.expected) << c.hours;
    EXPECT_EQ(as<String>(doubleNumber(7.75)->valueForKey(*"timeString"_s))->utf8(), "07:45");
}

TEST(NumberTexts, XMLRepresentationIsTheDecimalText)
{
    struct Case {
        Ref<Number> value;
        const char* expected;
    };
    // A decimal keeps its trailing zero, so 3.50 does not shrink to 3.5, and a boolean is written
    // as a digit.
    const Case cases[] = {
        {Number::numberWithInt(-42), "-42"},
        {doubleNumber(2.5), "2.5"},
        {Number::numberWithBool(true), "1"},
        {decimal("3.50"), "3.50"},
        {decimal("-0.001"), "-0.001"},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(xmlRepresentation(*each.value)->utf8(), each.expected);
        EXPECT_EQ(as<String>(each.value->valueForKey(*"xmlRepresentation"_s))->utf8(), each.expected) << "by key";
    }
}

TEST(NumberTexts, FixedWidthTextPadsAndCuts)
{
    struct Case {
        Ref<Number> value;
        int before;
        int after;
        const char* expected;
    };
    // The whole part is padded but not cut, and the fraction pays for extra whole digits:
    // 1234.5678 with 3 and 2 gets 3 + 1 + 2 = 6 characters, hence 1234.5. The sign is not counted,
    // so -5.5 takes seven. Digits are cut, not rounded (0.125 gives 0.12), and -1 leaves that side
    // as it is, which for the integer 5 still leaves the point.
    const Case cases[] = {
        {doubleNumber(5.5), 3, 2, "005.50"},
        {Number::numberWithInt(5), 3, 2, "005.00"},
        {doubleNumber(1234.5678), 3, 2, "1234.5"},
        {doubleNumber(0.125), 1, 2, "0.12"},
        {doubleNumber(5.5), -1, 2, "5.50"},
        {doubleNumber(5.5), 3, -1, "005.5"},
        {Number::numberWithInt(5), -1, -1, "5."},
        {doubleNumber(-5.5), 3, 2, "-005.50"},
        {decimal("1.50"), 2, 3, "01.500"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stringWithNumberOfBeforeCommaDigits(*c.value, c.before, c.after)->utf8(), c.expected)
            << c.value->description()->utf8() << " with " << c.before << " and " << c.after;
    }
}

TEST(NumberTexts, MoneyAndQuantityTextsFollowTheUserSeparator)
{
    struct Case {
        const char* separator;
        const char* pattern;
        Ref<Number> value;
        const char* expected;
    };
    // An exact half rounds towards the larger number, so 0.125 gives 0,13 but -0.125 gives -0,12,
    // and 2.5 gives 3 but -2.5 gives -2. A negative value that rounds to zero loses its sign. 3e9
    // is beyond a 32-bit int, so whole numbers must not pass through one. With a fixed exponent,
    // 12345 is 12.345 thousand and is written 12.35E3.
    const Case cases[] = {
        {",", Money, doubleNumber(1234.5), "1.234,50"},
        {",", Money, doubleNumber(-1234.5), "-1.234,50"},
        {",", Money, doubleNumber(-123.4), "-123,40"},
        {",", Money, doubleNumber(1234567.891), "1.234.567,89"},
        {",", Money, doubleNumber(0.125), "0,13"},
        {",", Money, doubleNumber(-0.125), "-0,12"},
        {",", Money, doubleNumber(0), "0,00"},
        {".", Money, doubleNumber(1234.5), "1,234.50"},
        {".", Money, doubleNumber(-1234567.5), "-1,234,567.50"},
        {"", Money, doubleNumber(1234.5), "1,234.50"},
        {",", Quantity, doubleNumber(1234.5678), "1.234,568"},
        {".", Quantity, doubleNumber(1234.5678), "1,234.568"},
        {".", Quantity, doubleNumber(-0.0005), "0.000"},
        // Doubles round by their binary value, decimals by their decimal digits.
        {",", Money, doubleNumber(1.005), "1,00"},
        {",", Money, decimal("1.005"), "1,01"},
        {",", Money, decimal("-1.005"), "-1,00"},
        {".", Quantity, decimal("1234567"), "1,234,567.000"},
        {",", WholeNumber, doubleNumber(2.5), "3"},
        {",", WholeNumber, doubleNumber(-2.5), "-2"},
        {",", WholeNumber, doubleNumber(1234567.4), "1.234.567"},
        {".", WholeNumber, doubleNumber(3e9), "3,000,000,000"},
        {",", WholeNumber, roundedMoneyValue(*doubleNumber(1234567.89)), "1.200.000"},
        {",", "0.00", doubleNumber(1234.5), "1234,50"},
        {",", "Time", doubleNumber(7.75), "7:45"},
        {",", "AccTime", doubleNumber(1.125), "1,13"},
        {",", "0.00E", doubleNumber(0.00123), "1,23E-3"},
        {",", "0.00E", doubleNumber(-0.5), "-5,00E-1"},
        {".", "0.00E", doubleNumber(12.5), "12.50E0"},
        {".", "0.00E3", doubleNumber(12345), "12.35E3"},
    };
    for (const Case& c : cases) {
        Ref<FBNumberFormatter> formatter = formatterWithSeparator(c.separator, c.pattern);
        Ref<String> text = formatter->stringForObjectValue(c.value.get());
        // An assertion, because the next check dereferences the text.
        ASSERT_NE(text, nullptr) << c.pattern;
        EXPECT_EQ(text->utf8(), c.expected) << c.pattern << " of " << c.value->description()->utf8() << " with \""
                                            << c.separator << "\"";
    }
}

TEST(NumberTexts, FormattingAnswersNilForNonNumbersAndWithoutPattern)
{
    auto formatter = make<FBNumberFormatter>();
    LogCapture log;
    EXPECT_EQ(formatter->stringForObjectValue(doubleNumber(1).get()), nullptr);
    // Without a pattern the answer is nil and exactly one line is logged. The count is taken
    // before the pattern is set, so it says nothing about logging for the calls below.
    EXPECT_EQ(log.lines.size(), 1u);
    formatter->setFormat(*String::withUTF8(Money));
    // A text is refused even if it spells a number; formatting does not parse.
    EXPECT_EQ(formatter->stringForObjectValue("12"_s.get()), nullptr);
    EXPECT_EQ(formatter->stringForObjectValue(nullptr), nullptr);
}

TEST(NumberTexts, FixedDigitTextHasExactlyTheDigitsAskedFor)
{
    struct Case {
        Ref<Number> value;
        int digits;
        const char* expected;
    };
    // Nil is empty text with no digits but a full zero with two. Halves round upwards as in the
    // formatter's patterns, and -0.4 becomes 0 without a sign.
    const Case cases[] = {
        {nullptr, 0, ""},
        {nullptr, 2, "0.00"},
        {Number::numberWithInt(3), 2, "3.00"},
        {doubleNumber(2.5), 0, "3"},
        {doubleNumber(-2.5), 0, "-2"},
        {doubleNumber(-0.4), 0, "0"},
        {decimal("2.5"), 3, "2.500"},
        {decimal("-2.5"), 0, "-2"},
        {decimal("0.0049"), 2, "0.00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FBNumberFormatter::stringForNumber(c.value.get(), c.digits)->utf8(), c.expected)
            << (c.value ? c.value->description()->utf8() : "nil") << " with " << c.digits;
    }
}

TEST(NumberTexts, ReadingExchangesTheUserSeparators)
{
    struct Case {
        const char* separator;
        const char* pattern;
        const char* text;
        const char* expected; // description of the number, nullptr for nil
        // Whether the result is a DecimalNumber rather than another Number. Not looked at in rows
        // that expect nil.
        bool isDecimal;
    };
    // Under ",", a single point followed by one or two digits is taken as a decimal point (1.5),
    // but one followed by three is grouping (12.345 is 12345). Money yields decimals rounded to
    // two digits, while Quantity keeps all four digits of 1.234,5678. "Time" needs the colon: 7:45
    // is 7 + 45/60, and 745 is nil. In "AccTime" the 20 minutes of 1:20 count as a quarter hour,
    // 1.25, and a text without a colon is read as a decimal.
    const Case cases[] = {
        {",", Money, "1.234,56", "1234.56", true},
        {",", Money, "1.5", "1.50", true},
        {",", Money, "12,5", "12.50", true},
        {",", Money, "12.345", "12345.00", true},
        {".", Money, "1,234.56", "1234.56", true},
        {",", Money, "", nullptr, false},
        {",", Quantity, "1.234,5678", "1234.5678", false},
        {",", WholeNumber, "12.345", "12345", false},
        {".", WholeNumber, ",", nullptr, false},
        {",", "Time", "7:45", "7.75", false},
        {",", "Time", "745", nullptr, false},
        {",", "AccTime", "1:20", "1.25", false},
        {",", "AccTime", "1,125", "1.13", true},
        {".", "0.00E", "1.5e3", "1500", true},
        {".", "0.00E", "abc", nullptr, false},
    };
    for (const Case& c : cases) {
        Ref<Object> value = formatterWithSeparator(c.separator, c.pattern)->objectValueForString(*String::withUTF8(c.text));
        if (!c.expected) {
            EXPECT_EQ(value, nullptr) << c.pattern << " reading " << c.text;
            continue;
        }
        ASSERT_NE(value, nullptr) << c.pattern << " reading " << c.text;
        EXPECT_EQ(value->description()->utf8(), c.expected) << c.pattern << " reading " << c.text;
        EXPECT_EQ(as<DecimalNumber>(value) != nullptr, c.isDecimal) << c.pattern << " reading " << c.text;
    }
}

TEST(NumberTexts, PatternsSetDigitsAndGrouping)
{
    struct Case {
        const char* pattern;
        int digits;
        bool grouped;
    };
    // The digits after E are an exponent and add no decimals, so 0.00E3 has two. A pattern without
    // grouping must leave the thousand separator nil, not just unused.
    const Case cases[] = {
        {Money, 2, true},
        {"#,##0.0000", 4, true},
        {"0.000", 3, false},
        {"0.00E3", 2, false},
        {"AccTime", 2, false},
        {"Time", 0, false},
        {WholeNumber, 0, true},
    };
    for (const Case& c : cases) {
        Ref<FBNumberFormatter> formatter = formatterWithSeparator(".", c.pattern);
        EXPECT_EQ(formatter->numberOfAfterCommaDigits(), c.digits) << c.pattern;
        EXPECT_EQ(formatter->thousandSeparator() != nullptr, c.grouped) << c.pattern;
    }
}

// One formatter given pattern after pattern reads as a new formatter of the last pattern reads.
TEST(NumberTexts, AFormatterReadsByItsLastPattern)
{
    // Lives for the whole test because setFormat runs again in each round, on the old formatter
    // and on a new one.
    UserDecimalSeparator userSeparator(".");
    auto formatter = make<FBNumberFormatter>();
    // Money returns after "Time" and after "0.0", so anything those patterns leave behind in the
    // formatter would show up against the fresh one.
    const char* patterns[] = {Money, Quantity, WholeNumber, "0.00E", "Time", Money, "0.0", Money};
    for (const char* pattern : patterns) {
        formatter->setFormat(*String::withUTF8(pattern));
        auto fresh = make<FBNumberFormatter>();
        fresh->setFormat(*String::withUTF8(pattern));
        for (const char* text : {"1,234.5", "-2.125", "7"}) {
            SCOPED_TRACE(std::string(pattern) + " reading " + text);
            const auto characters = String::withUTF8(text);
            Ref<Object> read = formatter->objectValueForString(*characters);
            Ref<Object> expected = fresh->objectValueForString(*characters);
            // Both may be nil, for instance where a pattern cannot read the text; then there is
            // nothing more to compare.
            ASSERT_EQ(read != nullptr, expected != nullptr);
            if (!read)
                continue;
            // Compares the class objects by address, since a DecimalNumber and a plain Number can
            // have the same description.
            EXPECT_EQ(&read->objectClass(), &expected->objectClass());
            EXPECT_EQ(read->description()->utf8(), expected->description()->utf8());
            // The direct way must follow the pattern too; a formatter that moved on from Money may
            // not go on offering it.
            EXPECT_EQ(formatter->plainTwoDigitDecimalOfString(characters->characters()).has_value(),
                fresh->plainTwoDigitDecimalOfString(characters->characters()).has_value());
        }
    }
}

// Stored money is read by the hundred thousand; plain texts take a direct way that must answer
// what reading the double of the text answers, and every other text the general way.
TEST(NumberTexts, PlainTextsReadAsTheirDoubleReads)
{
    struct Case {
        const char* separator;
        const char* pattern;
        const char* text;
        const char* expected;
    };
    // Reading takes the number at the front and drops the rest: 12abc is 12, 1,2,3 is 1.2, and abc
    // is zero. Several points are grouping, so 1.2.3 is 123. The value passes through a double:
    // near 10^14 doubles lie 1/64 apart, so 99999999999999.99 becomes 99999999999999.984375 and
    // ends in .98. With one digit less they are close enough to keep .99.
    const Case cases[] = {
        {",", Money, "-1.234,56", "-1234.56"},
        {",", Money, "-0,00", "0.00"},
        {",", Money, "-,5", "-0.50"},
        {",", Money, "7", "7.00"},
        {",", Money, "7,", "7.00"},
        {",", Money, "0,125", "0.13"},
        {",", Money, "-0,125", "-0.12"},
        {",", Money, "0,005", "0.01"},
        {",", Money, "1.234.567,8", "1234567.80"},
        {",", Money, "1.2.3", "123.00"},
        {",", Money, "1.23", "1.23"},
        {",", Money, "1.234", "1234.00"},
        {",", Money, "1,5e3", "1500.00"},
        {",", Money, "+5", "5.00"},
        {",", Money, " 5", "5.00"},
        {",", Money, "12abc", "12.00"},
        {",", Money, "abc", "0.00"},
        {",", Money, "-", "0.00"},
        {",", Money, "1,2,3", "1.20"},
        {",", Money, "9.999.999.999.999,99", "9999999999999.99"},
        {",", Money, "99.999.999.999.999,99", "99999999999999.98"},
        {".", Money, "-1,234.56", "-1234.56"},
        {".", Money, "1,234,567.8", "1234567.80"},
        {".", Money, "0.000000000000000000001", "0.00"},
        {".", Quantity, "-1,234.5678", "-1234.5678"},
        {".", Quantity, "0.1", "0.1"},
        {".", Quantity, "0.0000000000000000000000001", "1e-25"},
    };
    for (const Case& c : cases) {
        Ref<Object> value = formatterWithSeparator(c.separator, c.pattern)->objectValueForString(*String::withUTF8(c.text));
        ASSERT_NE(value, nullptr) << c.pattern << " reading " << c.text;
        EXPECT_EQ(value->description()->utf8(), c.expected) << c.pattern << " reading " << c.text;
        // Compares pointers, not characters, so money rows must use the Money constant itself and
        // not a literal with the same text.
        EXPECT_EQ(as<DecimalNumber>(value) != nullptr, c.pattern == Money) << c.pattern << " reading " << c.text;
    }
}

// A refresh compares stored money with the decimal it holds by the plain decimal of the text: it
// must be what reading the text makes, digits, exponent and sign, and absent wherever reading
// takes another way.
TEST(NumberTexts, ThePlainDecimalOfATextIsTheDecimalReadingMakes)
{
    struct Case {
        const char* separator;
        const char* pattern;
        const char* text;
        bool plain;
    };
    // The direct way needs a money pattern, at most two fraction digits and no plus sign, space or
    // exponent. Fifteen digits are accepted, but 99999999999999.99 is not, because reading it
    // through a double would give .98 and the two answers would differ.
    const Case cases[] = {
        {",", Money, "-1.234,56", true},
        {",", Money, "-0,00", true},
        {",", Money, "7", true},
        {",", Money, "-,5", true},
        {",", Money, "1.23", true},
        {".", Money, "1,234,567.8", true},
        {".", Money, "9999999999999.99", true},
        {".", Money, "99999999999999.99", false},
        {",", Money, "0,125", false},
        {",", Money, "1,5e3", false},
        {",", Money, "+5", false},
        {",", Money, " 5", false},
        {",", Money, "", false},
        {".", Quantity, "1.50", false},
        {".", "0.00E", "1.50", false},
        {".", WholeNumber, "150", false},
    };
    for (const Case& c : cases) {
        Ref<FBNumberFormatter> formatter = formatterWithSeparator(c.separator, c.pattern);
        // The temporary string ends with this statement, so the result must not point into its
        // characters.
        const auto plain = formatter->plainTwoDigitDecimalOfString(String::withUTF8(c.text)->characters());
        ASSERT_EQ(plain.has_value(), c.plain) << c.pattern << " reading " << c.text;
        if (!plain)
            continue;
        auto read = as<DecimalNumber>(formatter->objectValueForString(*String::withUTF8(c.text)));
        ASSERT_NE(read, nullptr) << c.text;
        // Parts are compared instead of values because 700 with exponent -2 and 7 with exponent 0
        // are equal, yet they are not the same decimal.
        EXPECT_TRUE(read->decimalValue().magnitude == plain->magnitude) << c.text;
        EXPECT_EQ(read->decimalValue().exponent, plain->exponent) << c.text;
        EXPECT_EQ(read->decimalValue().negative, plain->negative) << c.text;
    }
}

// Plain texts of every length around the limit of the direct way, with signs, grouping and up to
// three fraction digits, against the double the C library reads from them.
TEST(NumberTexts, PlainTextsOfEveryLengthReadExactly)
{
    Ref<FBNumberFormatter> money = formatterWithSeparator(".", Money);
    Ref<FBNumberFormatter> quantity = formatterWithSeparator(".", Quantity);
    // A fixed start value makes each run produce the same texts, so a failure can be repeated.
    unsigned long long state = 12345;
    auto nextDigit = [&state] {
        // Unsigned overflow wraps and is part of the generator. The digit comes from the upper
        // bits, as the low bits of such a generator repeat after short cycles.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<char>('0' + (state >> 33) % 10);
    };
    for (int round = 0; round < 20000; ++round) {
        const int wholeDigits = 1 + round % 18;
        // Changes once per 18 rounds, so 72 rounds go through each pairing of 1 to 18 whole digits
        // with 0 to 3 fraction digits.
        const int fractionDigits = (round / 18) % 4;
        std::string plain = round % 3 == 0 ? "-" : "";
        for (int digit = 0; digit < wholeDigits; ++digit)
            plain += nextDigit();
        std::string grouped = plain;
        // Works from the right so that positions still to come stay valid. The bound skips the
        // sign: "-123456" has size 7, gets a comma at 4, and stops there since 4 is not above 1 +
        // 3.
        for (size_t position = plain.size(); position > (round % 3 == 0 ? 1u : 0u) + 3; position -= 3)
            grouped.insert(position - 3, 1, ',');
        if (fractionDigits > 0) {
            plain += '.';
            grouped += '.';
            for (int digit = 0; digit < fractionDigits; ++digit) {
                // Drawn once and added to both texts; a second draw would make them different
                // numbers.
                const char next = nextDigit();
                plain += next;
                grouped += next;
            }
        }
        // Reads the ungrouped text, since strtod would stop at the first comma.
        const double read = std::strtod(plain.c_str(), nullptr);
        Ref<Object> asMoney = money->objectValueForString(*String::withUTF8(grouped));
        ASSERT_NE(asMoney, nullptr) << grouped;
        EXPECT_EQ(asMoney->description()->utf8(), decimalWithDouble(read)->description()->utf8()) << grouped;
        Ref<Object> quantityRead = quantity->objectValueForString(*String::withUTF8(grouped));
        // A borrowed pointer; quantityRead keeps the object alive.
        auto* asQuantity = as<Number>(quantityRead.get());
        ASSERT_NE(asQuantity, nullptr) << grouped;
        EXPECT_EQ(asQuantity->doubleValue(), read) << grouped;
        // Needed besides the equality above, because 0.0 == -0.0 holds: a text such as "-0" must
        // keep its sign here.
        EXPECT_EQ(std::signbit(asQuantity->doubleValue()), std::signbit(read)) << grouped;
    }
}
