#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/CivilCalendar.h"
#include "Platform/Core/Values/String.h"

class ObjectBlock;
class TimeZone;

// An instant (seconds since 1970-01-01 00:00:00 UTC) seen in a time zone and written with a
// calendar format (see CalendarFormat.h; by default "%Y-%m-%d %H:%M:%S %z"). Immutable: the
// operations that change the zone or format answer a new date. Calendar fields (year, month, ...)
// are those of the wall clock in the date's zone.
class Date : public Object {
    OBJECT_CLASS(Date)
public:
    // 2001-01-01 00:00:00 UTC, the reference date.
    static constexpr double ReferenceDateSince1970 = 978307200.0;

    // Now, in the default time zone; so are the dates made from an interval.
    static Ref<Date> date();
    static Ref<Date> dateWithTimeIntervalSince1970(double seconds);
    // The same, made in the block when one is given and it has room.
    static Ref<Date> dateWithTimeIntervalSince1970(double seconds, ObjectBlock* block);
    static Ref<Date> dateWithTimeIntervalSinceReferenceDate(double seconds);
    // The wall-clock time in the zone (nil: the default zone). Fields beyond their range carry
    // over (month 13 is January of the next year).
    static Ref<Date> dateWithYear(int year, int month, int day, int hour, int minute, int second, TimeZone* timeZone);
    // The text read with the calendar format, in the zone that %z or %Z names, else in the default
    // zone; the date keeps the format. nil when the text does not match the format.
    static Ref<Date> dateWithStringCalendarFormat(const String& text, const String& format);

    double timeIntervalSince1970() const noexcept { return secondsSince1970_; }
    double timeIntervalSinceReferenceDate() const noexcept { return secondsSince1970_ - ReferenceDateSince1970; }
    double timeIntervalSinceDate(const Date& other) const noexcept { return secondsSince1970_ - other.secondsSince1970_; }
    TimeZone* timeZone() const noexcept { return timeZone_; }
    const Ref<String>& calendarFormat() const noexcept { return calendarFormat_ ? calendarFormat_ : defaultCalendarFormat(); }
    // The same instant in another zone (nil: the default zone) or with another format (nil: the
    // default format).
    Ref<Date> dateWithTimeZone(TimeZone* timeZone) const;
    Ref<Date> dateWithCalendarFormat(String* format) const;

    int yearOfCommonEra() const;
    int monthOfYear() const;
    int dayOfMonth() const;
    int hourOfDay() const;
    int minuteOfHour() const;
    int secondOfMinute() const;
    // 0 Sunday ... 6 Saturday.
    int dayOfWeek() const;
    int dayOfYear() const;

    // Calendar arithmetic on the wall clock in the date's zone: years and months first, with the
    // day of month cut to the length of the month reached (January 31 + 1 month = February 28 or
    // 29), then days, hours, minutes and seconds, so that adding a day keeps the time of day across
    // daylight-saving switches. Negative amounts go back.
    Ref<Date> dateByAddingYears(int years, int months, int days, int hours, int minutes, int seconds) const;

    Ref<String> descriptionWithCalendarFormat(const String& format) const;
    Ref<String> description() const override;

    ComparisonResult compare(const Date& other) const;
    Ref<Date> earlierDate(const Date& other) const;
    Ref<Date> laterDate(const Date& other) const;
    // The same instant, whatever the zones and formats.
    bool isEqual(const Object* other) const override;
    size_t hash() const override;

private:
    Date(double secondsSince1970, TimeZone* timeZone, Ref<String> calendarFormat);

    static const Ref<String>& defaultCalendarFormat();
    CalendarFields fields() const;
    static Ref<Date> atLocalTime(double localSecondsSince1970, TimeZone* timeZone, Ref<String> calendarFormat);

    double secondsSince1970_;
    // Zones are never freed: held without a counted reference.
    TimeZone* timeZone_;
    // Nil for the default format, so that a new date counts no reference at all.
    Ref<String> calendarFormat_;
};
