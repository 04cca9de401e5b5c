/*
 * Checks a formatter that turns dates into text by a calendar format and reads them back,
 * optionally accepting words for days near today. Failed reading is reported by the return value,
 * with a message if the caller passes a place for one.
 */
#include "Platform/Core/Formatters/DateFormatter.h"

#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

namespace {

// The day may leave its month, as 31 + 1 or 1 - 1 do; dateWithYear carries it over into the next
// or previous one. The null zone means the default zone.
Ref<Date> midnightInDays(int days)
{
    Ref<Date> now = Date::date();
    return Date::dateWithYear(now->yearOfCommonEra(), now->monthOfYear(), now->dayOfMonth() + days, 0, 0, 0, nullptr);
}

} // namespace

TEST(DateFormatter, WritesAndReadsItsCalendarFormat)
{
    auto formatter = make<DateFormatter>(*"%d.%m.%Y %H:%M"_s, false);
    Ref<Date> date = Date::dateWithYear(2026, 3, 7, 9, 5, 0, nullptr);
    EXPECT_EQ(formatter->stringForObjectValue(date.get())->utf8(), "07.03.2026 09:05");
    EXPECT_EQ(formatter->stringForObjectValue(Number::numberWithInt(1).get()), nullptr);
    EXPECT_EQ(formatter->stringForObjectValue(nullptr), nullptr);

    Ref<Object> value;
    Ref<String> error;
    ASSERT_TRUE(formatter->getObjectValue(&value, "7.3.2026 9:05"_s.get(), &error));
    auto read = as<Date>(value);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->isEqual(date.get()));
    EXPECT_EQ(read->calendarFormat()->utf8(), "%d.%m.%Y %H:%M");

    // Cleared first, so that a value written by the failing call would be noticed.
    value = nullptr;
    EXPECT_FALSE(formatter->getObjectValue(&value, "today"_s.get(), &error));
    EXPECT_EQ(value, nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->utf8(), "\"today\" is no date in the format \"%d.%m.%Y %H:%M\"");
    EXPECT_FALSE(formatter->getObjectValue(&value, nullptr, nullptr));
}

TEST(DateFormatter, NaturalLanguageNamesDaysAroundToday)
{
    auto formatter = make<DateFormatter>(*"%d.%m.%Y"_s, true);
    struct Case {
        const char* text;
        int days;
    };
    // Words match in English and German, regardless of case and surrounding spaces.
    const Case cases[] = {{"today", 0}, {" Heute ", 0}, {"TOMORROW", 1}, {"morgen", 1}, {"yesterday", -1}, {"gestern", -1}};
    for (const Case& c : cases) {
        Ref<Object> value;
        ASSERT_TRUE(formatter->getObjectValue(&value, String::withUTF8(c.text).get(), nullptr)) << c.text;
        EXPECT_TRUE(value->isEqual(midnightInDays(c.days).get())) << c.text;
    }
    Ref<Object> value;
    EXPECT_FALSE(formatter->getObjectValue(&value, "next week"_s.get(), nullptr));
}
