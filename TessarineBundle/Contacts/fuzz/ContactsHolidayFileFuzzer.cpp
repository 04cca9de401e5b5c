// Fuzz target of the holiday file, the reader of the iCalendar files a person imports as public
// holidays or appointments. Besides never crashing, every event it keeps must be one the text
// holds: a summary and a start that is a real calendar day, with the day, the start and the end
// at the instants their digits name (in UTC for "Z", in the TZID's zone, else in the local zone),
// worked out here on the calendar's own arithmetic, and no event left out that has them.

#include "Baserik/Calendar/ICalendarReader.h"
#include "FuzzTargetSupport.h"
#include "TessarineBundle/Contacts/Logic/ContactsHolidayFile.h"
#include "Platform/Core/Values/TimeZone.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr long long SecondsPerDay = 86400;

// Days from 1970-01-01 to a day of the proleptic Gregorian calendar.
long long daysFromCivil(long long year, int month, int day)
{
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

bool isRealDay(int year, int month, int day)
{
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1)
        return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= lengths[month - 1] + (month == 2 && leap);
}

// A start or end as its text names it: the wall-clock seconds since 1970 the digits name and the
// zone they are in (nil: the local zone).
struct Moment {
    long long wallSeconds = 0;
    bool dateOnly = false;
    Ref<TimeZone> zone;
};

std::optional<int> digitsAt(const std::string& text, size_t from, size_t count)
{
    int number = 0;
    for (size_t index = from; index < from + count; ++index) {
        if (index >= text.size() || text[index] < '0' || text[index] > '9')
            return std::nullopt;
        number = number * 10 + (text[index] - '0');
    }
    return number;
}

// RFC 5545's DATE ("20241003") and DATE-TIME ("20241003T090000", with "Z" in UTC).
std::optional<Moment> momentNamedBy(const ICalendarProperty& property)
{
    const std::string& text = property.value;
    const bool utc = text.size() == 16 && text.back() == 'Z';
    if (text.size() != 8 && text.size() != 15 && !utc)
        return std::nullopt;
    auto year = digitsAt(text, 0, 4), month = digitsAt(text, 4, 2), day = digitsAt(text, 6, 2);
    if (!year || !month || !day || !isRealDay(*year, *month, *day))
        return std::nullopt;
    Moment moment;
    moment.wallSeconds = daysFromCivil(*year, *month, *day) * SecondsPerDay;
    if (text.size() == 8) {
        moment.dateOnly = true;
        return moment;
    }
    auto hour = digitsAt(text, 9, 2), minute = digitsAt(text, 11, 2), second = digitsAt(text, 13, 2);
    if (text[8] != 'T' || !hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 60)
        return std::nullopt;
    moment.wallSeconds += *hour * 3600 + *minute * 60 + *second;
    if (utc)
        moment.zone = TimeZone::timeZoneForSecondsFromGMT(0);
    else if (auto name = property.parameter("TZID"))
        moment.zone = TimeZone::timeZoneWithName(*String::withUTF8(*name));
    return moment;
}

// The instant must show the wall-clock time in the zone: in a gap or an overlap of a change of
// the zone's offset, with the offset of either side.
void requireAt(const Date& instant, long long wallSeconds, TimeZone* zone, const std::string& what)
{
    const Ref<TimeZone> shownIn = zone ? Ref<TimeZone>(zone) : TimeZone::defaultTimeZone();
    const double seconds = instant.timeIntervalSince1970();
    for (double around : {seconds - SecondsPerDay, seconds, seconds + SecondsPerDay})
        if (seconds + shownIn->secondsFromGMTForDate(around) == static_cast<double>(wallSeconds))
            return;
    fuzzFault(what + " at " + std::to_string(seconds) + " s, not at the wall-clock " + std::to_string(wallSeconds) + " s in "
        + shownIn->name()->utf8());
}

// The local day of an instant, as wall-clock seconds at its midnight.
long long localMidnight(const Date& instant)
{
    const double seconds = instant.timeIntervalSince1970();
    const long long wall = static_cast<long long>(seconds) + TimeZone::defaultTimeZone()->secondsFromGMTForDate(seconds);
    return (wall >= 0 ? wall / SecondsPerDay : (wall - SecondsPerDay + 1) / SecondsPerDay) * SecondsPerDay;
}

