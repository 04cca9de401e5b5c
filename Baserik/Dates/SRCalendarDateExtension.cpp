/*
 * Compares dates by their calendar fields and moves them along the calendar by whole days.
 * Ordering, equality and hash form one rule: equality asks the comparison, and the hash is built
 * from the same six fields, so a change to one must reach all three. The week and month functions
 * derive a day count from the weekday or the day of month and shift the date by it.
 */
#include "Baserik/Dates/SRCalendarDateExtension.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/TimeZone.h"

#include <cmath>
#include <tuple>

namespace {

// Nil fails the cast like a foreign object and raises too, so callers use the reference without a
// check. It points to the caller's object and retains nothing.
const Date& requireDate(const Object* other)
{
    if (auto* date = dynamic_cast<const Date*>(other))
        return *date;
    SRLog("other %@ is no date", other);
    throw InternalInconsistencyException(String::format("other %@ is no date", other));
}

template <class Tuple>
ComparisonResult compareTuples(const Tuple& left, const Tuple& right)
{
    if (left < right)
        return ComparisonResult::Ascending;
    return right < left ? ComparisonResult::Descending : ComparisonResult::Same;
}

// The date moved by whole days on its wall clock.
Ref<Date> movedByDays(const Date& date, int days) { return date.dateByAddingYears(0, 0, days, 0, 0, 0); }

// Days from the date to the Monday (to the Thursday) of its week; the week starts on Monday.
int daysToMonday(const Date& date) { return -wochentag(date); }
int daysToThursday(const Date& date) { return 3 - wochentag(date); }

// Sure to have the same calendar fields without computing them: refreshed rows compare mostly
// such dates.
bool isSameInstantInSameZone(const Date& date, const Date& other)
{
    // Equal instants alone prove nothing, since one instant has different fields in two zones. A
    // NO here costs only the shortcut: compare then goes through the fields.
    if (date.timeIntervalSince1970() != other.timeIntervalSince1970())
        return false;
    return date.timeZone() == other.timeZone() || (date.timeZone() && date.timeZone()->isEqual(other.timeZone()));
}

} // namespace

// The key accessors can be reached by name: SRSorter looks them up by an ordering's key, so the
// key calendarWeek sorts dates by week. The casts select one signature where a name is overloaded.
DEFINE_CATEGORY(Date, SRCalendarDateExtension,
    c.method("compare:", static_cast<ComparisonResult (*)(const Date&, const Object*)>(&compare));
    c.method("isEqual:", static_cast<bool (*)(const Date&, const Object*)>(&isEqual));
    c.method("hash", &hashOfFields);
    c.keyAccessor("calendarWeek", &calendarWeek);
    c.keyAccessor("dateByNullifyingHoursAndMinutes", &dateByNullifyingHoursAndMinutes);
    c.keyAccessor("dateForFirstDayInMonth", &dateForFirstDayInMonth);
    c.keyAccessor("hoursFromCalendarDate", &hoursFromCalendarDate);
    c.keyAccessor("descriptionWithStyle", &descriptionWithStyle);
    c.keyAccessor("xmlRepresentation", static_cast<Ref<String> (*)(const Date&)>(&xmlRepresentation)););

ComparisonResult compare(const Date& self, const Object* other)
{
    const Date& date = requireDate(other);
    if (isSameInstantInSameZone(self, date))
        return ComparisonResult::Same;
    ComparisonResult result = compareDate(self, &date);
    return result != ComparisonResult::Same ? result : compareTime(self, &date);
}

ComparisonResult compareDate(const Date& self, const Object* other)
{
    const Date& date = requireDate(other);
    // Tuples compare from their first element on, so the most significant field has to stand
    // first.
    return compareTuples(std::tuple(self.yearOfCommonEra(), self.monthOfYear(), self.dayOfMonth()),
        std::tuple(date.yearOfCommonEra(), date.monthOfYear(), date.dayOfMonth()));
}

ComparisonResult compareTime(const Date& self, const Object* other)
{
    const Date& date = requireDate(other);
    return compareTuples(std::tuple(self.hourOfDay(), self.minuteOfHour(), self.secondOfMinute()),
        std::tuple(date.hourOfDay(), date.minuteOfHour(), date.secondOfMinute()));
}

bool isEqual(const Date& self, const Object* other)
{
    // Nil must be answered before compare, which raises for it, and before the log line, which
    // asks the other for its class name.
    if (!other)
        return false;
    if (!dynamic_cast<const Date*>(other)) {
        SRLog("Attention: %@ isEqual: was called with %@ (%@)", &self, other, other->className());
        return false;
    }
    return compare(self, other) == ComparisonResult::Same;
}

// Each factor exceeds the largest value of the field added after it (13 for months, 32 for days),
// so different fields give different numbers. 2025-12-29 gives (2025 * 13 + 12) * 32 + 29 = 842813
// before the time is added; with the time the number outgrows a 32-bit int, hence the LL.
size_t hashOfFields(const Date& self)
{
    // Equal dates have equal fields to the second in their own zones, so the fields are hashed.
    return std::hash<long long>()(((((self.yearOfCommonEra() * 13LL + self.monthOfYear()) * 32 + self.dayOfMonth()) * 24
                                       + self.hourOfDay()) * 60 + self.minuteOfHour()) * 60 + self.secondOfMinute());
}

