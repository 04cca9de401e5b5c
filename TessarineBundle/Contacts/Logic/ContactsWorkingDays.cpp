/*
 * Decides whether a calendar day is free, testing the weekday first and then each general holiday.
 */
#include "TessarineBundle/Contacts/Logic/ContactsWorkingDays.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

bool ContactsWorkingDays::isGeneralHoliday(const Date& day, const Array& generalHolidays, bool considerSaturdayAsWorkDay)
{
    // The day and each holiday are brought to the same zone before their parts are compared, since
    // one instant can fall on different days in two zones.
    auto local = day.dateWithTimeZone(nullptr);
    const int weekday = local->dayOfWeek();
    if (weekday == 0 || (weekday == 6 && !considerSaturdayAsWorkDay))
        return true;
    for (const auto& holiday : generalHolidays.elements()) {
        Ref<Date> date = as<Date>(holiday->valueForKey(*"date"_s));
        if (!date)
            continue;
        date = date->dateWithTimeZone(nullptr);
        if (date->dayOfMonth() != local->dayOfMonth() || date->monthOfYear() != local->monthOfYear())
            continue;
        Ref<Number> iteration = as<Number>(holiday->valueForKey(*"iteration"_s));
        // A holiday of 1 May 2020 with iteration 4 also matches 1 May 2023; with another
        // iteration, or none, it matches 2020 alone.
        if (date->yearOfCommonEra() == local->yearOfCommonEra() || (iteration && iteration->intValue() == yearlyIteration))
            return true;
    }
    return false;
}
