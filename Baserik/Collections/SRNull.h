#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Null;
class String;

// Class operations around the platform's shared null value, which stands for a missing value
// inside arrays and dictionaries. SRNull has no instances of its own.
class SRNull {
public:
    SRNull() = delete;

    static Null* null();
    // The text form of the null value, used by the JSON reader and writer.
    static Ref<String> stringRep();

    // Rounding half up to a number of fraction digits: floor(value × 10^digits + 0.5) / 10^digits,
    // in double and in single precision (Baserik/Numbers/SRNullRounding.cpp).
    static double roundedDouble(double value, int numberOfAfterCommaDigits);
    static float roundedFloat(float value, int numberOfAfterCommaDigits);
};
