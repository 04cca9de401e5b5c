#pragma once

// Entries of form description records. Records are property lists written by the platform's
// writers or by hand, so every reader takes a text or a number alike: flags are stored as "1" and
// "0", integers as decimal texts, but an XML property list may hold numbers in their place.

#include "Platform/Core/Collections/Dictionary.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class MutableArray;

// The entry's integer value (a text by its leading number); 0 when it is missing or of another kind.
int integerForKey(const Dictionary& record, std::string_view key);
// A flag read by its integer value: set when not 0; `absent` when the key is missing.
bool flagForKey(const Dictionary& record, std::string_view key, bool absent = false);
// A flag read by value as a one-byte truth value: set when the low 8 bits of the integer value
// are not 0 (a missing key is off).
bool byteFlagForKey(const Dictionary& record, std::string_view key);
// A flag read when positive: set when the integer value is greater than 0; `absent` when the key
// is missing.
bool positiveFlagForKey(const Dictionary& record, std::string_view key, bool absent);
// The entry's double value (a text by its leading number); 0 when it is missing or of another kind.
double doubleForKey(const Dictionary& record, std::string_view key);
// The entry as a text of its own (a copy; a number gives its decimal text); nil otherwise.
Ref<String> textForKey(const Dictionary& record, std::string_view key);
// A new array holding the texts of the entry; empty when it is missing.
Ref<MutableArray> textArrayForKey(const Dictionary& record, std::string_view key);
// The numbers of a text of exactly `count` parts joined by "," (rectangles "x,y,width,height",
// sizes "width,height"), each read in single precision; none for a missing text or another number
// of parts.
std::optional<std::vector<double>> commaJoinedNumbers(const String* text, size_t count);

// "1" or "0".
Ref<String> flagText(bool flag);
// The integer in decimal.
Ref<String> decimalText(long long value);
// An empty text counts as none (instanceOf texts, resources): nil for nil and "", else a copy.
Ref<String> noneWhenEmpty(const String* text);
bool isNonEmpty(const String* text);
// Files the flag text under the key only when the flag differs from its default ("0" for a flag
// that is on by default, "1" for one that is off): how element records keep "hExpand" and the like.
void setFlagUnlessDefault(MutableDictionary& record, std::string_view key, bool flag, bool byDefault);
// Files the value under the key unless it is nil.
void setEntryIfPresent(MutableDictionary& record, Object* value, std::string_view key);
// Files a copy of the list under the key unless it is empty.
void setEntriesIfAny(MutableDictionary& record, const MutableArray& entries, std::string_view key);

// A part identifier from a record: a decimal text or a whole number within the 32-bit signed
// range. Anything else (other characters, a fraction, a value beyond the range) is none: such
// identifiers would silently become other parts' identifiers.
std::optional<int32_t> identifierValueOf(const Object* value);
