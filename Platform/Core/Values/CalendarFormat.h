#pragma once

// Calendar formats: texts with strftime-like conversions that write and read dates.
//   %Y year (4 digits)    %y year without century (00-99; read as 1969-2068)
//   %m month (01-12)      %b %B month name, abbreviated and full (English)
//   %d day (01-31)        %e day without leading zero
//   %H hour (00-23)       %I hour (01-12) with %p (AM/PM)
//   %M minute (00-59)     %S second (00-59)       %F milliseconds (000-999)
//   %j day of the year (001-366)                  %a %A weekday name, abbreviated and full
//   %z offset from GMT (+0100)                    %Z time zone name (Europe/Berlin)
//   %% a percent sign
// Unknown conversions stand for themselves. Reading accepts one or two digits for two-digit
// fields (so "1.5.2014" reads with "%d.%m.%Y"), any run of blanks where the format has blanks,
// blanks around the text, and names in any letter case; weekday names are checked for form only.

#include "Platform/Core/Values/CivilCalendar.h"

#include <optional>
#include <string>
#include <string_view>

std::string formatCalendarFields(
    std::string_view format, const CalendarFields& fields, int secondsFromGMT, std::string_view timeZoneName);

struct ParsedCalendarText {
    // Fields the text leaves out are those of 1970-01-01 00:00:00.000.
    CalendarFields fields;
    std::optional<int> secondsFromGMT; // from %z
    std::string timeZoneName; // from %Z
};

// nullopt when the text does not match the format in full or names an impossible date.
std::optional<ParsedCalendarText> parseCalendarText(std::string_view text, std::string_view format);
