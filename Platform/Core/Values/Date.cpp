/*
 * Represents an instant, in seconds since 1970, together with a time zone and a calendar format
 * that decide how it is shown. Reading a field adds the zone's offset to the instant and splits
 * the wall-clock time into calendar fields. Making a date from fields goes the other way: the
 * fields become wall-clock seconds, and atLocalTime takes the offset off again. Calendar
 * arithmetic does both in turn. Comparing and hashing look at the instant alone, unless a category
 * has replaced the operation.
 */
#include "Platform/Core/Values/Date.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/ObjectBlock.h"
#include "Platform/Core/Values/CalendarFormat.h"
#include "Platform/Core/Values/CivilCalendar.h"
#include "Platform/Core/Values/TimeZone.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// Calls a category's replacement of an equality, comparison or hash operation; the other operand
// is passed when the replacement takes one.
Ref<Object> invokeReplacement(const Method& method, const Date& self, const Object* other)
{
    const Ref<Object> argument(const_cast<Object*>(other));
    // There is room for one argument only, so the replacement must take none or one. With none the
    // span is empty and other is ignored, as for hash.
    return method.invoke(const_cast<Date&>(self), std::span(&argument, method.argumentTypes.size()));
}

// About three million years: keeps wall-clock milliseconds well within 64 bits.
constexpr double SecondLimit = 1e14;
constexpr double SecondsPerDay = 86400;

long long localMilliseconds(double secondsSince1970, int secondsFromGMT)
{
    // Must come before llround, whose result is unspecified for values that do not fit. Infinities
    // end at the limits, and NaN reads as 1970-01-01.
    double seconds = std::isnan(secondsSince1970) ? 0 : std::clamp(secondsSince1970, -SecondLimit, SecondLimit);
    return std::llround(seconds * 1000) + secondsFromGMT * 1000LL;
}

double localSeconds(long long daysSince1970, long long hour, long long minute, double second)
{
    // Parts beyond their usual range simply carry: day 0 with hour 25 is 90000 seconds, which is
    // 01:00 on day 1.
    return static_cast<double>(daysSince1970) * SecondsPerDay + static_cast<double>(hour * 3600 + minute * 60) + second;
}

} // namespace

DEFINE_CLASS(Date, Object,
    c.keyAccessor("yearOfCommonEra", &Date::yearOfCommonEra);
    c.keyAccessor("monthOfYear", &Date::monthOfYear);
    c.keyAccessor("dayOfMonth", &Date::dayOfMonth);
    c.keyAccessor("hourOfDay", &Date::hourOfDay);
    c.keyAccessor("minuteOfHour", &Date::minuteOfHour);
    c.keyAccessor("secondOfMinute", &Date::secondOfMinute);
    c.keyAccessor("dayOfWeek", &Date::dayOfWeek);
    c.keyAccessor("dayOfYear", &Date::dayOfYear);
    c.keyAccessor("timeIntervalSince1970", &Date::timeIntervalSince1970);
    c.keyAccessor("description", &Date::description););

// A null zone is replaced by the default one here, so the other methods use timeZone_ without a
// check. A null format stays null.
Date::Date(double secondsSince1970, TimeZone* timeZone, Ref<String> calendarFormat)
    : secondsSince1970_(secondsSince1970)
    , timeZone_(timeZone ? timeZone : &TimeZone::defaultTimeZoneInstance())
    , calendarFormat_(std::move(calendarFormat))
{
}

const Ref<String>& Date::defaultCalendarFormat()
{
    // Permanently retained, like every shared constant value.
    static const Ref<String>* const format = new Ref<String>(adopt(new String(u"%Y-%m-%d %H:%M:%S %z")));
    return *format;
}

Ref<Date> Date::date()
{
    auto now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch());
    return dateWithTimeIntervalSince1970(now.count());
}

Ref<Date> Date::dateWithTimeIntervalSince1970(double seconds) { return adopt(new Date(seconds, nullptr, nullptr)); }

