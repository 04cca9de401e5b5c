#pragma once

// Roundings of numbers and the fixed texts made from them. Two rounding rules are kept apart:
// half up (floor(x + 0.5) after scaling: 2.5 gives 3, -2.5 gives -2), used for money, and half
// away from zero (the C library's round: -2.5 gives -3), used for coarse amounts and the
// one-, two- and three-digit numbers. The operations taking a float compute on its exact value
// widened to double.

#include "Platform/Core/Runtime/Ref.h"

class DecimalNumber;
class Number;
class String;

// The two-digit decimal of the value, rounded half up: floor(value × 100 + 0.5) hundredths
// (0.125 gives 0.13, -0.125 gives -0.12).
Ref<DecimalNumber> decimalWithDouble(double value);
Ref<DecimalNumber> decimalWithFloat(float value);

// Double numbers of round(value × 1000) / 1000, round(value × 100) / 100 and
// round(value × 10) / 10 (half away from zero).
Ref<Number> tripleWithDouble(double value);
Ref<Number> tripleWithFloat(float value);
Ref<Number> duoWithDouble(double value);
Ref<Number> duoWithFloat(float value);
Ref<Number> singleWithDouble(double value);
Ref<Number> singleWithFloat(float value);

// The 64-bit integer of the text's leading digits, 0 when there are none.
Ref<Number> numberWithLongLongString(const String& text);

// A 32-bit integer number of round(doubleValue), saturated at the limits of int.
Ref<Number> roundedValue(const Number& self);
// The value rounded half away from zero to a step for overviews: 1000 below 100 000, 10 000 below
// 1 000 000, 100 000 above (negative values always use 1000), as a two-digit decimal.
Ref<DecimalNumber> roundedMoneyValue(const Number& self);

// Hours split into whole hours and minutes; the seconds are dropped.
struct ClockTime {
    bool negative = false;
    long long hours = 0;
    long long minutes = 0;
};
// The value is taken to the nearest second first, so that 2.3 hours give 2:18 although 2.3 is
// slightly less in binary.
ClockTime clockTimeOfHours(double hours);
// The value as hours, "%02d:%02d" (1.5 gives "01:30", -1.5 gives "-01:30").
Ref<String> timeString(const Number& self);

// The number's description padded with zeros to `before` digits before and `after` digits after
// the decimal point, then cut to that width (5.5 with 3 and 2 gives "005.50"; a minus sign stands
// in front of the padding). A negative count leaves that side unpadded and the text uncut.
Ref<String> stringWithNumberOfBeforeCommaDigits(const Number& self, int before, int after);

// The number's decimal text (stringValue), also for decimal numbers ("3.50").
Ref<String> xmlRepresentation(const Number& self);
