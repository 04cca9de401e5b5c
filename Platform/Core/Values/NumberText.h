#pragma once

#include <string>

// The shortest text that reads back as the same value, laid out like printf's "%.17g" (doubles)
// and "%.9g" (floats): plain digits ("0.0001", "1234.5") for decimal exponents from -4 to below
// the precision, else "1.5e+20".
// Used by Number's stringValue and by DecimalNumber to take over a double's value.
std::string shortestText(double value);
std::string shortestText(float value);
