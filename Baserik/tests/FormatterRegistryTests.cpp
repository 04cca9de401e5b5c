/*
 * These tests pin how values become text and typed text becomes values. A format is picked by the
 * part after "@" in a key, either through FBFormatter directly or through a Dictionary lookup. The
 * formatters are shared by the whole process and depend on the user default for the decimal
 * separator, so a test first sets the default, then has the formatters built, and only then looks
 * one up. The date formatter tests at the end build their own formatter and do not touch the
 * shared ones.
 */
#include "Baserik/Formatters/FBDateFormatter.h"
#include "Baserik/Formatters/FBFormatter.h"
#include "Baserik/tests/LogCapture.h"
#include "Baserik/tests/ObjectAssertions.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Number.h"
#include "StringTestSupport.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Monday 29 December 2025, 14:05:09, in the default time zone.
Ref<Object> mondayAfternoon() { return Date::dateWithYear(2025, 12, 29, 14, 5, 9, nullptr); }

// The shared formatters built with a user decimal separator; the default is removed and the
// formatters are built anew when the test is done.
class FormatterRegistry : public ::testing::Test {
protected:
    static void useDecimalSeparator(const char* separator)
    {
        // The default has to be in place before createFormatters() runs, because the formatters
        // take up the separator when they are built.
        UserDefaults::standardUserDefaults().setObjectForKey(String::withUTF8(separator).get(), *"NSDecimalSeparator"_s);
        FBFormatter::createFormatters();
    }
    void TearDown() override
    {
        // The default is removed before the rebuild; the other way round the new formatters would
        // still carry the test's separator into later tests.
        UserDefaults::standardUserDefaults().removeObjectForKey(*"NSDecimalSeparator"_s);
        FBFormatter::createFormatters();
    }

    // Google Test makes a new fixture object for each test, so the captured lines of one test do
    // not show up in another.
    LogCapture log;
};

// Every format key with a value; nullptr stands for a nil answer. The "English" texts are those
// with "." as the user's decimal separator.
struct KeyCase {
    // The part after "@" only; the test puts "price@" in front of it.
    const char* formatKey;
    Ref<Object> value;
    // The text expected with "," as the user's decimal separator.
    const char* german;
    const char* english;
};

// The quotes keep an empty text apart from a nil answer: "" is printed as two quotes, a null Ref
// as the bare word nil. expectedText() writes the expected side in the same form, so the two
// strings can be compared directly.
std::string describeText(const Ref<String>& text) { return text ? "\"" + text->utf8() + "\"" : "nil"; }
std::string expectedText(const char* expected) { return expected ? "\"" + std::string(expected) + "\"" : "nil"; }

} // namespace

