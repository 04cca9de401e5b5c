#pragma once

#include "Platform/Core/Values/String.h"

class CharacterSet;
class Dictionary;
class MutableString;

// The small text operations the whole system takes for granted: removing and replacing by
// character sets and by strings, single-character edits and case. All answer new strings and
// never raise; indexes count UTF-16 code units.

// A one-character string.
Ref<String> stringWithCharacter(char16_t character);
// The string repeated count times; empty for a count of 0 or less, nil for a nil string.
Ref<String> stringByChaining(const String* string, int count);
// The file read by stringWithCONTENTSOfFile; for Apache configuration texts every carriage
// return becomes a line feed.
Ref<String> stringWithContentsOfFile(const String& path, bool prepareForApache);

// Removing by character set. A text made only of set members loses everything from the front,
// but comes back unchanged from the tail-trimming forms.
Ref<String> stringAfterRemovingLeadingCharactersFromSet(const String& self, const CharacterSet& set);
Ref<String> stringAfterRemovingTailingCharactersFromSet(const String& self, const CharacterSet& set);
Ref<String> stringAfterRemovingAllOccurancesFromSet(const String& self, const CharacterSet& set);
Ref<String> stringAfterRemovingAllOccurancesNotInSet(const String& self, const CharacterSet& set);
// Each member is replaced; the replacement itself is never scanned again.
Ref<String> stringAfterReplacingAllOccurancesFromSet(const String& self, const CharacterSet& set, const String& replacement);
// YES for the empty text.
bool stringContainsOnlyCharatersFromSet(const String& self, const CharacterSet& set);
// The same with the characters of a string as the set.
Ref<String> stringAfterRemovingLeadingCharactersInString(const String& self, const String& characters);
Ref<String> stringAfterRemovingTailingCharactersInString(const String& self, const String& characters);
Ref<String> stringAfterRemovingAllCharactersInString(const String& self, const String& characters);

// Every occurrence replaced from left to right, the scan going on after each inserted
// replacement; the text unchanged when there is none (or the target is empty).
Ref<String> stringAfterReplacingAllOccurencesOfString(const String& self, const String& target, const String& replacement);
Ref<String> stringAfterReplacingAllOccurancesOfString(const String& self, const String& target, const String& replacement);
Ref<String> stringAfterRemovingAllOccurancesOfString(const String& self, const String& target);
Ref<String> stringAfterRemovingAllOccurencesOfString(const String& self, const String& target);
// The same replacement in place; answers the receiver.
MutableString& replaceAllOccurancesOfString(MutableString& self, const String& target, const String& replacement);
// Occurrences that do not overlap; 0 for an empty target.
int numberOfOccurancesOfString(const String& self, const String& target);

// Single characters; the empty text stays empty.
Ref<String> stringAfterRemovingFirstCharacter(const String& self);
Ref<String> stringAfterRemovingLastCharacter(const String& self);
// Removes one final line feed.
Ref<String> stringAfterRemovingTailingLinefeed(const String& self);
Ref<String> stringAfterAddingTailingLinefeed(const String& self);
// Only when the text both starts and ends with a double quote; a lone double quote gives "".
Ref<String> stringAfterRemovingLeadingAndTailingQuotationMark(const String& self);

// The first character upper-cased, the rest kept.
Ref<String> firstLetterCapitalizedString(const String& self);
// The same, except that a one-character text is capitalized (title case).
Ref<String> stringAfterCapitalizingFirstCharatcer(const String& self);

// A copy without control and format characters.
Ref<String> alphanumericCharacterString(const String& self);

// "key=value" parts joined by the separator; the key ends at the first "=", later keys replace
// earlier ones, parts without "=" are skipped. nil when no part holds "=".
Ref<Dictionary> dictionaryFromConcatenatedStringWithSeparator(const String& self, const String& separator);
// "Name <address>" gives the address; a text without "<...>" comes back unchanged.
Ref<String> emailAddressFromHumanReadableString(const String& self);
