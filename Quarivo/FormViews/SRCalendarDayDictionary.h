#pragma once

// What the calendar view reads of a day dictionary and its line dictionaries. Values of the wrong
// kind count as missing, so a data source's slip draws less instead of failing the drawing.

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Ref.h"

#include <vector>

class Color;
class Date;
class Dictionary;
class Object;
class String;

// One line of a day: "text" and "textWithOutTimePrefix" ("" when missing), the times, the
// foreground colour, "emphasized" and the "representedObject".
struct CalendarLine {
    Ref<String> text;
    Ref<String> textWithOutTimePrefix;
    Ref<Date> fromTime;
    Ref<Date> toTime;
    Ref<Color> color;
    bool emphasized = false;
    Ref<Object> representedObject;
};

// Which part of a month cell its background fills.
enum class CalendarCellHalf { Whole, UpperLeft, LowerRight };

// The lines of the day's "lineDics", in order; none for a nil day.
std::vector<CalendarLine> calendarLinesOf(const Dictionary* day);
// The day's background colour; nil when it has none.
const Color* calendarBackgroundColor(const Dictionary* day);
// "leftHalf" present: the upper-left half; else "rightHalf" present: the lower-right half.
CalendarCellHalf calendarCellHalf(const Dictionary* day);
// The hours from a timed line's start to its end (one hour after the start when it has none),
// the end's time of day placed on the start's day: an end after midnight gives a negative length.
double entryDurationInHours(const CalendarLine& line);
