/*
 * Reads a loosely typed day dictionary into CalendarLine values, a background colour, a cell half
 * and a duration. The typed lookups turn a value of another class into nil, while flags count by
 * presence alone.
 */
#include "Quarivo/FormViews/SRCalendarDayDictionary.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/String.h"

namespace {

template <class Value>
Ref<Value> calendarValue(const Dictionary& dic, std::string_view key)
{
    return Ref<Value>(as<Value>(dic.objectForKey(key)));
}

Ref<String> calendarText(const Dictionary& dic, std::string_view key)
{
    Ref<String> text = calendarValue<String>(dic, key);
    // Callers can use the text without a null check.
    return text ? text : ""_s;
}

int minutesOfDay(const Date& date) { return date.hourOfDay() * 60 + date.minuteOfHour(); }

} // namespace

std::vector<CalendarLine> calendarLinesOf(const Dictionary* day)
{
    std::vector<CalendarLine> lines;
    Ref<Array> lineDics = day ? calendarValue<Array>(*day, "lineDics") : nullptr;
    if (!lineDics)
        return lines;
    lines.reserve(lineDics->count());
    for (const Ref<Object>& element : *lineDics) {
        auto* dic = as<Dictionary>(element.get());
        // Elements that are no dictionaries are skipped, so the result can be shorter than
        // "lineDics".
        if (!dic)
            continue;
        CalendarLine line;
        line.text = calendarText(*dic, "text");
        line.textWithOutTimePrefix = calendarText(*dic, "textWithOutTimePrefix");
        line.fromTime = calendarValue<Date>(*dic, "fromTime");
        line.toTime = calendarValue<Date>(*dic, "toTime");
        line.color = calendarValue<Color>(*dic, "NSColor");
        // Only presence counts: a stored "NO" also makes the line emphasized.
        line.emphasized = dic->objectForKey("emphasized") != nullptr;
        line.representedObject = Ref<Object>(dic->objectForKey("representedObject"));
        lines.push_back(std::move(line));
    }
    return lines;
}

const Color* calendarBackgroundColor(const Dictionary* day)
{
    // The pointer is borrowed from the dictionary, so the day must outlive its use.
    return day ? as<Color>(day->objectForKey("NSBackgroundColor")) : nullptr;
}

CalendarCellHalf calendarCellHalf(const Dictionary* day)
{
    if (!day)
        return CalendarCellHalf::Whole;
    if (day->objectForKey("leftHalf"))
        return CalendarCellHalf::UpperLeft;
    if (day->objectForKey("rightHalf"))
        return CalendarCellHalf::LowerRight;
    return CalendarCellHalf::Whole;
}

double entryDurationInHours(const CalendarLine& line)
{
    if (!line.fromTime)
        return 0;
    if (!line.toTime)
        return 1;
    // Dividing by 60.0 keeps fractions: 9:00 to 10:30 is 90 minutes, or 1.5. From 22:30 to 1:15 it
    // is 75 - 1350 = -1275 minutes, or -21.25.
    return (minutesOfDay(*line.toTime) - minutesOfDay(*line.fromTime)) / 60.0;
}
