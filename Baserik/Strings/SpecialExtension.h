#pragma once

#include "Platform/Core/Values/String.h"

class Array;
class MutableArray;

// Repairs of texts that come from outside: escaped control characters, blanks in shell paths,
// damaged property-list texts, and spreadsheet exports whose quoted cells hold line feeds.

// "\r" and "\n" written as backslash and letter, carriage returns and line separators become
// line feeds; every other control character except tab becomes a blank.
Ref<String> stringAfterReplacingKnownNonPrintables(const String& self);
// A backslash before every blank that has none and is not the first character.
Ref<String> stringAfterQuotingSpacesInPath(const String& self);
// Double backslashes made single, a missing ";" before "}" after a quoted value added, and
// anything after the last "}" cut off (logged).
Ref<String> fixPropertyListString(const String& self);
// Every pair of double quotes replaced by the text between them without its line feeds; an
// unpaired last quote stays.
Ref<String> stringAfterRemovingLinesfeedsInQuotedCells(const String& self);

// The lines of the text, a line feed inside double quotes not ending a line. A text that ends with
// a line feed has no empty last line.
Ref<Array> lineFeedSeparatedLines(const String& self);
// The same from the start position on, appending the lines to the array.
void lineFeedSeparatedLines(const String& self, MutableArray& lines, size_t start);

// From the start of the line that holds the last "{" before the index, up to the index; not found
// when no "{" comes before it.
Range rangeFromOpeningCurlyLineToIndex(const String& self, size_t index);