int calendarWeek(const Date& self)
{
    // The week belongs to the year of its Thursday, and week 1 holds that year's first Thursday.
    Ref<Date> thursday = donnerstag(self);
    // Monday 2025-12-29 has its Thursday on 2026-01-01, day 1, which gives week 1; Friday
    // 2027-01-01 has it on 2026-12-31, day 365, which gives 364 / 7 + 1 = 53.
    return (thursday->dayOfYear() - 1) / 7 + 1;
}

Ref<Date> dateOfMondayInCalendarWeek(int week, int year)
{
    // 4 January lies in week 1 whatever its weekday. In 2026 it is a Sunday, so week 1 starts 6
    // days earlier, on 2025-12-29, and week 2 at -6 + 7 = 1 day after it, on 5 January.
    Ref<Date> fourthOfJanuary = Date::dateWithYear(year, 1, 4, 0, 0, 0, nullptr);
    return movedByDays(*fourthOfJanuary, daysToMonday(*fourthOfJanuary) + 7 * (week - 1));
}

void daysHoursMinutesSecondsSinceDate(
    const Date& self, long* days, long* hours, long* minutes, long* seconds, const Date& sinceDate)
{
    if (compare(self, &sinceDate) == ComparisonResult::Ascending)
        throw InternalInconsistencyException(String::format("sinceDate %@ lies in the future", &sinceDate));
    // Rounded before the split so that the carry reaches the larger parts: 59.6 seconds become 1
    // minute and 0 seconds.
    long totalSeconds = std::lround(self.timeIntervalSinceDate(sinceDate));
    long wholeMinutes = totalSeconds / 60;
    long wholeHours = wholeMinutes / 60;
    long remainingSeconds = totalSeconds % 60;
    long remainingMinutes = wholeMinutes % 60;
    long remainingHours = wholeHours % 24;
    long wholeDays = wholeHours / 24;

    // Goes from large to small because a skipped part is carried down. 90061 seconds are 1 day, 1
    // hour, 1 minute and 1 second; without days the hours are 25, and without both the minutes are
    // 25 * 60 + 1 = 1501.
    if (days)
        *days = wholeDays;
    else
        remainingHours += wholeDays * 24;
    if (hours)
        *hours = remainingHours;
    else
        remainingMinutes += remainingHours * 60;
    if (minutes)
        *minutes = remainingMinutes;
    else
        remainingSeconds += remainingMinutes * 60;
    if (seconds)
        *seconds = remainingSeconds;
}

Ref<Date> calendarDateWithNullifiedHoursAndMinutes() { return dateByNullifyingHoursAndMinutes(*Date::date()); }

Ref<Date> calendarDateWithNulliedHoursAndMinutes() { return calendarDateWithNullifiedHoursAndMinutes(); }

// The day of the date's own zone, at midnight in the default zone, described as a day.
Ref<Date> dateByNullifyingHoursAndMinutes(const Date& self)
{
    static const Ref<String> dayFormat = "%d.%m.%Y"_s;
    return Date::dateWithYear(self.yearOfCommonEra(), self.monthOfYear(), self.dayOfMonth(), 0, 0, 0, nullptr)->dateWithCalendarFormat(dayFormat.get());
}

Ref<Date> dateBySettingTimeFromDate(const Date& self, const Date& other)
{
    // The other date's seconds are dropped: 14:35:50 gives 14:35:00.
    return dateByNullifyingHoursAndMinutes(self)->dateByAddingYears(0, 0, 0, other.hourOfDay(), other.minuteOfHour(), 0);
}

Ref<Date> dateForFirstDayInMonth(const Date& self) { return movedByDays(self, 1 - self.dayOfMonth()); }

float hoursFromCalendarDate(const Date& self)
{
    // The divisors are doubles because integer division would lose the fraction: 13:45:00 gives
    // 13.75.
    return static_cast<float>(self.hourOfDay() + self.minuteOfHour() / 60.0 + self.secondOfMinute() / 3600.0);
}

Ref<String> descriptionWithStyle(const Date& self) { return self.descriptionWithCalendarFormat(*"%b %e, %Y"_s); }

Ref<Date> dateWithString(const String& text, const String& calendarFormat, TimeZone* timeZone)
{
    Ref<Date> read = Date::dateWithStringCalendarFormat(text, calendarFormat);
    if (!read)
        return nullptr;
    // Carries over the fields, not the instant: 10:00 in the text stays 10:00 in the requested
    // zone.
    Ref<Date> inZone = Date::dateWithYear(read->yearOfCommonEra(), read->monthOfYear(), read->dayOfMonth(),
        read->hourOfDay(), read->minuteOfHour(), read->secondOfMinute(), timeZone);
    return inZone->dateWithCalendarFormat(read->calendarFormat().get());
}

Ref<String> xmlRepresentation(const Date& self) { return self.descriptionWithCalendarFormat(*"%Y-%m-%d %H:%M:%S %z"_s); }

Ref<Date> montag(const Date& date) { return movedByDays(date, daysToMonday(date)); }

Ref<Date> donnerstag(const Date& date) { return movedByDays(date, daysToThursday(date)); }

// dayOfWeek counts from Sunday as 0; the shift by 6 makes Monday 0 and Sunday 6.
int wochentag(const Date& date) { return (date.dayOfWeek() + 6) % 7; }
