#pragma once

#include "Platform/Core/Values/String.h"

#include <vector>

class OVAttribute;

// Text operations of the qualifier parser.

// Blanks, then enclosing brackets removed.
Ref<String> cleanedString(const String& self);
// Removes blanks (code 32 only) from both ends.
Ref<String> stringAfterRemovingLeadingAndTailingSpaces(const String& self);
// Removes bracket pairs that enclose the whole text, so "(a) AND (b)" keeps its brackets.
Ref<String> stringAfterRemovingLeadingAndTailingBrackets(const String& self);
// Every "(" is closed by a later ")" and every ")" closes one; brackets in quoted values do not
// count.
bool isBalanced(const String& self);
// The text's value for the attribute's value class: a number, a two-digit decimal, a date
// ("%Y-%m-%d"), or a text without its enclosing quotes; for other value classes the answer of
// "valueForAttribute:" when a plug-in registered it on String. nil when the text does not convert.
Ref<Object> valueFromStringForAttribute(const String& self, const OVAttribute& attribute);

// Which characters belong to quoted values: a quote (' or ") that starts a word opens one, the
// same quote ending a word closes it.
std::vector<bool> quotedCharacters(const std::u16string& text);
// Where the separator occurs outside quoted values ('...' or "..." standing as a word of their
// own), in text order; occurrences do not overlap.
std::vector<size_t> occurrencesOutsideQuotes(const std::u16string& text, const std::u16string& separator);
