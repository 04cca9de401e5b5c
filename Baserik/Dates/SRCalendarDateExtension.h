#pragma once

// Calendar arithmetic on dates (ISO calendar weeks, Mondays and Thursdays of a week, day
// boundaries, elapsed time) and the comparison the system uses for dates: two dates compare by
// their calendar fields down to the second, each taken in its own time zone, so that 10:00 in
// Berlin equals 10:00 in New York. Date's own compare and isEqual compare instants; code that
// wants the system's rule calls the functions below.

#include "Platform/Core/Values/String.h"

class Date;
class TimeZone;

// compareDate, and when that is equal, compareTime. A nil or non-date other is logged and raises
// InternalInconsistencyException ("other %@ is no date"), as do compareDate and compareTime.
ComparisonResult compare(const Date& self, const Object* other);
// By year, month and day of month.
ComparisonResult compareDate(const Date& self, const Object* other);
// By hour, minute and second.
ComparisonResult compareTime(const Date& self, const Object* other);
// YES when the other is a date of the same calendar day and time to the second; NO for nil, and
// (logged) for an object that is no date.
bool isEqual(const Date& self, const Object* other);
// A hash that agrees with isEqual: of the fields.
size_t hashOfFields(const Date& self);

// The ISO 8601 week: weeks run Monday to Sunday, week 1 holds the year's first Thursday.
int calendarWeek(const Date& self);
// Midnight (default time zone) of the Monday of the ISO week of the year.
Ref<Date> dateOfMondayInCalendarWeek(int week, int year);

// The time from an earlier date to the receiver, to the nearest second, split into days, hours,
// minutes and seconds. Each result is optional; a part that is not asked for is carried into the
// next smaller one that is (without days the hours count them too), and the seconds are dropped
// when not asked for. Raises InternalInconsistencyException ("sinceDate %@ lies in the future")
// when the receiver compares earlier than the date.
void daysHoursMinutesSecondsSinceDate(
    const Date& self, long* days, long* hours, long* minutes, long* seconds, const Date& sinceDate);

// Today at midnight, in the default time zone.
Ref<Date> calendarDateWithNullifiedHoursAndMinutes();
Ref<Date> calendarDateWithNulliedHoursAndMinutes();
// Midnight of the date's day in the default time zone; the date is written "%d.%m.%Y".
Ref<Date> dateByNullifyingHoursAndMinutes(const Date& self);
// Midnight of the date's day plus the hour and minute of the other date.
Ref<Date> dateBySettingTimeFromDate(const Date& self, const Date& other);
// The first day of the date's month at the date's time of day.
Ref<Date> dateForFirstDayInMonth(const Date& self);
// The time of day in hours (hour + minute / 60 + second / 3600).
float hoursFromCalendarDate(const Date& self);
// The day in medium style without time: "Dec 29, 2025".
Ref<String> descriptionWithStyle(const Date& self);
// The text read with the format, then the same calendar fields in the given zone (nil: the
// default zone); nil when the text does not match the format.
Ref<Date> dateWithString(const String& text, const String& calendarFormat, TimeZone* timeZone);
// "%Y-%m-%d %H:%M:%S %z".
Ref<String> xmlRepresentation(const Date& self);

// The Monday and the Thursday of the date's week (Monday to Sunday), keeping the time of day.
Ref<Date> montag(const Date& date);
Ref<Date> donnerstag(const Date& date);
// 0 Monday ... 6 Sunday.
int wochentag(const Date& date);
