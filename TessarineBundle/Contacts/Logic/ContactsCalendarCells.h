#pragma once

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Ref.h"

class Array;
class Color;
class Date;
class String;

// The day cells of the calendar overview: for each shown day with entries or a background, the
// day dictionary the calendar view draws ("lineDics", "NSBackgroundColor", "rightHalf" where a
// timed absence begins, "leftHalf" where one ends).
struct ContactsCalendarCells {
    // The entries and occurrences of the period.
    const Array* events = nullptr;
    // The number of employees shown: with one, absences colour their days; with several, every
    // line starts with the employee's initials.
    size_t employeeCount = 0;
    // One colour per employee instead of blue for all.
    bool multiColor = false;
    // A day marked like today (a page asked for by date), or nil.
    const Date* markedDate = nullptr;

    // The cells of the days from the first to the last, both included, by dayKey.
    Ref<MutableDictionary> cellsFrom(const Date& first, const Date& last, const Date& today) const;

    // "YYYYMMDD" of the date's day in the current zone: the key of its cell.
    static Ref<String> dayKey(const Date& date);

    static Color& employeeColor(size_t index);
    static Color& todayColor();
    static Color& generalHolidayColor();
    static Color& generalHolidayTextColor();
    static Color& vacationColor();
    static Color& absenceColor();
    static Color& illnessColor();
    static Color& birthdayColor();
    static Color& memoColor();
};
