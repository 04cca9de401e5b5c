#pragma once

// The proleptic Gregorian calendar on wall-clock times: times are counted in milliseconds or days
// since 1970-01-01 00:00 as if in UTC; time zones are applied by the caller.

struct CalendarFields {
    int year = 1970;
    int month = 1; // 1...12
    int day = 1; // 1...31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int dayOfWeek = 4; // 0 Sunday ... 6 Saturday
    int dayOfYear = 1; // 1...366
};

CalendarFields calendarFieldsOfLocalTime(long long localMilliseconds);
// Days since 1970-01-01. Months outside 1...12 carry into the year, days outside the month into
// the neighbouring months.
long long daysSince1970(long long year, long long month, long long day);
bool isLeapYear(long long year);
// The quotient rounded towards minus infinity.
long long floorDivide(long long dividend, long long divisor);
int daysInMonth(long long year, int month);
