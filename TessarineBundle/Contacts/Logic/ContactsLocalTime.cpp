/*
 * Shifts a moment by the default zone's offset and splits the resulting local seconds into whole
 * days and a remainder, from which the clock text is made.
 */
#include "TessarineBundle/Contacts/Logic/ContactsLocalTime.h"

#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Core/Values/TimeZone.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double secondsPerDay = 86400;

double localSeconds(const Date& moment)
{
    const double seconds = moment.timeIntervalSince1970();
    return seconds + TimeZone::defaultTimeZone()->secondsFromGMTForDate(seconds);
}

} // namespace

// Rounding down rather than cutting off keeps moments before 1970 in their own day: local second
// -1 gives day -1, where a plain cast would give 0.
long long contactsLocalDayNumber(const Date& moment) { return static_cast<long long>(std::floor(localSeconds(moment) / secondsPerDay)); }

// The result lies between 0 and 86399 before 1970 too: for local second -1 the day is -1, and -1 +
// 86400 is 86399.
int contactsSecondsOfLocalDay(const Date& moment)
{
    const double local = localSeconds(moment);
    return static_cast<int>(std::floor(local - std::floor(local / secondsPerDay) * secondsPerDay));
}

Ref<String> contactsClockText(const Date& moment)
{
    const int seconds = contactsSecondsOfLocalDay(moment);
    char text[8];
    // 45296 seconds give "12:34": 45296 / 3600 is 12, 45296 / 60 is 754, and 754 % 60 is 34.
    std::snprintf(text, sizeof text, "%02d:%02d", seconds / 3600, seconds / 60 % 60);
    return String::withUTF8(text);
}
