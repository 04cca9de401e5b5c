/*
 * Checks the formatter registry and the formatting and reading of values through FBFormatter. A
 * key such as "price@fbtMoneyString" is split at its first "@": the left part is the plain key and
 * the right part names a registered formatter. Each FBFormatter works with either a date or a
 * number pattern, and setting one replaces the other. The registry is shared by the whole process,
 * so the tests register under names of their own.
 */
#include "Baserik/Formatters/FBFormatter.h"

#include "Baserik/Formatters/FBNumberFormatter.h"
#include "Baserik/tests/LogCapture.h"
#include "Baserik/tests/ObjectAssertions.h"
#include "Platform/Core/Formatters/DateFormatter.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/AttributedString.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

namespace {

// Puts a fixed text before the value, so a result shows which formatter made it and that
// overridden methods are used.
class FBTPrefixFormatter : public FBFormatter {
    OBJECT_CLASS(FBTPrefixFormatter)
public:
    // The object class needs a default constructor beside the one that takes the prefix.
    FBTPrefixFormatter() = default;
    explicit FBTPrefixFormatter(std::string prefix) : prefix_(std::move(prefix)) {}
    Ref<String> stringForObjectValue(Object* value) override { return String::format("%s%@", prefix_, value); }

private:
    std::string prefix_;
};

} // namespace

DEFINE_CLASS(FBTPrefixFormatter, FBFormatter);

TEST(FBFormatterRegistry, FindsTheFormatterNamedAfterTheFirstAt)
{
    auto money = make<FBTPrefixFormatter>("money ");
    FBFormatter::registerFormatter(*"fbtMoneyString"_s, money);

    struct Case {
        const char* key;
        bool found;
        const char* keyWithoutFormat;
    };
    // "a@b@fbtMoneyString" finds nothing because the split at the first "@" leaves
    // "b@fbtMoneyString" as the name. An empty left part is allowed, and the name must match in
    // full.
    const Case cases[] = {
        {"price@fbtMoneyString", true, "price"},
        {"@fbtMoneyString", true, ""},
        {"price@other", false, nullptr},
        {"price", false, nullptr},
        {"a@b@fbtMoneyString", false, nullptr},
        {"price@fbtMoneyStringX", false, nullptr},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that each case starts with nil; a key left from an earlier
        // match would spoil the check for a miss.
        Ref<String> keyWithoutFormat;
        FBFormatter* formatter = FBFormatter::formatterForKey(*String::withUTF8(c.key), &keyWithoutFormat);
        EXPECT_EQ(formatter, c.found ? money.get() : nullptr) << c.key;
        if (c.found)
            EXPECT_EQ(keyWithoutFormat->utf8(), c.keyWithoutFormat) << c.key;
        else
            EXPECT_EQ(keyWithoutFormat, nullptr) << c.key;
    }
    // The second argument is optional: nil means the caller does not want the plain key.
    EXPECT_EQ(FBFormatter::formatterForKey(*"price@fbtMoneyString"_s, nullptr), money.get());
}

TEST(FBFormatterRegistry, RegisteringAKeyAgainReplacesItsFormatter)
{
    auto first = make<FBTPrefixFormatter>("first ");
    auto second = make<FBTPrefixFormatter>("second ");
    FBFormatter::registerFormatter(*"fbtReplacedString"_s, first);
    FBFormatter::registerFormatter(*"fbtReplacedString"_s, second);
    // Registering nil is no removal; the second formatter stays in place.
    FBFormatter::registerFormatter(*"fbtReplacedString"_s, nullptr);

    FBFormatter* found = FBFormatter::formatterForKey(*"x@fbtReplacedString"_s, nullptr);
    ASSERT_EQ(found, second.get());
    EXPECT_EQ(found->stringForObjectValue(Number::numberWithInt(3).get())->utf8(), "second 3");
}

