/*
 * Rounds to a number of decimals by scaling, adding one half and taking the floor, so -2.5 with 0
 * digits becomes -2.
 */
#include "Baserik/Collections/SRNull.h"

#include <cmath>

double SRNull::roundedDouble(double value, int numberOfAfterCommaDigits)
{
    double scale = std::pow(10.0, numberOfAfterCommaDigits);
    return std::floor(value * scale + 0.5) / scale;
}

float SRNull::roundedFloat(float value, int numberOfAfterCommaDigits)
{
    auto scale = static_cast<float>(std::pow(10.0, numberOfAfterCommaDigits));
    return std::floor(value * scale + 0.5f) / scale;
}
