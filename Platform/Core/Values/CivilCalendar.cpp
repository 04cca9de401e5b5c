/*
 * Converts between day or millisecond counts and calendar fields by arithmetic alone, without
 * tables of years. Both directions split time into eras of 400 years, which all have the same
 * number of days, and count months from March within them. Division rounds down throughout, so
 * times before 1970 and years before 0 follow the same path as later ones.
 */
#include "Platform/Core/Values/CivilCalendar.h"

namespace {

constexpr long long MillisecondsPerDay = 86400000;
constexpr long long DaysPer400Years = 146097;
// Days from 0000-03-01 to 1970-01-01; the algorithms count years from March so that the leap day
// comes last.
constexpr long long DaysFromEpochShift = 719468;

} // namespace

long long floorDivide(long long dividend, long long divisor)
{
    // C++ division truncates towards zero, so an inexact quotient of operands with different signs
    // is one too high: -1 / 12 gives 0 and becomes -1.
    long long quotient = dividend / divisor;
    return (dividend % divisor != 0 && (dividend < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

bool isLeapYear(long long year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int daysInMonth(long long year, int month)
{
    // The month indexes the table unchecked and must be 1...12.
    static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : Days[month - 1];
}

long long daysSince1970(long long year, long long month, long long day)
{
    // The year is adjusted first, as the next line changes month. Month 14 adds one year and
    // becomes 2; month 0 takes one away and becomes 12.
    year += floorDivide(month - 1, 12);
    month -= 12 * floorDivide(month - 1, 12);
    year -= month <= 2;
    long long era = floorDivide(year, 400);
    long long yearOfEra = year - era * 400;
    // Days before the month, counted from March: April gives (153 + 2) / 5 = 31, May (306 + 2) / 5
    // = 61.
    long long dayOfYearFromMarch = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5;
    long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYearFromMarch;
    return era * DaysPer400Years + dayOfEra - DaysFromEpochShift + (day - 1);
}

CalendarFields calendarFieldsOfLocalTime(long long localMilliseconds)
{
    long long days = floorDivide(localMilliseconds, MillisecondsPerDay);
    long long millisecondOfDay = localMilliseconds - days * MillisecondsPerDay;

    long long shifted = days + DaysFromEpochShift;
    long long era = floorDivide(shifted, DaysPer400Years);
    long long dayOfEra = shifted - era * DaysPer400Years;
    // Takes out the leap days before dividing by 365. On the last day of an era, 146096 - 100 + 4
    // - 1 = 145999 gives year 399; without the last term it would be 400.
    long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    long long dayOfYearFromMarch = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    long long monthFromMarch = (5 * dayOfYearFromMarch + 2) / 153;

    CalendarFields fields;
    fields.day = static_cast<int>(dayOfYearFromMarch - (153 * monthFromMarch + 2) / 5 + 1);
    fields.month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    // January and February close the year that began in March, so they belong to the next civil
    // year.
    fields.year = static_cast<int>(yearOfEra + era * 400 + (fields.month <= 2));
    fields.hour = static_cast<int>(millisecondOfDay / 3600000);
    fields.minute = static_cast<int>(millisecondOfDay / 60000 % 60);
    fields.second = static_cast<int>(millisecondOfDay / 1000 % 60);
    fields.millisecond = static_cast<int>(millisecondOfDay % 1000);
    // 1970-01-01 was a Thursday.
    fields.dayOfWeek = static_cast<int>(days - 7 * floorDivide(days + 4, 7) + 4);
    fields.dayOfYear = static_cast<int>(days - daysSince1970(fields.year, 1, 1) + 1);
    return fields;
}
