#pragma once

// The JSON value reader: reads what the system's own JSON writer produces into mutable
// dictionaries and arrays, texts, numbers and the null value. It is lenient about typographic
// quotation marks (a low double quotation mark may open a text, a right double quotation mark
// counts as a straight one) and strict otherwise: a text ends at the next straight quotation mark
// that no backslash escapes, and a key is everything between a member's start and its colon.
// Texts written before the writer escaped anything still read: they may hold lone backslashes and
// end in one. Commas are noise like blanks, tabs and line feeds, so missing or doubled commas are
// not noticed. Nothing raises; unreadable
// input gives nil with a log line. Texts nesting deeper than MaximumJSONNestingDepth are not read.

#include "Platform/Core/Values/String.h"

class MutableArray;
class MutableDictionary;

// The value of a whole text: the null value for "null" and "<SRNull>", else the first object or
// array of the text, whichever body begins first; nil when there is neither (a bare number or text
// is not read).
Ref<Object> jasonValue(const String& self);

// The text between an object's braces read as a dictionary. Values: texts in quotation marks
// (escapes decoded), objects, arrays, and bare words: "null" and "<SRNull>" the null value,
// "true" and "false" truth values, a word with ".", "e" or "E" a double, any other word a 64-bit
// integer of its leading digits. Escaped keys are decoded. A later member replaces an earlier one
// of the same key; a member whose object or array cannot be read is left out. nil for a text that
// is not closed or nests too deep.
Ref<MutableDictionary> dictionaryFromJasonBracesBody(const String& self);
// The text between an array's brackets read as an array, values as in objects; nil when an
// element cannot be read.
Ref<MutableArray> arrayFromJasonBracketsBody(const String& self);

// The first colon at or after the index that stands outside quotation marks; not found when none.
Range colonRangeInJasonStringFromIndex(const String& self, size_t index);
// The unescaped text of the quoted text whose opening mark (straight or low double quotation
// mark) is at `start`, up to the next straight quotation mark not escaped; `range` receives the
// range between the marks. nil when there is no opening mark at `start` or no closing mark.
Ref<String> stringBetweenQuotationMarksInRange(const String& self, Range* range, size_t start);

// Decodes escape sequences in place, left to right: "\\", "\"" and "\/" give their second
// character, "\n" and "\r" line feed and carriage return, "\uXXXX" its UTF-16 code unit (a
// surrogate only as part of a pair). Any other backslash stays as written.
void unescapeEscapedString(MutableString& self);
