/*
 * Searches one side of a selection for a string and, if asked, the other side next.
 */
#include "Projekta/Find/TextFinding.h"

#include "Platform/Core/Values/String.h"

#include <algorithm>

Range findString(const String& self, const String& string, Range selectedRange, unsigned options, bool wrap)
{
    if (string.length() == 0)
        return notFoundRange();
    const size_t length = self.length();
    // Clamping keeps ranges inside the text, even for a location of NotFound. With length 10 and
    // selection {3, 4}, start is 3 and end 7, giving {0, 3} before and {7, 3} after.
    const size_t start = std::min(selectedRange.location, length);
    const size_t end = std::min(start + std::min(selectedRange.length, length - start), length);
    const Range before {0, start};
    const Range after {end, length - end};
    const bool backwards = (options & BackwardsSearch) != 0;
    Range found = self.rangeOfString(string, options, backwards ? before : after);
    if (!found.found() && wrap)
        found = self.rangeOfString(string, options, backwards ? after : before);
    return found.found() ? found : notFoundRange();
}