TEST_F(FormatterRegistry, EveryFormatKeyFormatsWithGermanAndEnglishSeparators)
{
    // Halves go up, not away from zero: 2.5 gives 3 but -2.5 gives -2. The weeks are ISO weeks: 29
    // December 2025 is in week 1 of 2026, and 1 January 2027 still in week 53 of 2026.
    // boolCSVString takes text that is not empty as true, even "nein", but gives an empty text for
    // 0 and -1. numberTimeString turns the fraction of an hour into minutes: 0.75 * 60 = 45, so
    // 7.75 is 07:45. A nullptr row means that the formatter refuses this kind of value, which
    // differs from answering with an empty text.
    const KeyCase cases[] = {
        {"moneyString", number(1234.5), "1.234,50", "1,234.50"},
        {"moneyString", number(-1234.5), "-1.234,50", "-1,234.50"},
        {"moneyString", DecimalNumber::decimalNumberWithString(*"0.005"_s), "0,01", "0.01"},
        {"moneyString", text("12"), nullptr, nullptr},
        {"moneyString", nullptr, "", ""},
        {"roundedMoneyString", number(1234567.89), "1.200.000", "1,200,000"},
        {"roundedMoneyString", number(4499), "4.000", "4,000"},
        {"slashTeXString", text("A/B_C"), "A\\slash B\\_C", "A\\slash B\\_C"},
        {"slashTeXString", number(1), nullptr, nullptr},
        {"uppercaseString", text("köln"), "KÖLN", "KÖLN"},
        {"uppercaseString", number(1), nullptr, nullptr},
        {"coloredTeXString", number(-1234.5), "\\textcolor{red}{-1.234,50}", "\\textcolor{red}{-1,234.50}"},
        {"coloredTeXString", number(1234.5), "1.234,50", "1,234.50"},
        {"boolTeXString", number(2), "\\checked", "\\checked"},
        {"boolTeXString", number(0), "", ""},
        {"boolTeXString", text(""), "", ""},
        {"boolTeXString", nullptr, "", ""},
        {"boolTeXString", mondayAfternoon(), "\\checked", "\\checked"},
        {"boolCSVString", text("nein"), "Ja", "Ja"},
        {"boolCSVString", number(0), "", ""},
        {"boolCSVString", text(""), "", ""},
        {"boolCSVString", number(-1), "", ""},
        {"htmlString", text("a<b & \"c\""), "a&lt;b &amp; &quot;c&quot;", "a&lt;b &amp; &quot;c&quot;"},
        {"htmlString", number(1), nullptr, nullptr},
        {"zeroAfterDigitsString", number(2.5), "3", "3"},
        {"zeroAfterDigitsString", number(-2.5), "-2", "-2"},
        {"zeroAfterDigitsString", number(1234567.4), "1.234.567", "1,234,567"},
        {"oneAfterDigitString", number(1234.56), "1.234,6", "1,234.6"},
        {"quantityString", number(1234.5678), "1.234,568", "1,234.568"},
        {"quantityString", number(-0.5), "-0,500", "-0.500"},
        {"literString", number(1234.56789), "1.234,5679", "1,234.5679"},
        {"gpsString", number(13.404954), "13,40495", "13.40495"},
        {"dateString", mondayAfternoon(), "29.12.2025", "29.12.2025"},
        {"dateString", number(1), nullptr, nullptr},
        {"monthString", mondayAfternoon(), "December", "December"},
        {"weekdayString", mondayAfternoon(), "Mon", "Mon"},
        {"kwString", mondayAfternoon(), "1", "1"},
        {"kwString", Date::dateWithYear(2027, 1, 1, 12, 0, 0, nullptr), "53", "53"},
        {"timeString", mondayAfternoon(), "14:05", "14:05"},
        {"ncTimestampString", mondayAfternoon(), "2025-12-29T14:05:09", "2025-12-29T14:05:09"},
        {"timestampString", mondayAfternoon(), "2025-12-29 14:05:09", "2025-12-29 14:05:09"},
        {"texString", text("A/B_C"), "A B_C", "A B_C"},
        {"texString", number(1.5), "1.5", "1.5"},
        {"lftexString", text("Zeile 1\nZeile_2"), "Zeile 1 \\newline Zeile\\_2", "Zeile 1 \\newline Zeile\\_2"},
        {"lftexString", text("\n \n  \n"), "", ""},
        {"nbtexString", text("10 % Rabatt"), "10~\\%~Rabatt", "10~\\%~Rabatt"},
        {"nolinefeedsString", text("a\nb\n"), "a b ", "a b "},
        {"numberTimeString", number(7.75), "07:45", "07:45"},
        {"numberTimeString", text("7.75"), nullptr, nullptr},
    };
    // A set, because keys repeat within the table and both separator passes insert them again. Its
    // size at the end shows how many different keys were tried, so a new format key needs a row
    // above and a higher count below.
    std::set<std::string> formatKeys;
    for (const char* separator : {",", "."}) {
        useDecimalSeparator(separator);
        for (const KeyCase& c : cases) {
            // Names the failing row and separator, since the expectations below are shared by all
            // rows.
            SCOPED_TRACE(std::string(c.formatKey) + " of " + describe(c.value.get()) + " with \"" + separator + "\"");
            formatKeys.insert(c.formatKey);
            Ref<String> keyWithoutFormat;
            // The lookup splits "price@moneyString" at the "@": the formatter is the return value,
            // and the bare key "price" comes back through the second argument.
            FBFormatter* formatter = FBFormatter::formatterForKey(*String::format("price@%s", c.formatKey), &keyWithoutFormat);
            // ASSERT rather than EXPECT, because the formatter is dereferenced below.
            ASSERT_NE(formatter, nullptr);
            EXPECT_EQ(keyWithoutFormat->utf8(), "price");
            // The first character of the separator picks the column, "," for german and "." for
            // english.
            const char* expected = *separator == ',' ? c.german : c.english;
            EXPECT_EQ(describeText(formatter->stringForObjectValue(c.value.get())), expectedText(expected));
        }
    }
    EXPECT_EQ(formatKeys.size(), 25u);
    // The line comes from the pass with ",". It holds the number's text before \textcolor is put
    // around it.
    EXPECT_TRUE(log.contains("FBColoredTeXFormatter objectValue -1234.5 --> -1.234,50"));
}