TEST(FBFormatter, FormatsWithThePatternSetLast)
{
    auto formatter = make<FBFormatter>();
    Ref<Date> date = Date::dateWithYear(2025, 12, 29, 14, 5, 0, nullptr);
    Ref<Number> number = Number::numberWithDouble(7.5);
    // A nil value gives an empty text even with no pattern set, while a value that the formatter
    // cannot handle gives nil.
    EXPECT_EQ(formatter->stringForObjectValue(nullptr)->utf8(), "");
    EXPECT_EQ(formatter->stringForObjectValue(number.get()), nullptr);

    formatter->setDateFormat(*"%d.%m.%Y"_s);
    EXPECT_EQ(formatter->numberFormatter(), nullptr);
    EXPECT_EQ(formatter->stringForObjectValue(date.get())->utf8(), "29.12.2025");
    EXPECT_EQ(formatter->stringForObjectValue(number.get()), nullptr);

    // Sets the number pattern and drops the date formatter, so the same date that was formatted
    // above now gives nil.
    formatter->setNumberFormat(*"0.00"_s, "."_s.get(), nullptr);
    EXPECT_EQ(formatter->dateFormatter(), nullptr);
    EXPECT_EQ(formatter->stringForObjectValue(number.get())->utf8(), "7.50");
    EXPECT_EQ(formatter->stringForObjectValue(date.get()), nullptr);
    EXPECT_EQ(formatter->editingStringForObjectValue(number.get())->utf8(), "7.50");
    // The currency separator follows the decimal separator, and text made from here on uses "/".
    formatter->setDecimalSeparator("/"_s.get());
    EXPECT_EQ(formatter->currencyDecimalSeparator()->utf8(), "/");
    EXPECT_EQ(formatter->stringForObjectValue(number.get())->utf8(), "7/50");

    LogCapture log;
    // The style call leaves the formatter unable to format the number, and the two calls together
    // log exactly one line.
    formatter->setNumberStyle(1);
    EXPECT_EQ(formatter->stringForObjectValue(number.get()), nullptr);
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(FBFormatter, ReadingWithoutDateFormatter)
{
    auto formatter = make<FBFormatter>();
    formatter->setNumberFormat(*"0.00"_s, "."_s.get(), nullptr);
    // Starts with a value that is not nil, so the later checks prove that empty and nil text
    // really clear it.
    Ref<Object> value = "untouched"_s;
    Ref<String> error;

    EXPECT_TRUE(formatter->getObjectValue(&value, "2.5"_s.get(), &error));
    EXPECT_TRUE(equalObjects(value, Number::numberWithDouble(2.5)));
    EXPECT_TRUE(formatter->getObjectValue(&value, ""_s.get(), &error));
    EXPECT_EQ(value, nullptr);
    EXPECT_TRUE(formatter->getObjectValue(&value, nullptr, &error));
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(error, nullptr);

    // With no place to store the result, reading fails and the error text is set, though "2.5"
    // itself was readable before.
    EXPECT_FALSE(formatter->getObjectValue(nullptr, "2.5"_s.get(), &error));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->utf8(), "Undefined error");
    EXPECT_TRUE(formatter->isPartialStringValid(*"x"_s, nullptr, nullptr));
}

TEST(FBFormatter, AttributedTextIsTheTextWithTheGivenAttributes)
{
    auto attributes = MutableDictionary::dictionary();
    attributes->setObjectForKey("red"_s.get(), "color");
    Ref<Number> number = Number::numberWithDouble(7.5);

    auto money = make<FBFormatter>();
    money->setNumberFormat(*"0.00"_s, "."_s.get(), nullptr);
    Ref<AttributedString> text = money->attributedStringForObjectValue(number.get(), attributes.get());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string()->utf8(), "7.50");
    Range run;
    // Index 3 is the last character of "7.50". The run covers all four characters, and index 4 is
    // already out of range.
    EXPECT_TRUE(equalObjects(text->attributesAtIndex(3, &run), Dictionary::withEntries({{"color"_s, "red"_s}}).get()));
    EXPECT_EQ(run, (Range {0, 4}));
    // Changes the caller's dictionary after the text was made; the text must keep "red".
    attributes->setObjectForKey("blue"_s.get(), "color");
    EXPECT_TRUE(equalObjects(text->attributesAtIndex(0, nullptr)->objectForKey("color"), "red"_s.get())) << "the attributes given then";
    EXPECT_THROW(text->attributesAtIndex(4, nullptr), RangeException);

    EXPECT_TRUE(money->attributedStringForObjectValue(number.get(), nullptr)->attributesAtIndex(0, nullptr)->isEmpty());
    // Nil has no attributed form, although the plain text for nil is an empty string.
    EXPECT_EQ(money->attributedStringForObjectValue(nullptr, attributes.get()), nullptr);
    // A string is not formatted by the number pattern, so there is no text to attach attributes
    // to.
    EXPECT_EQ(money->attributedStringForObjectValue("no number"_s.get(), attributes.get()), nullptr);

    // A subclass's text is used.
    auto prefixed = make<FBTPrefixFormatter>("Nr. ");
    EXPECT_TRUE(equalObjects(prefixed->attributedStringForObjectValue(Number::numberWithInt(3).get(), nullptr),
        make<AttributedString>("Nr. 3"_s, Dictionary::dictionary().get())));

    // The platform's date formatter has no attributed form.
    auto dates = make<FBFormatter>();
    dates->setDateFormat(*"%d.%m.%Y"_s);
    EXPECT_EQ(dates->attributedStringForObjectValue(Date::dateWithYear(2025, 12, 24, 0, 0, 0, nullptr).get(), attributes.get()), nullptr);
}

TEST(FBFormatter, ReadingWithDateFormatterAnswersItsResult)
{
    auto formatter = make<FBFormatter>();
    formatter->setDateFormat(*"%d.%m.%Y"_s);
    EXPECT_TRUE(equalObjects(formatter->objectValueForString(*"24.12.2025"_s), Date::dateWithYear(2025, 12, 24, 0, 0, 0, nullptr)));
    Ref<Object> value;
    Ref<String> error;
    // "24" does not fill the whole date pattern, so reading fails with an error, and the shorter
    // method below answers nil.
    EXPECT_FALSE(formatter->getObjectValue(&value, "24"_s.get(), &error));
    EXPECT_NE(error, nullptr);
    EXPECT_EQ(formatter->objectValueForString(*"24"_s), nullptr);
}
