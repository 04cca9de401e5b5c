#pragma once

#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/String.h"

#include <string_view>
#include <vector>

// The events of an iCalendar file, as the general holidays form and the calendar form import them
// (public holidays, appointments). The file is outside input: above 4 MiB it is refused; UTF-8 with or without a byte-order mark; continuation
// lines are unfolded and TEXT values unescaped, so a folded or escaped name arrives whole.
struct ContactsHolidayRecord {
    // The event's UID; nil without one (such a holiday is matched by its day and subject).
    Ref<String> uid;
    Ref<String> subject;
    // The start's day at midnight in the current time zone.
    Ref<Date> day;
    // The start itself when it carries a time of day other than midnight; nil otherwise.
    Ref<Date> start;
    // The end (DTEND), read like the start; nil when missing or unreadable.
    Ref<Date> end;
    // The holiday recurs on its day every year: its rule is FREQ=YEARLY, with no interval but 1 and
    // nothing that moves it (COUNT, UNTIL or a BY… part: a moving feast is the one day it names).
    bool yearly = false;
};

struct ContactsHolidayFile {
    static constexpr size_t maximumBytes = 4 * 1024 * 1024;

    // The events with a start and a non-empty summary, in the file's order.
    std::vector<ContactsHolidayRecord> holidays;
    // Why nothing was read (too large, unreadable, not iCalendar); nil when read.
    Ref<String> refusal;

    static ContactsHolidayFile read(const String& path);
    static ContactsHolidayFile fromText(std::string_view text);
};
