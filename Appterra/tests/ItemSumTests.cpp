/*
 * Checks how ItemSum collects values under keys and answers them through key lookups. Values added
 * per key, the running total and the quantity are fed in first, then read back through
 * valueForKey, where a key ending in String asks for the formatted text. A formatter may be set
 * for the key or named inside it. Nearly all results pass through one helper that makes numbers,
 * texts and missing values distinguishable, so a test can compare plain strings.
 */
#include "Appterra/Sums/ItemSum.h"

#include "Baserik/Formatters/FBFormatter.h"
#include "Baserik/tests/LogCapture.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Texts are put in quotes so that the number 4 and the text "4" do not compare equal, and a
// missing value differs from an empty text.
std::string textOfSumValue(const Ref<Object>& value)
{
    if (!value)
        return "(nil)";
    if (auto* text = as<String>(value.get()))
        return "\"" + text->utf8() + "\"";
    return descriptionOf(value.get())->utf8();
}

// Two decimals and grouped thousands: 1234.5 becomes 1,234.50 and 0 becomes 0.00.
Ref<FBFormatter> moneyFormatter()
{
    auto formatter = make<FBFormatter>();
    formatter->setNumberFormat(*"#,##0.00"_s);
    return formatter;
}

} // namespace

TEST(ItemSum, SumsPerKeyAddUpAndRecordMissingValues)
{
    auto sum = make<ItemSum>("19 %"_s.get());
    sum->addValue(Number::numberWithDouble(1.5).get(), "netAmount"_key);
    sum->addValue(Number::numberWithDouble(2.25).get(), "netAmount"_key);
    // The missing value leaves the sum at 1.5 + 2.25 = 3.75 and only sets the nil mark of its key.
    sum->addValue(nullptr, "netAmount"_key);
    sum->addValue(nullptr, "vatAmount"_key);
    sum->addValue("4"_s.get(), "quantity"_key);

    EXPECT_EQ(textOfSumValue(sum->totalForKey("netAmount"_key)), "3.75");
    EXPECT_EQ(textOfSumValue(sum->valueForKey("netAmount"_key)), "3.75");
    EXPECT_TRUE(sum->nilValuesForKey("netAmount"_key));
    EXPECT_FALSE(sum->nilValuesForKey("quantity"_key));
    EXPECT_EQ(textOfSumValue(sum->totalForKey("vatAmount"_key)), "(nil)") << "a missing value starts no sum";
    EXPECT_EQ(textOfSumValue(sum->totalForKey("quantity"_key)), "4") << "a text adds its number";
    EXPECT_EQ(textOfSumValue(sum->valueForKey("string"_key)), "\"19 %\"");
}

TEST(ItemSum, KeyLookupsAnswerSumsTextsAndFormats)
{
    struct Case {
        const char* key;
        bool withFormatter;
        bool blankZeros;
        const char* expected;
    };
    // The String ending is taken off to find the sum and its formatter. A sum without a formatter
    // gives nil, unless the key names a format after the @. The blank setting turns only the text
    // of a zero into an empty one. Without a total, totalSum is nil but totalSumString is empty.
    const Case cases[] = {
        {"netAmountString", true, false, "\"1,234.50\""},
        {"netAmountString", false, false, "(nil)"},
        {"zeroAmountString", true, true, "\"\""},
        {"zeroAmountString", true, false, "\"0.00\""},
        {"netAmount@moneyString", false, false, "\"1,234.50\""},
        {"totalSum", false, false, "(nil)"},
        {"totalSumString", false, false, "\"\""},
        {"unknownKey", false, false, "(nil)"},
        {"unknownKeyString", true, false, "(nil)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        auto sum = make<ItemSum>("7 %"_s.get());
        sum->addValue(Number::numberWithDouble(1234.5).get(), "netAmount"_key);
        sum->addValue(Number::numberWithInt(0).get(), "zeroAmount"_key);
        // The formatter for unknownKey shows that a formatter alone gives no text where nothing
        // was summed.
        if (c.withFormatter) {
            sum->setFormatter(moneyFormatter().get(), "netAmount"_key);
            sum->setFormatter(moneyFormatter().get(), "zeroAmount"_key);
            sum->setFormatter(moneyFormatter().get(), "unknownKey"_key);
        }
        sum->setBlankStringsForZeros(c.blankZeros);
        LogCapture log;
        EXPECT_EQ(textOfSumValue(sum->valueForKey(*String::withUTF8(c.key))), c.expected);
    }
}

TEST(ItemSum, TotalsAndQuantities)
{
    auto sum = make<ItemSum>(nullptr);
    EXPECT_FALSE(sum->totalSum()) << "nil before a total, although the stored total is 0";
    EXPECT_FALSE(sum->totalByQuantity()) << "no quantity yet";
    // Adding 0 is enough for the total to count as present, so the lookup below gives 0 instead of
    // nil.
    sum->addTotal(0);
    EXPECT_EQ(textOfSumValue(sum->valueForKey("totalSum"_key)), "0");
    sum->addTotal(1000.5);
    sum->addTotal(-0.25);
    EXPECT_EQ(textOfSumValue(sum->valueForKey("totalSumString"_key)), "\"1,000.25\"");
    sum->addQuantity(-2);
    EXPECT_FALSE(sum->totalByQuantity()) << "a quantity sum below 0";
    sum->addQuantity(6);
    EXPECT_EQ(textOfSumValue(sum->valueForKey("quantitySumString"_key)), "\"4.000\"");
    // The total is 0 + 1000.5 - 0.25 = 1000.25 and the quantity -2 + 6 = 4, which gives 250.0625,
    // shown with two decimals as 250.06.
    EXPECT_EQ(textOfSumValue(sum->valueForKey("totalByQuantity"_key)), "250.0625");
    EXPECT_EQ(textOfSumValue(sum->valueForKey("totalByQuantityString"_key)), "\"250.06\"");
    // Replaces the total; adding would have given 997.25.
    sum->setTotal(-3);
    EXPECT_EQ(textOfSumValue(sum->valueForKey("totalSumString"_key)), "\"-3.00\"");
}

TEST(ItemSum, BlackListedKeysPathsAndAssignedValues)
{
    auto sum = make<ItemSum>("label"_s.get());
    sum->setTotal(12);
    sum->takeValueForKey("kept"_s.get(), "note"_key);
    sum->takeValueForKey(nullptr, "note"_key);
    auto inner = make<ItemSum>("inner"_s.get());
    sum->setValue(inner.get(), "group"_key);
    // Added after the assignment and still found through the path, so the outer sum holds the
    // inner object itself and not a copy.
    inner->addValue(Number::numberWithInt(5).get(), "netAmount"_key);

    EXPECT_EQ(textOfSumValue(sum->valueForKey("note"_key)), "\"kept\"") << "a nil assignment is ignored";
    EXPECT_EQ(textOfSumValue(sum->valueForKey("group.netAmount"_key)), "5");
    EXPECT_EQ(textOfSumValue(sum->valueForKey("group.string"_key)), "\"inner\"");

    sum->addKeyToBlackList("totalSumString"_key);
    sum->addKeyToBlackList("totalSumString"_key);
    sum->addKeyToBlackList("note"_key);
    EXPECT_EQ(textOfSumValue(sum->valueForKey("totalSumString"_key)), "(nil)") << "even though a method of that name exists";
    EXPECT_EQ(textOfSumValue(sum->valueForKey("note"_key)), "(nil)");
    // The black list compares whole keys: totalSumString is barred, totalSum still answers.
    EXPECT_EQ(textOfSumValue(sum->valueForKey("totalSum"_key)), "12");
}
