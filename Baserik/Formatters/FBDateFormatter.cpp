/*
 * Reads typed dates and times leniently by trying the inherited parser first and then completing
 * the text for a second try. The number of point-separated parts picks the path: three or more are
 * left to the parser, two get this year, and one is read as decimal hours under a time format or
 * else as a day without points. Completed days go back through DateFormatter::getObjectValue,
 * which decides whether they are dates.
 */
#include "Baserik/Formatters/FBDateFormatter.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Date.h"

#include <cmath>

DEFINE_CLASS(FBDateFormatter, DateFormatter);

namespace {

Ref<String> today(const char* calendarFormat) { return Date::date()->descriptionWithCalendarFormat(*String::withUTF8(calendarFormat)); }

bool formatContains(const String& text, char16_t character) { return text.characters().find(character) != std::u16string::npos; }

// "%H:%M" counts as a time format, while "%d.%m.%Y %H:%M" does not, because of its points.
bool isTimeFormat(const String& calendarFormat) { return formatContains(calendarFormat, u':') && !formatContains(calendarFormat, u'.'); }

// "ddmm", "ddmmyy" and "ddmmyyyy" with points; any other text is taken as a day of this month.
Ref<String> completedDay(const String& text)
{
    auto part = [&text](size_t start, size_t length) { return text.substringWithRange(Range {start, length}); };
    // Only the length is looked at; whether the pieces are digits is left to the parser.
    switch (text.length()) {
    case 4:
        return String::format("%@.%@.%@", part(0, 2), part(2, 2), today("%Y"));
    case 6:
        // The century is fixed, so "241299" becomes 24.12.2099.
        return String::format("%@.%@.20%@", part(0, 2), part(2, 2), part(4, 2));
    case 8:
        return String::format("%@.%@.%@", part(0, 2), part(2, 2), part(4, 4));
    default:
        return text.stringByAppendingString(*today(".%m.%Y"));
    }
}

} // namespace

bool FBDateFormatter::getObjectValue(Ref<Object>* value, const String* text, Ref<String>* errorDescription)
{
    if (DateFormatter::getObjectValue(value, text, errorDescription))
        return true;
    if (!text || text->length() == 0)
        return false;
    size_t parts = text->componentsSeparatedByString(*"."_s)->count();
    if (parts >= 3)
        return DateFormatter::getObjectValue(value, text, errorDescription);
    if (parts == 2) {
        Ref<String> completed = String::format("%@.%@", text, today("%Y"));
        return DateFormatter::getObjectValue(value, completed.get(), errorDescription);
    }
    if (isTimeFormat(*dateFormat())) {
        SRLog("%@ looks like a time formatter ...", this);
        double hours = text->stringByReplacingOccurrencesOfString(*","_s, *"."_s)->doubleValue();
        // doubleValue also answers 0 for text that is no number, so only a literal "0" is taken as
        // midnight; other texts without a positive value go on to the day completion.
        if (text->isEqualToString("0"_s.get()) || hours > 0) {
            SRLog("Accepting %f wert ...", hours);
            if (hours >= 24)
                return false;
            // To the nearest second, so that 2,3 hours give 2:18:00 although 2.3 is slightly less
            // in binary.
            long long seconds = std::llround(hours * 3600);
            // 7,5 hours are 27000 seconds: 27000 / 3600 is 7, 27000 / 60 % 60 is 30 and the rest
            // is 0, giving "7:30:0".
            int hour = static_cast<int>(seconds / 3600);
            int minute = static_cast<int>(seconds / 60 % 60);
            int second = static_cast<int>(seconds % 60);
            SRLog("hours %d minutes %d seconds %d", hour, minute, second);
            Ref<Date> time = Date::dateWithStringCalendarFormat(*String::format("%d:%d:%d", hour, minute, second), *"%H:%M:%S"_s);
            SRLog("Got time %@", time);
            if (!time)
                return false;
            if (value)
                *value = time;
            if (errorDescription)
                *errorDescription = nullptr;
            return true;
        }
    }
    Ref<String> completed = completedDay(*text);
    return DateFormatter::getObjectValue(value, completed.get(), errorDescription);
}