Ref<Date> Date::dateWithTimeIntervalSince1970(double seconds, ObjectBlock* block)
{
    // Without a block, or when the block yields no room, the date gets an allocation of its own;
    // callers see no difference.
    void* room = block ? block->roomFor<Date>() : nullptr;
    return room ? block->adopt(new (room) Date(seconds, nullptr, nullptr)) : dateWithTimeIntervalSince1970(seconds);
}

Ref<Date> Date::dateWithTimeIntervalSinceReferenceDate(double seconds)
{
    return dateWithTimeIntervalSince1970(seconds + ReferenceDateSince1970);
}

Ref<Date> Date::atLocalTime(double localSecondsSince1970, TimeZone* timeZone, Ref<String> calendarFormat)
{
    if (!timeZone)
        timeZone = &TimeZone::defaultTimeZoneInstance();
    // Wall-clock time is ahead of GMT by the offset, so the offset is subtracted: 3600 local
    // seconds in a +0100 zone are instant 0. The offset is looked up by local time because the
    // instant is not known yet.
    double instant = localSecondsSince1970 - timeZone->secondsFromGMTForLocalTime(localSecondsSince1970);
    return adopt(new Date(instant, timeZone, std::move(calendarFormat)));
}

Ref<Date> Date::dateWithYear(int year, int month, int day, int hour, int minute, int second, TimeZone* timeZone)
{
    // Months and days out of range carry over instead of failing: month 13 of 2014 is January
    // 2015, and 30 February 2014 is 2 March.
    return atLocalTime(localSeconds(daysSince1970(year, month, day), hour, minute, second), timeZone, nullptr);
}

Ref<Date> Date::dateWithStringCalendarFormat(const String& text, const String& format)
{
    auto parsed = parseCalendarText(text.utf8(), format.utf8());
    if (!parsed)
        return nullptr;
    Ref<TimeZone> timeZone;
    if (!parsed->timeZoneName.empty()) {
        // A zone name takes precedence over an offset as the zone of the result, and an unknown
        // name fails the whole reading. With neither in the text the zone stays null and becomes
        // the default one.
        timeZone = TimeZone::timeZoneWithName(*String::withUTF8(parsed->timeZoneName));
        if (!timeZone)
            return nullptr;
    } else if (parsed->secondsFromGMT) {
        timeZone = TimeZone::timeZoneForSecondsFromGMT(*parsed->secondsFromGMT);
    }
    const CalendarFields& fields = parsed->fields;
    double local = localSeconds(daysSince1970(fields.year, fields.month, fields.day), fields.hour, fields.minute,
        fields.second + fields.millisecond / 1000.0);
    // A written offset fixes the instant even when a zone name is given too.
    if (parsed->secondsFromGMT)
        return adopt(new Date(local - *parsed->secondsFromGMT, timeZone.get(), as<String>(format.copy())));
    // With no offset written, the zone decides which instant the wall-clock time means.
    return atLocalTime(local, timeZone.get(), as<String>(format.copy()));
}

Ref<Date> Date::dateWithTimeZone(TimeZone* timeZone) const
{
    // The instant stays the same, so the result equals this date while its hour or day may read
    // differently.
    return adopt(new Date(secondsSince1970_, timeZone, calendarFormat_));
}

Ref<Date> Date::dateWithCalendarFormat(String* format) const
{
    return adopt(new Date(secondsSince1970_, timeZone_, format ? as<String>(format->copy()) : nullptr));
}

CalendarFields Date::fields() const
{
    // The offset is asked for this instant, since a zone may have different offsets in summer and
    // winter.
    return calendarFieldsOfLocalTime(localMilliseconds(secondsSince1970_, timeZone_->secondsFromGMTForDate(secondsSince1970_)));
}

// This and the following accessors each redo the whole conversion; code here that needs several
// parts should call fields() once, as dateByAddingYears does.
int Date::yearOfCommonEra() const { return fields().year; }
int Date::monthOfYear() const { return fields().month; }
int Date::dayOfMonth() const { return fields().day; }
int Date::hourOfDay() const { return fields().hour; }
int Date::minuteOfHour() const { return fields().minute; }
int Date::secondOfMinute() const { return fields().second; }
int Date::dayOfWeek() const { return fields().dayOfWeek; }
int Date::dayOfYear() const { return fields().dayOfYear; }

