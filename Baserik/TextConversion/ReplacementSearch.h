#pragma once

// The rangeOf...WithReplacement operations of the conversion categories: the next character of
// a replacement table inside a range of a string, and its replacement.

#include "Baserik/TextConversion/ReplacementTable.h"
#include "Platform/Core/Values/StringSearch.h"

inline Range rangeOfReplacement(const ReplacementTable& table, const String& text, Ref<String>* replacement, Range range)
{
    checkRangeInText(range, text.length(), "rangeOfReplacement");
    auto match = table.find(text.characters(), range.location, range.end());
    if (!match)
        return notFoundRange();
    if (replacement)
        *replacement = String::withCharacters(match->entry->replacement);
    return {match->location, match->entry->key.size()};
}
