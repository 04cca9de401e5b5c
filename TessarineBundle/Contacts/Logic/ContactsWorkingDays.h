#pragma once

class Array;
class Date;

// Which days are working days: not Sunday, not Saturday unless it counts as a working day, and no
// general holiday, which falls on its date or, with the iteration 4, on that day of every year.
// Days are compared as calendar days in the current time zone.
struct ContactsWorkingDays {
    static constexpr int yearlyIteration = 4;

    // The holidays answer "date" and "iteration" by key (holiday objects or dictionaries of them).
    static bool isGeneralHoliday(const Date& day, const Array& generalHolidays, bool considerSaturdayAsWorkDay);
};