Ref<Date> Date::dateByAddingYears(int years, int months, int days, int hours, int minutes, int seconds) const
{
    // Years and months are applied first, then the day is fitted to the new month, and only then
    // are days and times added. All of it happens on the wall clock, so adding one day keeps the
    // hour across a change of offset, and 24 hours count the same as one day. Fractions finer than
    // a millisecond are rounded by fields().
    CalendarFields start = fields();
    // Months are counted from year 0 so that any sum splits cleanly: January 2014 plus one month
    // is 24169, which gives year 2014 and month 2.
    long long monthIndex = start.year * 12LL + (start.month - 1) + years * 12LL + months;
    long long year = floorDivide(monthIndex, 12);
    int month = static_cast<int>(monthIndex - year * 12) + 1;
    // 31 January plus one month becomes 28 February, or 29 in a leap year, instead of running into
    // March.
    int day = std::min(start.day, daysInMonth(year, month));
    // Days are added after the day was fitted, so they may cross months. The casts widen before
    // adding, so large arguments do not overflow int.
    double local = localSeconds(daysSince1970(year, month, day) + days, start.hour + static_cast<long long>(hours),
        start.minute + static_cast<long long>(minutes),
        start.second + static_cast<double>(seconds) + start.millisecond / 1000.0);
    return atLocalTime(local, timeZone_, calendarFormat_);
}

Ref<String> Date::descriptionWithCalendarFormat(const String& format) const
{
    // The same offset serves the fields and %z, so the printed time and offset belong together.
    int secondsFromGMT = timeZone_->secondsFromGMTForDate(secondsSince1970_);
    CalendarFields local = calendarFieldsOfLocalTime(localMilliseconds(secondsSince1970_, secondsFromGMT));
    return String::withUTF8(formatCalendarFields(format.utf8(), local, secondsFromGMT, timeZone_->name()->utf8()));
}

Ref<String> Date::description() const { return descriptionWithCalendarFormat(*calendarFormat()); }

ComparisonResult Date::compare(const Date& other) const
{
    static const Selector selector("compare:");
    // Asked first, so that C++ callers get a category's version of the method as well. isEqual and
    // hash do the same.
    if (const Method* replaced = categoryReplacement(selector))
        return Boxing<ComparisonResult>::unbox(invokeReplacement(*replaced, *this, &other).get());
    if (secondsSince1970_ < other.secondsSince1970_)
        return ComparisonResult::Ascending;
    return secondsSince1970_ > other.secondsSince1970_ ? ComparisonResult::Descending : ComparisonResult::Same;
}

Ref<Date> Date::earlierDate(const Date& other) const
{
    // Returns one of the two existing objects, this one when both are the same instant; laterDate
    // settles ties the same way.
    return Ref<Date>(const_cast<Date*>(other.secondsSince1970_ < secondsSince1970_ ? &other : this));
}

Ref<Date> Date::laterDate(const Date& other) const
{
    return Ref<Date>(const_cast<Date*>(other.secondsSince1970_ > secondsSince1970_ ? &other : this));
}

bool Date::isEqual(const Object* other) const
{
    static const Selector selector("isEqual:");
    if (const Method* replaced = categoryReplacement(selector))
        return Boxing<bool>::unbox(invokeReplacement(*replaced, *this, other).get());
    auto* date = dynamic_cast<const Date*>(other);
    // Zone and format do not count: 12:00 +0100 equals 11:00 +0000 on the same day.
    return date && date->secondsSince1970_ == secondsSince1970_;
}

size_t Date::hash() const
{
    static const Selector selector("hash");
    if (const Method* replaced = categoryReplacement(selector))
        return Boxing<size_t>::unbox(invokeReplacement(*replaced, *this, nullptr).get());
    // Hashes just what isEqual compares. A category that replaces isEqual: has to replace hash to
    // match, or equal dates could land in different buckets.
    return std::hash<double>()(secondsSince1970_);
}
