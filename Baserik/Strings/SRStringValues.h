#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>

class Data;
class Date;
class DecimalNumber;
class Number;

// Values read from texts: numbers written with either decimal separator, hours, hexadecimal
// digits, the text forms values take in XML documents, and rectangles. Malformed input never
// raises: numbers give 0 (or -1 where stated), data and dates give nil.

// The number with "," or "." as decimal separator and the other as thousands separator
// ("1.234,56", "1,234.56", "7,5"): a floating-point number, or with decimal set the two-digit
// decimal number of its value.
Ref<Number> numberFromStringDecimal(const String& self, bool decimal);
Ref<Number> numberFromString(const String& self);
Ref<DecimalNumber> decimalNumberFromString(const String& self);

// "h:m" or "h:m:s" as hours; 0 for a text without ":".
float hoursFromTimeString(const String& self);

// Hexadecimal digits of either case; -1 when another character occurs, 0 for the empty text.
int32_t integerFromHexRepresentation(const String& self);
// Exactly two upper-case hexadecimal digits, else 0.
uint8_t charFromHexRepresentation(const String& self);
// Exactly four hexadecimal digits of either case after an optional "0x", else 0.
char16_t unicharFromHexRepresentation(const String& self);
// Pairs of upper-case hexadecimal digits (an odd last character is ignored); nil when a pair
// holds anything else.
Ref<Data> dataFromHexRepresentation(const String& self);

Ref<Data> dataFromXMLRepresentation(const String& self);
// "2024-03-01 12:00:00 +0100"; nil when the text has another form.
Ref<Date> dateFromXMLRepresentation(const String& self);
// The leading floating-point number of the text, 0 when there is none.
Ref<Number> numberFromXMLRepresentation(const String& self);

// "x_y_width_height", each cut to an integer; rectFromString reads it back, any other number of
// parts giving the zero rectangle.
Ref<String> stringFromRect(const Rect& rect);
Rect rectFromString(const String& self);
