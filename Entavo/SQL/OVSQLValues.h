#pragma once

// Values of conditions in the classes of the attributes they are compared with, so that a
// condition made in code with a value of another class is converted or refused before an adaptor
// writes it, whatever the adaptor.

#include "Platform/Core/Runtime/Ref.h"

class Number;
class Object;
class OVAttribute;
class String;

// The number a text of digits stands for ("42", "-1.5", "2.5e3", blanks around allowed): with
// `decimal` a decimal number, otherwise an integer when the text has no fraction or exponent and
// fits 64 bits, else a floating-point number; nil for any other text.
Ref<Number> numberReadFromText(const String& text, bool decimal);

// The value in the attribute's value class: a text read as a number for "NSNumber" and
// "NSDecimalNumber" attributes, a number written as its text for "NSString" ones; nil, the null
// value and values of the class as they are, and anything for a value class other than numbers,
// texts, dates and data. Raises InvalidArgumentException, naming attribute and value, for a value
// that cannot be converted.
Ref<Object> valueInClassOfAttribute(Object* value, const OVAttribute& attribute);
