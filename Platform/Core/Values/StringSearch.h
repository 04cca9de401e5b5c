#pragma once

// Comparison and search of UTF-16 texts, shared by String and MutableString. The options are
// those of CompareOptions; LiteralSearch changes nothing, as texts always compare by code units.

#include "Platform/Core/Values/String.h"

#include <string>
#include <string_view>
#include <vector>

// The text with every code point replaced by its simple case folding. Foldings that would change
// the number of code units are skipped, so indexes into the result are indexes into the text.
std::u16string foldedCase(std::u16string_view text);

// Honours CaseInsensitiveSearch and NumericSearch (runs of ASCII digits compare by value).
ComparisonResult compareTexts(std::u16string_view left, std::u16string_view right, unsigned options);

// The first occurrence of `searched` inside `range` of `text`, honouring CaseInsensitiveSearch,
// BackwardsSearch and AnchoredSearch; an empty `searched` occurs nowhere. The range must lie
// inside the text.
Range findOccurrence(std::u16string_view text, std::u16string_view searched, unsigned options, Range range);

// Every non-overlapping occurrence, in search order, with the same rules.
std::vector<Range> findOccurrences(std::u16string_view text, std::u16string_view searched, unsigned options, Range range);

// Raises RangeException unless the range lies inside a text of the length.
void checkRangeInText(Range range, size_t length, const char* operation);
