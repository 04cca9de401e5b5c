/*
 * Reads the events of an iCalendar text into holiday records. The file's size is checked first,
 * then the text is parsed into components, and these are searched at any depth for events. A file
 * that is refused as a whole yields a reason and no records, whereas a single event that cannot be
 * used is just passed over. Times are brought to the current time zone before the day is taken
 * from them, since the day depends on the zone.
 */
#include "TessarineBundle/Contacts/Logic/ContactsHolidayFile.h"

#include "Baserik/Calendar/ICalendarReader.h"
#include "Platform/Core/Values/CivilCalendar.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Core/Values/TimeZone.h"

#include <cctype>
#include <filesystem>
#include <string>

namespace {

// A start or end: "20241003", "20241003T090000", "20241003T090000Z"; nil for anything else, and
// for a day its month does not have ("20250230" is no 2 March).
Ref<Date> momentOf(const ICalendarProperty& start)
{
    const std::string& value = start.value;
    // Reads a fixed number of digits, or gives -1 when one is missing or is another character. A
    // value that is too short therefore fails the range checks below instead of being read past
    // its end.
    auto digits = [&](size_t from, size_t count) {
        int number = 0;
        for (size_t index = from; index < from + count; ++index) {
            if (index >= value.size() || value[index] < '0' || value[index] > '9')
                return -1;
            number = number * 10 + (value[index] - '0');
        }
        return number;
    };
    int year = digits(0, 4), month = digits(4, 2), day = digits(6, 2);
    // The month is checked before `daysInMonth` is asked, so that function only gets months from 1
    // to 12.
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return nullptr;
    if (value.size() == 8)
        return Date::dateWithYear(year, month, day, 0, 0, 0, nullptr);
    // With a time the value has 15 characters, or 16 with the closing "Z"; other lengths are
    // refused.
    bool utc = value.size() == 16 && value.back() == 'Z';
    if (value.size() != 15 && !utc)
        return nullptr;
    // The digits after the "T" at index 8: "20241003T091500" gives 9, 15 and 0. Second 60 is let
    // through, as iCalendar allows it for leap seconds.
    int hour = digits(9, 2), minute = digits(11, 2), second = digits(13, 2);
    if (value[8] != 'T' || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60)
        return nullptr;
    // A zone the time zone database knows; an unknown one, as none, is the local time.
    Ref<TimeZone> zone = utc ? TimeZone::timeZoneForSecondsFromGMT(0) : nullptr;
    if (auto name = start.parameter("TZID"); name && !utc)
        zone = TimeZone::timeZoneWithName(*String::withUTF8(*name));
    // The moment is built in its own zone and then shown in the current one, which can change the
    // day: 23:00 UTC on 3 October is 01:00 on 4 October two hours further east.
    return Date::dateWithYear(year, month, day, hour, minute, second, zone.get())->dateWithTimeZone(nullptr);
}

// An INTERVAL's digits that name 1 ("1", "001"; not "1x", nor 4294967297 wrapped to 1).
bool namesOne(std::string_view digits)
{
    // Digits that are all zeros, or none at all, have no first digit to compare and do not name 1.
    const size_t first = digits.find_first_not_of('0');
    return first != std::string_view::npos && digits.substr(first) == "1";
}

bool recursYearly(const ICalendarProperty* rule)
{
    if (!rule)
        return false;
    bool yearly = false;
    // The bound includes the end of the value, so an empty rule and one ending in ";" pass through
    // once more with an empty part, which changes nothing.
    for (size_t from = 0; from <= rule->value.size();) {
        size_t end = rule->value.find(';', from);
        std::string part = rule->value.substr(from, end == std::string::npos ? std::string::npos : end - from);
        for (char& character : part)
            character = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
        // One part that moves or limits the event decides against the rule wherever it stands:
        // "FREQ=YEARLY;INTERVAL=1" is yearly, "FREQ=YEARLY;BYDAY=4TH" is not. Parts not named
        // here, such as WKST, have no say.
        if (part == "FREQ=YEARLY")
            yearly = true;
        else if (part.rfind("FREQ=", 0) == 0 || (part.rfind("INTERVAL=", 0) == 0 && !namesOne(std::string_view(part).substr(9)))
                 || part.rfind("COUNT=", 0) == 0 || part.rfind("UNTIL=", 0) == 0 || part.rfind("BY", 0) == 0)
            return false;
        if (end == std::string::npos)
            break;
        from = end + 1;
    }
    return yearly;
}

void collectHolidays(const ICalendarComponent& component, std::vector<ContactsHolidayRecord>& holidays)
{
    for (const ICalendarComponent& inner : component.components) {
        // Other components, such as the calendar itself, are searched for events inside them; what
        // lies inside an event is not looked at.
        if (inner.name != "VEVENT") {
            collectHolidays(inner, holidays);
            continue;
        }
        const ICalendarProperty* summary = inner.property("SUMMARY");
        const ICalendarProperty* start = inner.property("DTSTART");
        std::string subject = summary ? iCalendarUnescapedText(summary->value) : std::string();
        Ref<Date> begins = start ? momentOf(*start) : nullptr;
        if (subject.empty() || !begins)
            continue;
        ContactsHolidayRecord record;
        if (const ICalendarProperty* uid = inner.property("UID"); uid && !uid->value.empty())
            record.uid = String::withUTF8(uid->value);
        record.subject = String::withUTF8(subject);
        // The day is rebuilt from the start's fields in the current zone. An event at 09:00 lies
        // 32400 seconds after it and keeps its start, while one at midnight looks the same as one
        // with only a date.
        record.day = Date::dateWithYear(begins->yearOfCommonEra(), begins->monthOfYear(), begins->dayOfMonth(), 0, 0, 0, nullptr);
        if (begins->timeIntervalSinceDate(*record.day) != 0)
            record.start = begins;
        if (const ICalendarProperty* end = inner.property("DTEND"))
            record.end = momentOf(*end);
        record.yearly = recursYearly(inner.property("RRULE"));
        holidays.push_back(std::move(record));
    }
}

} // namespace

ContactsHolidayFile ContactsHolidayFile::read(const String& path)
{
    ContactsHolidayFile file;
    std::error_code failure;
    // Called with an error code, `file_size` reports a missing or unreadable file through it
    // instead of throwing.
    const auto size = std::filesystem::file_size(std::filesystem::path(path.utf8()), failure);
    // A file too large is refused before it is read.
    auto contents = failure || size > maximumBytes ? nullptr : Data::withContentsOfFile(path);
    if (!contents) {
        file.refusal = String::withUTF8(failure ? "the file cannot be read" : "the file is larger than 4 MiB");
        return file;
    }
    return fromText(contents->view());
}

ContactsHolidayFile ContactsHolidayFile::fromText(std::string_view text)
{
    ContactsHolidayFile file;
    ICalendarLimits limits;
    // The limit is handed to the reader too, as a text can arrive here without having passed the
    // size check of `read`.
    limits.maximumBytes = maximumBytes;
    auto reading = readICalendar(text, limits);
    if (!reading.error.empty()) {
        file.refusal = String::withUTF8(reading.error);
        return file;
    }
    for (const ICalendarComponent& calendar : reading.components)
        collectHolidays(calendar, file.holidays);
    return file;
}
