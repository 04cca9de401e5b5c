#pragma once

// The lenient, text-only JSON reader: turns the first array or object of a text into nested
// arrays and dictionaries of strings. Scalars stay text (numbers, true, false and null are not
// converted), escape sequences are not decoded, and brackets are balanced by counting them, also
// inside quoted texts. A member is recognised only by the key separator `": ` (double quote,
// colon, blank). Nothing raises; failures are logged and give nil or what was read so far. Texts
// nesting deeper than MaximumJSONNestingDepth are not read.

#include "Platform/Core/Values/String.h"

class MutableArray;
class MutableDictionary;

// The array or dictionary of the first "[" or "{" of the text (CR LF read as LF); nil when there
// is neither or it is not closed.
Ref<Object> objectFromJSONString(const String& self);
// The elements of the text between "[" and "]": nested arrays and dictionaries, quoted texts
// without their quotes, and other elements as the text up to the next ",". Empty contents give an
// empty array; nil when the first element is a structure that cannot be read, while a later one
// ends the array with the elements before it.
Ref<MutableArray> arrayFromJSONArrayContents(const String& self);
// The members of the text between "{" and "}". A value is a nested dictionary or array, or the
// text up to the next "," or line feed without its double quotes. nil when a key has no double
// quote before its separator; a nested structure that is not closed ends the dictionary.
Ref<MutableDictionary> dicFromJSONDictionaryContents(const String& self);

// The range of the closing marker that balances an opening marker just before the index; not
// found (logged) when there is none.
Range stopRangeFromIndex(const String& self, size_t index, const String& openingString, const String& closingString);

// A diagnostic: logs each key with its raw value text ("key %@ valueString %@") as the dictionary
// reader finds them and answers a mutable copy of the text; nil (logged) for a key without a
// double quote before its separator ("Error B") or a value followed by neither "," nor a line
// feed ("Error A").
Ref<MutableString> loggedObjectFromJSONString(const String& text);
