/*
 * Converts between dates and text through one calendar format kept at construction. Reading tries
 * that format first and, where allowed, falls back to day words, which become an offset from
 * today's midnight. Both ways end in a Date or null, and getObjectValue turns null into false and
 * a message.
 */
#include "Platform/Core/Formatters/DateFormatter.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/CharacterSet.h"
#include "Platform/Core/Values/Date.h"

#include <optional>
#include <string_view>

DEFINE_CLASS(DateFormatter, Formatter);

namespace {

// Days from today that a word names.
std::optional<int> dayOffsetOfWord(const String& text)
{
    struct Word {
        std::string_view word;
        int days;
    };
    static constexpr Word words[] = {
        {"today", 0}, {"heute", 0}, {"tomorrow", 1}, {"morgen", 1}, {"yesterday", -1}, {"gestern", -1},
    };
    // Spaces around the word and its case do not count: " Morgen " becomes "morgen" and gives 1.
    std::string lowered = text.stringByTrimmingCharactersInSet(*CharacterSet::whitespaceCharacterSet())->lowercaseString()->utf8();
    for (const Word& word : words) {
        if (word.word == lowered)
            return word.days;
    }
    return std::nullopt;
}

Ref<Date> midnightOfDayFromToday(int days)
{
    Ref<Date> now = Date::date();
    Ref<Date> midnight = Date::dateWithYear(now->yearOfCommonEra(), now->monthOfYear(), now->dayOfMonth(), 0, 0, 0, nullptr);
    // The offset is applied to the finished date, not to dayOfMonth, which would ask for day 32
    // after a 31st or day 0 before a 1st.
    return midnight->dateByAddingYears(0, 0, days, 0, 0, 0);
}

} // namespace

DateFormatter::DateFormatter(const String& dateFormat, bool allowsNaturalLanguage)
    : dateFormat_(as<String>(dateFormat.copy()))
    , allowsNaturalLanguage_(allowsNaturalLanguage)
{
}

Ref<String> DateFormatter::stringForObjectValue(Object* value)
{
    auto* date = as<Date>(value);
    if (!date)
        return nullptr;
    return date->descriptionWithCalendarFormat(*dateFormat_);
}

bool DateFormatter::getObjectValue(Ref<Object>* value, const String* text, Ref<String>* errorDescription)
{
    Ref<Date> date;
    if (text) {
        date = Date::dateWithStringCalendarFormat(*text, *dateFormat_);
        if (!date && allowsNaturalLanguage_) {
            if (std::optional<int> days = dayOffsetOfWord(*text))
                date = midnightOfDayFromToday(*days)->dateWithCalendarFormat(dateFormat_.get());
        }
    }
    if (!date) {
        if (errorDescription)
            *errorDescription = String::format("\"%@\" is no date in the format \"%@\"", text, dateFormat_);
        return false;
    }
    // Without a place for the value the call only tests the text; on failure *value is left as it
    // was.
    if (value)
        *value = date;
    return true;
}
