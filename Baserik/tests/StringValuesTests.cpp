/*
 * Pins down how text turns into numbers, hours, hexadecimal values, bytes, dates and rectangles,
 * and what each reader answers for text it cannot read. Tables of inputs run through the readers,
 * and the input is streamed into the checks so that a failing row can be found. The answer for
 * unreadable text differs by reader: 0 for numbers and hours, -1 or 0 for hexadecimal integers and
 * characters, nil for data and dates, an empty rectangle for rectangles.
 */
#include "Baserik/Strings/SRStringValues.h"

#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Number.h"

#include "StringTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(StringValues, ReadsNumbersWithEitherDecimalSeparator)
{
    // Where both separators occur, the last one marks the decimals. Reading starts at the front
    // after blanks, so "  12,5 EUR" gives 12.5 but "EUR 12,5" gives 0.
    struct Case {
        const char* input;
        double expected;
    } cases[] = {
        {"1.234,56", 1234.56},
        {"1,234.56", 1234.56},
        {"1.234.567,5", 1234567.5},
        {"1,234,567.5", 1234567.5},
        {"7,5", 7.5},
        {"-7,25", -7.25},
        {"3.5", 3.5},
        {"42", 42},
        {"  12,5 EUR", 12.5},
        {"EUR 12,5", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        Ref<Number> number = numberFromString(*text(c.input));
        ASSERT_TRUE(number) << c.input;
        // The plain reader must not answer a DecimalNumber; only the call with true below does.
        EXPECT_FALSE(as<DecimalNumber>(number)) << c.input;
        EXPECT_DOUBLE_EQ(number->doubleValue(), c.expected) << c.input;

        Ref<DecimalNumber> decimal = decimalNumberFromString(*text(c.input));
        ASSERT_TRUE(decimal) << c.input;
        EXPECT_TRUE(decimal->isEqual(DecimalNumber::decimalWithDouble(c.expected).get())) << c.input;
        EXPECT_TRUE(as<DecimalNumber>(numberFromStringDecimal(*text(c.input), true))) << c.input;
    }
}

TEST(StringValues, ReadsHoursFromTimeText)
{
    // Minutes are sixtieths and seconds 3600ths of an hour: 1:30:36 is 1 + 0.5 + 0.01. Without a
    // colon the answer is 0.
    struct Case {
        const char* input;
        float expected;
    } cases[] = {
        {"7:45", 7.75f},
        {"0:30", 0.5f},
        {"1:30:36", 1.51f},
        {"12:", 12.0f},
        {"745", 0.0f},
        {"", 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(hoursFromTimeString(*text(c.input)), c.expected) << c.input;
}

TEST(StringValues, ReadsHexadecimalNumbers)
{
    // The integer reader rejects a 0x prefix with -1; the unichar reader takes it, but wants
    // exactly four digits after it.
    struct Case {
        const char* input;
        int32_t integer;
        int character;
        int unichar;
    } cases[] = {
        {"1f", 31, 0, 0},
        {"1F", 31, 31, 0},
        {"0a", 10, 0, 0}, // two-digit reader takes upper case only
        {"0A", 10, 10, 0},
        {"FF", 255, 255, 0},
        {"1g", -1, 0, 0},
        {"", 0, 0, 0},
        {"A", 10, 0, 0},
        {"20ac", 0x20AC, 0, 0x20AC},
        {"0x00e9", -1, 0, 0xE9},
        {"0X20AC", -1, 0, 0x20AC},
        {"20AC1", 0x20AC1, 0, 0},
        {"2G4C", -1, 0, 0},
        {"7fffffff", 0x7FFFFFFF, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(integerFromHexRepresentation(*text(c.input)), c.integer) << c.input;
        EXPECT_EQ(charFromHexRepresentation(*text(c.input)), c.character) << c.input;
        EXPECT_EQ(unicharFromHexRepresentation(*text(c.input)), c.unichar) << c.input;
    }
}

TEST(StringValues, ReadsDataFromUpperCaseHexPairs)
{
    struct Case {
        // Tells nil from empty data: "" is valid and gives no bytes.
        const char* input;
        bool valid;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"00FF7A", true, {0x00, 0xFF, 0x7A}},
        {"ABC", true, {0xAB}}, // an odd last character is ignored
        {"", true, {}},
        {"ab", false, {}},
        {"0G", false, {}},
        {"00 1", false, {}},
    };
    for (const Case& c : cases) {
        Ref<Data> data = dataFromHexRepresentation(*text(c.input));
        EXPECT_EQ(bool(data), c.valid) << c.input;
        if (data) {
            EXPECT_EQ(data->vector(), c.bytes) << c.input;
        }
        EXPECT_TRUE(isEqual(dataFromXMLRepresentation(*text(c.input)), data)) << c.input;
    }
}

TEST(StringValues, ReadsXMLNumbers)
{
    EXPECT_DOUBLE_EQ(numberFromXMLRepresentation(*"3.25kg"_s)->doubleValue(), 3.25);
    EXPECT_DOUBLE_EQ(numberFromXMLRepresentation(*"x"_s)->doubleValue(), 0);
}

TEST(StringValues, ReadsXMLDates)
{
    Ref<Date> date = dateFromXMLRepresentation(*"2024-03-01 12:30:15 +0100"_s);
    ASSERT_TRUE(date);
    // 12:30:15 at +0100 is 11:30:15 UTC.
    EXPECT_DOUBLE_EQ(date->timeIntervalSince1970(), 1709292615);
    EXPECT_EQ(dateFromXMLRepresentation(*"01.03.2024"_s), nullptr);
    EXPECT_EQ(dateFromXMLRepresentation(*""_s), nullptr);
}

TEST(StringValues, WritesAndReadsRectangles)
{
    // Writing cuts fractions toward zero, so -2.7 becomes -2 and not -3. Reading keeps them.
    EXPECT_EQ(stringFromRect(makeRect(1.9, -2.7, 30, 40.5))->utf8(), "1_-2_30_40");
    EXPECT_EQ(rectFromString(*"1_-2_30_40"_s), makeRect(1, -2, 30, 40));
    EXPECT_EQ(rectFromString(*"1.5_2_3_4"_s), makeRect(1.5, 2, 3, 4));
    EXPECT_EQ(rectFromString(*"1_2_3"_s), Rect {});
    EXPECT_EQ(rectFromString(*"1_2_3_4_5"_s), Rect {});
}

} // namespace
