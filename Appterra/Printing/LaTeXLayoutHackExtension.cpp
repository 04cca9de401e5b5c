/*
 * Finds the n-th occurrence of a string by repeated forward searches, each starting where the last
 * match ended, and gives up once a forbidden keyword stands in a gap between them.
 */
#include "Appterra/Printing/LaTeXLayoutHackExtension.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Array.h"

int32_t locationOfString(const String& self, const String& string, int32_t occurance, int32_t start, const Array* forbiddenKeywords)
{
    const auto length = static_cast<int64_t>(self.length());
    // With a heading at 10 the search starts at 11, so that heading can be neither a match nor a
    // clash.
    int64_t searchStart = static_cast<int64_t>(start) + (forbiddenKeywords ? 1 : 0);
    if (start < 0 || string.length() == 0)
        return -1;
    for (int32_t count = 1; searchStart <= length; ++count) {
        const Range searched {static_cast<size_t>(searchStart), static_cast<size_t>(length - searchStart)};
        const Range found = self.rangeOfString(string, 0, searched);
        if (!found.found())
            return -1;
        for (const auto& element : forbiddenKeywords ? forbiddenKeywords->elements() : Array::Elements {}) {
            auto* forbidden = as<String>(element.get());
            if (!forbidden || forbidden->length() == 0)
                continue;
            // Only the stretch skipped by this step is checked; a keyword behind the match does no
            // harm.
            const Range before {searched.location, found.location - searched.location};
            const Range clash = self.rangeOfString(*forbidden, 0, before);
            if (clash.found()) {
                SRLog("UPS: forbidden %@ (%d) comes before %@ (%d) occurance %d", forbidden, static_cast<long long>(clash.location), &string,
                    static_cast<long long>(found.location), occurance);
                return -1;
            }
        }
        // Counting starts at 1, so an occurance of 0 or less is never met and ends in -1.
        if (count == occurance)
            return static_cast<int32_t>(found.location);
        searchStart = static_cast<int64_t>(found.end());
    }
    return -1;
}
