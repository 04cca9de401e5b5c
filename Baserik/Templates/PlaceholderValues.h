#pragma once

// How the placeholder templates read the object they are filled from: the text a value gives,
// the truth of a condition and the elements an enumerator repeats its body for.

#include "Platform/Core/Values/String.h"

#include <vector>

// A string converted for the document format (1 LaTeX in the current math and table mode,
// 2 HTML, 3 XML, 4 a CSV cell, 5 a vCard value, otherwise unchanged); a number's stringValue and a date as "%d.%m.%Y", never
// converted; the empty text for anything else and for nil.
Ref<String> placeholderText(Object* value, int documentFormat);

// The object's boolForKey: when it answers it; otherwise whether the value under the key has an
// integer value other than 0. Values without an integer value count as present, collections
// only when they hold elements; nil and the null value count as missing.
bool conditionHolds(Object* object, const String& key);

// The elements of an array or a set in their order; nothing for any other value.
std::vector<Ref<Object>> enumeratedElements(Object* collection);
