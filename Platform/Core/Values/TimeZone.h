#pragma once

#include "Platform/Core/Runtime/Class.h"

#include <array>
#include <mutex>
#include <string>

class String;

// A time zone: a zone of the time zone database ("Europe/Berlin"), whose offsets and daylight-saving
// switches come from ICU, or a fixed offset from GMT ("GMT+0100"). Immutable; zones are shared by
// name.
class TimeZone : public Object {
    OBJECT_CLASS(TimeZone)
public:
    ~TimeZone() override;

    // nil for a name the time zone database does not know.
    static Ref<TimeZone> timeZoneWithName(const String& name);
    static Ref<TimeZone> timeZoneForSecondsFromGMT(int seconds);
    // The zone named by the TZ environment variable, else by /etc/localtime, else UTC.
    static Ref<TimeZone> localTimeZone();
    // The zone that new dates take: the local zone until one is set; nil sets the local zone again.
    static Ref<TimeZone> defaultTimeZone();
    // The same zone without a counted reference, for values that hold it (zones are never freed).
    static TimeZone& defaultTimeZoneInstance();
    static void setDefaultTimeZone(TimeZone* timeZone);

    Ref<String> name() const;
    int secondsFromGMT() const;
    int secondsFromGMTForDate(double secondsSince1970) const;
    // The offset of a wall-clock time, given as seconds since 1970 as if it were UTC: subtracted
    // from it, it gives the instant. A time that a daylight-saving switch skips takes the offset
    // before the switch (02:30 becomes 03:30); a repeated time means its first occurrence.
    int secondsFromGMTForLocalTime(double localSecondsSince1970) const;
    // The English short name at the date ("CET", "EDT", "GMT+9").
    Ref<String> abbreviation() const;
    Ref<String> abbreviationForDate(double secondsSince1970) const;

    bool isEqual(const Object* other) const override;
    size_t hash() const override;
    Ref<String> description() const override;

private:
    TimeZone(std::string name, int fixedSecondsFromGMT);
    TimeZone(std::string name, void* calendar);

    std::string name_;
    int fixedSecondsFromGMT_ = 0;
    // The zone's ICU calendar (a UCalendar), nil for a fixed offset. ICU calendars are not
    // thread-safe, so it is used under mutex_.
    void* calendar_ = nullptr;
    mutable std::mutex mutex_;
    // The offsets asked for last, each with the span between the zone's switches (ICU
    // milliseconds) over which it holds: asking ICU computes all of a calendar's fields. A few,
    // as dates of several seasons are asked in turns. Under mutex_.
    struct OffsetSpan {
        double from = 0;
        double to = 0;
        int seconds = 0;
    };
    static constexpr size_t offsetSpanCount = 4;
    mutable std::array<OffsetSpan, offsetSpanCount> offsetSpans_ {};
    mutable size_t nextOffsetSpan_ = 0;
};
