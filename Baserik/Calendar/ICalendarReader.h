#pragma once

// Reading iCalendar text (RFC 5545) that comes from outside: a calendar file someone sends or
// downloads. The text is split into its components (VCALENDAR, VEVENT, ...) and their properties
// within limits, so that no file can make the reader use unbounded memory or nesting.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct ICalendarProperty {
    // Upper-cased ("SUMMARY", "DTSTART").
    std::string name;
    // Names upper-cased; values without their double quotes and with RFC 6868's carets decoded
    // (several values of one parameter stay joined by their commas).
    std::vector<std::pair<std::string, std::string>> parameters;
    // As written (unfolded, not unescaped): a TEXT value is read with iCalendarUnescapedText.
    std::string value;

    // The parameter's value, nullopt when the property has none of the name (upper-cased).
    std::optional<std::string> parameter(std::string_view name) const;
};

struct ICalendarComponent {
    // Upper-cased ("VEVENT").
    std::string name;
    std::vector<ICalendarProperty> properties;
    std::vector<ICalendarComponent> components;

    // The first property of the name (upper-cased), nil when there is none.
    const ICalendarProperty* property(std::string_view name) const;
};

struct ICalendarLimits {
    size_t maximumBytes = 4 * 1024 * 1024;
    // Of one property after unfolding.
    size_t maximumLineBytes = 256 * 1024;
    size_t maximumDepth = 16;
    size_t maximumProperties = 200000;
};

struct ICalendarReading {
    // The outermost components (usually one VCALENDAR), when the whole text was read.
    std::vector<ICalendarComponent> components;
    // Empty when read; else why not (the first fault, with its line number).
    std::string error;
};

// Reads the UTF-8 text (a byte-order mark at its start is left out). Lines end in CR LF or LF
// alone; a line beginning with a blank or a tab continues the one before. Nothing is read from a
// text beyond the limits, with an unmatched BEGIN or END, or with a line that is no property.
ICalendarReading readICalendar(std::string_view text, const ICalendarLimits& limits = {});

// A TEXT value as written: "\\", "\;", "\," and "\n" or "\N" stand for a backslash, a semicolon,
// a comma and a line feed; a backslash before anything else stays.
std::string iCalendarUnescapedText(std::string_view value);
