#pragma once

// Values and lines of iCalendar text (RFC 5545), so that what a value holds cannot end its line,
// split its property or open another one.

#include "Platform/Core/Runtime/Ref.h"

class String;

// A TEXT value: backslash, semicolon and comma escaped with a backslash, every line break
// (CR LF, LF or CR) as "\n".
Ref<String> iCalendarTextValue(const String& text);
// A parameter value to stand between double quotes: caret, line breaks and double quotes in the
// caret encoding of RFC 6868 ("^^", "^n", "^'"), since a quoted parameter value cannot hold them.
Ref<String> iCalendarQuotedParameterValue(const String& text);
// A URI value (a "mailto:" address): control characters percent-encoded.
Ref<String> iCalendarURIValue(const String& text);
// The text with every line longer than 75 octets of UTF-8 (its CR LF not counted) folded: a CR LF
// and a blank go before the character that would pass the limit, so a character is never split.
Ref<String> iCalendarFoldedLines(const String& text);
