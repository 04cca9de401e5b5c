#pragma once

#include "Platform/Core/Values/String.h"

// The value classes that models name by stored texts: "NSString", "NSNumber",
// "NSDecimalNumber", "NSCalendarDate" and "NSData". Models keep the texts; code that must check or
// convert a value maps them to the platform classes here and nowhere else.
enum class OVValueClass { Unknown, String, Number, DecimalNumber, CalendarDate, Data };

// Unknown for nil and for any other text.
OVValueClass valueClassNamed(const String* valueClassName);

// YES when the value is an object of the platform class of the value class (a decimal number is
// a number too); NO for nil and for Unknown.
bool isValueOfClass(const Object* value, OVValueClass valueClass);