TEST_F(FormatterRegistry, DictionaryKeysWithFormatSuffix)
{
    useDecimalSeparator(",");
    // The entries are stored under the plain keys. The suffix is no part of the stored key; it
    // only says how the value found under it is to be formatted.
    auto entries = Dictionary::withEntries({{"price"_s, number(1234.5)}, {"note"_s, "a/b"_s}});
    EXPECT_TRUE(equalObjects(entries->valueForKey(*"price@moneyString"_s), "1.234,50"_s));
    EXPECT_TRUE(equalObjects(entries->valueForKey(*"note@texString"_s), "a b"_s));
    // An unknown suffix gives nil, not the unformatted value, and so does a key with two suffixes,
    // even when both are known by themselves.
    EXPECT_EQ(entries->valueForKey(*"price@other"_s), nullptr);
    EXPECT_EQ(entries->valueForKey(*"price@moneyString@quantityString"_s), nullptr);
}

TEST_F(FormatterRegistry, CreatingTheFormattersAgainTakesTheNewSeparator)
{
    useDecimalSeparator(",");
    // nullptr is accepted for the second argument when the caller does not need the bare key.
    FBFormatter* german = FBFormatter::formatterForKey(*"x@moneyString"_s, nullptr);
    EXPECT_EQ(german->stringForObjectValue(number(1.5).get())->utf8(), "1,50");
    useDecimalSeparator(".");
    // Looked up again after the rebuild; the pointer from the first lookup is used only before it.
    FBFormatter* english = FBFormatter::formatterForKey(*"x@moneyString"_s, nullptr);
    EXPECT_EQ(english->stringForObjectValue(number(1.5).get())->utf8(), "1.50");
}

TEST_F(FormatterRegistry, FormattingByFormatKeyAcceptsTenKeys)
{
    useDecimalSeparator(",");
    struct Case {
        const char* formatKey;
        Ref<Object> value;
        const char* expected;
    };
    // This call knows fewer keys than the lookup by suffix: roundedMoneyString and boolCSVString
    // work after an "@" but give nil here. Crossed means that texString gives here what the suffix
    // lookup gives for lftexString, a \newline for the line break and an escaped underscore, while
    // lftexString only turns the slash into a space.
    const Case cases[] = {
        {"moneyString", number(1234.5), "1.234,50"},
        {"quantityString", number(1.5), "1,500"},
        {"literString", number(1.5), "1,5000"},
        {"gpsString", number(1.5), "1,50000"},
        {"dateString", mondayAfternoon(), "29.12.2025"},
        {"timeString", mondayAfternoon(), "14:05"},
        {"ncTimestampString", mondayAfternoon(), "2025-12-29T14:05:09"},
        {"timestampString", mondayAfternoon(), "2025-12-29 14:05:09"},
        // The two LaTeX keys are crossed.
        {"texString", text("a/b\nc_d"), "a/b \\newline c\\_d"},
        {"lftexString", text("a/b\nc_d"), "a b\nc_d"},
        {"roundedMoneyString", number(1234.5), nullptr},
        {"boolCSVString", number(1), nullptr},
        {"unknownString", number(1), nullptr},
    };
    for (const Case& c : cases) {
        // The format key is passed alone, without a property name or "@".
        Ref<String> formatted = FBFormatter::stringForObjectValue(c.value.get(), *String::withUTF8(c.formatKey));
        EXPECT_EQ(describeText(formatted), expectedText(c.expected)) << c.formatKey;
    }
}

TEST_F(FormatterRegistry, ReadsTypedNumbersLeniently)
{
    struct Case {
        const char* separator;
        const char* formatKey;
        const char* typed;
        Ref<Object> expected;
    };
    // With "," as decimal separator, the point in "1.234" is a grouping mark and the result is
    // 1234, while "1.5" stays 1.5. With "." as decimal separator a comma is dropped even where it
    // does not mark thousands, so "12,5" becomes 125. An empty text reads as nil.
    const Case cases[] = {
        {",", "moneyString", "1.234,56", DecimalNumber::decimalNumberWithString(*"1234.56"_s)},
        // A point in a short number is the decimal point, whatever the separators.
        {",", "moneyString", "1.5", DecimalNumber::decimalNumberWithString(*"1.5"_s)},
        {",", "moneyString", "12,5", DecimalNumber::decimalNumberWithString(*"12.5"_s)},
        {",", "moneyString", "1.234", DecimalNumber::decimalNumberWithString(*"1234"_s)},
        {",", "moneyString", "-7", DecimalNumber::decimalNumberWithString(*"-7"_s)},
        {".", "moneyString", "1,234.56", DecimalNumber::decimalNumberWithString(*"1234.56"_s)},
        {".", "moneyString", "12,5", DecimalNumber::decimalNumberWithString(*"125"_s)},
        {",", "quantityString", "1.234,5678", number(1234.5678)},
        {".", "quantityString", "1,234.5", number(1234.5)},
        {",", "zeroAfterDigitsString", "1.234.567", Number::numberWithInt(1234567)},
        {",", "moneyString", "", nullptr},
    };
    for (const Case& c : cases) {
        // Set for each row, as the rows switch between the two separators; the formatter is
        // therefore looked up after it.
        useDecimalSeparator(c.separator);
        FBFormatter* formatter = FBFormatter::formatterForKey(*String::format("x@%s", c.formatKey), nullptr);
        ASSERT_NE(formatter, nullptr);
        Ref<Object> value = formatter->objectValueForString(*String::withUTF8(c.typed));
        EXPECT_TRUE(equalObjects(value, c.expected)) << c.formatKey << " reading \"" << c.typed << "\" with \"" << c.separator << "\"";
        // An equal value is not enough for these rows: the object read must itself be a
        // DecimalNumber. The row that expects nil is left out of this check.
        if (c.expected && as<DecimalNumber>(c.expected)) {
            EXPECT_NE(as<DecimalNumber>(value), nullptr) << c.typed;
        }
    }

    auto accumulatedTime = make<FBFormatter>();
    accumulatedTime->setNumberFormat(*"AccTime"_s);
    EXPECT_TRUE(equalObjects(accumulatedTime->objectValueForString(*"1:20"_s), number(1.25)));
}