// Whether the rule repeats the event on its day every year: FREQ=YEARLY, an INTERVAL whose number
// is 1 if any, and nothing that moves the day or ends the series (BY… parts, COUNT, UNTIL).
bool repeatsEveryYear(const ICalendarProperty* rule)
{
    if (!rule)
        return false;
    bool yearly = false;
    std::string parts = rule->value + ";";
    for (char& character : parts)
        character = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
    for (size_t from = 0, end; (end = parts.find(';', from)) != std::string::npos; from = end + 1) {
        const std::string part = parts.substr(from, end - from);
        const std::string name = part.substr(0, part.find('=')), value = part.substr(std::min(part.size(), name.size() + 1));
        if (name == "FREQ" && part.size() > name.size()) {
            if (value != "YEARLY")
                return false;
            yearly = true;
        } else if (name == "INTERVAL" && part.size() > name.size()) {
            unsigned long long number = 0;
            for (char digit : value) {
                if (digit < '0' || digit > '9')
                    return false;
                number = std::min<unsigned long long>(number * 10 + static_cast<unsigned>(digit - '0'), 1000);
            }
            if (number != 1)
                return false;
        } else if ((name == "COUNT" || name == "UNTIL") && part.size() > name.size()) {
            return false;
        } else if (name.rfind("BY", 0) == 0) {
            return false;
        }
    }
    return yearly;
}

void collectEvents(const ICalendarComponent& component, std::vector<const ICalendarComponent*>& events)
{
    for (const ICalendarComponent& inner : component.components) {
        if (inner.name == "VEVENT")
            events.push_back(&inner);
        else
            collectEvents(inner, events);
    }
}

void checkRecord(const ContactsHolidayRecord& record, const ICalendarComponent& event, const Moment& start)
{
    // Bytes that are no UTF-8 are shown as replacement characters.
    if (!record.subject || !record.subject->isEqual(String::withUTF8(iCalendarUnescapedText(event.property("SUMMARY")->value)).get()))
        fuzzFault("a subject other than the summary");
    if (!record.day)
        fuzzFault("an event without its day");
    const Date& begins = record.start ? *record.start : *record.day;
    requireAt(begins, start.wallSeconds, start.zone.get(), "the start");
    requireAt(*record.day, localMidnight(begins), nullptr, "the day");
    if (record.start && record.start->timeIntervalSinceDate(*record.day) == 0)
        fuzzFault("a start at the day's midnight kept as a start");
    const ICalendarProperty* endText = event.property("DTEND");
    const auto end = endText ? momentNamedBy(*endText) : std::nullopt;
    if (end.has_value() != (record.end != nullptr))
        fuzzFault(end ? "a readable end left out" : "an end read from \"" + endText->value + "\"");
    if (end)
        requireAt(*record.end, end->wallSeconds, end->zone.get(), "the end");
    if (record.yearly != repeatsEveryYear(event.property("RRULE")))
        fuzzFault(record.yearly ? "a yearly holiday of a rule that is not" : "a yearly rule not read as one");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceFuzzLogs();
    const std::string_view text = fuzzInputText(data, size);
    const ContactsHolidayFile file = ContactsHolidayFile::fromText(text);
    if (file.refusal) {
        if (!file.holidays.empty())
            fuzzFault("events read from a refused file: " + file.refusal->utf8());
        return 0;
    }
    const ICalendarReading reading = readICalendar(text, {});
    if (!reading.error.empty())
        fuzzFault("a file read that the iCalendar reader refuses: " + reading.error);
    std::vector<const ICalendarComponent*> events;
    for (const ICalendarComponent& calendar : reading.components)
        collectEvents(calendar, events);
    size_t kept = 0;
    for (const ICalendarComponent* event : events) {
        const ICalendarProperty* summary = event->property("SUMMARY");
        const ICalendarProperty* startText = event->property("DTSTART");
        const auto start = startText ? momentNamedBy(*startText) : std::nullopt;
        if (!summary || iCalendarUnescapedText(summary->value).empty() || !start)
            continue;
        if (kept == file.holidays.size())
            fuzzFault("the event starting \"" + startText->value + "\" left out");
        checkRecord(file.holidays[kept++], *event, *start);
    }
    if (kept != file.holidays.size())
        fuzzFault(std::to_string(file.holidays.size() - kept) + " events read that have no summary or no real start");
    return 0;
}