TEST(FBDateFormatter, CompletesShortDates)
{
    // Parts the user leaves out are filled in from today, so the expected values are taken from
    // the current date too. Day 24 exists in every month, which keeps the short rows valid all
    // year.
    Ref<Date> today = Date::date();
    int year = today->yearOfCommonEra();
    int month = today->monthOfYear();
    struct Case {
        const char* typed;
        int day;
        int month;
        int year;
    };
    // Digits without points are split in pairs: "2412" is day 24, month 12, and "241225" adds the
    // two-digit year 25, read as 2025. Eight digits carry the full year.
    const Case cases[] = {
        {"24", 24, month, year},
        {"2412", 24, 12, year},
        {"241225", 24, 12, 2025},
        {"24122025", 24, 12, 2025},
        {"24.12", 24, 12, year},
        {"24.12.2025", 24, 12, 2025},
    };
    auto formatter = make<FBDateFormatter>(*"%d.%m.%Y"_s, true);
    for (const Case& c : cases) {
        Ref<Object> value;
        Ref<String> error;
        ASSERT_TRUE(formatter->getObjectValue(&value, String::withUTF8(c.typed).get(), &error)) << c.typed;
        // The date read lies at midnight, whatever the time of the test run.
        EXPECT_TRUE(equalObjects(value, Date::dateWithYear(c.year, c.month, c.day, 0, 0, 0, nullptr))) << c.typed;
    }
    // Nothing typed, a point with no month after it, a letter among the digits, and a day that no
    // month has.
    for (const char* unreadable : {"", "24.", "2x12", "99"}) {
        Ref<Object> value;
        // On failure the value stays null, and a caller may pass nullptr when it does not want the
        // error text.
        EXPECT_FALSE(formatter->getObjectValue(&value, String::withUTF8(unreadable).get(), nullptr)) << unreadable;
        EXPECT_EQ(value, nullptr) << unreadable;
    }
}

TEST(FBDateFormatter, ReadsDecimalHoursForATimeFormat)
{
    LogCapture log;
    auto formatter = make<FBDateFormatter>(*"%H:%M"_s, true);
    struct Case {
        const char* typed;
        const char* expected; // "%H:%M:%S", nullptr when not read
    };
    // The digits after the comma are a fraction of an hour: "7,5" is 7 hours and 0.5 * 60 = 30
    // minutes. For "23,99" the 59.4 minutes become 59 minutes and 0.4 * 60 = 24 seconds. The hour
    // has to stay below 24 and must not be negative.
    const Case cases[] = {
        {"7:30", "07:30:00"},
        {"7,5", "07:30:00"},
        {"2,3", "02:18:00"},
        // A point makes it a day and month.
        {"2.3", nullptr},
        {"0", "00:00:00"},
        {"23,99", "23:59:24"},
        {"24", nullptr},
        {"-1", nullptr},
    };
    for (const Case& c : cases) {
        Ref<Object> value;
        bool read = formatter->getObjectValue(&value, String::withUTF8(c.typed).get(), nullptr);
        // A null expected text stands for a refused input, so the result has to be false in just
        // those rows.
        EXPECT_EQ(read, c.expected != nullptr) << c.typed;
        if (!c.expected)
            continue;
        auto time = as<Date>(value);
        ASSERT_NE(time, nullptr) << c.typed;
        EXPECT_EQ(time->descriptionWithCalendarFormat(*"%H:%M:%S"_s)->utf8(), c.expected) << c.typed;
    }
    // Logged for "2,3". As a binary floating-point number 2.3 is slightly too small, so cutting
    // off instead of rounding would give 17 minutes here.
    EXPECT_TRUE(log.contains("hours 2 minutes 18 seconds 0"));
}
